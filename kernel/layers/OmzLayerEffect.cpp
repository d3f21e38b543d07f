/*
 * Runs an effect's code as a layer and keeps its parameters as properties that outlive a change of
 * code. Draw drives the cycle: it asks the loader for the current code, adopts it when the object
 * differs, resets the effect's state when time starts or steps back, copies the parameter values
 * into a plain array and calls the effect. A guard turns exceptions from the effect's functions
 * into a recorded failure, which stops drawing until other code is adopted. Parameters are loaded
 * and saved by name and kind, so their keys survive while no code is there.
 */
#include "layers/OmzLayerEffect.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "anim/OmzProp.h"
#include "anim/OmzPropBool.h"
#include "anim/OmzPropString.h"
#include "demo/OmzClassRegistry.h"
#include "demo/OmzDemo.h"
#include "foundation/OmzSniffer.h"
#include "layers/OmzEffectCode.h"
#include "resources/OmzResPicture.h"
#include "surface/OmzSurface.h"

namespace {

// Parameters take identifiers past the document's table: they are stored by
// name, never as "Prop<id>", and the numbers only tell them apart.
constexpr int32_t kFirstParameterId = 1000;

// Indexed by the OMZ_PARAM_KIND values, so the order must follow them. The same words are written
// to documents as the "kind" attribute and read back by KindOf, so changing one makes stored
// parameters unreadable.
const char* const kKindNames[] = {"float", "int", "bool", "image", "colour"};

const char* KindName(int32_t kind)
{
    return kind >= 0 && kind <= OMZ_PARAM_KIND_COLOUR ? kKindNames[kind] : "unknown";
}

// The match is exact, including case. The -1 for an unknown word makes LoadOwnElement keep the
// element as text instead of creating a property.
int32_t KindOf(const std::string& text)
{
    for (int32_t k = 0; k <= OMZ_PARAM_KIND_COLOUR; ++k)
        if (text == kKindNames[k])
            return k;
    return -1;
}

// Runs call, catching whatever an effect throws: false when it threw, with
// the exception's text (if any) in message.
template <class F> bool Guard(F&& call, std::string& message)
{
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        // Nothing is known about such an exception; clearing keeps text from an earlier use of the
        // string out of the report.
        message.clear();
    }
    return false;
}

// Saturating conversion for the doubles of a declaration, since a plain cast is undefined out of
// range: 1e12 gives INT_MAX, NaN gives 0 and 2.9 gives 2.
int ClampToInt(double v)
{
    return v != v ? 0 : v <= double(INT_MIN) ? INT_MIN : v >= double(INT_MAX) ? INT_MAX : int(v);
}

} // namespace

COmzLayerEffect::COmzLayerEffect(COmzDemo* demo)
    : COmzLayer(demo), m_pFile(nullptr), m_iNextId(kFirstParameterId), m_pCode(nullptr), m_pTable(nullptr),
      m_pState(nullptr), m_bStarted(false), m_fLastBeat(0.0f), m_bFailed(false),
      m_bDeclared(false)
{
    m_pFile = CreateString(PROP_FILENAME, "");
    m_pFile->SetLabel("Effect file");
    RebuildList();
}

// Adopt runs first so the effect destroys its state while its code is still referenced. The
// parameters were not created through Own, so the base destructor does not release them.
COmzLayerEffect::~COmzLayerEffect()
{
    Adopt(nullptr);
    for (Parameter& p : m_Params)
        p.property->Release();
}

// ---- Parameters ----------------------------------------------------------------

COmzLayerEffect::Parameter* COmzLayerEffect::Find(const std::string& name, int32_t kind)
{
    for (Parameter& p : m_Params)
        if (p.kind == kind && p.name == name)
            return &p;
    return nullptr;
}

