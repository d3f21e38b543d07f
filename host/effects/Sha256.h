#pragma once
// SHA-256 of a byte string, as 64 lower-case hex digits: the key of an
// effect's content in the build cache and the trust store, where a weaker
// hash would let a crafted file pass for a trusted one.
#include <string>

std::string Sha256Hex(const std::string& bytes);
