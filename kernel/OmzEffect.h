#pragma once
// OmzEffect.h: the one header an effect of your own includes.
//
// An effect is one C++17 file beside a demo document ("effects/tunnel.cpp").
// An "Effect" layer names the file; the host compiles it into a shared
// library, loads it and calls it once per frame. The file:
//
//   1. declares its parameters, in the order an editor lists them:
//
//        static const OmzEffectParam kParams[] = {
//            OMZ_PARAM_FLOAT("Speed", 1.0, 0.0, 4.0), // default, minimum, maximum
//            OMZ_PARAM_INT("Rings", 8, 1, 64),
//            OMZ_PARAM_BOOL("Mirror", false),
//            OMZ_PARAM_IMAGE("Picture"),               // the name of an image resource
//            OMZ_PARAM_COLOUR("Tint", 0xff8040),       // 0xRRGGBB
//        };
//
//      Each parameter is animated with keys like any property and is stored
//      in the document under the layer by its name (and kind): renaming a
//      parameter leaves the old one's keys in the document, listed as
//      unused, until the name comes back.
//
//   2. draws a frame:
//
//        static void Draw(void* state, const OmzEffectFrame& frame)
//        {
//            const float speed = frame.values[0].f;
//            for (int y = 0; y < frame.height; ++y) ... frame.out->pixels[...] = ...;
//        }
//
//      frame.values holds the parameters' values at frame.beat, one per
//      declared parameter, in declaration order. The surfaces are the
//      kernel's own OMZ_Surface: every pixel operation of the kernel may be
//      called on them (PutBob..., DrawSprite, MappingZB, Line, ...), as may
//      the kernel's math functions (OMZ_Sinf, OMZ_Cosf, ...: the same last
//      bits on every machine and in the browser, unlike the C library's).
//
//   3. ends with one line that exports its description:
//
//        OMZ_EFFECT(OMZ_EFFECT_DRAWS, kParams, nullptr, nullptr, nullptr, Draw);
//
//      The arguments: how it draws (below), the parameter array (or
//      nullptr), then create, destroy, reset and draw (null for those it
//      does not need; draw is needed).
//
// How an effect draws:
//   OMZ_EFFECT_DRAWS    paints over the picture drawn so far: frame.out holds
//                       it, frame.in is the same surface.
//   OMZ_EFFECT_FILTERS  computes a new picture from the one drawn so far:
//                       frame.in holds it (read it only) and frame.out is the
//                       demo's second surface, whose old pixels mean nothing:
//                       the effect writes every pixel of frame.out, and the
//                       two surfaces are then exchanged, as the kernel's own
//                       filter layers do.
//
// State between frames (particles, a feedback picture): create returns a
// pointer to the effect's own state (or null), destroy frees it, reset puts
// it back to its start. reset is called before the first frame and whenever
// the beat jumps back (the demo restarts or the editor seeks backwards);
// create/destroy when the layer gets or drops the code. Any of the three may
// be null. Draw receives the state pointer.
//
// Speed: draw is called once per frame and layer. Loop over pixels inside
// draw, with no allocation per frame (allocate in create) and no virtual
// call per pixel. Effects are compiled with -std=c++17 -O2 -fPIC
// -ffp-contract=off, like the kernel, so the same arithmetic gives the same
// pixels wherever the demo plays.
//
// Failures: an exception thrown by create, reset or draw is caught by the
// layer, which then draws nothing and reports the effect by its file name
// until its code changes. The kernel's own operations keep to the surface's
// bounds; raw writes through frame.out->pixels are the effect's own
// responsibility (index 0 .. width * height - 1).
//
// Keep every function and variable of the file static (or in an anonymous
// namespace): several effects may be linked into one program.
//
// This header is kept stable: OMZ_EFFECT_VERSION changes only when a
// compiled effect would no longer fit; a loader refuses any other version.
#include <cstdint>

#include "foundation/OmzMath.h"
#include "surface/OmzSurface.h"

#define OMZ_EFFECT_VERSION 1

// Kinds of parameter.
enum OmzEffectParamKind : int32_t {
    OMZ_PARAM_KIND_FLOAT = 0,  // a float between minimum and maximum (an editor's range; not enforced)
    OMZ_PARAM_KIND_INT = 1,    // a 32-bit integer
    OMZ_PARAM_KIND_BOOL = 2,   // on or off
    OMZ_PARAM_KIND_IMAGE = 3,  // the name of an image resource: its pixels come with the value
    OMZ_PARAM_KIND_COLOUR = 4, // 0xRRGGBB, held from key to key
};