// Appends a parameter holding one reference to a new property; its default and range are left to
// the caller. The returned reference is into m_Params and lasts only until that vector next
// changes size. Callers run RebuildList afterwards to bring the property into the list.
COmzLayerEffect::Parameter& COmzLayerEffect::Create(const std::string& name, int32_t kind)
{
    const OMZ_PROP_ID id = static_cast<OMZ_PROP_ID>(m_iNextId++);
    COmzPropBase* property = nullptr;
    switch (kind) {
    case OMZ_PARAM_KIND_FLOAT:
        property = new COmzProp<float>(this, id);
        break;
    case OMZ_PARAM_KIND_BOOL:
        property = new COmzPropBool(this, id);
        break;
    case OMZ_PARAM_KIND_IMAGE:
        property = new COmzPropString(this, id);
        break;
    default: {
        // A colour is held from key to key: its channels do not interpolate
        // as one number.
        property = new COmzProp<int>(this, id);
        property->SetInterpolate(kind != OMZ_PARAM_KIND_COLOUR);
        break;
    }
    }
    property->AddRef();
    property->SetLabel(name);
    m_Params.push_back(Parameter{name, kind, property, true});
    return m_Params.back();
}

// Reorders m_Params to match the table, reusing a property when both name and kind agree so its
// keys survive a rebuild. With float "a" and int "b" held and a table declaring int "b" and float
// "c", the result is "b" with its keys, a new "c", then "a" unlisted. A parameter declared again
// with another kind counts as new, and the old one stays behind unlisted.
void COmzLayerEffect::ApplyDeclarations(const OmzEffectTable& table)
{
    std::vector<Parameter> old;
    old.swap(m_Params);
    for (int i = 0; i < table.paramCount; ++i) {
        const OmzEffectParam& d = table.params[i];
        Parameter* found = nullptr;
        for (Parameter& p : old)
            if (p.property && p.kind == d.kind && p.name == d.name)
                found = &p;
        if (found) {
            m_Params.push_back(*found);
            // The reference has moved to the new entry; null marks the old one as taken, so the
            // last loop skips it.
            found->property = nullptr;
        } else {
            Parameter& p = Create(d.name, d.kind);
            // Defaults are given to new properties only, leaving what a document or user has set
            // alone. An image parameter matches none of these casts and keeps its empty start.
            if (auto* f = dynamic_cast<COmzProp<float>*>(p.property))
                f->SetDefaultValue(static_cast<float>(d.defaultValue));
            else if (auto* n = dynamic_cast<COmzProp<int>*>(p.property))
                n->SetDefaultValue(ClampToInt(d.defaultValue));
            else if (auto* b = dynamic_cast<COmzPropBool*>(p.property))
                b->SetDefaultValue(d.defaultValue != 0.0);
        }
        Parameter& p = m_Params.back();
        p.listed = true;
        // Ranges come from the code, as the built-in layers' come from their
        // constructors: they are never stored.
        if (auto* f = dynamic_cast<COmzProp<float>*>(p.property))
            f->SetRange(static_cast<float>(d.minimum), static_cast<float>(d.maximum));
        else if (auto* n = dynamic_cast<COmzProp<int>*>(p.property))
            n->SetRange(ClampToInt(d.minimum), ClampToInt(d.maximum));
    }
    for (Parameter& p : old) {
        if (!p.property)
            continue;
        p.listed = false;
        m_Params.push_back(p);
    }
    // One zeroed value per declared parameter. As the declared ones come first, m_Values[i]
    // belongs to m_Params[i], which ReadValues relies on.
    m_Values.assign(size_t(table.paramCount), OmzEffectValue{});
    m_bDeclared = true;
}

// Has to follow a change to the listed parameters, because m_List holds plain copies of their
// pointers and would otherwise show released or undeclared properties.
void COmzLayerEffect::RebuildList()
{
    m_List = COmzModifiable::GetProperties();
    for (const Parameter& p : m_Params)
        if (p.listed)
            m_List.push_back(p.property);
}

bool COmzLayerEffect::IsImageParameter(const COmzPropBase& property) const
{
    for (const Parameter& p : m_Params)
        if (p.property == &property)
            return p.kind == OMZ_PARAM_KIND_IMAGE;
    return false;
}

