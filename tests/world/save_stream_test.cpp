// The saved game's byte stream: little-endian fields, padding to whole words, and the error
// that sticks once a field would pass the stream's length.
#include <gtest/gtest.h>

#include <array>

#include "world/save_stream.h"

namespace {

TEST(SaveStream, FieldsAreLittleEndianAndSectionsPadToWholeWords) {
    std::array<std::uint8_t, 16> buffer;
    // The fill is neither zero nor a value the test writes, so a padding byte that Align4 only
    // stepped over would show up as 0xAA in the comparison.
    buffer.fill(0xAA);
    SaveStream s;
    s.Open(buffer.data(), buffer.size());
    s.WriteU8(0x01);
    // The cursor is at 1, so the first call writes three zeros and stops at 4. The second call
    // finds 4 already aligned and adds nothing.
    s.Align4();
    s.Align4();
    s.WriteU16(0x0302);
    s.WriteU32(0x07060504);
    const std::uint8_t run[3] = {8, 9, 10};
    s.WriteBytes(run, 3);
    // The u16 ends at 6, the u32 at 10 and the run at 13, so this pads three zeros to 16. The u32
    // starts at 6: fields are packed, and only Align4 aligns.
    s.Align4();
    EXPECT_FALSE(s.Failed());
    EXPECT_EQ(s.Cursor(), 16u);
    const std::array<std::uint8_t, 16> expected = {1, 0, 0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0};
    EXPECT_EQ(buffer, expected) << "padding is zeros, an aligned cursor pads nothing";

    s.Open(buffer.data(), buffer.size());
    EXPECT_EQ(s.ReadU8(), 1);
    s.SkipAlign4();
    EXPECT_EQ(s.ReadU16(), 0x0302);
    EXPECT_EQ(s.ReadU32(), 0x07060504u);
    std::uint8_t back[3] = {};
    EXPECT_TRUE(s.ReadBytes(back, 3));
    EXPECT_EQ(back[2], 10);
    s.SkipAlign4();
    EXPECT_EQ(s.Cursor(), 16u);
    EXPECT_FALSE(s.Failed());
}

TEST(SaveStream, AFieldPastTheLengthSetsAnErrorThatSticks) {
    std::array<std::uint8_t, 8> buffer;
    buffer.fill(0xAA);
    SaveStream s;
    // The stream gets 6 of the 8 bytes, which leaves bytes 6 and 7 to show a write past the
    // length.
    s.Open(buffer.data(), 6);
    s.WriteU32(0x11111111);
    s.WriteU32(0x22222222);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(s.Cursor(), 4u) << "the cursor stays before the field";
    s.WriteU8(0x33);
    EXPECT_EQ(buffer[4], 0xAA) << "nothing is written after the error, even what would fit";
    EXPECT_EQ(buffer[6], 0xAA);

    s.Open(buffer.data(), 6);
    EXPECT_FALSE(s.Failed()) << "opening clears it";
    EXPECT_EQ(s.ReadU32(), 0x11111111u);
    std::uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(s.ReadBytes(out, 4));
    EXPECT_EQ(out[0], 9) << "a short run is not read";
    // The byte at the cursor is 0xAA and would fit, so the 0 comes from the error and not from the
    // data.
    EXPECT_EQ(s.ReadU8(), 0) << "reads answer 0 after the error";
    EXPECT_EQ(s.ReadU16(), 0);

    // Each step starts at 9 of 10 and would end past the length: the padding at 12, the seek at
    // 11, the u16 at 11.
    const struct {
        const char* what;
        void (*step)(SaveStream&);
    } ends[] = {
        {"padding past the length", [](SaveStream& t) { t.Align4(); }},
        {"a seek past the length", [](SaveStream& t) { t.Seek(11); }},
        {"a u16 over the last byte", [](SaveStream& t) { t.WriteU16(1); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        s.Open(buffer.data(), 10);
        s.Seek(9);
        ASSERT_FALSE(s.Failed());
        e.step(s);
        EXPECT_TRUE(s.Failed());
        EXPECT_EQ(s.Cursor(), 9u);
    }
    s.Open(buffer.data(), 10);
    s.Seek(10);
    EXPECT_FALSE(s.Failed()) << "the cursor may stand at the end";
}

} // namespace
