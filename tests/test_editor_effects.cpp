// Effects of a demo's own in the editor's model: parameters a file no longer
// declares kept with their keys through save, reload and the name coming
// back; effect layers added and unused parameters dropped as one undo step
// each; the new effect's starting file; the room kept in step with the
// document (the question before code runs, saved files rebuilt, the
// recovery file written before new code loads); the maker's text editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "EditorDocument.h"
#include "EditorEffects.h"
#include "EffectLayers.h"
#include "EffectStarter.h"
#include "RecoveryStore.h"
#include "SourceEditorLauncher.h"
#include "demo/OmzDemo.h"
#include "layers/OmzEffectCode.h"
#include "layers/OmzLayerEffect.h"
#include "support/TestFiles.h"

namespace {

void RampDraw(void*, const OmzEffectFrame& f)
{
    for (int i = 0; i < f.width * f.height; ++i)
        f.out->pixels[i] = uint32_t(int(f.values[0].f * float(i)));
}
const OmzEffectParam kSpeedParams[] = {OMZ_PARAM_FLOAT("Speed", 1.0, 0.0, 4.0), OMZ_PARAM_FLOAT("Size", 2.0, 0.0, 8.0)};
const OmzEffectTable kSpeed = {OMZ_EFFECT_VERSION, OMZ_EFFECT_DRAWS, kSpeedParams, 2, nullptr, nullptr, nullptr, RampDraw};
// "Speed" renamed "Pace" in the source.
const OmzEffectParam kPaceParams[] = {OMZ_PARAM_FLOAT("Pace", 1.0, 0.0, 4.0), OMZ_PARAM_FLOAT("Size", 2.0, 0.0, 8.0)};
const OmzEffectTable kPace = {OMZ_EFFECT_VERSION, OMZ_EFFECT_DRAWS, kPaceParams, 2, nullptr, nullptr, nullptr, RampDraw};

// With a picture.
const OmzEffectParam kPictureParams[] = {OMZ_PARAM_FLOAT("Speed", 1.0, 0.0, 4.0), OMZ_PARAM_IMAGE("Picture"),
                                         OMZ_PARAM_COLOUR("Tint", 0xff8040)};
const OmzEffectTable kPicture = {OMZ_EFFECT_VERSION, OMZ_EFFECT_DRAWS, kPictureParams, 3, nullptr, nullptr, nullptr, RampDraw};

// A loader serving one fixed table for every file.
struct TableLoader : OMZ_EffectLoader {
    COmzEffectCode* code = nullptr;
    ~TableLoader() override { Set(nullptr); }
    void Set(const OmzEffectTable* table)
    {
        if (code)
            code->Release();
        code = table ? new COmzEffectCode(table, "effects/ramp.cpp") : nullptr;
        if (code)
            code->AddRef();
    }
    COmzEffectCode* GetEffect(const std::string&) override { return code; }
};

const char* const kDocument = R"(<OmzDemo version="1">
  <Layers>
    <COmzLayerEffect>
      <Prop4 bAnimable="0" defaultValue="ramp"/>
      <Prop1 defaultValue="1" bAnimable="0"/>
      <Prop5 bAnimable="0" defaultValue="effects/ramp.cpp"/>
      <Param name="Speed" kind="float" bAnimable="1" bInterpolate="1" defaultValue="1">
        <track>
          <key frame="0" value="0.5"/>
          <key frame="8" value="3"/>
        </track>
      </Param>
    </COmzLayerEffect>
  </Layers>
</OmzDemo>
)";

const ObjectRef kRamp = ObjectRef::Layer(0);

class EditorEffectsModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = omztest::ScratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder + "/effects");
        setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
        path = folder + "/demo.xml";
        omztest::WriteText(path, kDocument);
    }
    // Opens the document with the loader serving table, and gives the
    // layer its code as a frame would.
    void OpenWith(EditorDocument& doc, const OmzEffectTable* table)
    {
        std::string error;
        ASSERT_TRUE(doc.Open(path, error)) << error;
        loader.Set(table);
        doc.Demo().SetEffectLoader(&loader);
        doc.Demo().DrawFrame(0.0f);
    }
    int PropNamed(EditorDocument& doc, const std::string& name)
    {
        for (int i = 0; i < doc.PropertyCount(kRamp); ++i) {
            PropInfo info;
            if (doc.Property(kRamp, i, info) && info.name == name)
                return i;
        }
        return -1;
    }
    std::string folder, path;
    TableLoader loader;
};

TEST_F(EditorEffectsModel, ARenamedParameterKeepsItsKeysThroughSaveAndReloadAndComesBackWithItsName)
{
    EditorDocument doc;
    OpenWith(doc, &kPace);
    // Listed: the declared ones; "Speed" waits, unused, with its keys.
    EXPECT_GE(PropNamed(doc, "Pace"), 0);
    EXPECT_GE(PropNamed(doc, "Size"), 0);
    EXPECT_EQ(PropNamed(doc, "Speed"), -1);
    std::vector<UnusedParameterInfo> unused = UnusedParameters(doc, kRamp);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0].name, "Speed");
    EXPECT_EQ(unused[0].kind, "float");
    EXPECT_EQ(unused[0].keyCount, 2);
    EXPECT_EQ(unused[0].value, "0.5");

    // An edit of a declared parameter, saved: the unused one is saved too.
    ASSERT_TRUE(doc.SetFloat(kRamp, PropNamed(doc, "Size"), 5.0f));
    std::string error;
    ASSERT_TRUE(doc.Save(error)) << error;
    const std::string saved = omztest::Unindented(omztest::ReadText(path));
    EXPECT_NE(saved.find("<Param name=\"Speed\" kind=\"float\" bAnimable=\"1\" bInterpolate=\"1\" defaultValue=\"1\">"
                         "<track><key frame=\"0\" value=\"0.5\"/><key frame=\"8\" value=\"3\"/></track></Param>"),
              std::string::npos)
        << saved;

    // Reloaded under the same code: still unused, still keyed.
    EditorDocument again;
    OpenWith(again, &kPace);
    unused = UnusedParameters(again, kRamp);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0].keyCount, 2);
    EXPECT_EQ(again.GetNumber(kRamp, PropNamed(again, "Size")), 5.0);

    // The source names it "Speed" again: listed with its keys, and what is
    // shown is what the saved text gives when read back.
    loader.Set(&kSpeed);
    again.Demo().DrawFrame(0.0f);
    const int speed = PropNamed(again, "Speed");
    ASSERT_GE(speed, 0);
    const std::vector<KeyInfo> keys = again.Keys(kRamp, speed);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].value, 0.5);
    EXPECT_EQ(keys[1].value, 3.0);
    EXPECT_EQ(keys[1].Frame(), 8.0);
    unused = UnusedParameters(again, kRamp);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0].name, "Pace"); // declared while it was saved
    EXPECT_EQ(unused[0].keyCount, 0);
}

TEST_F(EditorEffectsModel, DroppingAnUnusedParameterIsOneStepAndUndoGivesTheTextBackByteForByte)
{
    EditorDocument doc;
    OpenWith(doc, &kPace);
    const std::string before = doc.Text();
    ASSERT_TRUE(DropUnusedParameter(doc, kRamp, "Speed"));
    EXPECT_EQ(doc.Text().find("name=\"Speed\""), std::string::npos);
    EXPECT_TRUE(UnusedParameters(doc, kRamp).empty());
    EXPECT_FALSE(DropUnusedParameter(doc, kRamp, "Speed"));
    EXPECT_FALSE(DropUnusedParameter(doc, kRamp, "Size")); // declared: not unused
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    doc.Demo().DrawFrame(0.0f);
    const std::vector<UnusedParameterInfo> unused = UnusedParameters(doc, kRamp);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0].keyCount, 2);
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(EditorEffectsModel, AnEffectLayerIsAddedForItsFileInOneStep)
{
    EditorDocument doc;
    OpenWith(doc, &kSpeed);
    const std::string before = doc.Text();
    const ObjectRef added = AddEffectLayer(doc, "effects/tunnel.cpp", kRamp);
    ASSERT_EQ(added, ObjectRef::Layer(1));
    EXPECT_EQ(doc.ObjectName(added), "tunnel");
    EXPECT_EQ(doc.ObjectKindName(added), "Effect");
    EXPECT_EQ(EffectFileOf(doc, added), "effects/tunnel.cpp");
    EXPECT_EQ(EffectFileOf(doc, ObjectRef::Resource(0)), "");
    const std::string after = doc.Text();
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    EXPECT_FALSE(doc.CanUndo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Text(), after);
}

