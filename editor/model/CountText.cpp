/*
 * Joins a number to its noun; any count but 1, even -1, takes the plural.
 */
#include "CountText.h"

std::string CountText(long long count, const std::string& singular, const std::string& plural)
{
    const std::string noun = count == 1 ? singular : (plural.empty() ? singular + "s" : plural);
    return std::to_string(count) + " " + noun;
}
