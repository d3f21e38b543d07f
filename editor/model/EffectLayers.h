#pragma once
// "Effect" layers as the editor edits them: adding one for a file, the
// file a layer runs, and the parameters its file no longer declares (kept
// with their keys, shown greyed, dropped only on request). Each change is
// one undo step.
#include <string>
#include <vector>

#include "EditorDocument.h"

// Adds an "Effect" layer running file (relative to the document), named
// after it, just above after (see EditorDocument::Add): one step.
ObjectRef AddEffectLayer(EditorDocument& doc, const std::string& file, ObjectRef after = ObjectRef());

// Every "Effect" layer asks the demo's loader for its code now (hidden ones
// too: they list their parameters all the same). Where code declared its
// parameters, the document takes its text again (no undo step): what the
// inspector shows is what Save writes, and a text that differs from the
// saved one leaves the document modified. True when the text changed.
bool GiveEffectLayersTheirCode(EditorDocument& doc);

// The effect file an "Effect" layer names, as the document holds it; empty
// for any other object or when it names none.
std::string EffectFileOf(const EditorDocument& doc, ObjectRef ref);

struct UnusedParameterInfo {
    std::string name;
    std::string kind; // "float", "int", "bool", "image" or "colour"
    int keyCount = 0;
    std::string value; // its value at the current beat, as text
};
// The parameters of an "Effect" layer that its code does not declare, in
// document order (none while the layer has no code).
std::vector<UnusedParameterInfo> UnusedParameters(const EditorDocument& doc, ObjectRef ref);
// Removes one of them with its keys: one step; false when there is none
// of that name.
bool DropUnusedParameter(EditorDocument& doc, ObjectRef ref, const std::string& name);
