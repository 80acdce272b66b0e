// Output streams: number formats, padding, the buffer's control characters and flushing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/output_stream.h"

namespace {

// A string stream over its own buffer.
struct StringStream {
    // With no sink, the buffer collects text in area, which starts as all zeros so that Text can
    // read it as a C string. The members must stay in this order: buffer takes the address of
    // area's characters and stream that of buffer, and members are built in the order of
    // declaration.
    explicit StringStream(std::uint32_t size = 1024) : area(size, '\0'), buffer(area.data(), size, nullptr), stream(&buffer) {}
    std::string Text() const { return area.c_str(); }
    std::string area;
    COutputStreamBuf buffer;
    COutputStream stream;
};

struct RecordingSink : CStreamSink {
    // Stores a copy, because the buffer's area is used again for the next line.
    void Write(const char* text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST(OutputStream, Formats) {
    struct Case {
        const char* what;
        std::function<void(COutputStream&)> write;
        const char* text;
    } cases[] = {
        {"hex8", [](COutputStream& s) { s.PutHex8(0x1F); }, "0000001f"},
        {"dec4", [](COutputStream& s) { s.PutDec4(7); }, "0007"},
        {"bin8", [](COutputStream& s) { s.PutBin8(5); }, "00000101"},
        {"hex4 cuts high digits", [](COutputStream& s) { s.PutHex4(0x12345); }, "2345"},
        {"hex2, hex3, hex6", [](COutputStream& s) { s.PutHex2(0xA).PutHex3(0xB).PutHex6(0xC); },
         "0a00b00000c"},
        {"bin16, bin24, bin32",
         [](COutputStream& s) { s.PutBin16(1).PutChar(' ').PutBin24(2).PutChar(' ').PutBin32(3); },
         "0000000000000001 000000000000000000000010 00000000000000000000000000000011"},
        {"dec8", [](COutputStream& s) { s.PutDec8(42); }, "00000042"},
        {"negative padded",
         [](COutputStream& s) {
             // The sign counts towards the width and goes before the zeros: -5 in 4 places is
             // -005.
             s.width = 4;
             s.fill = '0';
             s.PutInt(-5);
         },
         "-005"},
        {"width stays in force",
         [](COutputStream& s) {
             // Unlike with a std::ostream, the width is not reset by an insertion, so both numbers
             // fill 6 places.
             s.width = 6;
             s.PutInt(1).PutInt(22);
         },
         "     1    22"},
        {"most negative", [](COutputStream& s) { s.PutInt(INT32_MIN); }, "-2147483648"},
        {"unsigned", [](COutputStream& s) { s.PutUInt(4000000000u); }, "4000000000"},
        {"radix 16 for plain insertions",
         [](COutputStream& s) {
             // A negative number prints as a sign and its magnitude, here -ff, not as its two's
             // complement digits.
             s.radix = 16;
             s.PutUInt(255).PutChar(' ').PutInt(-255);
         },
         "ff -ff"},
        {"fixed formats restore the state",
         [](COutputStream& s) {
             // PutHex8 works with its own width, fill and radix; the 7 after it must again use
             // width 3, blanks and decimal.
             s.width = 3;
             s.PutHex8(1).PutInt(7);
         },
         "00000001  7"},
        {"four-character code", [](COutputStream& s) { s.PutFourCC(0x4D4F5649); }, "MOVI"},
        {"resource id", [](COutputStream& s) { s.PutResourceId(0x0001002A); }, "[0001:002a]"},
        {"resource id ignores the top byte", [](COutputStream& s) { s.PutResourceId(0xFF020003); },
         "[0002:0003]"},
        {"colour", [](COutputStream& s) { s.PutColour(255, 16, 0); }, "< R: ff, G: 10, B: 00 >"},
        {"null text", [](COutputStream& s) { s.PutString(nullptr); }, "(null)"},
        {"null pointer", [](COutputStream& s) { s.PutPointer(nullptr); }, "(null)"},
        {"pointer",
         [](COutputStream& s) { s.PutPointer(reinterpret_cast<const void*>(std::uintptr_t{0xBEEF})); },
         "0xbeef"},
        {"float", [](COutputStream& s) { s.PutFloat(1.5f); }, "1.500000"},
        {"chained insertions",
         [](COutputStream& s) { s << "n=" << std::int32_t{-3} << ' ' << std::uint32_t{4}; }, "n=-3 4"},
    };
    for (const auto& c : cases) {
        StringStream s;
        c.write(s.stream);
        EXPECT_EQ(s.Text(), c.text) << c.what;
    }
}

TEST(OutputStream, NumberToText) {
    char buffer[40];
    EXPECT_STREQ(UIntToText(0, buffer, 10), "0");
    EXPECT_STREQ(UIntToText(255, buffer, 2), "11111111");
    EXPECT_STREQ(UIntToText(0xABCDEF, buffer, 16), "abcdef");
    EXPECT_STREQ(IntToText(-2147483647 - 1, buffer, 10), "-2147483648");
    EXPECT_STREQ(IntToText(-8, buffer, 8), "-10");
}

// A backspace acts only when at least two characters are held. A tab pads to the next multiple of
// 8: 3 characters get 5 blanks, and 8 get another 8.
TEST(OutputStreamBuf, ControlCharacters) {
    struct Case {
        const char* what;
        const char* input;
        const char* held;
    } cases[] = {
        {"backspace first changes nothing", "\bab", "ab"},
        {"backspace after one character changes nothing", "a\bb", "ab"},
        {"backspace after two removes one", "ab\bc", "ac"},
        {"tab after three pads to column 8", "abc\tx", "abc     x"},
        {"tab at column 8 adds eight blanks", "abcdefgh\tx", "abcdefgh        x"},
        {"a newline stays without a sink", "a\nb", "a\nb"},
    };
    for (const auto& c : cases) {
        StringStream s;
        s.stream << c.input;
        EXPECT_EQ(s.Text(), c.held) << c.what;
    }
}

TEST(OutputStreamBuf, StringStreamEmptiesItselfWhenFull) {
    StringStream s(1024);
    // 1023 characters and a terminator fill the 1024 bytes. The last 7 of the 1030 characters then
    // start over at the front, so only abcdefg remains.
    s.stream << std::string(1030, 'x').replace(1023, 7, "abcdefg").c_str();
    EXPECT_EQ(s.Text(), "abcdefg");
}

TEST(OutputStreamBuf, SinkGetsEachLineWhole) {
    char area[64];
    RecordingSink sink;
    COutputStreamBuf buffer(area, sizeof area, &sink);
    COutputStream stream(&buffer);
    // The newline sends the text held so far, itself included, as one call to the sink; de then
    // waits at the front of the area until Flush.
    stream << "abc" << "\n" << "de";
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "abc\n");
    EXPECT_STREQ(area, "de");
    stream.Flush();
    EXPECT_EQ(sink.texts.back(), "de");
    EXPECT_STREQ(area, "");
}

TEST(OutputStream, FieldWidthBeyondTheFieldBufferIsCut) {
    StringStream s(1024);
    s.stream.width = 1000;
    s.stream.PutInt(5);
    // The area could hold the 1000 characters asked for, so the limit is the field's own: 257
    // blanks and the digit. Padding is on the left, so the cut costs blanks and not digits.
    EXPECT_EQ(s.Text().size(), 258u);
    EXPECT_EQ(s.Text().back(), '5');
}

} // namespace
