// String functions of the library: case tables, comparisons, multiply-divide.
#include "core/string_functions.h"

#include <limits>

namespace {

// Starts from the identity mapping and shifts one range of letters by 32, the distance between the
// ASCII cases: 'A' is 65 and 'a' is 97. Digits, punctuation and bytes above 127 stay as they are.
constexpr std::array<unsigned char, 256> MakeTable(bool lower) {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) {
        unsigned char c = static_cast<unsigned char>(i);
        if (lower && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        if (!lower && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        t[static_cast<std::size_t>(i)] = c;
    }
    return t;
}

// Shared by the four public comparisons; a null fold compares the raw bytes. Bytes are taken as
// unsigned, so 0xE9 counts as 233 and sorts after the ASCII letters.
int CompareWith(const char* a, const char* b, std::int64_t n, const unsigned char* fold) {
    for (std::int64_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        // Tested before folding, so no byte past the end of the shorter text is read, and a text
        // that is a prefix of the other gives exactly -1 or 1: "ab" against "abc" is -1.
        if (ca == 0 || cb == 0) {
            if (ca == 0 && cb == 0) return 0;
            return ca == 0 ? -1 : 1;
        }
        const int d = int{fold ? fold[ca] : ca} - int{fold ? fold[cb] : cb};
        if (d != 0) return d;
    }
    return 0;
}

std::int32_t FoldText(char* text, const std::array<unsigned char, 256>& table) {
    std::int32_t length = 0;
    for (; text[length] != 0; ++length) {
        // The cast to unsigned char keeps the index within 0 to 255; a plain char may be negative
        // for bytes above 127.
        text[length] = static_cast<char>(table[static_cast<unsigned char>(text[length])]);
    }
    return length;
}

std::uint32_t SaturateU(std::uint64_t q) {
    return q > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                        : static_cast<std::uint32_t>(q);
}

// Lets the unlimited comparisons share the counted loop; in practice the terminating zero ends it.
constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();

} // namespace

// Both tables are constant-initialised, so they are ready for constructors that run before main.
const std::array<unsigned char, 256> g_LowerCaseTable = MakeTable(true);
const std::array<unsigned char, 256> g_UpperCaseTable = MakeTable(false);

int CompareNoCase(const char* a, const char* b) {
    return CompareWith(a, b, kUnbounded, g_LowerCaseTable.data());
}
int CompareNoCaseN(const char* a, const char* b, std::int32_t n) {
    return n <= 0 ? 0 : CompareWith(a, b, n, g_LowerCaseTable.data());
}
int CompareBytes(const char* a, const char* b) { return CompareWith(a, b, kUnbounded, nullptr); }
int CompareBytesN(const char* a, const char* b, std::int32_t n) {
    return n <= 0 ? 0 : CompareWith(a, b, n, nullptr);
}

std::int32_t ToLowerText(char* text) { return FoldText(text, g_LowerCaseTable); }
std::int32_t ToUpperText(char* text) { return FoldText(text, g_UpperCaseTable); }

std::uint32_t MulDivU(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Widening one operand first makes the multiplication 64-bit: 3000000000 * 4 / 6 passes
    // through 12000000000 and still gives 2000000000.
    const std::uint64_t product = std::uint64_t{a} * b;
    if (c == 0) return std::numeric_limits<std::uint32_t>::max();
    return SaturateU(product / c);
}

std::int32_t MulDivS(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int64_t product = std::int64_t{a} * b;
    // The sign of the product picks the limit for a zero divisor; a zero product gives the largest
    // value.
    if (c == 0) {
        return product < 0 ? std::numeric_limits<std::int32_t>::min()
                           : std::numeric_limits<std::int32_t>::max();
    }
    // Division of the 64-bit product truncates toward zero, as the processor's does.
    const std::int64_t q = (product == std::numeric_limits<std::int64_t>::min() && c == -1)
                               ? std::numeric_limits<std::int64_t>::max()
                               : product / c;
    // Clamps quotients outside the 32-bit range: -2147483648 * -1 / 1 is 2147483648 and becomes
    // 2147483647.
    if (q > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (q < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(q);
}

std::uint32_t Div64U(std::uint32_t high, std::uint32_t low, std::uint32_t c) {
    const std::uint64_t value = (std::uint64_t{high} << 32) | low;
    if (c == 0) return std::numeric_limits<std::uint32_t>::max();
    // With high 1 and low 0, a divisor of 2 gives 2147483648, while a divisor of 1 gives 2^32 and
    // saturates to 4294967295.
    return SaturateU(value / c);
}
