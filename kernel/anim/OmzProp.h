#pragma once
// Keyframed numeric property: COmzProp<float> and COmzProp<int> (the only
// instances). Between keys the value is interpolated linearly on the first
// and last segments and along a Catmull-Rom spline elsewhere; the int kind
// truncates the result toward zero.
#include "anim/OmzPropBase.h"

template <class M> class COmzProp : public COmzPropBase {
public:
    COmzProp(COmzModifiable* owner, OMZ_PROP_ID id);

    // Attributes "bAnimable", "bInterpolate", "defaultValue", then the track
    // while the property is animable.
    void Save(OMZ_XmlDocument& doc, OMZ_XmlElement element) const override;
    // Reads what Save writes; missing attributes keep their current values
    // and stored keys are appended to the track in file order.
    void Load(OMZ_XmlNode node) override;

    // Value of the track at frame x, whatever the animable flag says.
    virtual M GetValueAt(float x) const;
    // Value at the current frame: the default value while not animable,
    // else the track's value, cached until the frame changes.
    virtual M GetValue();

    // Sets the value at the current frame: the default value while not
    // animable, else the cached value and the key on the row of the key
    // grid holding the frame (with one row a beat, the truncated frame).
    void SetValue(M value);

    // The ease of the float key at that frame (anim/OmzKey.h); false,
    // changing nothing, where there is no key or for an int property.
    bool SetKeyEase(double frame, OMZ_KeyEase ease);

    M GetDefaultValue() const { return m_DefaultValue; }
    void SetDefaultValue(M value) { m_DefaultValue = value; }
    // Bounds an editor may offer (a slider's range); nothing clamps to them.
    void SetRange(M minimum, M maximum)
    {
        m_bRange = true;
        m_Min = minimum;
        m_Max = maximum;
    }
    void ClearRange() { m_bRange = false; }
    bool HasRange() const { return m_bRange; }
    M GetMin() const { return m_Min; }
    M GetMax() const { return m_Max; }

protected:
    M m_DefaultValue;
    M m_CacheValue;
    bool m_bRange;
    M m_Min;
    M m_Max;
};

// Each value type evaluates its track in its own arithmetic.
template <> float COmzProp<float>::GetValueAt(float x) const;
template <> int COmzProp<int>::GetValueAt(float x) const;

extern template class COmzProp<float>;
extern template class COmzProp<int>;
