#pragma once
// A property: one adjustable quantity of a modifiable object, identified by
// an OMZ_PROP_ID, with a keyframe track evaluated at the process-wide frame
// clock m_siFrame. The kinds (COmzProp<float>, COmzProp<int>, COmzPropBool,
// COmzPropString) add the value type.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "anim/OmzKey.h"
#include "anim/OmzPropId.h"
#include "foundation/OmzObject.h"
#include "platform/XmlDocument.h"

class COmzModifiable;

// Keys in ascending frame order after any editing operation; a document may
// load them in any order.
using OMZ_Track = std::vector<COmzKey>;

class COmzPropBase : public COmzObject {
public:
    COmzPropBase(COmzModifiable* owner, OMZ_PROP_ID id);
    // A copy takes identifier, owner, flags and its own copy of the track,
    // with a reference count of 0; the source is untouched.
    COmzPropBase(const COmzPropBase& other);
    // Copies identifier, owner, flags and track; keeps this object's count.
    COmzPropBase& operator=(const COmzPropBase& other);
    ~COmzPropBase() override;

    // Writes "bAnimable" and "bInterpolate" into the property's element.
    virtual void Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const;
    virtual void Load(OMZ_XmlNode node);

    static void SetFrame(float frame) { m_siFrame = frame; }
    // The key grid of SetValue, process-wide like the frame clock: the demo
    // that last loaded, drew a frame or changed its grid sets it. False,
    // changing nothing, for a value that is not a grid (anim/OmzKeyFrame.h).
    static bool SetRowsPerBeat(int rows);
    static int GetRowsPerBeat() { return m_siRowsPerBeat; }

    void SetAnimable(bool animable) { m_bAnimable = animable; }
    bool GetAnimable() const { return m_bAnimable; }
    void SetInterpolate(bool interpolate) { m_bInterpolate = interpolate; }
    bool GetInterpolate() const { return m_bInterpolate; }

    const OMZ_Track& GetTrack() const { return m_Track; }
    OMZ_PROP_ID GetPropId() const { return m_eId; }
    COmzModifiable* GetModifiable() const { return m_pOwner; }
    // The identifier's display string, or the label when one is set.
    std::string GetPropIdString() const;
    // A display name of the property's own, for properties an object
    // creates by name (an effect's parameters); empty for the others.
    void SetLabel(const std::string& label) { m_strLabel = label; }
    const std::string& GetLabel() const { return m_strLabel; }

    // Frames are in beats and may lie between them; each is taken at its
    // nearest 96th of a beat (anim/OmzKeyFrame.h). Whole frames, given as
    // ints or not, work exactly as they always did.

    // Adds the key, or replaces the value of the key already at that frame.
    // False, adding nothing, for a frame that is not a number or lies
    // beyond INT32_MIN to INT32_MAX beats.
    bool AddKey(double frame, uint32_t value);
    // The value of the key at that frame (the first in track order when a
    // file gave several); false when there is none.
    bool GetKey(double frame, uint32_t& value) const;
    // Replaces the value word of the key at that place in the track (an
    // index past the end changes nothing).
    void SetKeyValueAt(size_t index, uint32_t value)
    {
        if (index < m_Track.size())
            m_Track[index].m_ulValue = value;
    }
    // The ease of the key at that frame (None for kinds without eases):
    // false when there is no key there. Adding a key or replacing its value
    // keeps its ease; COmzProp<float>::SetKeyEase sets it.
    bool GetKeyEase(double frame, OMZ_KeyEase& ease) const;
    // Removes the keys whose frames lie in [min(a, b), max(a, b)].
    void DeleteKeys(double a, double b);
    // Copies the keys of [first, last] so that the range starts at target,
    // replacing values already at the destination frames. Only the keys
    // present before the call are copied, whatever target is; each copy
    // takes its key's ease.
    void CopyKeys(double first, double last, double target);

    // The frame clock of the whole process.
    static float m_siFrame;
    // The key grid of SetValue, rows per beat.
    static int m_siRowsPerBeat;

    // Attributes and child elements a document held in this property's
    // element that its kind does not read (those of a later version, say):
    // Load keeps them, Save writes them back after the kind's own.
    // ForgetUnknown drops them (an object's Load does, before reading its
    // properties' elements).
    bool HasUnknown() const { return !m_UnknownAttributes.empty() || !m_UnknownElements.empty(); }
    void ForgetUnknown();
    // Drops the kept attributes of that name (ones an object reads itself
    // from the property's element).
    void ForgetUnknownAttribute(const char* name);

protected:
    // Locates the keys around frame x: end is the first key whose frame
    // (as a float) is at least x, or npos when there is none; start is the
    // key before end, end itself when end is the first key, the last key
    // when end is npos. The track must not be empty.
    static constexpr size_t npos = static_cast<size_t>(-1);
    void FindSegment(float x, size_t& start, size_t& end) const;
    // t = (x - start frame) / (end frame - start frame), single precision.
    float SegmentParameter(float x, size_t start, size_t end) const;

    // Replaces the value of the key at ticks wherever it sits in the track,
    // or inserts the key before the first key whose frame is greater (at the
    // end when there is none). Unlike AddKey, which stops at the first key
    // whose frame is at least frame, this finds the key at that frame even
    // in a track loaded out of order.
    void SetKey(int64_t ticks, uint32_t value);

    // Writes the "track" child with one "key" per key; valueText gives the
    // text of a key's value word.
    void SaveTrack(OMZ_XmlDocument& doc, OMZ_XmlElement element, std::string (*valueText)(uint32_t)) const;
    // Appends the keys of every "track" child, in file order; valueWord
    // converts a key's "value" text into a value word.
    // Keys' "ease" is read only where takesEase.
    void LoadTrack(OMZ_XmlNode node, uint32_t (*valueWord)(const std::string&), bool takesEase = false);
    bool SetKeyEaseAt(double frame, OMZ_KeyEase ease);
    // Reads a "1"/"0" flag attribute; a missing attribute leaves flag alone.
    static void LoadFlag(OMZ_XmlNode node, const char* name, bool& flag);
    // Keeps what the kind does not read: attributes other than known, and
    // child elements other than "track" (all of them when readsTrack is
    // false). SaveUnknown writes them back.
    void KeepUnknown(OMZ_XmlNode node, std::initializer_list<const char*> known, bool readsTrack);
    void SaveUnknown(OMZ_XmlDocument& doc, OMZ_XmlElement element) const;

    OMZ_PROP_ID m_eId;
    COmzModifiable* m_pOwner;
    OMZ_Track m_Track;
    bool m_bAnimable;
    bool m_bInterpolate;
    // Frame of the kind's cached value; NaN while the cache is empty.
    float m_fCacheFrame;

private:
    // The key added or found at ticks.
    COmzKey& AddKeyTicks(int64_t ticks, uint32_t value);
    const COmzKey* FindKeyTicks(int64_t ticks) const;

    // True while the track is in ascending frame order (keys loaded from a
    // file may not be), which allows binary searches.
    bool m_bOrdered;
    std::vector<std::pair<std::string, std::string>> m_UnknownAttributes;
    std::vector<std::string> m_UnknownElements;
    std::string m_strLabel;
    void AppendKey(const COmzKey& key);
    void UpdateOrdered();

    friend class COmzModifiable;
};
