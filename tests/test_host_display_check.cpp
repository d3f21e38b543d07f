// The display check shared by the window programs: a display, or a video
// driver the user named, lets a window open; nothing at all is refused.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DisplayCheck.h"

namespace {

struct DisplayCase {
    const char* display;
    const char* wayland;
    const char* driver;
    bool ok;
};

void SetOrClear(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

} // namespace

TEST(DisplayCheck, NeedsADisplayOrAnExplicitDriver)
{
    const DisplayCase cases[] = {
        {nullptr, nullptr, nullptr, false}, {"", "", "", false},          {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true}, {nullptr, nullptr, "offscreen", true}, {"", nullptr, "dummy", true},
    };
    for (const DisplayCase& c : cases) {
        SetOrClear("DISPLAY", c.display);
        SetOrClear("WAYLAND_DISPLAY", c.wayland);
        SetOrClear("SDL_VIDEODRIVER", c.driver);
        const std::string reason = MissingDisplayReason();
        EXPECT_EQ(reason.empty(), c.ok) << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-")
                                        << " " << (c.driver ? c.driver : "-");
        if (!c.ok) {
            EXPECT_EQ(reason, "no display: DISPLAY and WAYLAND_DISPLAY are not set");
        }
    }
}