// Code arriving after the document's text was taken: the text takes the
// parameters it declared, with no undo step of its own, and the document is
// modified only when Save would write something else.
TEST_F(EditorEffectsModel, ParametersDeclaredByArrivingCodeAreInTheTextSavedWithoutAnUndoStep)
{
    // A document with no layers, a new effect, saved.
    EditorDocument doc;
    std::string error;
    ASSERT_TRUE(doc.SaveAs(path, error)) << error;
    const std::string empty = doc.Text();
    AddEffectLayer(doc, "effects/ramp.cpp");
    ASSERT_TRUE(doc.Save(error)) << error;
    const std::string withoutParameters = doc.Text();
    EXPECT_EQ(withoutParameters.find("<Param"), std::string::npos);
    EXPECT_FALSE(GiveEffectLayersTheirCode(doc)); // no loader yet: nothing arrives
    EXPECT_FALSE(doc.IsModified());

    loader.Set(&kPicture);
    doc.Demo().SetEffectLoader(&loader);
    EXPECT_TRUE(GiveEffectLayersTheirCode(doc));
    for (const char* name : {"name=\"Speed\"", "name=\"Picture\"", "name=\"Tint\""})
        EXPECT_NE(doc.Text().find(name), std::string::npos) << name << "\n" << doc.Text();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(GiveEffectLayersTheirCode(doc)); // the same code again: nothing new
    const std::string shown = doc.Text();

    // The one step is still the layer's: undone, the text is the empty
    // document's byte for byte; redone, the layer's as it was shown.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), empty);
    EXPECT_FALSE(doc.CanUndo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Text(), shown);
    EXPECT_FALSE(GiveEffectLayersTheirCode(doc)); // the reloaded layer's code declares nothing new
    EXPECT_EQ(doc.Text(), shown);

    // Saved, the file holds them; read back under the same code it is not
    // modified and gives the same text.
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_EQ(omztest::ReadText(path), shown);
    EditorDocument again;
    ASSERT_TRUE(again.Open(path, error)) << error;
    again.Demo().SetEffectLoader(&loader);
    EXPECT_FALSE(GiveEffectLayersTheirCode(again));
    EXPECT_FALSE(again.IsModified());
    EXPECT_EQ(again.Text(), shown);
    EXPECT_FALSE(again.CanUndo());
}

TEST_F(EditorEffectsModel, AnOldFileAndARescannedParameterListTakeTheTextAgainAsUnsaved)
{
    EditorDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Open(path, error)) << error;
    // Saved before its code ran: "Size" is the code's, not the file's.
    EXPECT_EQ(doc.Text().find("name=\"Size\""), std::string::npos);
    loader.Set(&kSpeed);
    doc.Demo().SetEffectLoader(&loader);
    EXPECT_TRUE(GiveEffectLayersTheirCode(doc));
    EXPECT_NE(doc.Text().find("<Param name=\"Size\" kind=\"float\""), std::string::npos) << doc.Text();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.CanUndo());

    // Rebuilt with "Speed" renamed: "Pace" joins, "Speed" stays with its keys.
    loader.Set(&kPace);
    EXPECT_TRUE(GiveEffectLayersTheirCode(doc));
    EXPECT_NE(doc.Text().find("<Param name=\"Pace\""), std::string::npos) << doc.Text();
    EXPECT_NE(doc.Text().find("<key frame=\"8\" value=\"3\"/>"), std::string::npos) << doc.Text();
    EXPECT_FALSE(doc.CanUndo());

    // Code arriving in the middle of a change joins that change's step.
    ASSERT_TRUE(doc.Save(error)) << error;
    doc.BeginChange();
    loader.Set(&kSpeed);
    EXPECT_FALSE(GiveEffectLayersTheirCode(doc));
    doc.EndChange();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.CanUndo());
}

