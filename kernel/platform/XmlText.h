#pragma once
// Number <-> text conversions of the document format. They follow the
// classic C rules (leading white space, optional sign, digits up to the first
// other character, 0 when there are none) but never depend on the locale and
// never overflow: out-of-range values saturate.
#include <cstdint>
#include <string>

// Decimal integer as atoi/atol read it; saturates to the int32 range.
int32_t OMZ_XmlAtoi(const char* text);
// Decimal number as atof reads it ("." separator, exponent, inf and nan
// allowed); 0 when the text does not start with a number.
double OMZ_XmlAtof(const char* text);

// Narrowing helpers used when storing what was read.
float OMZ_XmlToFloat(double value);      // out-of-range gives +-infinity
int32_t OMZ_XmlTruncToInt(double value); // toward zero, saturating; NaN gives 0

// Signed decimal text of an integer.
std::string OMZ_XmlFormatInt(int32_t value);
// Decimal text with "." as separator, whatever the locale, of at most 7
// significant digits: the fewest that OMZ_XmlAtof reads back to the same
// float, else the value rounded to 7 (1.0f / 3 -> "0.3333333", which reads
// back one step below and then saves unchanged). Whole numbers have no
// decimal point and magnitudes from 1e-5 to 1e16 no exponent:
// 128 -> "128", 10 -> "10", 0.1f -> "0.1", 1e20 -> "1e+20".
std::string OMZ_XmlFormatFloat(float value);

// Whether the whole text (white space around it allowed) is a number as
// OMZ_XmlAtof reads it, or an integer as OMZ_XmlAtoi reads it: what a
// document's reader would take without dropping anything.
bool OMZ_XmlIsNumber(const char* text);
bool OMZ_XmlIsInteger(const char* text);

// Line and column (both from 1, columns in bytes) of a byte offset into a
// text; offsets outside the text are clamped to it.
void OMZ_XmlLineColumn(const std::string& text, long long offset, long long& line, long long& column);
// "line L, column C" of a byte offset into a text, for messages about where
// a parser stopped (offsets outside the text are clamped to it).
std::string OMZ_XmlTextPosition(const std::string& text, long long offset);
