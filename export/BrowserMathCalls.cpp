/*
 * Scans source text for calls of C library math functions and reports each with its place and what
 * to use instead. CodeOnly first overwrites comments and literals with spaces, keeping the length
 * and the line breaks, so positions in the blanked text hold for the source too. The scan then
 * splits that text into words, looks each up in the table, and uses the characters around it to
 * tell a call from a member or a mere name.
 */
#include "BrowserMathCalls.h"

#include <cctype>
#include <map>

namespace {

// The C library's functions whose last bits are the platform's own, with
// the kernel's function that gives the same bits everywhere ("" for none).
const std::map<std::string, std::string>& MathFunctions()
{
    static const std::map<std::string, std::string> functions = {
        {"sin", "OMZ_Sin"},   {"cos", "OMZ_Cos"},     {"sinf", "OMZ_Sinf"},   {"cosf", "OMZ_Cosf"},
        {"expf", "OMZ_Expf"}, {"asinf", "OMZ_Asinf"}, {"atan2f", "OMZ_Atan2f"}, {"tan", ""},
        {"tanf", ""},         {"asin", ""},           {"acos", ""},           {"acosf", ""},
        {"atan", ""},         {"atanf", ""},          {"atan2", ""},          {"exp", ""},
        {"exp2", ""},         {"exp2f", ""},          {"expm1", ""},          {"expm1f", ""},
        {"log", ""},          {"logf", ""},           {"log2", ""},           {"log2f", ""},
        {"log10", ""},        {"log10f", ""},         {"log1p", ""},          {"log1pf", ""},
        {"pow", ""},          {"powf", ""},           {"cbrt", ""},           {"cbrtf", ""},
        {"hypot", ""},        {"hypotf", ""},         {"sinh", ""},           {"sinhf", ""},
        {"cosh", ""},         {"coshf", ""},          {"tanh", ""},           {"tanhf", ""},
        {"asinh", ""},        {"acosh", ""},          {"atanh", ""},          {"erf", ""},
        {"erff", ""},         {"tgamma", ""},         {"lgamma", ""},
    };
    return functions;
}

// The source with comments and literals blanked (line breaks kept), so
// that what is left is code at its own line and column.
std::string CodeOnly(const std::string& source)
{
    std::string code = source;
    enum { Code, Line, Block, String, Char } state = Code;
    for (size_t i = 0; i < code.size(); ++i) {
        // Read from the untouched source, while the blanks go into the copy; blanking one
        // character cannot hide it from the tests of the next.
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && next == '/')
                state = Line;
            else if (c == '/' && next == '*')
                state = Block;
            else if (c == '"')
                state = String;
            else if (c == '\'')
                state = Char;
            else
                continue;
            // Reached only when a comment or literal opens, to blank its first character; plain
            // code has gone on to the next character through the continue above.
            code[i] = ' ';
            break;
        case Line:
            if (c == '\n')
                state = Code;
            else
                code[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') {
                // Both characters of the closing mark are blanked and passed at once, so its slash
                // cannot be taken for the start of another comment.
                code[i] = code[i + 1] = ' ';
                ++i;
                state = Code;
            } else if (c != '\n')
                code[i] = ' ';
            break;
        case String:
        case Char:
            if (c == '\\' && next != '\0') {
                code[i] = ' ';
                if (next != '\n')
                    code[i + 1] = ' ';
                ++i;
            } else {
                // Only the kind of quote that opened the literal closes it: an apostrophe inside a
                // string is just text.
                if ((state == String && c == '"') || (state == Char && c == '\''))
                    state = Code;
                if (c != '\n')
                    code[i] = ' ';
            }
            break;
        }
    }
    return code;
}

} // namespace

std::vector<std::string> BrowserMathCalls(const std::string& source, const std::string& displayName)
{
    std::vector<std::string> calls;
    const std::string code = CodeOnly(source);
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == '\n') {
            ++line;
            // The column is counted from here, so this must move past the line break together with
            // i.
            lineStart = ++i;
            continue;
        }
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
            ++i;
            continue;
        }
        size_t end = i;
        // Takes the whole identifier, so that a name such as my_sinf or sinfo is looked up as it
        // stands and not found as sinf.
        while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_'))
            ++end;
        const std::string word = code.substr(i, end - i);
        // A member (p.sin(...), p->sin(...)) is not the C library's.
        size_t before = i;
        while (before > lineStart && code[before - 1] == ' ')
            --before;
        const bool member = before > 0 && (code[before - 1] == '.' || (before > 1 && code[before - 1] == '>' &&
                                                                         code[before - 2] == '-'));
        // Blanks may stand between the name and its bracket, as in sin (x); a name without a
        // bracket, such as &sinf, is not reported.
        size_t after = end;
        while (after < code.size() && (code[after] == ' ' || code[after] == '\t'))
            ++after;
        const auto found = MathFunctions().find(word);
        if (found != MathFunctions().end() && !member && after < code.size() && code[after] == '(' &&
            calls.size() < 50) {
            const std::string& ours = found->second;
            // Lines and columns count from 1: for "y = sinf(x);" on the first line, i is 4 and
            // lineStart 0, which gives 1:5.
            calls.push_back(displayName + ":" + std::to_string(line) + ":" + std::to_string(i - lineStart + 1) +
                            ": calls " + word + ", whose last bits may differ in the browser: " +
                            (ours.empty() ? std::string("use the kernel's functions (foundation/OmzMath.h) or "
                                                        "arithmetic of your own")
                                          : "use the kernel's " + ours) +
                            " for the same picture everywhere");
        }
        i = end;
    }
    return calls;
}
