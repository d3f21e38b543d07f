/*
 * Collects control rectangles by name during a frame and writes them out at its end when they
 * differ from the last text written. All calls share one state, and until SetFile gives a path
 * they do nothing.
 */
#include "UiProbe.h"

#include <cstdio>

#include <imgui.h>

namespace {
struct ProbeState {
    std::string path;
    std::string written;
    // Sorted by name, so the order of drawing does not alter the text compared in EndFrame.
    std::map<std::string, std::string> rects;
};
ProbeState& State()
{
    static ProbeState state;
    return state;
}
} // namespace

void UiProbe::SetFile(const std::string& path)
{
    State().path = path;
}

bool UiProbe::Enabled()
{
    return !State().path.empty();
}

void UiProbe::Item(const std::string& name)
{
    if (!Enabled())
        return;
    ImVec2 a = ImGui::GetItemRectMin();
    ImVec2 b = ImGui::GetItemRectMax();
    Rect(name, a.x, a.y, b.x - a.x, b.y - a.y);
}

void UiProbe::Rect(const std::string& name, float x, float y, float w, float h)
{
    if (!Enabled())
        return;
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d", static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                  static_cast<int>(h));
    State().rects[name] = text;
}

void UiProbe::EndFrame()
{
    ProbeState& s = State();
    if (s.path.empty())
        return;
    std::string all;
    for (const auto& r : s.rects)
        all += r.first + " " + r.second + "\n";
    // Cleared each frame, so a control that is no longer drawn drops out of the next text.
    s.rects.clear();
    if (all == s.written)
        return;
    // Written beside and renamed, so a reader never sees half a file.
    std::string temp = s.path + ".tmp";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fwrite(all.data(), 1, all.size(), f);
        std::fclose(f);
        std::rename(temp.c_str(), s.path.c_str());
        // Set only once the file could be opened; after a failed open the next frame tries again.
        s.written = all;
    }
}