bool COmzLayerEffect::IsColourParameter(const COmzPropBase& property) const
{
    for (const Parameter& p : m_Params)
        if (p.property == &property)
            return p.kind == OMZ_PARAM_KIND_COLOUR;
    return false;
}

// Declared names are unique, but with no code adopted two kinds loaded under one name are both
// listed, and the first is returned.
COmzPropBase* COmzLayerEffect::GetParameter(const std::string& name) const
{
    for (const Parameter& p : m_Params)
        if (p.listed && p.name == name)
            return p.property;
    return nullptr;
}

std::vector<std::string> COmzLayerEffect::GetUnusedParameters() const
{
    std::vector<std::string> unused;
    for (const Parameter& p : m_Params)
        if (!p.listed)
            unused.push_back(p.name + " (" + KindName(p.kind) + ")");
    return unused;
}

std::vector<COmzLayerEffect::UnusedParameter> COmzLayerEffect::GetUnusedParameterList() const
{
    std::vector<UnusedParameter> unused;
    for (const Parameter& p : m_Params)
        if (!p.listed)
            unused.push_back(UnusedParameter{p.name, KindName(p.kind), p.property});
    return unused;
}

// Removes one entry per call, so a name left over in two kinds takes two calls. Unlisted
// parameters are absent from m_List and sit after the declared ones, so neither the list nor the
// pairing with m_Values needs rebuilding.
bool COmzLayerEffect::DropUnusedParameter(const std::string& name)
{
    for (auto it = m_Params.begin(); it != m_Params.end(); ++it) {
        if (!it->listed && it->name == name) {
            it->property->Release();
            m_Params.erase(it);
            return true;
        }
    }
    return false;
}

// ---- Document ------------------------------------------------------------------

bool COmzLayerEffect::ReadsOwnElement(const OMZ_XmlNode& child) const { return child.GetName() == "Param"; }

// Parameters are refused here because SaveOwnElements writes them as "Param" elements.
bool COmzLayerEffect::SavesProperty(const COmzPropBase& property) const
{
    for (const Parameter& p : m_Params)
        if (p.property == &property)
            return false;
    return true;
}

void COmzLayerEffect::BeginOwnElements()
{
    // A load replaces the parameters; the code's declarations are applied
    // again on the next frame.
    Adopt(nullptr);
    // Adopt walks m_Params and must come before this release. It also left m_pCode null, which is
    // why the next UpdateCode sees the loader's object as new and adopts it.
    for (Parameter& p : m_Params)
        p.property->Release();
    m_Params.clear();
    m_Kept.clear();
    RebuildList();
}

void COmzLayerEffect::LoadOwnElement(OMZ_XmlNode child)
{
    std::string name, kindText;
    const int32_t kind = child.GetAttribute("kind", kindText) ? KindOf(kindText) : -1;
    // An element without a usable name or kind, or repeating a pair already loaded, is kept as raw
    // XML and written back on save, so nothing in the document is lost.
    if (!child.GetAttribute("name", name) || name.empty() || kind < 0 || Find(name, kind)) {
        m_Kept.push_back(child.GetOuterXml());
        return;
    }
    Parameter& p = Create(name, kind);
    p.property->Load(child);
    // SaveOwnElements writes these two attributes from the Parameter itself, so the property need
    // not carry them as unknown ones.
    p.property->ForgetUnknownAttribute("name");
    p.property->ForgetUnknownAttribute("kind");
    RebuildList();
}

void COmzLayerEffect::SaveOwnElements(OMZ_XmlDocument& doc, OMZ_XmlElement element) const
{
    // Unlisted parameters are saved as well, which keeps their keys until someone drops them.
    for (const Parameter& p : m_Params) {
        OMZ_XmlElement e = doc.CreateElement("Param");
        e.SetAttribute("name", p.name);
        e.SetAttribute("kind", KindName(p.kind));
        p.property->Save(doc, e);
        element.AppendChild(e);
    }
    for (const std::string& xml : m_Kept)
        element.AppendChild(doc.CreateElementFromXml(xml));
}

// ---- Code ----------------------------------------------------------------------