TEST_F(EditorEffectsModel, AnImageParameterNamesAPictureAndFollowsItsRenaming)
{
    EditorDocument doc;
    OpenWith(doc, &kPicture);
    const ObjectRef sky = doc.Add("AddResImage");
    ASSERT_TRUE(doc.Rename(sky, "sky"));
    doc.Add("AddLayerWhite");
    doc.Demo().DrawFrame(0.0f);
    const int picture = PropNamed(doc, "Picture");
    ASSERT_GE(picture, 0);
    PropInfo info;
    ASSERT_TRUE(doc.Property(kRamp, picture, info));
    EXPECT_TRUE(info.namesObject);
    // The inspector shows a colour parameter as a colour.
    auto* layer = dynamic_cast<COmzLayerEffect*>(doc.Object(kRamp));
    const int tint = PropNamed(doc, "Tint");
    ASSERT_GE(tint, 0);
    EXPECT_TRUE(layer->IsColourParameter(*layer->GetProperties()[size_t(tint)]));
    EXPECT_FALSE(layer->IsColourParameter(*layer->GetProperties()[size_t(picture)]));
    EXPECT_FALSE(layer->IsImageParameter(*layer->GetProperties()[size_t(tint)]));
    EXPECT_EQ(doc.GetNumber(kRamp, tint), double(0xff8040));
    EXPECT_EQ(doc.NameChoices(kRamp, picture), std::vector<std::string>{"sky"});
    ASSERT_TRUE(doc.SetString(kRamp, picture, "sky"));
    // Renaming the picture renames what leads to it, in the same step.
    const std::string before = doc.Text();
    ASSERT_TRUE(doc.Rename(sky, "clouds"));
    doc.Demo().DrawFrame(0.0f);
    EXPECT_EQ(doc.GetString(kRamp, PropNamed(doc, "Picture")), "clouds");
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Text(), before);
    // A name of nothing is a problem of the document as it stands.
    doc.Demo().DrawFrame(0.0f);
    ASSERT_TRUE(doc.SetString(kRamp, PropNamed(doc, "Picture"), "nothing"));
    bool named = false;
    for (const std::string& p : doc.Problems())
        named = named || p.find("layer \"ramp\": \"Picture\" is \"nothing\"") != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(doc.Problems());
}

TEST_F(EditorEffectsModel, SavedIntoAnotherFolderTheEffectFileIsStillFoundOrCopiedBeside)
{
    omztest::WriteText(folder + "/effects/ramp.cpp", "// ramp\n");
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied" : "rebased");
        EditorDocument doc;
        OpenWith(doc, &kSpeed);
        const std::string other = folder + (copy ? "/copied" : "/rebased");
        std::filesystem::create_directories(other);
        std::string error;
        ASSERT_TRUE(doc.SaveAs(other + "/demo.xml", error, copy)) << error;
        const std::string file = EffectFileOf(doc, kRamp);
        EXPECT_EQ(file, copy ? "effects/ramp.cpp" : "../effects/ramp.cpp");
        EXPECT_EQ(omztest::ReadText(other + "/" + file), "// ramp\n");
        // Undo's texts name it from the new folder too.
        ASSERT_TRUE(doc.Rename(kRamp, "moved"));
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(EffectFileOf(doc, kRamp), file);
    }
}

