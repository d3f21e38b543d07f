// docs/format.md describes the document format from the kernel's own class
// and property lists: it must say what tools/make_format_doc writes now, and
// its example must load without a warning.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "OmzKernel.h"
#include "support/TestFiles.h"
#include "support/TestObjects.h"

#include "../tools/FormatDoc.h"

namespace {

const std::string kDocs = std::string(OMZ_SOURCE_DIR) + "/docs/";

TEST(FormatDoc, CommittedPageIsWhatTheToolWrites)
{
    std::string page, error;
    // Build hands back the page and, on failure, the reason in error. ASSERT ends the test here,
    // since the checks below would mean nothing without a page.
    ASSERT_TRUE(formatdoc::Build(omztest::ReadText(kDocs + "format.md.in"), omztest::ReadText(kDocs + "example.xml"),
                                 page, error))
        << error;
    // Comparing with == inside EXPECT_TRUE keeps gtest from printing both whole pages on a
    // mismatch, so the advice below stays readable.
    EXPECT_TRUE(page == omztest::ReadText(kDocs + "format.md"))
        << "docs/format.md is out of date: run build/release/tools/make_format_doc from the repository's folder "
           "(it rewrites the page from docs/format.md.in, docs/example.xml and the kernel's classes)";
    // Every class has its section.
    for (const OMZ_ClassEntry* e : OMZ_ClassRegistry::GetClasses())
        EXPECT_NE(page.find("### " + std::string(e->className) + "\n"), std::string::npos) << e->className;
}

TEST(FormatDoc, ExampleUsesEveryClassOnceAndLoadsWithoutWarnings)
{
    omztest::DemoPtr demo;
    ASSERT_TRUE(demo->Load(kDocs + "example.xml"));
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(demo->GetLoadWarnings().empty()) << demo->GetLoadWarnings().front();
    // Multisets ignore order but keep duplicates: a class used twice in the example gives two
    // entries against one in the registry and fails, just as an unused class does.
    std::multiset<std::string> used, all;
    for (const COmzLayer* layer : demo->GetLayers())
        used.insert(layer->GetClass());
    for (const COmzResource* resource : demo->GetResources())
        used.insert(resource->GetClass());
    for (const COmzSyncTrack* track : demo->GetSyncTracks())
        used.insert(track->GetClass());
    for (const OMZ_ClassEntry* e : OMZ_ClassRegistry::GetClasses())
        all.insert(e->className);
    EXPECT_EQ(used, all);
    EXPECT_EQ(demo->GetMusic()->GetFilenameProp()->GetValue(), "../data/demo/music.ogg");
}

} // namespace
