#pragma once
// Counts in messages: "1 key", "2 keys", "0 keys".
#include <string>

// count and the noun, singular for exactly one; plural defaults to the
// singular with an "s".
std::string CountText(long long count, const std::string& singular, const std::string& plural = std::string());
