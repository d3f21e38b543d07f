#pragma once
// Properties that a layer class carries but does not read when it draws:
// a 3D object layer's "Alpha" and "Zoom", most of what a video layer has
// from the sprite layer. Documents keep them (they are saved and loaded like
// the others); the inspector marks them so that nobody keys them in vain.
#include <string>
#include <vector>

struct PropertyWithoutEffect {
    const char* className; // as documents name the class: "COmzLayer3DObject"
    const char* property;  // display string: "Zoom"
};

// The whole table, for the tests.
const std::vector<PropertyWithoutEffect>& PropertiesWithoutEffect();
// True when a layer of the class draws the same whatever the property's
// value (every property of that display string: the video layer's two
// "Zoom"s alike).
bool HasNoEffect(const std::string& className, const std::string& property);
