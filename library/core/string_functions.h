// String functions of the library: ASCII case folding through the library's case tables,
// byte comparisons and 32-bit multiply-divide with a 64-bit intermediate.
#pragma once

#include <array>
#include <cstdint>

// Only A-Z and a-z change; every other byte maps to itself.
extern const std::array<unsigned char, 256> g_LowerCaseTable;
extern const std::array<unsigned char, 256> g_UpperCaseTable;

// 0 when both texts end together; 1 when only b ended, -1 when only a ended; otherwise the
// difference of the first differing folded bytes.
int CompareNoCase(const char* a, const char* b);
// The same over at most n bytes (0 when n <= 0).
int CompareNoCaseN(const char* a, const char* b, std::int32_t n);
int CompareBytes(const char* a, const char* b);
int CompareBytesN(const char* a, const char* b, std::int32_t n);

// Fold the text in place; answer its length.
std::int32_t ToLowerText(char* text);
std::int32_t ToUpperText(char* text);

// (a * b) / c with a 64-bit product, truncated. A zero divisor or a quotient that does not
// fit in 32 bits saturates instead of trapping.
std::uint32_t MulDivU(std::uint32_t a, std::uint32_t b, std::uint32_t c);
std::int32_t MulDivS(std::int32_t a, std::int32_t b, std::int32_t c);
// The unsigned 64-bit value high:low divided by c, as a 32-bit quotient (saturated).
std::uint32_t Div64U(std::uint32_t high, std::uint32_t low, std::uint32_t c);