// One declared parameter. Defaults and bounds are doubles so that every
// int is exact; a float parameter takes them rounded to float.
struct OmzEffectParam {
    const char* name; // unique within the effect, 1 to 63 characters
    int32_t kind;     // OmzEffectParamKind
    double defaultValue;
    double minimum;
    double maximum;
};

#define OMZ_PARAM_FLOAT(name, defaultValue, minimum, maximum)                                                    \
    OmzEffectParam { name, OMZ_PARAM_KIND_FLOAT, double(defaultValue), double(minimum), double(maximum) }
#define OMZ_PARAM_INT(name, defaultValue, minimum, maximum)                                                      \
    OmzEffectParam { name, OMZ_PARAM_KIND_INT, double(defaultValue), double(minimum), double(maximum) }
#define OMZ_PARAM_BOOL(name, defaultValue)                                                                        \
    OmzEffectParam { name, OMZ_PARAM_KIND_BOOL, (defaultValue) ? 1.0 : 0.0, 0.0, 1.0 }
#define OMZ_PARAM_IMAGE(name) OmzEffectParam { name, OMZ_PARAM_KIND_IMAGE, 0.0, 0.0, 0.0 }
#define OMZ_PARAM_COLOUR(name, rgb) OmzEffectParam { name, OMZ_PARAM_KIND_COLOUR, double(rgb), 0.0, 16777215.0 }

// The pixels of an image parameter: null and 0 x 0 when the name given
// names no image resource with a picture.
struct OmzEffectImage {
    OMZ_Surface* surface; // for the kernel's operations (PutBob, DrawSprite, ...)
    const uint32_t* pixels;
    int32_t width;
    int32_t height;
};

// The value of one parameter at the frame's beat.
struct OmzEffectValue {
    float f;              // float parameters
    int32_t i;            // int, bool (0 or 1) and colour (0xRRGGBB) parameters
    OmzEffectImage image; // image parameters
};

// Everything draw gets.
struct OmzEffectFrame {
    OMZ_Surface* out;         // where to draw: width x height pixels 0xAARRGGBB
    const OMZ_Surface* in;    // the picture drawn so far (== out for OMZ_EFFECT_DRAWS)
    uint16_t* zbuffer;        // width x height depths, smaller is nearer; null when drawn off the frame
    int32_t width;            // 512
    int32_t height;           // 256
    float beat;               // the demo's clock, in beats
    const OmzEffectValue* values; // one per declared parameter
    int32_t valueCount;
};

enum OmzEffectMode : int32_t {
    OMZ_EFFECT_DRAWS = 0,
    OMZ_EFFECT_FILTERS = 1,
};

// The description an effect exports: what the loader reads.
struct OmzEffectTable {
    int32_t version; // OMZ_EFFECT_VERSION the file was compiled against
    int32_t mode;    // OmzEffectMode
    const OmzEffectParam* params;
    int32_t paramCount;
    void* (*create)();
    void (*destroy)(void* state);
    void (*reset)(void* state);
    void (*draw)(void* state, const OmzEffectFrame& frame);
};

// The exported function's name. A build that links several effects into one
// program defines it per effect.
#ifndef OMZ_EFFECT_ENTRY
#define OMZ_EFFECT_ENTRY OmzEffectDescribe
#endif
#define OMZ_EFFECT_ENTRY_NAME_(x) #x
#define OMZ_EFFECT_ENTRY_NAME(x) OMZ_EFFECT_ENTRY_NAME_(x)

namespace omz_effect_detail {
template <int N> constexpr const OmzEffectParam* Params(const OmzEffectParam (&params)[N]) { return params; }
constexpr const OmzEffectParam* Params(decltype(nullptr)) { return nullptr; }
template <int N> constexpr int32_t Count(const OmzEffectParam (&)[N]) { return N; }
constexpr int32_t Count(decltype(nullptr)) { return 0; }
} // namespace omz_effect_detail

// The description of this effect, exported with C linkage.
#define OMZ_EFFECT(mode, params, create, destroy, reset, draw)                                                   \
    extern "C" __attribute__((visibility("default"))) const OmzEffectTable* OMZ_EFFECT_ENTRY()                 \
    {                                                                                                             \
        static const OmzEffectTable table = {OMZ_EFFECT_VERSION, mode,                                          \
                                             omz_effect_detail::Params(params),                                \
                                             omz_effect_detail::Count(params), create, destroy, reset, draw}; \
        return &table;                                                                                            \
    }

// The exported function's type, for loaders.
typedef const OmzEffectTable* (*OmzEffectDescribeFunction)();