TEST_F(EditorEffectsModel, TheStartingFileIsNamedFreelyAndNeverWrittenOverAnother)
{
    EXPECT_EQ(EffectStarterName(folder), "effects/effect.cpp");
    bool existed = true;
    std::string error;
    ASSERT_TRUE(WriteEffectStarter(folder + "/effects/effect.cpp", existed, error)) << error;
    EXPECT_FALSE(existed);
    EXPECT_EQ(omztest::ReadText(folder + "/effects/effect.cpp"), EffectStarterSource("effect.cpp"));
    EXPECT_EQ(EffectStarterName(folder), "effects/effect2.cpp");
    // A file there already stays as it is.
    omztest::WriteText(folder + "/effects/mine.cpp", "// mine\n");
    ASSERT_TRUE(WriteEffectStarter(folder + "/effects/mine.cpp", existed, error));
    EXPECT_TRUE(existed);
    EXPECT_EQ(omztest::ReadText(folder + "/effects/mine.cpp"), "// mine\n");
    // Its folders are made; a file where a folder should be is refused.
    ASSERT_TRUE(WriteEffectStarter(folder + "/more/deep/fx.cpp", existed, error)) << error;
    EXPECT_FALSE(WriteEffectStarter(folder + "/effects/mine.cpp/fx.cpp", existed, error));
    EXPECT_NE(error.find("mine.cpp"), std::string::npos) << error;
}

TEST(EditorSourceEditor, TheMakersEditorComesFromVisualThenEditorThenTheDesktop)
{
    setenv("VISUAL", "code  -w", 1);
    setenv("EDITOR", "vi", 1);
    EXPECT_EQ(SourceEditorCommand("/d/fx.cpp"), (std::vector<std::string>{"code", "-w", "/d/fx.cpp"}));
    setenv("VISUAL", " ", 1);
    EXPECT_EQ(SourceEditorCommand("/d/fx.cpp"), (std::vector<std::string>{"vi", "/d/fx.cpp"}));
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    EXPECT_EQ(SourceEditorCommand("/d/fx.cpp"), (std::vector<std::string>{"xdg-open", "/d/fx.cpp"}));
    // Started without waiting; a program that is not there is one line.
    setenv("VISUAL", "true", 1);
    std::string error;
    EXPECT_TRUE(OpenInSourceEditor("/d/fx.cpp", error)) << error;
    setenv("VISUAL", "/nonexistent/editor --wait", 1);
    EXPECT_FALSE(OpenInSourceEditor("/d/fx.cpp", error));
    EXPECT_NE(error.find("\"/nonexistent/editor\""), std::string::npos) << error;
    EXPECT_NE(error.find("$VISUAL"), std::string::npos) << error;
    unsetenv("VISUAL");
}

// ---- With the compiler ------------------------------------------------------------

bool HaveCompiler() { return !CompilerVersion("g++").empty(); }

class EditorEffectsRoom : public EditorEffectsModel {
protected:
    EffectRoomOptions Options()
    {
        EffectRoomOptions options;
        options.cacheDir = folder + "/cache";
        options.trustFile = folder + "/trusted";
        return options;
    }
    static void Wait(EditorEffects& effects, EditorDocument& doc)
    {
        effects.Room()->Wait();
        effects.Update(doc);
    }
};

