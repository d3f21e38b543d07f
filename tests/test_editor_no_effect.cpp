// Properties a layer carries but does not draw with: the table names real
// classes and real properties, the 3D object layer's "Alpha" and "Zoom" are
// in it, and the same names on the sprite layer, which uses them, are not.
#include <gtest/gtest.h>

#include <string>

#include "EditorDocument.h"
#include "PropertiesWithoutEffect.h"
#include "anim/OmzModifiable.h"
#include "demo/OmzClassRegistry.h"
#include "platform/AudioOutput.h"

namespace {
const bool kNoDevice = (OMZ_Audio::DisableDevice(), true);

// The factory that makes layers of the class, or empty.
std::string FactoryOf(const std::string& className)
{
    const OMZ_ClassEntry* entry = OMZ_ClassRegistry::FindClass(className, OMZ_ClassKind::Layer);
    return entry ? entry->factoryName : std::string();
}

bool HasProperty(EditorDocument& doc, ObjectRef ref, const std::string& name)
{
    PropInfo info;
    for (int i = 0; i < doc.PropertyCount(ref); ++i)
        if (doc.Property(ref, i, info) && info.name == name)
            return true;
    return false;
}
} // namespace

TEST(EditorNoEffect, EveryEntryNamesALayerClassAndOneOfItsProperties)
{
    ASSERT_FALSE(PropertiesWithoutEffect().empty());
    EditorDocument doc;
    for (const PropertyWithoutEffect& p : PropertiesWithoutEffect()) {
        const std::string factory = FactoryOf(p.className);
        ASSERT_FALSE(factory.empty()) << p.className;
        const ObjectRef layer = doc.Add(factory);
        ASSERT_FALSE(layer.IsNone()) << factory;
        EXPECT_EQ(doc.Object(layer)->GetClass(), p.className);
        EXPECT_TRUE(HasProperty(doc, layer, p.property)) << p.className << " has no \"" << p.property << "\"";
        EXPECT_TRUE(HasNoEffect(p.className, p.property));
    }
}

TEST(EditorNoEffect, TheLayersThatUseAPropertyAreNotMarked)
{
    const struct {
        const char* className;
        const char* property;
        bool noEffect;
    } cases[] = {
        {"COmzLayer3DObject", "Alpha", true},        {"COmzLayer3DObject", "Zoom", true},
        {"COmzLayer3DObject", "tz", false},          {"COmzLayer3DObject", "Bilinear filtering", false},
        {"COmzLayerSprite", "Alpha", false},         {"COmzLayerSprite", "Zoom", false},
        {"COmzLayerSprite", "Angle", false},         {"COmzLayerVideo", "Zoom", true},
        {"COmzLayerVideo", "Video pos", true},       {"COmzLayerVideo", "Alpha", false},
        {"COmzLayerVideo", "Center X", false},       {"COmzLayerBlurX", "YBlur Level", false},
        {"COmzLayerBlack", "Black Level", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasNoEffect(c.className, c.property), c.noEffect) << c.className << " " << c.property;
}
