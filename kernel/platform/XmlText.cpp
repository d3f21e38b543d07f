#include "platform/XmlText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <locale.h>

#include "foundation/OmzTrunc.h"

static bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static const char* SkipSpace(const char* text)
{
    while (IsSpace(*text))
        ++text;
    return text;
}

// Decimal numbers are read and written through the C library's strtod and
// printf, which round correctly in glibc and musl alike, under the "C"
// locale of this thread for the duration of a call.
class ClassicNumbers {
public:
    ClassicNumbers() : m_previous(uselocale(Classic())) {}
    ~ClassicNumbers() { uselocale(m_previous); }

private:
    static locale_t Classic()
    {
        static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
        return classic ? classic : LC_GLOBAL_LOCALE;
    }
    locale_t m_previous;
};

enum class NumberRead { Ok, None, OutOfRange };

// Reads an unsigned decimal number at p (digits with an optional point and
// exponent, "inf", "infinity", "nan"), as from_chars in its general format:
// no hexadecimal form ("0x10" reads as 0). end receives the first character
// after it. A magnitude that is not representable gives OutOfRange and 0 or
// infinity; a subnormal is kept.
static NumberRead ReadDecimal(const char* p, double& value, const char*& end)
{
    end = p;
    if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
        return NumberRead::None;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        value = 0.0;
        end = p + 1;
        return NumberRead::Ok;
    }
    ClassicNumbers classic;
    char* stop = nullptr;
    errno = 0;
    const double v = std::strtod(p, &stop);
    if (stop == p)
        return NumberRead::None;
    end = stop;
    value = v;
    if (errno == ERANGE && (v == 0.0 || std::isinf(v)))
        return NumberRead::OutOfRange;
    return NumberRead::Ok;
}

int32_t OMZ_XmlAtoi(const char* text)
{
    if (!text)
        return 0;
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    // Accumulate as a negative number so INT32_MIN is reachable, then stop
    // growing once past the range.
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (*p - '0');
    }
    if (negative)
        return magnitude >= limit ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(-magnitude);
    return magnitude >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(magnitude);
}

double OMZ_XmlAtof(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    if (*p == '+' || *p == '-')
        return 0.0; // a second sign is not a number
    double value = 0.0;
    const char* end = p;
    if (ReadDecimal(p, value, end) == NumberRead::None)
        value = 0.0;
    return negative ? -value : value;
}

float OMZ_XmlToFloat(double value)
{
    // Halfway between FLT_MAX and the next power of two: from there on the
    // nearest float is infinity. Below it the conversion is well defined.
    const double overflow = 0x1.ffffffp127;
    if (value >= overflow)
        return std::numeric_limits<float>::infinity();
    if (value <= -overflow)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int32_t OMZ_XmlTruncToInt(double value) { return OMZ_TruncToInt(value); }

std::string OMZ_XmlFormatInt(int32_t value)
{
    char buffer[16];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// Decimal text of the significant digits d (no leading or trailing zeros
// but for a lone "0") times ten to the power exponent, where the first digit
// is the units digit for exponent 0.
static std::string Positional(const std::string& d, int exponent)
{
    const int n = int(d.size());
    if (exponent < 0)
        return "0." + std::string(size_t(-exponent - 1), '0') + d;
    if (exponent >= n - 1)
        return d + std::string(size_t(exponent - (n - 1)), '0');
    return d.substr(0, size_t(exponent) + 1) + "." + d.substr(size_t(exponent) + 1);
}

static std::string Scientific(const std::string& d, int exponent)
{
    std::string text = d.substr(0, 1);
    if (d.size() > 1)
        text += "." + d.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return text + e;
}

std::string OMZ_XmlFormatFloat(float value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // The fewest significant digits, at most seven (the document format's
    // precision), that read back to the same float. A float that seven
    // digits cannot tell from its neighbours is written rounded to seven and
    // reads back as the float nearest that text, which then saves the same
    // way again.
    char buffer[48];
    for (int digits = 1; digits <= 7; ++digits) {
        ClassicNumbers classic;
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, double(value));
        if (OMZ_XmlToFloat(OMZ_XmlAtof(buffer)) == value)
            break;
    }
    // buffer holds [-]d[.ddd]e(+|-)xx
    const char* p = buffer;
    const bool negative = (*p == '-');
    if (negative)
        ++p;
    std::string d;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            d += *p;
    const int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    // Ordinary magnitudes are written without an exponent, whole numbers
    // without a decimal point; only very small or large ones take one.
    const std::string text = (exponent >= -5 && exponent <= 15) ? Positional(d, exponent) : Scientific(d, exponent);
    return negative ? "-" + text : text;
}

static const char* SkipSign(const char* p)
{
    return (*p == '+' || *p == '-') ? p + 1 : p;
}

bool OMZ_XmlIsNumber(const char* text)
{
    if (!text)
        return false;
    const char* p = SkipSign(SkipSpace(text));
    if (*p == '+' || *p == '-')
        return false; // a second sign is not a number
    double value = 0.0;
    const char* end = p;
    if (ReadDecimal(p, value, end) == NumberRead::None)
        return false;
    return *SkipSpace(end) == '\0';
}

bool OMZ_XmlIsInteger(const char* text)
{
    if (!text)
        return false;
    const char* p = SkipSign(SkipSpace(text));
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p != digits && *SkipSpace(p) == '\0';
}

void OMZ_XmlLineColumn(const std::string& text, long long offset, long long& line, long long& column)
{
    size_t stop = text.size();
    if (offset < 0)
        stop = 0;
    else if (static_cast<unsigned long long>(offset) < text.size())
        stop = size_t(offset);
    line = 1;
    column = 1;
    for (size_t i = 0; i < stop; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

std::string OMZ_XmlTextPosition(const std::string& text, long long offset)
{
    long long line = 0, column = 0;
    OMZ_XmlLineColumn(text, offset, line, column);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}