TEST_F(EditorEffectsRoom, TheStartingFileCompilesWithAPictureAndTwoParameters)
{
    if (!HaveCompiler())
        GTEST_SKIP() << "no C++ compiler";
    std::string error;
    bool existed = false;
    ASSERT_TRUE(WriteEffectStarter(folder + "/effects/ramp.cpp", existed, error)) << error;
    EditorDocument doc;
    ASSERT_TRUE(doc.Open(path, error)) << error;
    EditorEffects effects(Options());
    // Made here: it runs without a question.
    ASSERT_TRUE(effects.Made(doc, "effects/ramp.cpp", error)) << error;
    effects.Update(doc);
    EXPECT_TRUE(effects.ToAsk().empty());
    Wait(effects, doc);
    EXPECT_TRUE(effects.Problems(doc).empty()) << ::testing::PrintToString(effects.Problems(doc));
    auto* layer = dynamic_cast<COmzLayerEffect*>(doc.Object(kRamp));
    ASSERT_TRUE(layer && layer->GetCode());
    const OmzEffectTable* table = layer->GetCode()->GetTable();
    ASSERT_EQ(table->paramCount, 3);
    EXPECT_EQ(table->params[0].kind, OMZ_PARAM_KIND_FLOAT);
    EXPECT_EQ(table->params[1].kind, OMZ_PARAM_KIND_INT);
    EXPECT_EQ(table->params[2].kind, OMZ_PARAM_KIND_IMAGE);
    // The document's "Speed" is the starter's first parameter, keys and all.
    EXPECT_TRUE(UnusedParameters(doc, kRamp).empty());
    EXPECT_EQ(doc.Keys(kRamp, 3).size(), 2u);
    // The parameters the file did not hold are in the text Save writes.
    EXPECT_NE(doc.Text().find("<Param name=\"Bands\" kind=\"int\""), std::string::npos) << doc.Text();
    EXPECT_NE(doc.Text().find("<Param name=\"Picture\" kind=\"image\""), std::string::npos) << doc.Text();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.CanUndo());
    doc.Demo().DrawFrame(4.0f);
    EXPECT_NE(doc.Demo().GetSurfaceOut()->pixels[1000], 0u);
}

