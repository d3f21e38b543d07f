#pragma once
// The "Effect" layer: runs the code of an effect file of the demo's own
// (OmzEffect.h), named by its "Effect file" property relative to the
// document. The code comes from the demo's effect loader, a host service;
// without loaded code the layer draws nothing.
//
// The effect's parameters are properties of the layer, created from the
// code's declarations and stored in the document under the layer by name
// and kind ("Param" elements). A parameter the code no longer declares keeps
// its keys: it leaves the property list, is listed as unused, and is saved
// as it was; declaring it again brings it back with its keys. Until code is
// loaded, the parameters the document holds are listed in document order.
#include <string>
#include <vector>

#include "OmzEffect.h"
#include "layers/OmzLayer.h"

class COmzEffectCode;

class COmzLayerEffect : public COmzLayer {
public:
    explicit COmzLayerEffect(COmzDemo* demo);
    ~COmzLayerEffect() override;

    const OMZ_PropList& GetProperties() const override { return m_List; }
    bool Draw(OMZ_Surface* out, OMZ_Surface* back) override;

    COmzPropString* GetFileProperty() const { return m_pFile; }
    // The code the layer runs (borrowed), or null.
    COmzEffectCode* GetCode() const { return m_pCode; }
    // Asks the demo's loader for the code of the file now, as Draw does
    // (an editor calls it to list new parameters before the next frame).
    void UpdateCode();
    // Whether code's declarations were applied since the last call (the
    // parameters may have been added or reordered, so the document text
    // the layer saves may have changed); the call clears it. An editor
    // takes its document's text again then.
    bool TakeDeclarationsApplied();

    // Whether property is one of the layer's image parameters (its text
    // names a picture resource).
    bool IsImageParameter(const COmzPropBase& property) const;
    // Whether property is one of its colour parameters (0xRRGGBB).
    bool IsColourParameter(const COmzPropBase& property) const;
    // A parameter by name, among those listed (null when none).
    COmzPropBase* GetParameter(const std::string& name) const;
    // Parameters the document holds that the code does not declare, "name
    // (kind)" each, in document order.
    std::vector<std::string> GetUnusedParameters() const;
    // The same with their properties (borrowed, valid until the next load
    // or code change), for an editor that shows their keys.
    struct UnusedParameter {
        std::string name;
        const char* kind; // "float", "int", "bool", "image" or "colour"
        const COmzPropBase* property;
    };
    std::vector<UnusedParameter> GetUnusedParameterList() const;
    // Removes an unused parameter and its keys for good; false when there
    // is no unused parameter of that name.
    bool DropUnusedParameter(const std::string& name);

    // One line per thing a maker should fix: unused parameters, an
    // exception thrown by the effect, a description it cannot run.
    std::vector<std::string> GetProblems() const;

    bool ReadsOwnElement(const OMZ_XmlNode& child) const override;

protected:
    bool SavesProperty(const COmzPropBase& property) const override;
    void BeginOwnElements() override;
    void LoadOwnElement(OMZ_XmlNode child) override;
    void SaveOwnElements(OMZ_XmlDocument& doc, OMZ_XmlElement element) const override;

private:
    struct Parameter {
        std::string name;
        int32_t kind;
        COmzPropBase* property; // one reference held
        bool listed;
    };
    Parameter* Find(const std::string& name, int32_t kind);
    Parameter& Create(const std::string& name, int32_t kind);
    void Adopt(COmzEffectCode* code);
    void ApplyDeclarations(const OmzEffectTable& table);
    void RebuildList();
    void DropState();
    void Fail(const std::string& what, const char* message);
    void ReadValues();

    COmzPropString* m_pFile;
    // Every parameter. With code, the declared ones first, in declaration
    // order (value i of a frame is m_Params[i]), then the unused ones.
    std::vector<Parameter> m_Params;
    std::vector<std::string> m_Kept; // "Param" elements without a readable name or kind, as read
    OMZ_PropList m_List;             // Name, Visible, Effect file, then the listed parameters
    int32_t m_iNextId;

    COmzEffectCode* m_pCode;         // one reference held
    const OmzEffectTable* m_pTable;  // the code's table when it passed the checks, else null
    std::vector<OmzEffectValue> m_Values;
    void* m_pState;
    bool m_bStarted;
    float m_fLastBeat;
    bool m_bFailed;
    std::string m_strFailure;
    bool m_bDeclared; // declarations applied, not yet taken
};
