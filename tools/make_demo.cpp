// Writes the bundled demo's document, data/demo/demo.xml: about 60 seconds
// (136 beats at 138 BPM) that uses every layer class and every resource
// class, with keyframed properties. Tracks of two keys are plain linear
// ramps; longer tracks run on Catmull-Rom splines between their first and
// last segments.
//
//   make_demo [output]   (default: data/demo/demo.xml)
//
// Timeline, in beats (one bar = 4 beats), following the music's form:
//   0-16    intro: fade in from black, the sky slowly zooming, the torus
//           flies in
//   16-64   full: plasma video, logo with its mask, particles, flashes on
//           each eight bars, blurs and dispersion hits
//   64-80   breakdown: max filter and radial blur, rotozoom TV
//   80-112  full again: everything, parasitize grain
//   112-136 outro: TV tube then a fade to black
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "OmzKernel.h"

namespace {

using Keys = std::initializer_list<std::pair<int, float>>;

COmzPropBase* Find(COmzModifiable* object, OMZ_PROP_ID id)
{
    for (COmzPropBase* property : object->GetProperties())
        if (property->GetPropId() == id)
            return property;
    std::fprintf(stderr, "make_demo: %s has no property %d\n", object->GetName().c_str(), int(id));
    return nullptr;
}

void SetText(COmzModifiable* object, OMZ_PROP_ID id, const std::string& text)
{
    if (auto* p = dynamic_cast<COmzPropString*>(Find(object, id)))
        p->SetValue(text);
}

// A fixed value: the property stops being animated.
void SetFloat(COmzModifiable* object, OMZ_PROP_ID id, float value)
{
    if (auto* p = dynamic_cast<COmzProp<float>*>(Find(object, id))) {
        p->SetAnimable(false);
        p->SetDefaultValue(value);
    } else if (auto* q = dynamic_cast<COmzProp<int>*>(Find(object, id))) {
        q->SetAnimable(false);
        q->SetDefaultValue(int(value));
    }
}

// Keys at beats: set the clock to the key's frame and set the value there.
void Animate(COmzModifiable* object, OMZ_PROP_ID id, Keys keys)
{
    COmzPropBase* base = Find(object, id);
    if (!base)
        return;
    base->SetAnimable(true);
    base->SetInterpolate(true);
    for (const auto& key : keys) {
        COmzPropBase::SetFrame(float(key.first));
        if (auto* f = dynamic_cast<COmzProp<float>*>(base))
            f->SetValue(key.second);
        else if (auto* i = dynamic_cast<COmzProp<int>*>(base))
            i->SetValue(int(key.second));
    }
}

// Visible only on the given beat ranges [on, off).
void ShowDuring(COmzModifiable* layer, std::initializer_list<std::pair<int, int>> ranges)
{
    auto* visible = dynamic_cast<COmzPropBool*>(Find(layer, PROP_VISIBLE));
    if (!visible)
        return;
    visible->SetAnimable(true);
    visible->AddKey(0, 0);
    for (const auto& range : ranges) {
        visible->AddKey(range.first, 1);
        visible->AddKey(range.second, 0);
    }
}

COmzModifiable* Named(COmzModifiable* object, const char* name)
{
    object->SetName(name);
    return object;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "data/demo/demo.xml";
    OMZ_Audio::DisableDevice();
    COmzDemo* demo = new COmzDemo();
    demo->AddRef();
    COmzMusic* music = demo->GetMusic();
    music->GetFilenameProp()->SetValue("music.ogg");
    music->GetBpmProp()->SetDefaultValue(138.0f);

    // Resources: one of each class.
    SetText(Named(demo->AddResImage(), "sky"), PROP_FILENAME, "pictures/sky.jpg");
    SetText(Named(demo->AddResImage(), "logo"), PROP_FILENAME, "pictures/logo.jpg");
    SetText(Named(demo->AddResImage(), "logo mask"), PROP_FILENAME, "pictures/logomask.jpg");
    SetText(Named(demo->AddResImage(), "chrome"), PROP_FILENAME, "pictures/env.jpg");
    SetText(Named(demo->AddResImage(), "ripple"), PROP_FILENAME, "pictures/ripple.jpg");
    SetText(Named(demo->AddResVideo(), "plasma"), PROP_FILENAME, "pictures/plasma.jpg");
    SetText(Named(demo->AddResObject3D(), "torus"), PROP_FILENAME, "torus.lwo");

    // The sky: a waved backdrop breathing in and out.
    COmzModifiable* sky = Named(demo->AddLayerSprite(), "sky");
    SetText(sky, PROP_IMAGE_NAME, "sky");
    SetFloat(sky, PROP_CENTER_X, 256.0f);
    SetFloat(sky, PROP_CENTER_Y, 128.0f);
    Animate(sky, PROP_ZOOM, {{0, 1.0f}, {16, 1.15f}, {40, 1.05f}, {64, 1.3f}, {96, 1.1f}, {136, 1.25f}});
    Animate(sky, PROP_ANGLE, {{0, 0.0f}, {32, 0.05f}, {64, -0.05f}, {100, 0.08f}, {136, 0.0f}});
    Animate(sky, PROP_WAVE_AMPLITUDE, {{0, 2.0f}, {64, 6.0f}, {80, 2.0f}, {136, 4.0f}});
    Animate(sky, PROP_WAVE_OFFSET, {{0, 0.0f}, {136, 60.0f}});

    // The plasma video, added over the sky in the full parts.
    COmzModifiable* plasma = Named(demo->AddLayerVideo(), "plasma");
    SetText(plasma, PROP_IMAGE_NAME, "plasma");
    Animate(plasma, PROP_CENTER_X, {{16, 128.0f}, {40, 384.0f}, {64, 256.0f}, {112, 128.0f}});
    SetFloat(plasma, PROP_CENTER_Y, 128.0f);
    Animate(plasma, PROP_ALPHA, {{16, 0.0f}, {24, 110.0f}, {60, 110.0f}, {64, 0.0f}, {80, 0.0f}, {88, 90.0f},
                                 {112, 0.0f}});
    Animate(plasma, PROP_VIDEO_POS, {{0, 0.0f}, {136, 136.0f}});
    ShowDuring(plasma, {{16, 64}, {80, 112}});

    // The torus: flies in, spins, leaves.
    COmzModifiable* torus = Named(demo->AddLayerObject3D(), "torus");
    SetText(torus, PROP_OBJECT_NAME, "torus");
    SetText(torus, PROP_TEXTURE_NAME, "chrome");
    Animate(torus, PROP_TZ, {{4, 16.0f}, {16, 5.0f}, {60, 4.2f}, {64, 6.0f}, {112, 4.6f}, {126, 14.0f}});
    Animate(torus, PROP_TX, {{4, -2.0f}, {16, 0.0f}, {48, 0.6f}, {80, -0.6f}, {112, 0.0f}});
    // A turning matrix, one key every two beats.
    for (int beat = 0; beat <= 136; beat += 2) {
        const float a = beat * 0.19f, b = beat * 0.07f;
        const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        // Rotation about Y by a, then about X by b.
        const float m[9] = {ca, 0.0f, sa, sb * sa, cb, -sb * ca, -cb * sa, sb, cb * ca};
        const OMZ_PROP_ID ids[9] = {PROP_VXX, PROP_VXY, PROP_VXZ, PROP_VYX, PROP_VYY,
                                    PROP_VYZ, PROP_VZX, PROP_VZY, PROP_VZZ};
        for (int i = 0; i < 9; ++i)
            Animate(torus, ids[i], {{beat, m[i]}});
    }
    ShowDuring(torus, {{4, 64}, {80, 126}});

    // Particles circling around everything.
    COmzModifiable* particles = Named(demo->AddLayerParticles(), "sparks");
    Animate(particles, PROP_ANGLE, {{0, 0.0f}, {136, 40.0f}});
    ShowDuring(particles, {{16, 64}, {72, 130}});

    // The logo, cut out by its mask, drifting on a spline.
    COmzModifiable* logo = Named(demo->AddLayerSprite(), "logo");
    SetText(logo, PROP_IMAGE_NAME, "logo");
    SetText(logo, PROP_MASK_NAME, "logo mask");
    Animate(logo, PROP_CENTER_X, {{24, -140.0f}, {32, 256.0f}, {44, 300.0f}, {56, 210.0f}, {64, 256.0f},
                                  {96, 256.0f}, {108, 660.0f}});
    Animate(logo, PROP_CENTER_Y, {{24, 128.0f}, {32, 110.0f}, {44, 150.0f}, {56, 100.0f}, {64, 128.0f}});
    Animate(logo, PROP_ZOOM, {{24, 1.0f}, {32, 1.4f}, {48, 1.0f}, {64, 1.6f}, {96, 1.2f}});
    Animate(logo, PROP_ALPHA, {{24, 255.0f}, {100, 255.0f}, {108, 0.0f}});
    Animate(logo, PROP_ANGLE, {{24, -0.6f}, {32, 0.0f}, {56, 0.15f}, {64, 0.0f}});
    Animate(logo, PROP_WAVE_AMPLITUDE, {{24, 3.0f}, {64, 12.0f}, {70, 3.0f}});
    Animate(logo, PROP_WAVE_OFFSET, {{0, 0.0f}, {136, 62.0f}});
    ShowDuring(logo, {{24, 108}});

    // Whole-frame filters.
    COmzModifiable* radial = Named(demo->AddLayerRadialBlur(), "radial");
    Animate(radial, PROP_RADIALBLUR_LEVEL, {{60, 0.0f}, {64, 0.85f}, {72, 0.6f}, {80, 0.0f}});
    Animate(radial, PROP_CENTER_X, {{64, 180.0f}, {72, 330.0f}, {80, 256.0f}});
    SetFloat(radial, PROP_CENTER_Y, 128.0f);
    ShowDuring(radial, {{60, 80}});

    COmzModifiable* max = Named(demo->AddLayerMinMax(), "glow");
    Animate(max, PROP_RAYON_X, {{64, 1.0f}, {70, 6.0f}, {76, 2.0f}, {80, 1.0f}});
    ShowDuring(max, {{64, 80}});

    COmzModifiable* blurX = Named(demo->AddLayerBlurX(), "smear right");
    Animate(blurX, PROP_YBLUR_LEVEL, {{30, 0.0f}, {32, 0.8f}, {36, 0.0f}});
    ShowDuring(blurX, {{30, 36}, {94, 100}});
    COmzModifiable* blurY = Named(demo->AddLayerBlurY(), "smear down");
    Animate(blurY, PROP_YBLUR_LEVEL, {{94, 0.0f}, {96, 0.8f}, {100, 0.0f}});
    ShowDuring(blurY, {{94, 100}, {30, 36}});

    COmzModifiable* dispersion = Named(demo->AddLayerDispersion(), "ripples");
    SetText(dispersion, PROP_IMAGE_NAME, "ripple");
    Animate(dispersion, PROP_DISPERSION_LEVEL, {{40, 0.0f}, {44, 0.7f}, {48, 0.0f}, {84, 0.0f}, {88, 0.5f},
                                                {92, 0.0f}});
    ShowDuring(dispersion, {{40, 48}, {84, 92}});

    COmzModifiable* grain = Named(demo->AddLayerParasitize(), "grain");
    Animate(grain, PROP_LEVEL, {{80, 0.0f}, {96, 0.25f}, {112, 0.0f}});
    ShowDuring(grain, {{80, 112}});

    COmzModifiable* tv = Named(demo->AddLayerRotozoomTV(), "tube");
    Animate(tv, PROP_ANGLE, {{68, 0.0f}, {76, 0.4f}, {112, 0.0f}, {124, -0.5f}, {136, 0.3f}});
    Animate(tv, PROP_RADIUS, {{68, 360.0f}, {76, 240.0f}, {112, 380.0f}, {124, 220.0f}, {136, 60.0f}});
    SetFloat(tv, PROP_CENTER_X, 256.0f);
    SetFloat(tv, PROP_CENTER_Y, 128.0f);
    ShowDuring(tv, {{68, 76}, {112, 136}});

    // Flashes on section starts, and the black fades at both ends.
    COmzModifiable* flash = Named(demo->AddLayerWhite(), "flash");
    Animate(flash, PROP_WHITE_LEVEL, {{16, 255.0f}, {18, 0.0f}, {47, 0.0f}, {48, 200.0f}, {50, 0.0f}, {79, 0.0f},
                                      {80, 255.0f}, {82, 0.0f}});
    ShowDuring(flash, {{16, 18}, {48, 50}, {80, 82}});
    COmzModifiable* fade = Named(demo->AddLayerBlack(), "fade");
    Animate(fade, PROP_BLACK_LEVEL, {{0, 255.0f}, {8, 0.0f}, {124, 0.0f}, {136, 255.0f}});
    ShowDuring(fade, {{0, 8}, {124, 137}});

    std::string text;
    demo->Save(text);
    demo->Release();
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), text.size());
    return 0;
}
