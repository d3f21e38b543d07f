#pragma once
// Named markers at beats: the sections of a demo ("drop", "outro"). A
// document keeps them after its layers,
//   <Markers><Marker beat="16" name="drop"/></Markers>
// and has no "Markers" element when there are none. Beats may be fractional
// and are written as float text (platform/XmlText.h).
#include <cstddef>
#include <string>
#include <vector>

#include "platform/XmlDocument.h"

struct OMZ_Marker {
    float beat;
    std::string name;
};

// Ordered by beat; markers at the same beat keep the order they came in.
using OMZ_MarkerList = std::vector<OMZ_Marker>;

// Puts a marker at its place in the list; returns its index.
size_t OMZ_InsertMarker(OMZ_MarkerList& markers, float beat, const std::string& name);

// The section playing at a beat: the index of the last marker at or before
// it, or -1 before the first.
int OMZ_MarkerAt(const OMZ_MarkerList& markers, float beat);
// Where a jump from a beat goes: the nearest marker before it (direction
// < 0) or after it, a marker within a ten-thousandth of a beat counting as
// at the beat (a host's clock may not land on it exactly); -1 when none.
int OMZ_MarkerStep(const OMZ_MarkerList& markers, float beat, int direction);

// The beat of a "Marker" element. False when "beat" is missing or is not
// wholly a finite number: such a marker is skipped.
bool OMZ_MarkerBeat(const OMZ_XmlNode& marker, float& beat);
// The markers of a "Markers" element: its "Marker" children with a beat
// (a missing "name" gives an empty one). Other children are skipped.
OMZ_MarkerList OMZ_LoadMarkers(const OMZ_XmlNode& section);
// Appends the "Markers" element to parent, unless there are no markers.
void OMZ_SaveMarkers(OMZ_XmlDocument& doc, const OMZ_XmlElement& parent, const OMZ_MarkerList& markers);
