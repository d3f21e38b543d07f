// EditorDocument: a 3D object layer's turn. The kernel interpolates the
// nine matrix values between keys one by one, so two keys far apart in
// angle pass through matrices that are no turn at all (between keys 180
// degrees apart a row shrinks to nothing); keys added between them along a
// steady turn keep the object turning. Documents are left as they are:
// only turns set in the editor get these keys.
#include <algorithm>
#include <cmath>
#include <set>

#include "EditorDocument.h"
#include "EditorDocumentState.h"
#include "RotationAngles.h"
#include "anim/OmzKey.h"
#include "anim/OmzModifiable.h"
#include "anim/OmzProp.h"
#include "object3d/OmzLayer3DObject.h"

namespace {

// The nine matrix properties of a 3D object layer, row by row; false when
// ref is no such layer.
bool MatrixProperties(COmzModifiable* object, ObjectRef ref, COmzProp<float>* props[9])
{
    if (ref.kind != ObjectRef::Kind::Layer || !dynamic_cast<COmzLayer3DObject*>(object))
        return false;
    for (int i = 0; i < 9; ++i) {
        props[i] = nullptr;
        for (COmzPropBase* property : object->GetProperties())
            if (property->GetPropId() == PROP_VXX + i) {
                props[i] = dynamic_cast<COmzProp<float>*>(property);
                break;
            }
        if (!props[i])
            return false;
    }
    return true;
}

void MatrixAt(COmzProp<float>* const props[9], int64_t ticks, float matrix[9])
{
    for (int i = 0; i < 9; ++i)
        matrix[i] = props[i]->GetValueAt(static_cast<float>(OMZ_TicksToFrame(ticks)));
}

} // namespace

bool EditorDocument::SetTurn(ObjectRef layer, const RotationDegrees& angles, bool keepTurn)
{
    COmzProp<float>* props[9];
    if (!MatrixProperties(m->Object(layer), layer, props))
        return false;
    float matrix[9];
    MatrixToStore(angles, matrix);
    const OMZ_PropList& list = m->Object(layer)->GetProperties();
    m->BeginChange();
    for (int i = 0; i < 9; ++i) {
        const int index = static_cast<int>(std::find(list.begin(), list.end(), props[i]) - list.begin());
        SetFloat(layer, index, matrix[i]);
    }
    if (keepTurn)
        KeepTurnBetweenKeys(layer);
    m->EndChange();
    return true;
}

int EditorDocument::KeepTurnBetweenKeys(ObjectRef layer)
{
    COmzProp<float>* props[9];
    if (!MatrixProperties(m->Object(layer), layer, props))
        return 0;
    // The rows holding a key of any of the nine, with the current one.
    const int64_t row = m->RowTicks();
    std::set<int64_t> rows;
    for (COmzProp<float>* property : props) {
        if (!property->GetAnimable())
            return 0;
        for (const COmzKey& key : property->GetTrack())
            rows.insert(key.GetTicks());
    }
    if (!rows.count(row))
        return 0;
    std::vector<std::pair<int64_t, int64_t>> segments;
    auto here = rows.find(row);
    if (here != rows.begin())
        segments.emplace_back(*std::prev(here), row);
    if (std::next(here) != rows.end())
        segments.emplace_back(row, *std::next(here));

    const int64_t step = RowStep();
    int added = 0;
    m->BeginChange();
    for (const auto& segment : segments) {
        const int64_t a = segment.first, b = segment.second;
        float from[9], to[9], stored[9];
        MatrixAt(props, a, stored);
        DrawnMatrix(stored, from);
        MatrixAt(props, b, stored);
        DrawnMatrix(stored, to);
        const double angle = TurnDegreesBetween(from, to);
        if (angle <= kMaxKeyTurnDegrees)
            continue;
        // Rows at most kMaxKeyTurnDegrees apart at a steady speed (every
        // row when one row turns further).
        const double degreesPerTick = angle / double(b - a);
        const int64_t gap = std::max<int64_t>(1, static_cast<int64_t>(kMaxKeyTurnDegrees / degreesPerTick / step)) * step;
        for (int64_t t = a + gap; t < b; t += gap) {
            float turn[9];
            TurnPart(from, to, double(t - a) / double(b - a), turn);
            for (int i = 0; i < 9; ++i) {
                props[i]->AddKey(OMZ_TicksToFrame(t), OMZ_FloatToWord(turn[i]));
                m->RefreshCache(props[i]);
            }
            ++added;
        }
    }
    m->EndChange();
    return added;
}
