// The page's entry points into the kernel. The page puts the demo's files
// into the in-memory file system under /demo, a file named by an absolute
// path at that path (pictures and music already decoded), loads the
// document once, then asks for the picture of a beat whenever it draws;
// the audio clock that picks the beat lives in the page.
// Effects of the demo's own are linked into the page (WebEffectLoader).
#include "WebEffectLoader.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "surface/OmzSurface.h"

#include <emscripten/emscripten.h>
#include <unistd.h>

#include <string>

namespace {

COmzDemo* s_demo = nullptr;
WebEffectLoader s_effects; // outlives the demo's use of it

} // namespace

extern "C" {

// 1 when the document loaded. Its files are named relative to its folder,
// which becomes the working folder as in the native hosts.
EMSCRIPTEN_KEEPALIVE int OmzWebLoad(const char* folder, const char* name)
{
    if (chdir(folder) != 0)
        return 0;
    if (!s_demo) {
        s_demo = new COmzDemo();
        s_demo->AddRef();
        s_demo->SetEffectLoader(&s_effects);
    }
    return s_demo->Load(name) ? 1 : 0;
}

// Draws the beat and gives the frame's pixels (0x00RRGGBB, row by row).
EMSCRIPTEN_KEEPALIVE const uint32_t* OmzWebDraw(float beat)
{
    if (!s_demo)
        return nullptr;
    s_demo->DrawFrame(beat);
    const OMZ_Surface* out = s_demo->GetSurfaceOut();
    return out ? out->pixels : nullptr;
}

EMSCRIPTEN_KEEPALIVE int OmzWebWidth()
{
    const OMZ_Surface* out = s_demo ? s_demo->GetSurfaceOut() : nullptr;
    return out ? out->width : 0;
}

EMSCRIPTEN_KEEPALIVE int OmzWebHeight()
{
    const OMZ_Surface* out = s_demo ? s_demo->GetSurfaceOut() : nullptr;
    return out ? out->height : 0;
}

// The tempo the player plays at, also when the document's is not usable.
EMSCRIPTEN_KEEPALIVE float OmzWebBpm() { return s_demo ? s_demo->GetMusic()->GetPlayingBpm() : 0.0f; }

// Where a demo without music ends, as in the player.
EMSCRIPTEN_KEEPALIVE double OmzWebLastKeyBeat() { return s_demo ? s_demo->GetLastKeyFrame() : 0.0; }

// The document's own end in beats (0 without one): the page stops there,
// as the player does, whatever music it holds.
EMSCRIPTEN_KEEPALIVE double OmzWebEndBeat() { return s_demo ? s_demo->GetEndBeat() : 0.0; }

EMSCRIPTEN_KEEPALIVE double OmzWebOffsetSeconds() { return s_demo ? s_demo->GetMusic()->GetOffsetSeconds() : 0.0; }
}
