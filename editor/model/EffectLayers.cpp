/*
 * Adds layers that run an effect file, has them fetch their code, and reports or drops parameters
 * that code does not declare. The file query, the parameter list and the drop first resolve their
 * ref through EffectLayer, and a null from it becomes an empty or false result. No state is kept
 * here between calls: the document and its layers hold it.
 */
#include "EffectLayers.h"

#include "anim/OmzProp.h"
#include "anim/OmzPropBool.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "layers/OmzLayerEffect.h"
#include "platform/XmlText.h"

namespace {

// The kind is tested before the object is looked up, and the cast then turns away layers of other
// types, so callers need just one null check.
COmzLayerEffect* EffectLayer(const EditorDocument& doc, ObjectRef ref)
{
    return ref.kind == ObjectRef::Kind::Layer ? dynamic_cast<COmzLayerEffect*>(doc.Object(ref)) : nullptr;
}

// Tries the property types in turn; a bool reads "1" or "0", and a type matching none of the casts
// gives empty text.
std::string ValueText(const COmzPropBase* property)
{
    if (auto* f = dynamic_cast<const COmzProp<float>*>(property))
        return OMZ_XmlFormatFloat(const_cast<COmzProp<float>*>(f)->GetValue());
    if (auto* i = dynamic_cast<const COmzProp<int>*>(property))
        return std::to_string(const_cast<COmzProp<int>*>(i)->GetValue());
    if (auto* b = dynamic_cast<const COmzPropBool*>(property))
        return const_cast<COmzPropBool*>(b)->GetValue() ? "1" : "0";
    if (auto* s = dynamic_cast<const COmzPropString*>(property))
        return s->GetValue();
    return std::string();
}

} // namespace

ObjectRef AddEffectLayer(EditorDocument& doc, const std::string& file, ObjectRef after)
{
    // The factory takes the file at once and names the layer after it.
    return doc.Add("AddLayerEffect", after, file);
}

bool GiveEffectLayersTheirCode(EditorDocument& doc)
{
    bool declared = false;
    for (COmzLayer* layer : doc.Demo().GetLayers())
        if (auto* effect = dynamic_cast<COmzLayerEffect*>(layer)) {
            effect->UpdateCode();
            // Taken from every layer: each flag is cleared.
            declared = effect->TakeDeclarationsApplied() || declared;
        }
    // The text is retaken only if some layer reported declarations, and the result is true only if
    // TakeTextAgain agrees.
    return declared && doc.TakeTextAgain();
}

std::string EffectFileOf(const EditorDocument& doc, ObjectRef ref)
{
    const COmzLayerEffect* layer = EffectLayer(doc, ref);
    return layer ? layer->GetFileProperty()->GetValue() : std::string();
}

std::vector<UnusedParameterInfo> UnusedParameters(const EditorDocument& doc, ObjectRef ref)
{
    std::vector<UnusedParameterInfo> unused;
    const COmzLayerEffect* layer = EffectLayer(doc, ref);
    if (!layer)
        return unused;
    for (const COmzLayerEffect::UnusedParameter& p : layer->GetUnusedParameterList()) {
        UnusedParameterInfo info;
        info.name = p.name;
        info.kind = p.kind;
        info.keyCount = static_cast<int>(p.property->GetTrack().size());
        info.value = ValueText(p.property);
        unused.push_back(info);
    }
    return unused;
}

bool DropUnusedParameter(EditorDocument& doc, ObjectRef ref, const std::string& name)
{
    COmzLayerEffect* layer = EffectLayer(doc, ref);
    if (!layer)
        return false;
    // Opened after the null check, so a ref to another object starts no change; an unknown name
    // still reaches EndChange, keeping the pair balanced.
    doc.BeginChange();
    const bool dropped = layer->DropUnusedParameter(name);
    doc.EndChange();
    return dropped;
}
