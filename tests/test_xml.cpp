// The XML document layer and the number texts of the document format.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "OmzKernel.h"
#include "support/TestFiles.h"

namespace {

// ---- Number texts ---------------------------------------------------------

TEST(XmlText, AtoiFollowsTheClassicRulesAndSaturates)
{
    // The number ends at the first character that cannot continue it: "12.9" stops at the point
    // and gives 12, and "- 3" gives 0 because a space after the sign leaves no digits. One past
    // either limit, such as 2147483648, clamps to that limit instead of wrapping.
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {{"42", 42},          {"  -17x", -17},       {"+5", 5},          {"", 0},
                 {"abc", 0},          {"- 3", 0},            {"12.9", 12},       {"\t\n7", 7},
                 {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
                 {"-2147483649", INT_MIN}, {"99999999999999999999999", INT_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(OMZ_XmlAtoi(c.text), c.expected) << '"' << c.text << '"';
    // A null pointer reads as 0, the same answer as text without digits, so a caller cannot tell
    // the two apart by the result.
    EXPECT_EQ(OMZ_XmlAtoi(nullptr), 0);
}

TEST(XmlText, AtofFollowsTheClassicRules)
{
    // The values are compared exactly, not within a tolerance. "1e-400" lies below the smallest
    // double, so it must underflow to a plain 0.0.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"1.5", 1.5}, {"  -2e3", -2000.0}, {".5", 0.5}, {"+3.25xyz", 3.25}, {"abc", 0.0},
                 {"", 0.0},     {"--1", 0.0},       {"1e-400", 0.0}, {"7.", 7.0}};
    for (const Case& c : cases)
        EXPECT_EQ(OMZ_XmlAtof(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_TRUE(std::isinf(OMZ_XmlAtof("1e400")));
    EXPECT_TRUE(std::isinf(OMZ_XmlAtof("-inf")));
    // NaN never compares equal, even to itself, so this case needs isnan and cannot sit in the
    // table above.
    EXPECT_TRUE(std::isnan(OMZ_XmlAtof("nan")));
}

// Unlike OMZ_XmlAtof, which takes a leading number and ignores the rest, these checks need the
// whole text to be one: "12abc" reads as a number there but is refused here. Surrounding spaces
// are allowed for a number.
TEST(XmlText, WholeTextNumbersAndIntegers)
{
    struct Case {
        const char* text;
        // The integer column goes by spelling, not value: " -2e3 " is the whole number -2000 but
        // is no integer text. Texts that read as infinity, such as "1e400", still count as
        // numbers.
        bool number, integer;
    } cases[] = {{"1.5", true, false}, {" -2e3 ", true, false}, {"42", true, true}, {"+7", true, true},
                 {"abc", false, false}, {"", false, false},   {"12abc", false, false}, {"--1", false, false},
                 {"4.9", true, false},  {"inf", true, false}, {"1e400", true, false}, {"- 3", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(OMZ_XmlIsNumber(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(OMZ_XmlIsInteger(c.text), c.integer) << '"' << c.text << '"';
    }
}

// In C++, converting a NaN or an out-of-range double to int is undefined, so the range has to be
// settled before the cast. The results here are the contract: truncation toward zero, limits for
// large values, 0 for NaN.
TEST(XmlText, NarrowingNeverOverflows)
{
    EXPECT_EQ(OMZ_XmlTruncToInt(2.9), 2);
    EXPECT_EQ(OMZ_XmlTruncToInt(-2.9), -2);
    EXPECT_EQ(OMZ_XmlTruncToInt(NAN), 0);
    EXPECT_EQ(OMZ_XmlTruncToInt(1e10), INT_MAX);
    EXPECT_EQ(OMZ_XmlTruncToInt(-1e10), INT_MIN);
    EXPECT_EQ(OMZ_XmlTruncToInt(-2147483648.5), INT_MIN);
    EXPECT_EQ(OMZ_XmlToFloat(1e300), INFINITY);
    EXPECT_EQ(OMZ_XmlToFloat(-1e300), -INFINITY);
    // The largest float must stay finite, so the step to infinity begins only above it.
    EXPECT_EQ(OMZ_XmlToFloat(static_cast<double>(FLT_MAX)), FLT_MAX);
    EXPECT_EQ(OMZ_XmlToFloat(0.1), 0.1f);
}

TEST(XmlText, FloatTextIsPlainDecimalAndShort)
{
    // Rounding to seven significant digits decides the harder rows. 16777216 has eight digits, so
    // it becomes 1677722 times ten, "16777220"; 0.1f + 0.2f loses its float error and gives "0.3".
    // Small values turn to exponent form below 0.00001, and negative zero keeps its sign.
    struct Case {
        float value;
        const char* text;
    } cases[] = {{128.0f, "128"},       {0.5f, "0.5"},          {0.1f, "0.1"},           {22.5f, "22.5"},
                 {-3.25f, "-3.25"},     {0.0f, "0"},            {1234.567f, "1234.567"}, {255.0f, "255"},
                 {-0.0f, "-0"},         {1e-3f, "0.001"},       {10.0f, "10"},           {120.0f, "120"},
                 {-140.0f, "-140"},     {138.0f, "138"},        {1e7f, "10000000"},      {1e-5f, "0.00001"},
                 {1.5e-7f, "1.5e-07"},  {1e20f, "1e+20"},       {-2.5e30f, "-2.5e+30"},  {123456.7f, "123456.7"},
                 {16777216.0f, "16777220"}, {1.0f / 3.0f, "0.3333333"}, {FLT_MAX, "3.402823e+38"},
                 {2.0f / 3.0f, "0.6666667"}, {0.1f + 0.2f, "0.3"}};
    for (const Case& c : cases)
        EXPECT_EQ(OMZ_XmlFormatFloat(c.value), c.text);
    EXPECT_EQ(OMZ_XmlFormatInt(INT_MIN), "-2147483648");
    EXPECT_EQ(OMZ_XmlFormatInt(42), "42");
}

// Every float is written with at most seven significant digits, and reads
// back as the float nearest its seven-digit rounding (printf and strtof, C
// locale, tell which): itself whenever seven digits hold it. Text read back
// is written the same way again.
TEST(XmlText, EveryFiniteFloatIsWrittenWithSevenDigitsAtMost)
{
    // The fixed seed gives the same values on each run, so a failing one can be reproduced.
    std::mt19937 random(12345);
    std::vector<float> values = {FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 16777217.0f, 1e7f, 3.4e38f, 1.0f / 3.0f};
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns, rather than random numbers in a range, spread the values over the
        // float exponents, subnormals included. Patterns that mean infinity or NaN are dropped
        // below.
        uint32_t bits = random();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
    }
    for (int i = 0; i < 2000; ++i)
        values.push_back(float(int(random() % 2000001) - 1000000) / 1000.0f); // typed with 3 decimals
    for (float v : values) {
        const std::string text = OMZ_XmlFormatFloat(v);
        char seven[32];
        // One digit before the point and six after it make seven significant digits, so this text
        // is the independent reference for the rounding.
        std::snprintf(seven, sizeof seven, "%.6e", double(v));
        const float back = OMZ_XmlToFloat(OMZ_XmlAtof(text.c_str()));
        EXPECT_EQ(back, std::strtof(seven, nullptr)) << text;
        // Writing must be stable: once a value has been through text, saving it again may not
        // change the text.
        EXPECT_EQ(OMZ_XmlFormatFloat(back), text);
        // Significant digits: from the first to the last non-zero one.
        std::string digits;
        // The exponent is cut off so that its digits are not counted. Without an 'e', find returns
        // npos and substr keeps the whole text.
        for (char c : text.substr(0, text.find('e')))
            if (c >= '0' && c <= '9')
                digits += c;
        const size_t first = digits.find_first_not_of('0');
        const size_t last = digits.find_last_not_of('0');
        // Zeros at both ends are left out: "16777220" runs from index 0 to 6 and counts seven,
        // while "0.00001" counts one. Text with nothing but zeros counts as one digit.
        const size_t significant = first == std::string::npos ? 1 : last - first + 1;
        EXPECT_LE(significant, 7u) << text;
        // A comma would mean that the decimal sign followed the locale, and the text would no
        // longer read back as the same number.
        EXPECT_EQ(text.find(','), std::string::npos);
        const float magnitude = std::fabs(v);
        if (magnitude >= 1e-5f && magnitude < 1e15f) {
            EXPECT_EQ(text.find('e'), std::string::npos) << text;
        }
    }
}

// ---- Document building ------------------------------------------------------

TEST(XmlDocument, BuildsAndSerialisesWithoutDeclarationOrSpaces)
{
    OMZ_XmlDocument doc;
    OMZ_XmlElement root = doc.CreateElement("OmzDemo");
    root.SetAttribute("version", "1");
    OMZ_XmlElement a = doc.CreateElement("a");
    a.SetAttributeInt("i", -3);
    a.SetAttributeFloat("f", 0.25f);
    a.SetAttribute("s", "x");
    a.SetAttributeInt("i", 4); // replaced in place, order kept
    OMZ_XmlElement empty = doc.CreateElement("empty");
    doc.CreateElement("forgotten"); // never appended: not in the text
    EXPECT_TRUE(root.AppendChild(a));
    EXPECT_TRUE(root.AppendChild(empty));
    // Children added after placing still show.
    EXPECT_TRUE(a.AppendChild(doc.CreateElement("b")));
    EXPECT_TRUE(doc.AppendChild(root));
    EXPECT_EQ(doc.GetXml(), "<OmzDemo version=\"1\"><a i=\"4\" f=\"0.25\" s=\"x\"><b/></a><empty/></OmzDemo>");
    EXPECT_EQ(doc.GetDocumentElement(), root);
}

TEST(XmlDocument, EscapesMarkupAndReadsItBack)
{
    // Raw tabs and line ends in an attribute are turned into spaces by XML's attribute rules, so
    // they survive only if written as character references. The value also carries a control
    // character and a two-byte UTF-8 letter, which must come back byte for byte.
    const std::string text = "<a & \"b\"> 'c'\n\ttab\r end \x01 caf\xC3\xA9";
    OMZ_XmlDocument doc;
    OMZ_XmlElement e = doc.CreateElement("e");
    e.SetAttribute("t", text);
    doc.AppendChild(e);
    const std::string xml = doc.GetXml();
    // The document's only element is "e", so "<a" could appear here only if the value's markup had
    // been left unescaped.
    EXPECT_EQ(xml.find("<a"), std::string::npos);
    OMZ_XmlDocument back;
    ASSERT_TRUE(back.LoadXml(xml));
    EXPECT_EQ(back.GetDocumentElement().GetAttribute("t"), text);
}

// depth elements "n", one in the other.
std::string Nested(int depth)
{
    // Each level takes 3 + 4 = 7 characters. The innermost element is an open and a close tag, not
    // "<n/>", so serialised text differs from this input at that one spot.
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<n>";
    for (int i = 0; i < depth; ++i)
        xml += "</n>";
    return xml;
}

TEST(XmlDocument, DeepNestingNeedsNoRecursion)
{
    // Deep enough that one nested call per level would be likely to exhaust an ordinary stack in
    // parsing, searching, writing or destroying the tree.
    const int depth = 200000;
    const std::string xml = Nested(depth);
    OMZ_XmlDocument doc;
    ASSERT_TRUE(doc.LoadXml(xml));
    EXPECT_EQ(doc.GetElementsByTagName("n").size(), static_cast<size_t>(depth));
    EXPECT_EQ(doc.GetXml().size(), static_cast<size_t>(depth - 1) * 7 + 4); // "<n>" "</n>" pairs around "<n/>"
}

TEST(XmlDocument, IndentedTextPutsOneElementALineAndLeavesTextAlone)
{
    OMZ_XmlDocument doc;
    OMZ_XmlElement root = doc.CreateElement("r");
    OMZ_XmlElement a = doc.CreateElement("a");
    a.SetAttribute("t", "<&\"\n>");
    a.AppendChild(doc.CreateElement("b"));
    root.AppendChild(a);
    // An element holding text is copied whole and stays on its line.
    const std::string note = "<note at=\"1\">keep <i>this</i>  as is</note>";
    OMZ_XmlElement copied = doc.CreateElementFromXml(note);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied.GetOuterXml(), note);
    root.AppendChild(copied);
    root.AppendChild(doc.CreateElement("c"));
    // Text that holds no element yields an empty handle, which tests as false.
    EXPECT_FALSE(doc.CreateElementFromXml("no element"));
    doc.AppendChild(root);
    // Each depth adds two spaces. Inside the note no space is added, since that would change its
    // text; the double space in it must survive as well.
    EXPECT_EQ(doc.GetIndentedXml(), "<r>\n"
                                    "  <a t=\"&lt;&amp;&quot;&#10;>\">\n"
                                    "    <b/>\n"
                                    "  </a>\n"
                                    "  " + note + "\n"
                                    "  <c/>\n"
                                    "</r>\n");

    // Deep trees are indented down to a depth, then written as they are.
    const int depth = 200000;
    const std::string xml = Nested(depth);
    OMZ_XmlDocument deep;
    ASSERT_TRUE(deep.LoadXml(xml));
    OMZ_XmlDocument back;
    ASSERT_TRUE(back.LoadXml(deep.GetIndentedXml()));
    // The expected text is the input with its innermost pair replaced by "<n/>". For a depth of 2
    // that is the first 3 characters, "<n/>", then the rest from index 10: "<n><n/></n>". The
    // match also shows that loading drops the white space put in by indenting.
    EXPECT_EQ(back.GetXml(), xml.substr(0, size_t(depth - 1) * 3) + "<n/>" + xml.substr(size_t(depth) * 3 + 4));
}

TEST(XmlDocument, RefusesBadAppends)
{
    OMZ_XmlDocument one, two;
    OMZ_XmlElement a = one.CreateElement("a");
    OMZ_XmlElement b = one.CreateElement("b");
    OMZ_XmlElement foreign = two.CreateElement("c");
    // An element can be appended only within the document that created it.
    EXPECT_FALSE(a.AppendChild(foreign));
    EXPECT_TRUE(a.AppendChild(b));
    EXPECT_FALSE(b.AppendChild(a)); // would make a cycle
    EXPECT_FALSE(a.AppendChild(OMZ_XmlElement()));
    EXPECT_FALSE(OMZ_XmlElement().AppendChild(a));
    EXPECT_FALSE(one.AppendChild(OMZ_XmlElement()));
    OMZ_XmlElement().SetAttribute("x", "y"); // harmless on an empty handle
    EXPECT_EQ(OMZ_XmlNode().GetName(), "");
    EXPECT_EQ(OMZ_XmlNode().GetAttribute("x"), "");
    EXPECT_TRUE(OMZ_XmlNode().GetChildElements().empty());
}

// ---- Reading ------------------------------------------------------------------

TEST(XmlDocument, ReadsElementsAttributesAndChildren)
{
    OMZ_XmlDocument doc;
    ASSERT_TRUE(doc.LoadXml("<x><OmzDemo version=\"2\">text<!--c--><a n=\"1\"/><b><OmzDemo version=\"3\"/></b>"
                            "</OmzDemo></x>"));
    // The search goes through the whole tree in document order and continues inside a match, so
    // the second OmzDemo is found within the first.
    std::vector<OMZ_XmlElement> found = doc.GetElementsByTagName("OmzDemo");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].GetAttribute("version"), "2");
    EXPECT_EQ(found[1].GetAttribute("version"), "3");
    // A missing attribute leaves the caller's variable untouched, so it can be filled with a
    // default beforehand.
    std::string value = "kept";
    EXPECT_FALSE(found[0].GetAttribute("missing", value));
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(found[0].HasAttribute("missing"));
    std::vector<OMZ_XmlNode> children = found[0].GetChildElements();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].GetName(), "a");
    EXPECT_EQ(children[1].GetName(), "b");
    // Walking every node meets the text too.
    OMZ_XmlNode first = found[0].FirstChild();
    EXPECT_FALSE(first.IsElement());
    // The XML comment between the text and "a" is not met on the walk: the text's next sibling is
    // the element itself.
    EXPECT_EQ(first.NextSibling(), children[0]);
    EXPECT_TRUE(doc.GetElementsByTagName("nothing").empty());
}

TEST(XmlDocument, BadInputFailsCleanly)
{
    OMZ_XmlDocument doc;
    EXPECT_FALSE(doc.LoadXml("<a><b></a>"));
    EXPECT_FALSE(doc.GetLoadError().empty());
    // A failed load leaves no partial tree behind, even though "a" and "b" were opened before the
    // mismatch.
    EXPECT_TRUE(doc.GetDocumentElement().IsNull());
    EXPECT_FALSE(doc.LoadFile(omztest::ScratchPath("does-not-exist.xml")));
    EXPECT_FALSE(doc.LoadXml(""));
    // Still usable for building after a failed load.
    OMZ_XmlElement e = doc.CreateElement("ok");
    EXPECT_TRUE(doc.AppendChild(e));
    EXPECT_EQ(doc.GetXml(), "<ok/>");
}

TEST(XmlDocument, NeverResolvesExternalEntities)
{
    const std::string secret = omztest::ScratchPath("secret.txt");
    // The entity points at a file that really exists, so a parser that resolved it would put these
    // words into the document and the last check would catch them.
    omztest::WriteText(secret, "top secret");
    const std::string xml = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret +
                            "\">]><r a=\"&x;\">&x;</r>";
    const std::string path = omztest::ScratchPath("entity.xml");
    omztest::WriteText(path, xml);
    OMZ_XmlDocument doc;
    // The DOCTYPE is skipped: the reference stays as plain text.
    ASSERT_TRUE(doc.LoadFile(path));
    EXPECT_EQ(doc.GetDocumentElement().GetAttribute("a"), "&x;");
    EXPECT_EQ(doc.GetXml().find("top secret"), std::string::npos);
}

TEST(XmlDocument, LoadsFromAFile)
{
    const std::string path = omztest::ScratchPath("doc.xml");
    omztest::WriteText(path, "<?xml version=\"1.0\"?>\n<OmzDemo version=\"1\">\n  <music/>\n</OmzDemo>\n");
    OMZ_XmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path));
    OMZ_XmlElement root = doc.GetDocumentElement();
    EXPECT_EQ(root.GetName(), "OmzDemo");
    // The line breaks and indentation around "music" do not count as children here.
    ASSERT_EQ(root.GetChildElements().size(), 1u);
    EXPECT_EQ(root.GetChildElements()[0].GetName(), "music");
}

} // namespace
