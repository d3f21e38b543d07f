#include "EditorDocument.h"

#include "DemoSession.h"
#include "demo/OmzDemo.h"

struct EditorDocument::State {
    std::unique_ptr<DemoSession> session = std::make_unique<DemoSession>();
    std::string path;
    std::string text;
    float beat = 0.0f;
};

EditorDocument::EditorDocument() : m(new State()) {}
EditorDocument::~EditorDocument() = default;

void EditorDocument::New() { m.reset(new State()); }
bool EditorDocument::Open(const std::string& path, std::string& error) { return m->session->Open(path, error); }
bool EditorDocument::Save(std::string& error) { error = "not yet"; return false; }
bool EditorDocument::SaveAs(const std::string&, std::string& error) { error = "not yet"; return false; }
const std::string& EditorDocument::Path() const { return m->path; }
std::string EditorDocument::DisplayName() const { return "Untitled"; }
bool EditorDocument::IsModified() const { return false; }
const std::string& EditorDocument::Text() const { return m->text; }
std::vector<std::string> EditorDocument::LoadWarnings() const { return {}; }
std::vector<std::string> EditorDocument::MediaProblems() { return m->session->MediaProblems(); }
COmzDemo& EditorDocument::Demo() { return m->session->Demo(); }
COmzModifiable* EditorDocument::Object(ObjectRef) const { return nullptr; }
int EditorDocument::LayerCount() const { return 0; }
int EditorDocument::ResourceCount() const { return 0; }
std::string EditorDocument::ObjectName(ObjectRef) const { return {}; }
std::string EditorDocument::ObjectKindName(ObjectRef) const { return {}; }
void EditorDocument::SetBeat(float beat) { m->beat = beat; }
float EditorDocument::Beat() const { return m->beat; }
float EditorDocument::Snap(float beat, float) { return beat; }
void EditorDocument::BeginChange() {}
void EditorDocument::EndChange() {}
bool EditorDocument::Undo() { return false; }
bool EditorDocument::Redo() { return false; }
bool EditorDocument::CanUndo() const { return false; }
bool EditorDocument::CanRedo() const { return false; }
const std::vector<FactoryInfo>& EditorDocument::Factories()
{
    static const std::vector<FactoryInfo> list;
    return list;
}
ObjectRef EditorDocument::Add(const std::string&) { return {}; }
bool EditorDocument::Rename(ObjectRef, const std::string&) { return false; }
bool EditorDocument::SetVisible(ObjectRef, bool) { return false; }
bool EditorDocument::Cut(ObjectRef) { return false; }
bool EditorDocument::Copy(ObjectRef) { return false; }
bool EditorDocument::CanPaste(ObjectRef::Kind) const { return false; }
ObjectRef EditorDocument::PasteBefore(ObjectRef) { return {}; }
ObjectRef EditorDocument::Duplicate(ObjectRef) { return {}; }
bool EditorDocument::Delete(ObjectRef) { return false; }
ObjectRef EditorDocument::Move(ObjectRef ref, int) { return ref; }
int EditorDocument::PropertyCount(ObjectRef) const { return 0; }
bool EditorDocument::Property(ObjectRef, int, PropInfo&) const { return false; }
double EditorDocument::GetNumber(ObjectRef, int) const { return 0.0; }
std::string EditorDocument::GetString(ObjectRef, int) const { return {}; }
std::string EditorDocument::ValueText(ObjectRef, int) const { return {}; }
bool EditorDocument::SetFloat(ObjectRef, int, float) { return false; }
bool EditorDocument::SetInt(ObjectRef, int, int) { return false; }
bool EditorDocument::SetBool(ObjectRef, int, bool) { return false; }
bool EditorDocument::SetString(ObjectRef, int, const std::string&) { return false; }
bool EditorDocument::SetNumber(ObjectRef, int, double) { return false; }
bool EditorDocument::SetFlags(ObjectRef, int, bool, bool) { return false; }
bool EditorDocument::AddKeyHere(ObjectRef, int) { return false; }
bool EditorDocument::HasKeyAt(ObjectRef, int, int) const { return false; }
bool EditorDocument::NextKey(ObjectRef, int, float, int&) const { return false; }
bool EditorDocument::PrevKey(ObjectRef, int, float, int&) const { return false; }
std::vector<KeyInfo> EditorDocument::Keys(ObjectRef, int) const { return {}; }
bool EditorDocument::SampleCurve(ObjectRef, int, const std::vector<float>&, std::vector<double>&) const { return false; }
bool EditorDocument::SetKeyValue(const KeyRef&, double) { return false; }
bool EditorDocument::MoveKeys(const std::vector<KeyRef>&, int) { return false; }
bool EditorDocument::DeleteKeys(const std::vector<KeyRef>&) { return false; }
int EditorDocument::CopyKeys(const std::vector<KeyRef>&) { return 0; }
bool EditorDocument::HasCopiedKeys() const { return false; }
bool EditorDocument::PasteKeys(int, ObjectRef) { return false; }
bool EditorDocument::CopyObjectKeys(ObjectRef, int, int, int) { return false; }
bool EditorDocument::DeleteObjectKeys(ObjectRef, int, int) { return false; }
bool EditorDocument::BeginDrag(ObjectRef, float, float, unsigned) { return false; }
void EditorDocument::Drag(float, float, unsigned) {}
void EditorDocument::EndDrag() {}
bool EditorDocument::IsDragging() const { return false; }
void EditorDocument::DrawEditMarks(ObjectRef, OMZ_Surface*) {}
EditorDocument::DiskChange EditorDocument::CheckDiskChange(std::string&) { return DiskChange::Unchanged; }
bool EditorDocument::ReloadFromDisk(std::string&) { return false; }
bool EditorDocument::WriteRecoveryIfDue(double) { return false; }
bool EditorDocument::WriteRecovery(std::string&) { return false; }
std::vector<RecoveryInfo> EditorDocument::FindRecoveries() { return {}; }
bool EditorDocument::RestoreRecovery(const RecoveryInfo&, std::string&) { return false; }
void EditorDocument::DiscardRecovery(const RecoveryInfo&) {}
void EditorDocument::Close() {}