void COmzLayerEffect::Fail(const std::string& what, const char* message)
{
    // Draw checks this flag before calling the effect, so a failing effect is reported once and
    // not on every frame. Adopt clears it.
    m_bFailed = true;
    // The text comes from the effect: one line of reasonable length.
    std::string text = message ? std::string(message).substr(0, 200) : std::string();
    std::replace(text.begin(), text.end(), '\n', ' ');
    m_strFailure = what + (text.empty() ? std::string() : ": " + text);
    const std::string line = "layer \"" + GetName() + "\": " + m_strFailure;
    OMZ_Sniffer::Message(line.c_str());
}

// Needs m_pCode and m_pTable still in place, as it calls into the code and names its source. The
// state is forgotten even when destroy throws, so it is not destroyed a second time.
void COmzLayerEffect::DropState()
{
    std::string why;
    if (m_pTable && m_pTable->destroy && m_pState && !Guard([this] { m_pTable->destroy(m_pState); }, why))
        Fail(m_pCode->GetSource() + ": destroy threw an exception", why.c_str());
    m_pState = nullptr;
}

void COmzLayerEffect::Adopt(COmzEffectCode* code)
{
    // The state goes first, while the old code is still referenced; once that reference is
    // released, the library holding destroy may be unloaded.
    DropState();
    if (code)
        code->AddRef();
    if (m_pCode)
        m_pCode->Release();
    m_pCode = code;
    m_pTable = nullptr;
    // Cleared after DropState, so an exception from the old code's destroy reaches the trace but
    // does not stop the new code.
    m_bFailed = false;
    m_strFailure.clear();
    m_bStarted = false;
    m_Values.clear();
    if (!code) {
        // Without declarations to compare with, no parameter can be called unused, so all of them
        // are shown.
        for (Parameter& p : m_Params)
            p.listed = true;
        RebuildList();
        return;
    }
    std::string problem;
    const OmzEffectTable* table = code->GetTable();
    if (!OMZ_CheckEffectTable(table, problem)) {
        Fail(code->GetSource() + " cannot run", problem.c_str());
        RebuildList();
        return;
    }
    // Set only once the table has passed the check, so a non-null m_pTable can be used without
    // checking again. If create throws, it stays set and m_bFailed alone holds Draw back.
    m_pTable = table;
    ApplyDeclarations(*table);
    RebuildList();
    if (table->create && !Guard([this, table] { m_pState = table->create(); }, problem))
        Fail(code->GetSource() + ": create threw an exception", problem.c_str());
}

void COmzLayerEffect::UpdateCode()
{
    OMZ_EffectLoader* loader = m_pDemo ? m_pDemo->GetEffectLoader() : nullptr;
    COmzEffectCode* code = loader && !m_pFile->GetValue().empty() ? loader->GetEffect(m_pFile->GetValue()) : nullptr;
    // Comparing addresses is enough: the reference held on m_pCode keeps the old object alive, so
    // a new one cannot take its address. No loader, an empty file name or a null answer all lead
    // to Adopt(nullptr).
    if (code != m_pCode)
        Adopt(code);
}

// Reading clears the flag, so several applications between two calls are reported as one.
bool COmzLayerEffect::TakeDeclarationsApplied()
{
    const bool declared = m_bDeclared;
    m_bDeclared = false;
    return declared;
}

