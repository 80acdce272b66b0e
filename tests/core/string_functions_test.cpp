// Case-folding comparisons and multiply-divide helpers.
#include <gtest/gtest.h>

#include <climits>

#include "core/string_functions.h"

namespace {

TEST(StringFunctions, Comparisons) {
    // When one text ends first the result is exactly -1 or 1, not a difference of characters.
    // Otherwise it is the difference of the lower-case letters, as 'a' - 'b' shows for "a" and
    // "B". A count of 8 stops before the "=", and a count of 0 makes any two texts equal.
    struct Case {
        const char* a;
        const char* b;
        int n; // -1: the unbounded form
        int noCase;
    } cases[] = {
        {"ABC", "abc", -1, 0},      {"ab", "abc", -1, -1},
        {"abc", "ab", -1, 1},       {"numcmems=5", "numcmems", 8, 0},
        {"abc", "abd", 0, 0},       {"a", "B", -1, 'a' - 'b'},
        {"", "", -1, 0},
    };
    for (const auto& c : cases) {
        const int r = c.n < 0 ? CompareNoCase(c.a, c.b) : CompareNoCaseN(c.a, c.b, c.n);
        EXPECT_EQ(r, c.noCase) << c.a << " / " << c.b;
    }
    EXPECT_GT(CompareBytes("abc", "ABC"), 0);
    EXPECT_EQ(CompareBytesN("abX", "abY", 2), 0);
}

TEST(StringFunctions, CaseConversionInPlace) {
    // The conversion writes into the text, so it needs an array and not a literal. The result 14
    // is the length, and the byte C4 is counted but changed by neither direction.
    char text[] = "Hello, World \xC4";
    EXPECT_EQ(ToLowerText(text), 14);
    EXPECT_STREQ(text, "hello, world \xC4");
    ToUpperText(text);
    EXPECT_STREQ(text, "HELLO, WORLD \xC4");
}

TEST(StringFunctions, MultiplyDivide) {
    // -21 / 2 is cut towards zero, not rounded down to -11.
    EXPECT_EQ(MulDivS(-7, 3, 2), -10);
    // The product is 0x100000000, which needs 33 bits, so it must be held in more than 32 before
    // the division.
    EXPECT_EQ(MulDivU(0x10000, 0x10000, 0x100), 0x1000000u);
    // The first argument is the upper half of the dividend: 0x100000000 / 2 = 0x80000000.
    EXPECT_EQ(Div64U(1, 0, 2), 0x80000000u);
    // Results that do not fit, and division by zero, saturate instead of trapping.
    EXPECT_EQ(MulDivU(0xFFFFFFFF, 0xFFFFFFFF, 1), 0xFFFFFFFFu);
    // The true result is 2147483648, one more than INT_MAX. For a zero divisor the sign of the
    // product chooses the limit, as the next two lines show.
    EXPECT_EQ(MulDivS(INT_MIN, -1, 1), INT_MAX);
    EXPECT_EQ(MulDivS(5, 5, 0), INT_MAX);
    EXPECT_EQ(MulDivS(-5, 5, 0), INT_MIN);
    EXPECT_EQ(Div64U(5, 0, 1), 0xFFFFFFFFu);
}

} // namespace
