#include "PlayerEffects.h"

#include <filesystem>

#include "DemoSession.h"
#include "EffectRoom.h"
#include "PlayerOptions.h"

EffectRoomOptions PlayerEffectRoomOptions(const std::string& program)
{
    EffectRoomOptions options;
    if (EffectKernelIncludeDir().empty())
        options.prebuiltDir =
            (std::filesystem::path(program).parent_path().parent_path() / "lib" / "effects").lexically_normal().string();
    return options;
}

bool OpenPlayerEffects(DemoSession& session, EffectRoom& room, const PlayerOptions& options, std::string& error)
{
    if (!AdmitEffects(session.Demo(), room, options.trustEffects, session.Path(), "--trust-effects", error))
        return false;
    // The player shows whole frames from the first one: it waits for the
    // builds here rather than drawing without the effects.
    room.Wait();
    return true;
}