void COmzLayerEffect::ReadValues()
{
    // Counts over m_Values because m_Params may continue with unlisted entries. The static casts
    // rely on Create having chosen the property's type from the same kind.
    for (size_t i = 0; i < m_Values.size(); ++i) {
        OmzEffectValue& v = m_Values[i];
        COmzPropBase* property = m_Params[i].property;
        switch (m_Params[i].kind) {
        case OMZ_PARAM_KIND_FLOAT:
            v.f = static_cast<COmzProp<float>*>(property)->GetValue();
            v.i = 0;
            break;
        case OMZ_PARAM_KIND_BOOL:
            v.i = static_cast<COmzPropBool*>(property)->GetValue() ? 1 : 0;
            v.f = float(v.i);
            break;
        // Looked up by name each time, so a replaced or removed resource shows on the next frame.
        // An image without pixels is passed on like a missing one.
        case OMZ_PARAM_KIND_IMAGE: {
            const std::string& name = static_cast<COmzPropString*>(property)->GetValue();
            auto* image = dynamic_cast<COmzResImage*>(m_pDemo ? m_pDemo->GetResourceByName(name) : nullptr);
            OMZ_Surface* surface = image ? image->GetSurface() : nullptr;
            if (surface && surface->PixelCount() > 0)
                v.image = OmzEffectImage{surface, surface->pixels, surface->width, surface->height};
            else
                v.image = OmzEffectImage{nullptr, nullptr, 0, 0};
            break;
        }
        default:
            // The float copy is exact only up to 2^24: 16777217 becomes 16777216, so large values
            // have to be read from i.
            v.i = static_cast<COmzProp<int>*>(property)->GetValue();
            v.f = float(v.i);
            break;
        }
    }
}

bool COmzLayerEffect::Draw(OMZ_Surface* out, OMZ_Surface* back)
{
    // Comes first because it may replace the table, state and values used below.
    UpdateCode();
    if (!m_pTable || m_bFailed || !out || out->PixelCount() == 0)
        return false;
    const bool filters = m_pTable->mode == OMZ_EFFECT_FILTERS;
    // A filter needs the second surface; drawn as another layer's picture
    // it has none.
    if (filters && (!back || back->width != out->width || back->height != out->height || !back->pixels))
        return false;

    const float beat = COmzPropBase::m_siFrame;
    std::string why;
    // Runs before the first drawing and whenever time goes back, as when a demo loops: beat 3.5
    // after 12 resets, while the same beat drawn twice does not.
    if (m_pTable->reset && (!m_bStarted || beat < m_fLastBeat) &&
        !Guard([this] { m_pTable->reset(m_pState); }, why)) {
        Fail(m_pCode->GetSource() + ": reset threw an exception", why.c_str());
        return false;
    }
    m_bStarted = true;
    m_fLastBeat = beat;
    ReadValues();

    OmzEffectFrame frame;
    // A filter reads the frame and writes the second surface; a drawing effect gets the same
    // surface as both input and output.
    frame.out = filters ? back : out;
    frame.in = out;
    // The z-buffer is the demo's: only for a target of its size.
    const bool demoSized = out->width == COmzDemo::kWidth && out->height == COmzDemo::kHeight;
    frame.zbuffer = demoSized && m_pDemo ? m_pDemo->GetZBuffer() : nullptr;
    frame.width = out->width;
    frame.height = out->height;
    frame.beat = beat;
    frame.values = m_Values.empty() ? nullptr : m_Values.data();
    frame.valueCount = static_cast<int32_t>(m_Values.size());
    if (!Guard([this, &frame] { m_pTable->draw(m_pState, frame); }, why)) {
        Fail(m_pCode->GetSource() + " threw an exception", why.c_str());
        return false;
    }
    // True only for filters, whose result is in back, so that the demo exchanges the surfaces.
    return filters;
}

std::vector<std::string> COmzLayerEffect::GetProblems() const
{
    std::vector<std::string> problems;
    const std::string layer = "layer \"" + GetName() + "\": ";
    if (m_pFile->GetValue().empty())
        problems.push_back(layer + "names no effect file: give its \"Effect file\"");
    if (m_bFailed)
        problems.push_back(layer + m_strFailure + "; it draws nothing until its code changes");
    const std::string source = m_pCode ? m_pCode->GetSource() : m_pFile->GetValue();
    // Unused parameters are reported only against a table that passed the check; without one there
    // is nothing to measure them by.
    if (m_pTable)
        for (const Parameter& p : m_Params)
            if (!p.listed)
                problems.push_back(layer + "parameter \"" + p.name + "\" (" + KindName(p.kind) +
                                   ") is not declared by " + source +
                                   ": its keys are kept in the document; declare it again or drop it");
    return problems;
}

OMZ_REGISTER_LAYER(COmzLayerEffect, "AddLayerEffect", "Effect %d");