TEST_F(EditorEffectsRoom, CodeRunsOnlyOnceAllowedAndSavedFilesAreRebuiltAfterTheRecoveryFileIsWritten)
{
    if (!HaveCompiler())
        GTEST_SKIP() << "no C++ compiler";
    const std::string source = folder + "/effects/ramp.cpp";
    omztest::WriteText(source, EffectStarterSource("ramp.cpp"));
    std::string error;
    EditorDocument doc;
    ASSERT_TRUE(doc.Open(path, error)) << error;
    EditorEffects effects(Options());
    effects.Update(doc);
    EXPECT_EQ(doc.Demo().GetEffectLoader(), effects.Room());
    ASSERT_EQ(effects.ToAsk(), std::vector<std::string>{"effects/ramp.cpp"});
    EXPECT_FALSE(effects.Busy());
    EXPECT_EQ(effects.Problems(doc), std::vector<std::string>{"effects/ramp.cpp: runs once you allow it: answer the "
                                                              "question about this document's effects"});

    // Refused: nothing builds, and the Problems say why.
    ASSERT_TRUE(effects.Answer(doc, false, error));
    EXPECT_TRUE(effects.ToAsk().empty());
    effects.Update(doc);
    EXPECT_FALSE(effects.Busy());
    std::vector<std::string> problems = effects.Problems(doc);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("effects/ramp.cpp: you chose not to run this effect"), std::string::npos)
        << problems[0];
    auto* layer = dynamic_cast<COmzLayerEffect*>(doc.Object(kRamp));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetCode(), nullptr);

    // Asked again and allowed: built and running.
    effects.AskAgain();
    ASSERT_EQ(effects.ToAsk().size(), 1u);
    ASSERT_TRUE(effects.Answer(doc, true, error)) << error;
    Wait(effects, doc);
    layer = dynamic_cast<COmzLayerEffect*>(doc.Object(kRamp));
    ASSERT_TRUE(layer && layer->GetCode());
    EXPECT_EQ(layer->GetCode()->GetTable()->paramCount, 3);

    // An unsaved edit, then the maker saves the effect with "Speed" renamed:
    // the recovery file holds the edit before the new code loads, the file
    // stays allowed, and the new parameter list shows at once.
    ASSERT_TRUE(doc.Rename(kRamp, "renamed"));
    ASSERT_TRUE(doc.IsModified());
    std::string text = EffectStarterSource("ramp.cpp");
    text.replace(text.find("\"Speed\""), 7, "\"Pace\"");
    omztest::WriteText(source, text);
    EditorEffects::News news = effects.Update(doc);
    EXPECT_EQ(news.started, std::vector<std::string>{"effects/ramp.cpp"});
    EXPECT_TRUE(effects.ToAsk().empty());
    ASSERT_TRUE(std::filesystem::exists(RecoveryStore::FileFor(doc.Path())));
    EXPECT_EQ(omztest::ReadText(RecoveryStore::FileFor(doc.Path())), doc.Text());
    effects.Room()->Wait();
    news = effects.Update(doc);
    EXPECT_EQ(news.built, std::vector<std::string>{"effects/ramp.cpp"});
    EXPECT_TRUE(news.repaint);
    PropInfo info;
    bool pace = false;
    for (int i = 0; i < doc.PropertyCount(kRamp); ++i)
        pace = pace || (doc.Property(kRamp, i, info) && info.name == "Pace");
    EXPECT_TRUE(pace);
    ASSERT_EQ(UnusedParameters(doc, kRamp).size(), 1u);
    EXPECT_EQ(UnusedParameters(doc, kRamp)[0].name, "Speed");

    // A save that does not compile: the compiler's line, the last good code.
    COmzEffectCode* good = dynamic_cast<COmzLayerEffect*>(doc.Object(kRamp))->GetCode();
    omztest::WriteText(source, text + "\nint broken = ;\n");
    effects.Update(doc);
    effects.Room()->Wait();
    news = effects.Update(doc);
    EXPECT_EQ(news.failed, std::vector<std::string>{"effects/ramp.cpp"});
    EXPECT_EQ(dynamic_cast<COmzLayerEffect*>(doc.Object(kRamp))->GetCode(), good);
    problems = effects.Problems(doc);
    bool compilerLine = false;
    for (const std::string& p : problems)
        compilerLine = compilerLine || (p.rfind("effects/ramp.cpp:", 0) == 0 && p.find(": error:") != std::string::npos);
    EXPECT_TRUE(compilerLine) << ::testing::PrintToString(problems);
    // Saved twice while building: the second text is built after the first.
    omztest::WriteText(source, text + "\n// once\n");
    effects.Update(doc);
    ASSERT_TRUE(effects.Busy());
    std::string twice = text;
    twice.replace(twice.find("\"Pace\""), 6, "\"Tempo\"");
    omztest::WriteText(source, twice);
    effects.Update(doc);
    for (int i = 0; i < 200 && effects.Busy(); ++i) {
        effects.Room()->Wait();
        news = effects.Update(doc);
    }
    EXPECT_EQ(news.built, std::vector<std::string>{"effects/ramp.cpp"});
    EXPECT_EQ(dynamic_cast<COmzLayerEffect*>(doc.Object(kRamp))->GetCode()->GetTable()->params[0].name,
              std::string("Tempo"));
    // The text that built before: the cache serves it within the update.
    omztest::WriteText(source, text);
    news = effects.Update(doc);
    EXPECT_EQ(news.built, std::vector<std::string>{"effects/ramp.cpp"});
    EXPECT_GE(news.secondsSinceSave, 0.0);
    EXPECT_LT(news.secondsSinceSave, 60.0);
    EXPECT_EQ(dynamic_cast<COmzLayerEffect*>(doc.Object(kRamp))->GetCode()->GetTable()->params[0].name,
              std::string("Pace"));
    // Left: "Speed" and "Tempo", unused with their keys.
    problems = effects.Problems(doc);
    EXPECT_EQ(problems.size(), 2u) << ::testing::PrintToString(problems);
    for (const std::string& p : problems)
        EXPECT_NE(p.find("is not declared by effects/ramp.cpp"), std::string::npos) << p;
    // Once no layer names the file, its lines go.
    ASSERT_TRUE(doc.Delete(kRamp));
    effects.Update(doc);
    EXPECT_TRUE(effects.Problems(doc).empty()) << ::testing::PrintToString(effects.Problems(doc));
}

} // namespace
