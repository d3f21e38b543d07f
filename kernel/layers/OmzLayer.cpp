/*
 * Gives layers their common base: creation and ownership of properties, the marks and dragging of
 * a centre point, and the detection of layers that lead back to themselves. The Create helpers
 * pass through Own, which ties a property's reference to the life of the layer. Cycle detection
 * rests on two flags shared by DrawingScope and DrawAsSource, one for a drawing in progress and
 * one for a loop that was met.
 */
#include "layers/OmzLayer.h"

#include "anim/OmzPropString.h"
#include "surface/OmzSurface.h"

COmzLayer::COmzLayer(COmzDemo* demo) : m_pDemo(demo), m_pVisible(nullptr), m_fDragDx(0.0f), m_fDragDy(0.0f),
      m_bDrawing(false), m_bCycle(false)
{
    m_pVisible = CreateBool(PROP_VISIBLE, true);
    m_pVisible->SetAnimable(false);
}

COmzLayer::~COmzLayer()
{
    for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
        (*it)->Release();
}

// The reference taken here is the one the destructor gives back, so the caller of a Create helper
// must not release the pointer it receives.
void COmzLayer::Own(COmzPropBase* property)
{
    property->AddRef();
    m_Owned.push_back(property);
    AppendProperty(property);
}

COmzProp<float>* COmzLayer::CreateFloat(OMZ_PROP_ID id, float defaultValue)
{
    COmzProp<float>* p = new COmzProp<float>(this, id);
    p->SetDefaultValue(defaultValue);
    Own(p);
    return p;
}

COmzProp<float>* COmzLayer::CreateFloat(OMZ_PROP_ID id, float defaultValue, float minimum, float maximum)
{
    COmzProp<float>* p = CreateFloat(id, defaultValue);
    p->SetRange(minimum, maximum);
    return p;
}

COmzProp<int>* COmzLayer::CreateInt(OMZ_PROP_ID id, int defaultValue)
{
    COmzProp<int>* p = new COmzProp<int>(this, id);
    p->SetDefaultValue(defaultValue);
    Own(p);
    return p;
}

COmzProp<int>* COmzLayer::CreateInt(OMZ_PROP_ID id, int defaultValue, int minimum, int maximum)
{
    COmzProp<int>* p = CreateInt(id, defaultValue);
    p->SetRange(minimum, maximum);
    return p;
}

COmzPropBool* COmzLayer::CreateBool(OMZ_PROP_ID id, bool defaultValue)
{
    COmzPropBool* p = new COmzPropBool(this, id);
    p->SetDefaultValue(defaultValue);
    Own(p);
    return p;
}

COmzPropString* COmzLayer::CreateString(OMZ_PROP_ID id, const char* text)
{
    COmzPropString* p = new COmzPropString(this, id);
    p->SetValue(text ? text : "");
    Own(p);
    return p;
}

void COmzLayer::DrawEditMarks(OMZ_Surface*) {}
void COmzLayer::EditReserved(uint32_t, uint32_t) {}
void COmzLayer::BeginDrag(float, float) {}
void COmzLayer::Drag(float, float, unsigned) {}

// The multiple of step at or below ticks.
static int64_t FloorToStep(int64_t ticks, int64_t step)
{
    // Integer division rounds toward zero, so a negative quotient can land above ticks and is then
    // lowered by one: -7 with step 4 gives -1, then -2, hence -8.
    const int64_t q = ticks / step;
    return (q * step > ticks ? q - 1 : q) * step;
}

void COmzLayer::DrawCenterMarks(OMZ_Surface* target, COmzProp<float>* centerX, COmzProp<float>* centerY)
{
    if (!target || !centerX || !centerY)
        return;
    const float cx = centerX->GetValue();
    const float cy = centerY->GetValue();
    target->LineSub(cx - 10, cy - 10, cx + 10, cy + 10, 0xff0000);
    target->LineSub(cx + 10, cy - 10, cx - 10, cy + 10, 0xff0000);

    // Only "Center X" decides whether there is a path to show.
    const OMZ_Track& track = centerX->GetTrack();
    if (track.size() < 2)
        return;
    // The path is sampled on the rows of the key grid, from the row at or
    // before the first key to the row at or after the last (with one row a
    // beat, every whole frame from the first key's to the last's).
    const int64_t step = OMZ_TICKS_PER_BEAT / COmzPropBase::GetRowsPerBeat();
    const int64_t t0 = FloorToStep(track.front().GetTicks(), step);
    // Negating before and after turns the floor into a ceiling: with step 4 a last key at 7 gives
    // 8, and one at 8 stays at 8.
    const int64_t t1 = -FloorToStep(-track.back().GetTicks(), step);
    float px = centerX->GetValueAt(float(OMZ_TicksToFrame(t0)));
    float py = centerY->GetValueAt(float(OMZ_TicksToFrame(t0)));
    // A track loaded from a file may be unordered; the path then is empty.
    for (int64_t t = t0 + step; t <= t1; t += step) {
        const float f = float(OMZ_TicksToFrame(t));
        const float x = centerX->GetValueAt(f);
        const float y = centerY->GetValueAt(f);
        target->LineSub(px, py, x, y, 0xffff00);
        px = x;
        py = y;
    }
}

void COmzLayer::BeginCenterDrag(float x, float y, COmzProp<float>* centerX, COmzProp<float>* centerY)
{
    // The grab offset keeps the centre from jumping to the pointer. Pressed at 105 with the centre
    // at 100, it is 5, and CenterDrag to 120 then sets 115. This has to run before the first
    // CenterDrag of a gesture.
    m_fDragDx = x - centerX->GetValue();
    m_fDragDy = y - centerY->GetValue();
}

void COmzLayer::CenterDrag(float x, float y, COmzProp<float>* centerX, COmzProp<float>* centerY)
{
    centerX->SetValue(x - m_fDragDx);
    centerY->SetValue(y - m_fDragDy);
}

// Only the outermost scope enters and later clears m_bDrawing. A nested one just records the
// cycle, and its destructor leaves the flag set for the drawing still running around it.
COmzLayer::DrawingScope::DrawingScope(COmzLayer& layer) : m_Layer(layer), m_bEntered(!layer.m_bDrawing)
{
    if (m_bEntered) {
        m_Layer.m_bDrawing = true;
        m_Layer.m_bCycle = false;
    } else {
        m_Layer.m_bCycle = true;
    }
}

COmzLayer::DrawingScope::~DrawingScope()
{
    if (m_bEntered)
        m_Layer.m_bDrawing = false;
}

bool COmzLayer::DrawAsSource(OMZ_Surface* out, OMZ_Surface* back, bool& resultInBack)
{
    resultInBack = false;
    if (m_bDrawing) {
        m_bCycle = true;
        return false;
    }
    // A cycle met in an earlier drawing must not refuse this one. During Draw the flag can be
    // raised again by a nested scope, a nested DrawAsSource or MarkCycle, and the return value
    // reports that.
    m_bCycle = false;
    resultInBack = Draw(out, back);
    return !m_bCycle;
}
