#pragma once
// The player's side of effects of a demo's own: the trust gate and the
// builds, before the demo plays or renders. A demo whose effects this user
// has not allowed is refused unless --trust-effects was given.
#include <string>

class DemoSession;
class EffectRoom;
struct EffectRoomOptions;
struct PlayerOptions;

// How this player builds effects. The player a release carries (which has
// no kernel headers to compile against) takes them from the release's
// lib/effects beside its bin/ (program: its own path), compiled when the
// release was made, and asks nothing: the viewer chose to run it.
EffectRoomOptions PlayerEffectRoomOptions(const std::string& program);

// False with one line ("demo.xml: runs effects of its own not yet allowed
// ... play it with --trust-effects to allow them") when refused. Otherwise
// the room is the demo's loader and every effect is built (compiled, or
// taken from the cache) before returning; build problems are left to
// EffectRoom::Problems.
bool OpenPlayerEffects(DemoSession& session, EffectRoom& room, const PlayerOptions& options, std::string& error);
