// The browser export's word on an effect's C library math calls: one line
// per call, with its place and the kernel's function to use; comments,
// strings, members and the kernel's own functions are not calls of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrowserMathCalls.h"

TEST(WebEffects, CLibraryMathCallsAreNotedWithTheirPlace)
{
    struct Case {
        const char* source;
        std::vector<std::string> notes; // the start of each note
    };
    const Case cases[] = {
        {"float a = sinf(x);\n", {"fx.cpp:1:11: calls sinf, whose last bits may differ in the browser: use the "
                                  "kernel's OMZ_Sinf"}},
        {"float a = std::pow (x, 2.0f);\nfloat b = expf(y);\n",
         {"fx.cpp:1:16: calls pow,", "fx.cpp:2:11: calls expf, whose last bits may differ in the browser: use the "
                                     "kernel's OMZ_Expf"}},
        {"float a = OMZ_Sinf(x) + sqrtf(y) + floorf(z) + fabsf(w);\n", {}},
        {"// sinf(x)\n/* cosf(y)\n powf(a, b) */ const char* s = \"expf(1)\"; char c = '(';\n", {}},
        {"float a = wave.sin(x) + p->cos(y) + sine(z);\n", {}},
        {"float a = 1.0f; /* a */ float b = logf(a);\n", {"fx.cpp:1:35: calls logf,"}},
        {"const char* s = \"\\\"\"; float b = tanf(a);\n", {"fx.cpp:1:33: calls tanf,"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> notes = BrowserMathCalls(c.source, "fx.cpp");
        ASSERT_EQ(notes.size(), c.notes.size()) << c.source;
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(notes[i].rfind(c.notes[i], 0), 0u) << c.source << "\n" << notes[i];
    }
}

TEST(WebEffects, ManyCallsAreCappedAndAnUnclosedCommentEndsTheCode)
{
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += "x = cosf(x);\n";
    EXPECT_EQ(BrowserMathCalls(source, "fx.cpp").size(), 50u);
    EXPECT_TRUE(BrowserMathCalls("/* sinf(x);\nfloat y = cosf(x);", "fx.cpp").empty());
    EXPECT_TRUE(BrowserMathCalls("\"unclosed sinf(x)", "fx.cpp").empty());
    EXPECT_TRUE(BrowserMathCalls("", "fx.cpp").empty());
}
