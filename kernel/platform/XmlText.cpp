#include "platform/XmlText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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
    const char* end = p + std::strlen(p);
    std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves value alone on overflow or underflow: decide which
        // from the exponent's sign, as strtod does (HUGE_VAL or 0).
        const char* e = p;
        while (e < r.ptr && *e != 'e' && *e != 'E')
            ++e;
        bool tiny = e < r.ptr && e[1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc()) {
        value = 0.0;
    }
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

std::string OMZ_XmlFormatFloat(float value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // Fewest significant digits that read back to the same float; 9 always do.
    char buffer[48];
    for (int digits = 1; digits <= 9; ++digits) {
        std::to_chars_result r =
            std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::general, digits);
        *r.ptr = '\0';
        if (OMZ_XmlToFloat(OMZ_XmlAtof(buffer)) == value || digits == 9)
            return std::string(buffer, r.ptr);
    }
    return "0";
}

std::string OMZ_XmlTextPosition(const std::string& text, long long offset)
{
    size_t stop = text.size();
    if (offset < 0)
        stop = 0;
    else if (static_cast<unsigned long long>(offset) < text.size())
        stop = size_t(offset);
    size_t line = 1, column = 1;
    for (size_t i = 0; i < stop; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}
