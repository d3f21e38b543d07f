/*
 * Keeps markers sorted by beat, looks up the one a beat falls in or jumps to, and reads and writes
 * them as XML. Loading puts every marker in through OMZ_InsertMarker, so the elements may stand in
 * any order in the document. The look-ups stop at the first marker that is too late, so a list
 * filled any other way must be sorted as well.
 */
#include "demo/OmzMarkers.h"

#include <algorithm>
#include <cmath>

#include "platform/XmlText.h"

size_t OMZ_InsertMarker(OMZ_MarkerList& markers, float beat, const std::string& name)
{
    // upper_bound lands after markers of equal beat: adding 16 to beats 8, 16, 16, 32 gives index
    // 3.
    const auto at = std::upper_bound(markers.begin(), markers.end(), beat,
                                     [](float b, const OMZ_Marker& marker) { return b < marker.beat; });
    // Taken before the insert, which may move the storage and invalidate the iterator.
    const size_t index = static_cast<size_t>(at - markers.begin());
    markers.insert(at, OMZ_Marker{beat, name});
    return index;
}

int OMZ_MarkerAt(const OMZ_MarkerList& markers, float beat)
{
    int at = -1;
    for (size_t i = 0; i < markers.size() && markers[i].beat <= beat; ++i)
        at = static_cast<int>(i);
    return at;
}

int OMZ_MarkerStep(const OMZ_MarkerList& markers, float beat, int direction)
{
    const float slack = 1e-4f;
    int found = -1;
    for (size_t i = 0; i < markers.size(); ++i) {
        // Overwritten until the last match, the nearest one before. With markers at 0, 16 and 32,
        // a step from 16.00005 gives index 0 backward and 2 forward.
        if (direction < 0 && markers[i].beat < beat - slack)
            found = static_cast<int>(i);
        if (direction >= 0 && markers[i].beat > beat + slack)
            return static_cast<int>(i);
    }
    return found;
}

bool OMZ_MarkerBeat(const OMZ_XmlNode& marker, float& beat)
{
    std::string text;
    if (!marker.GetAttribute("beat", text) || !OMZ_XmlIsNumber(text.c_str()))
        return false;
    // beat is overwritten even when the value is not finite and the call returns false.
    beat = OMZ_XmlToFloat(OMZ_XmlAtof(text.c_str()));
    return std::isfinite(beat);
}

OMZ_MarkerList OMZ_LoadMarkers(const OMZ_XmlNode& section)
{
    OMZ_MarkerList markers;
    for (const OMZ_XmlNode& child : section.GetChildElements()) {
        float beat = 0.0f;
        if (child.GetName() == "Marker" && OMZ_MarkerBeat(child, beat))
            OMZ_InsertMarker(markers, beat, child.GetAttribute("name"));
    }
    return markers;
}

void OMZ_SaveMarkers(OMZ_XmlDocument& doc, const OMZ_XmlElement& parent, const OMZ_MarkerList& markers)
{
    if (markers.empty())
        return;
    OMZ_XmlElement section = doc.CreateElement("Markers");
    for (const OMZ_Marker& marker : markers) {
        OMZ_XmlElement e = doc.CreateElement("Marker");
        e.SetAttributeFloat("beat", marker.beat);
        e.SetAttribute("name", marker.name);
        section.AppendChild(e);
    }
    parent.AppendChild(section);
}
