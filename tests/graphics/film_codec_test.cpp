// The film codecs on their own: LZSS unpacking through its window, the 8 x 8 block frames,
// Huffman symbols, and the colour conversion tables with their error diffusion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "film_fixture.h"
#include "graphics/film_colour.h"
#include "graphics/film_huffman.h"
#include "graphics/film_lzss.h"
#include "graphics/film_planes.h"
#include "support/library_heap.h"
#include "support/random15.h"
#include "testkit/film_writer.h"

namespace {

using namespace graphics_test;

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Writes each code with its low byte first, the order in which the unpacker reads them.
Bytes Codes(std::initializer_list<std::uint16_t> words) {
    Bytes b;
    for (std::uint16_t w : words) {
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}

struct Unpacked {
    // Null when the stream unpacked; otherwise the reason it was refused.
    const char* error = nullptr;
    Bytes data;
};

Unpacked Unpack(const Bytes& literals, const Bytes& codes, const Bytes& flags, std::size_t size) {
    LzssStreams s{literals.data(), static_cast<std::uint32_t>(literals.size()),
                  codes.data(),    static_cast<std::uint32_t>(codes.size()),
                  flags.data(),    static_cast<std::uint32_t>(flags.size())};
    Unpacked u;
    // Cleared first, so bytes that the stream never reaches read as zeros in the comparison.
    u.data.assign(size, 0);
    u.error = LzssUnpack(s, u.data.data(), static_cast<std::uint32_t>(size));
    return u;
}

// ---- LZSS ------------------------------------------------------------------------------------

struct LzssCase {
    const char* what;
    Bytes literals, codes, flags;
    std::size_t size;
    // One string serves both outcomes: an unexpected error is compared with the bytes and
    // unexpected bytes with the error text, so either mismatch fails.
    std::string result; // the bytes, or the error
};

// Flag bits are read from the highest down: 0 takes a literal, 1 takes a code. The upper 12 bits
// of a code give a position in the window and the low 4 the length less 2; a code of 0 ends the
// data. For "ABBB", A needs no flag, 0 brings B, and code 0x0010 copies 0 + 2 bytes from position
// 1. Code 0x0014 copies 6 bytes from there, more than exist yet, so the copy has to read bytes it
// has just written.
TEST(FilmLzss, StreamsUnpackOrAreRefused) {
    const LzssCase cases[] = {
        // The first literal comes before any flag; 0x60: literal, match, end.
        {"a match after a literal", Text("AB"), Codes({0x0010, 0x0000}), {0x60}, 4, "ABBB"},
        {"an overlapping match", Text("xy"), Codes({0x0014, 0x0000}), {0x60}, 8, "xyyyyyyy"},
        {"a match right after the first literal", Text("Q"), Codes({0x0001, 0}), {0xC0}, 4, "QQQQ"},
        {"data ending early leaves zeros",
         Text("AB"),
         Codes({0}),
         {0x40},
         4,
         std::string("AB\0\0", 4)},
        {"a reference before the frame",
         Text("A"),
         Codes({0xFFF0}),
         {0x80},
         8,
         "a back-reference points before the frame"},
        {"a forward reference in the first window",
         Text("A"),
         Codes({0x0050}),
         {0x80},
         8,
         "a back-reference points before the frame"},
        {"more data than the size",
         Text("AB"),
         Codes({0x0010, 0}),
         {0x60},
         3,
         "the data unpacks beyond its size"},
        {"too many literals for the size",
         Text("ABC"),
         Codes({0}),
         {0x20},
         2,
         "the data unpacks beyond its size"},
        {"literals that run out", Text("A"), {}, {0x00}, 8, "the literal bytes ran out"},
        {"codes that run out", Text("A"), {0x10}, {0x80}, 8, "the match codes ran out"},
        {"flags that run out", Text("AB"), {}, {}, 8, "the flag bytes ran out"},
        {"no first literal", {}, Codes({0}), {0x80}, 8, "no literal byte to start with"},
    };
    for (const LzssCase& c : cases) {
        const Unpacked u = Unpack(c.literals, c.codes, c.flags, c.size);
        if (u.error) {
            EXPECT_EQ(std::string(u.error), c.result) << c.what;
        } else {
            EXPECT_EQ(std::string(u.data.begin(), u.data.end()).substr(0, c.result.size()),
                      c.result)
                << c.what;
        }
    }
}

TEST(FilmLzss, ACodeNotBelowThePositionReachesIntoThePreviousWindow) {
    // 2050 literals put the position 2 bytes into the second window; a code of 2040 is not
    // below 2, so it means 2040 - 2048 = -8: the bytes at 2040 and 2041.
    Bytes literals(2050);
    // A step of 7 makes neighbouring bytes differ, so a match that starts one byte off is caught.
    for (std::size_t i = 0; i < literals.size(); ++i)
        literals[i] = static_cast<std::uint8_t>(i * 7);
    // Flag bits 0 .. 2048 are literals (the first literal needs none); then match, end.
    const std::size_t match = 2049;
    // Bits 2049 and 2050 both lie in byte 256, as 0x40 and 0x20, so the buffer holds (2049 + 2) /
    // 8 + 1 = 257 bytes, all literal flags until those two are set.
    Bytes flags((match + 2) / 8 + 1, 0);
    flags[match / 8] |= static_cast<std::uint8_t>(0x80 >> (match % 8));
    flags[(match + 1) / 8] |= static_cast<std::uint8_t>(0x80 >> ((match + 1) % 8));
    // The code's length bits are 0, which means 2 bytes, so the size is 2050 + 2.
    const Unpacked u = Unpack(literals, Codes({2040 << 4, 0}), flags, 2052);
    ASSERT_EQ(u.error, nullptr) << u.error;
    EXPECT_EQ(u.data[2050], literals[2040]);
    EXPECT_EQ(u.data[2051], literals[2041]);
}

TEST(FilmLzss, PackedDataRoundTripsAcrossWindows) {
    // Runs, repeats within a window and repeats from 3000 bytes back.
    Bytes data;
    // The pattern repeats every 11 bytes and shifts by one every 100, so matches are plentiful but
    // end at the shifts.
    for (int i = 0; i < 3000; ++i)
        data.push_back(static_cast<std::uint8_t>((i * 37) % 11 + (i / 100)));
    data.insert(data.end(), data.begin(), data.begin() + 2500);
    data.insert(data.end(), 300, 9);
    const kalv::testkit::LzssPacked packed = kalv::testkit::LzssPack(data);
    // Guards the test itself: a packer that wrote only literals would also round-trip, without
    // ever exercising a match.
    EXPECT_LT(packed.literals.size() + packed.codes.size(), data.size() / 2);
    LzssStreams s{packed.literals.data(), static_cast<std::uint32_t>(packed.literals.size()),
                  packed.codes.data(),    static_cast<std::uint32_t>(packed.codes.size()),
                  packed.flags.data(),    static_cast<std::uint32_t>(packed.flags.size())};
    // The limit is worked out from the stream lengths alone, so it may exceed the real size but
    // must not fall below it.
    EXPECT_GE(LzssLimit(s), data.size());
    Bytes out(data.size());
    ASSERT_EQ(LzssUnpack(s, out.data(), static_cast<std::uint32_t>(out.size())), nullptr);
    EXPECT_EQ(out, data);
}

using kalv::test::Random15;

// Whole-run unpacking gives the byte-wise reference's answer and bytes over seeded streams:
// packed data of every kind (runs, repeats, near and far matches across windows), and
// streams with random codes and flags, cut short, or given too little room. The output
// starts dirty, so a byte left unwritten shows.
TEST(FilmLzss, WholeRunUnpackingMatchesTheByteWiseReference) {
    // The seed is fixed, so the trial number in a failure message is enough to reach the same
    // stream again.
    Random15 random{2024};
    for (int trial = 0; trial < 600; ++trial) {
        Bytes literals, codes, flags;
        std::uint32_t size;
        if (trial % 2 == 0) {
            Bytes data(1 + random.Next() % 6000);
            for (std::size_t i = 0; i < data.size(); ++i) {
                const std::uint32_t kind = random.Next() % 4;
                // The four kinds are a random byte, a repeat from 3 back, a repeat from 2061 to
                // 2100 back, which is farther than one 2048-byte window, and a value that changes
                // every 64 bytes. Near the start, where a repeat has nothing to refer to, the last
                // kind is used.
                data[i] = kind == 0                ? static_cast<std::uint8_t>(random.Next())
                          : kind == 1 && i >= 3    ? data[i - 3]
                          : kind == 2 && i >= 2100 ? data[i - 2100 + random.Next() % 40]
                                                   : static_cast<std::uint8_t>(i / 64);
            }
            const kalv::testkit::LzssPacked packed = kalv::testkit::LzssPack(data);
            literals = packed.literals;
            codes = packed.codes;
            flags = packed.flags;
            const std::uint32_t n = static_cast<std::uint32_t>(data.size());
            // Eight outcomes: 0 and 1 change the size, 2 to 4 cut one of the streams, and 5 to 7
            // leave a whole stream with its right size.
            const std::uint32_t cut = random.Next() % 8;
            // Taking at most n - 1 away keeps the size at 1 or more: with n = 5 and a draw of 12,
            // it becomes 5 - 4 = 1.
            size = cut == 0   ? n - std::min(n - 1, random.Next() % 20)
                   : cut == 1 ? n + random.Next() % 30
                              : n;
            if (cut == 2 && !flags.empty()) flags.resize(random.Next() % flags.size());
            if (cut == 3 && !codes.empty()) codes.resize(random.Next() % codes.size());
            // No test for an empty stream is needed here, unlike above: the data has at least one
            // byte, and the first byte is always a literal. The remainder is below the old size,
            // so at least one byte is cut.
            if (cut == 4) literals.resize(random.Next() % literals.size());
        } else {
            auto fill = [&](Bytes& b, std::size_t n) {
                b.resize(n);
                for (auto& v : b)
                    v = static_cast<std::uint8_t>(random.Next());
            };
            fill(literals, random.Next() % 300);
            // Half of these lengths are odd, so a code may be left with only its first byte.
            fill(codes, random.Next() % 200);
            fill(flags, random.Next() % 80);
            size = random.Next() % 2000;
        }
        const LzssStreams s{literals.data(), static_cast<std::uint32_t>(literals.size()),
                            codes.data(),    static_cast<std::uint32_t>(codes.size()),
                            flags.data(),    static_cast<std::uint32_t>(flags.size())};
        // One byte more than the size, so a write just past the end by one of the two shows as a
        // difference.
        Bytes expected(size + 1, 0xCD), actual(size + 1, 0xCD);
        const char* expectedWhy = LzssUnpackByteWise(s, expected.data(), size);
        const char* actualWhy = LzssUnpack(s, actual.data(), size);
        ASSERT_EQ(std::string(actualWhy ? actualWhy : "ok"),
                  std::string(expectedWhy ? expectedWhy : "ok"))
            << "trial " << trial;
        // Compared after an error as well: both have to leave the same partial output, not just
        // give the same reason.
        ASSERT_EQ(actual, expected) << "trial " << trial;
    }
}

// ---- blocks ----------------------------------------------------------------------------------

const char* Decode(const FilmFrame& frame, bool delta, Bytes& planes) {
    std::uint32_t selectorOffset = 0;
    // The block values and the selectors come in one buffer, values first; selectorOffset is set
    // by this call and marks where the selectors begin and, at the same time, how long the values
    // are.
    const Bytes data = kalv::testkit::FilmBlockData(frame, selectorOffset);
    const FilmGeometry g = FilmGeometry::Of(frame.width, frame.height, frame.flags);
    // Resizing keeps bytes that are already there, which matters to a delta frame because it adds
    // to them.
    planes.resize(g.TotalBytes());
    return DecodeFilmBlocks(g, data.data(), selectorOffset, data.data() + selectorOffset,
                            static_cast<std::uint32_t>(data.size()) - selectorOffset, delta,
                            planes.data());
}

TEST(FilmBlocks, AQuadsSelectorPicksBottomRightFirst) {
    // Values 1, 2, 3, 4; fields (lowest first) 3, 2, 1, 0 pick bottom-right 4, bottom-left 3,
    // top-right 2, top-left 1.
    const std::uint8_t header[3] = {1 << 2 | 0, 2 << 4 | 0, 3 << 6 | 4};
    // 0x1B is 00 01 10 11 in binary, so its fields from the lowest up are 3, 2, 1, 0. One byte
    // serves a quad of 2 x 2 pixels, and 16 of them an 8 x 8 block.
    Bytes selectors(16, 0x1B);
    const FilmGeometry g =
        FilmGeometry::Of(16, 16, FilmFrameFlag::kFullColour | FilmFrameFlag::kHalfLuma);
    // With the luma plane 8 wide, index 8 below is the first pixel of the second row.
    ASSERT_EQ(g.lumaWidth, 8u);
    // One block of Y only matters here: the rest of the stream repeats the same block.
    Bytes headers, allSelectors;
    // Every block needs its data, even those not looked at, since a stream short of the block
    // count is refused as a whole.
    for (std::uint32_t i = 0; i < g.BlockCount(); ++i) {
        headers.insert(headers.end(), header, header + 3);
        allSelectors.insert(allSelectors.end(), selectors.begin(), selectors.end());
    }
    Bytes planes(g.TotalBytes());
    ASSERT_EQ(DecodeFilmBlocks(g, headers.data(), static_cast<std::uint32_t>(headers.size()),
                               allSelectors.data(), static_cast<std::uint32_t>(allSelectors.size()),
                               false, planes.data()),
              nullptr);
    EXPECT_EQ(planes[0], 1);
    EXPECT_EQ(planes[1], 2);
    EXPECT_EQ(planes[8], 3);
    EXPECT_EQ(planes[9], 4);
}

TEST(FilmBlocks, KeyFramesRoundTripInEveryPlaneLayout) {
    for (std::uint32_t flags : {0u, 1u, 2u, 3u}) {
        // Within an 8 x 8 block only the parity of x and y varies, which gives four values, as
        // many as a block can hold, so nothing is lost. The largest is 20 + 1 + 2 + 12 = 35,
        // inside the 6-bit range.
        const FilmFrame frame =
            MakeFrame(32, 16, flags, [](int p, std::uint32_t x, std::uint32_t y) {
                return 10 * p + (x & 1) + 2 * (y & 1) + (x / 8) * 4;
            });
        Bytes planes;
        ASSERT_EQ(Decode(frame, false, planes), nullptr) << flags;
        EXPECT_EQ(planes, Joined(frame)) << "flags " << flags;
    }
}

TEST(FilmBlocks, DeltaFramesAddTwiceTheirOffsetThroughTheClamp) {
    // The sums are held to 0 .. 63: 10 + 62 = 72 becomes 63 and 10 - 64 = -54 becomes 0. The
    // changes are even because the stored offset is half of each.
    struct Step {
        int start, change, result;
    } steps[] = {{10, 62, 63}, {10, -64, 0}, {10, 2, 12}, {63, 0, 63}, {0, -2, 0}, {40, 30, 63}};
    // Each step in its own 8 x 8 block of an 8-row Y plane.
    const std::uint16_t w = static_cast<std::uint16_t>(8 * std::size(steps));
    const FilmFrame start = MakeFrame(w, 8, 0, [&](int p, std::uint32_t x, std::uint32_t) {
        return p == 0 ? steps[x / 8].start : 0;
    });
    // Used by both decodes below: the key frame fills it and the delta frame then adds to what it
    // left.
    Bytes planes;
    ASSERT_EQ(Decode(start, false, planes), nullptr);
    const FilmFrame delta =
        MakeFrame(w, 8, FilmFrameFlag::kDelta, [&](int p, std::uint32_t x, std::uint32_t) {
            return kalv::testkit::DeltaValue(p == 0 ? steps[x / 8].change : 0);
        });
    std::uint32_t selectorOffset = 0;
    const Bytes data = kalv::testkit::FilmBlockData(delta, selectorOffset);
    const FilmGeometry g = FilmGeometry::Of(w, 8, FilmFrameFlag::kDelta);
    ASSERT_EQ(DecodeFilmBlocks(g, data.data(), selectorOffset, data.data() + selectorOffset,
                               static_cast<std::uint32_t>(data.size()) - selectorOffset, true,
                               planes.data()),
              nullptr);
    // Index 8 * i + 3 is the fourth pixel in the top row of block i.
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(planes[8 * i + 3], steps[i].result) << steps[i].start << " + " << steps[i].change;
}

// Seeded blocks of every selector and value over planes of any bytes (even past the 6-bit
// range, which only the clamp brings back), key and delta frames in each plane layout: the quad
// decoder leaves exactly the planes the former pixel decoder leaves.
TEST(FilmBlocks, QuadDecodingMatchesThePixelReference) {
    Random15 random{4096};
    const std::uint32_t layouts[] = {0, FilmFrameFlag::kFullColour, FilmFrameFlag::kHalfLuma,
                                     FilmFrameFlag::kFullColour | FilmFrameFlag::kHalfLuma};
    // The layout repeats every 4 trials and key or delta every 3, so 12 trials in a row go through
    // each pairing of the two. The extra 8 columns fall on odd trials, which are the two
    // full-colour layouts; the others keep widths that are multiples of 16.
    for (int trial = 0; trial < 60; ++trial) {
        const std::uint32_t width =
            16 * static_cast<std::uint32_t>(random.Between(1, 6)) + 8 * (trial & 1);
        // The 0 to 2 extra rows give heights that are not a multiple of the block height.
        const std::uint32_t height =
            8 * static_cast<std::uint32_t>(random.Between(1, 5)) + trial % 3;
        const FilmGeometry g = FilmGeometry::Of(width, height, layouts[trial % 4]);
        const std::uint32_t blocks = g.BlockCount();
        Bytes header(blocks * kFilmBlockHeaderBytes), selectors(blocks * kFilmBlockSelectorBytes);
        for (std::uint8_t& b : header)
            b = static_cast<std::uint8_t>(random.Next());
        for (std::uint8_t& b : selectors)
            b = static_cast<std::uint8_t>(random.Next());
        Bytes expected(g.TotalBytes());
        // Now and then a whole byte is taken, up to 255, to start above the 6-bit range; the rest
        // are kept to 0 .. 63.
        for (std::uint8_t& b : expected)
            b = static_cast<std::uint8_t>(random.Between(0, 5) == 0 ? random.Next()
                                                                    : random.Next() & 63);
        // Copied before the reference runs, since that decodes in place and a delta frame depends
        // on what the planes held.
        Bytes actual = expected;
        const bool delta = trial % 3 != 0;
        ASSERT_EQ(DecodeFilmBlocksByPixel(
                      g, header.data(), static_cast<std::uint32_t>(header.size()), selectors.data(),
                      static_cast<std::uint32_t>(selectors.size()), delta, expected.data()),
                  nullptr);
        ASSERT_EQ(DecodeFilmBlocks(g, header.data(), static_cast<std::uint32_t>(header.size()),
                                   selectors.data(), static_cast<std::uint32_t>(selectors.size()),
                                   delta, actual.data()),
                  nullptr);
        ASSERT_EQ(actual, expected) << "trial " << trial;
    }
}

TEST(FilmBlocks, StreamsShortOfTheBlocksLeaveThePlanesAlone) {
    const FilmGeometry g = FilmGeometry::Of(16, 16, 0);
    // Four 8 x 8 blocks cover the 16 x 16 luma plane, and each of the two colour planes is 8 x 8,
    // one block.
    ASSERT_EQ(g.BlockCount(), 4u + 2u * 1u);
    Bytes header(3 * g.BlockCount()), selectors(16 * g.BlockCount());
    // 77 is above the 6-bit range, so any value a decoder wrote here would stand out.
    Bytes planes(g.TotalBytes(), 77);
    EXPECT_STREQ(DecodeFilmBlocks(g, header.data(), static_cast<std::uint32_t>(header.size()) - 1,
                                  selectors.data(), static_cast<std::uint32_t>(selectors.size()),
                                  false, planes.data()),
                 "the block values run out");
    EXPECT_STREQ(DecodeFilmBlocks(
                     g, header.data(), static_cast<std::uint32_t>(header.size()), selectors.data(),
                     static_cast<std::uint32_t>(selectors.size()) - 16, false, planes.data()),
                 "the block selectors run out");
    // The lengths are checked against the block count before the first block is decoded, so a
    // refused frame leaves the previous picture whole.
    EXPECT_EQ(planes, Bytes(g.TotalBytes(), 77));
}

// ---- Huffman ---------------------------------------------------------------------------------

std::uint16_t Symbol(bool run, std::uint32_t count, std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint16_t>((run ? 0x8000 : 0) | (count & 7) << 12 | a << 6 | b);
}

// A run writes its first value count + 1 times and then the second once: count 2 with 5 and 7
// gives 20, 20, 20, 28. Without the run bit, count 0 writes both values and count 1 only the
// first. Each 6-bit value is written times 4, so 63 becomes 252.
TEST(FilmHuffman, SymbolsWriteTheirRunsAndDeltaFramesAddTwice) {
    struct Case {
        std::uint16_t symbol;
        Bytes samples;
    } cases[] = {
        {Symbol(true, 2, 5, 7), {20, 20, 20, 28}},
        {Symbol(true, 7, 1, 2), {4, 4, 4, 4, 4, 4, 4, 4, 8}},
        {Symbol(false, 0, 5, 7), {20, 28}},
        {Symbol(false, 1, 5, 7), {20}},
        {Symbol(false, 0, 63, 0), {252, 0}},
    };
    std::vector<std::uint16_t> symbols;
    Bytes expected;
    for (const Case& c : cases) {
        symbols.push_back(c.symbol);
        expected.insert(expected.end(), c.samples.begin(), c.samples.end());
    }
    const kalv::testkit::FilmHuffmanCode code(symbols);
    const Bytes coded = code.Encode(symbols);
    FilmHuffmanTree tree{code.Tree().data(), static_cast<std::uint32_t>(code.Tree().size()), 0};
    // Three bytes more than the 18 samples, filled with 1, to show a write past the last symbol.
    Bytes planes(expected.size() + 3, 1);
    std::uint32_t used = 0;
    ASSERT_EQ(DecodeHuffmanFrame(tree, coded.data(), static_cast<std::uint32_t>(coded.size()),
                                 static_cast<std::uint32_t>(symbols.size()), false, planes.data(),
                                 static_cast<std::uint32_t>(planes.size()), used),
              nullptr);
    // The decoder has to report how many coded bytes it took, and here the symbols use up all of
    // them.
    EXPECT_EQ(used, coded.size());
    EXPECT_EQ(Bytes(planes.begin(), planes.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(planes.back(), 1) << "nothing written past the symbols";

    // The same symbols as a delta frame add twice each sample, wrapping at 256.
    ASSERT_EQ(DecodeHuffmanFrame(tree, coded.data(), static_cast<std::uint32_t>(coded.size()),
                                 static_cast<std::uint32_t>(symbols.size()), true, planes.data(),
                                 static_cast<std::uint32_t>(planes.size()), used),
              nullptr);
    // The planes still hold the first decode, so sample 0 goes from 20 to 20 + 2 * 20 = 60.
    EXPECT_EQ(planes[0], 60);
    // Sample 16 is the 252 of the last symbol, after 4 + 9 + 2 + 1 others: 756 - 512 leaves 244.
    EXPECT_EQ(planes[16], static_cast<std::uint8_t>(252 * 3)) << "252 + 504 wraps";
}

TEST(FilmHuffman, AHandBuiltTreeAndItsFaults) {
    // Root 0: children at 1 and 2, both leaves.
    const std::uint16_t words[] = {1 << 2 | 3, Symbol(false, 1, 1, 0), Symbol(false, 1, 2, 0)};
    FilmHuffmanTree tree{words, 3, 0};
    const std::uint8_t coded[] = {0x40}; // bits 0, 1
    Bytes planes(4, 0);
    std::uint32_t used = 0;
    ASSERT_EQ(DecodeHuffmanFrame(tree, coded, 1, 2, false, planes.data(), 4, used), nullptr);
    EXPECT_EQ(planes, (Bytes{4, 8, 0, 0}));

    // Each symbol here takes one bit and writes one sample, so the fifth finds the 4-byte plane
    // full while coded bits remain.
    EXPECT_STREQ(DecodeHuffmanFrame(tree, coded, 1, 9, false, planes.data(), 4, used),
                 "the symbols write beyond the planes");
    Bytes roomy(100, 0);
    // With room for 100 samples the other end is met first: one byte gives 8 symbols and the ninth
    // has no bit left.
    EXPECT_STREQ(DecodeHuffmanFrame(tree, coded, 1, 9, false, roomy.data(), 100, used),
                 "the coded bytes ran out");
    // A first child at index 5 in a tree of 3 words; the index has to be checked before the word
    // is read.
    const std::uint16_t outside[] = {5 << 2, 0, 0};
    FilmHuffmanTree bad{outside, 3, 0};
    EXPECT_STREQ(DecodeHuffmanFrame(bad, coded, 1, 1, false, planes.data(), 4, used),
                 "a tree index lies outside the tree");
    // A node that is its own child consumes a bit a step and ends with the coded bytes.
    const std::uint16_t loop[] = {0, 0};
    FilmHuffmanTree looping{loop, 2, 0};
    EXPECT_STREQ(DecodeHuffmanFrame(looping, coded, 1, 1, false, planes.data(), 4, used),
                 "the coded bytes ran out");
}

// ---- colour ----------------------------------------------------------------------------------

TEST(FilmColour, KeysTurnIntoColours) {
    struct Case {
        std::uint32_t y, u, v;
        FilmRgb rgb;
    } cases[] = {
        {32, 32, 32, {128, 128, 128}}, {63, 63, 0, {72, 255, 255}},   {0, 0, 0, {0, 135, 0}},
        {20, 40, 10, {0, 131, 136}},   {63, 32, 32, {252, 252, 252}}, {10, 0, 63, {208, 0, 0}},
    };
    for (const Case& c : cases) {
        const FilmRgb rgb = FilmKeyColour(FilmKey(c.y, c.u, c.v));
        EXPECT_EQ(rgb.red, c.rgb.red) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(rgb.green, c.rgb.green) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(rgb.blue, c.rgb.blue) << c.y << " " << c.u << " " << c.v;
    }
    // 32 has only its highest bit set, so the key shows just three bits, 0x8000, 0x0400 and
    // 0x0020, one for each part.
    EXPECT_EQ(FilmKey(32, 32, 32), 0x8420u);
}

// A grey palette (entry i is i, i, i) whose inverse table takes the red component, in steps of
// `step`.
struct GreyTables {
    explicit GreyTables(std::uint32_t step) : inverse(32768) {
        for (std::uint32_t i = 0; i < 256; ++i)
            palette[i] = PaletteEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                      static_cast<std::uint8_t>(i), 0};
        // The red part sits in bits 10 to 14 of the key. Times 8 it is a byte value again, then
        // rounded down to a multiple of the step: red 60 gives 7 * 8 = 56, and with a step of 32
        // entry 32.
        for (std::uint32_t k = 0; k < 32768; ++k)
            inverse[k] = static_cast<std::uint8_t>(((k >> 10) & 31) * 8 / step * step);
    }
    PaletteEntry palette[256];
    Bytes inverse;
};

class FilmColourTables : public ::testing::Test {
protected:
    // Declared before the tables, so it is there when they are built and still there when they are
    // destroyed.
    kalv::test::LibraryHeap heap{0x200000, 256};
    CFilmColourTables tables;
};

TEST_F(FilmColourTables, PaletteEntriesComeWithTheirErrorAsASignedByte) {
    GreyTables grey(8);
    // Every key now leads to entry 100, so the errors below vary with the luma alone.
    for (std::uint32_t k = 0; k < 32768; ++k)
        grey.inverse[k] = 100;
    ASSERT_TRUE(tables.Build(PixelMode::k8Bit, grey.palette, grey.inverse.data(), nullptr));
    EXPECT_EQ(tables.PixelBytes(), 1);
    // Entry 100's luma is 99: Y 160 is 61 above (15 after the division), Y 0 is 99 below
    // (-24), and Y 252 is 153 above, which as a signed byte is -103 (-25).
    EXPECT_EQ(tables.IndexOf(FilmKey(40, 32, 32)), 100);
    EXPECT_EQ(tables.ErrorOf(FilmKey(40, 32, 32)), 15);
    EXPECT_EQ(tables.ErrorOf(FilmKey(0, 32, 32)), -24);
    EXPECT_EQ(tables.ErrorOf(FilmKey(63, 32, 32)), -25);
    // The parts are 7, 3, 5 and 1 sixteenths, cut toward zero, and the last takes what the others
    // leave, so they always add up to the error: 15 gives 6, 2, 4 and then 15 - 12 = 3, not 0.
    struct Weights {
        std::int8_t error;
        std::int32_t parts[4];
    } weights[] = {
        {16, {7, 3, 5, 1}}, {-16, {-7, -3, -5, -1}}, {15, {6, 2, 4, 3}}, {1, {0, 0, 0, 1}}};
    for (const Weights& w : weights)
        for (std::uint32_t part = 0; part < 4; ++part)
            EXPECT_EQ(tables.Weight(part, w.error), w.parts[part])
                << int{w.error} << " part " << part;
}

TEST_F(FilmColourTables, SixteenBitModesTakeThePixelTable) {
    std::vector<std::uint16_t> pixels(32768);
    // Flipping the top bit makes each entry differ from the plain 5:5:5 value, so a pixel computed
    // without the table would not match.
    for (std::uint32_t k = 0; k < 32768; ++k)
        pixels[k] = static_cast<std::uint16_t>(k ^ 0x8000);
    ASSERT_TRUE(tables.Build(PixelMode::k16Bit, nullptr, nullptr, pixels.data()));
    EXPECT_EQ(tables.PixelBytes(), 2);
    // The key's colour is 128 in each channel, which is 16 in five bits: 16 << 10 | 16 << 5 | 16 =
    // 0x4210.
    EXPECT_EQ(tables.PixelOf(FilmKey(32, 32, 32)), 0x4210 ^ 0x8000);
    EXPECT_EQ(tables.PixelOf(FilmKey(63, 63, 0)), ((72 >> 3) << 10 | 31 << 5 | 31) ^ 0x8000);
    // An 8-bit build needs the palette and its inverse table; a pixel table does not stand in for
    // them.
    EXPECT_FALSE(tables.Build(PixelMode::k8Bit, nullptr, nullptr, pixels.data()));
}

// Converts a 2 x 2 frame of one luma value (colour differences 0) into two rows.
Bytes Convert2x2(const CFilmColourTables& tables, std::uint8_t luma, bool dither,
                 CRect area = CRect(2, 2, 0, 0)) {
    // Four luma samples, then one sample for each colour difference, shared by the whole 2 x 2
    // square; 32 is the middle of the range and means no colour.
    const Bytes planes = {luma, luma, luma, luma, 32, 32};
    FilmPlaneView view{planes.data(), FilmGeometry::Of(2, 2, 0), 0};
    // 0xEE marks pixels that were never written. The work buffer has room for (2 + 1) * (2 + 1)
    // bytes, one column and one row more than the frame.
    Bytes out(4, 0xEE), work(9, 0);
    std::uint8_t* rows[2] = {out.data(), out.data() + 2};
    // The presence of the work buffer is what turns the diffusion on; null converts each pixel by
    // itself.
    tables.Convert(view, FilmTarget{rows, area, 1}, dither ? work.data() : nullptr);
    return out;
}

TEST_F(FilmColourTables, ErrorsSpreadToTheRightAndBelow) {
    // Steps of 32: luma 15 (60) becomes entry 32 (luma 31): error 29 / 4 = 7, of which 3 goes
    // right, 2 below and 1 below-right (1 falls outside, below-left).
    GreyTables grey(32);
    ASSERT_TRUE(tables.Build(PixelMode::k8Bit, grey.palette, grey.inverse.data(), nullptr));
    EXPECT_EQ(Convert2x2(tables, 15, false), (Bytes{32, 32, 32, 32}));
    // The 3 sent to the right lifts 15 to 18, whose grey 72 rounds down to 64. The 2 sent below
    // gives 17 and 68, and even the 1 sent to the last pixel is enough: 16 * 4 = 64.
    EXPECT_EQ(Convert2x2(tables, 15, true), (Bytes{32, 64, 64, 64}));
    // Only the area is written; the diffusion still runs over the whole frame.
    EXPECT_EQ(Convert2x2(tables, 15, true, CRect(1, 2, 1, 0)), (Bytes{0xEE, 64, 0xEE, 64}));
    EXPECT_EQ(Convert2x2(tables, 15, true, CRect(0, 0, 0, 0)), Bytes(4, 0xEE));
}

TEST_F(FilmColourTables, SixteenBitRowsTakeTwoBytesAPixelAndAWrongPixelSizeNothing) {
    std::vector<std::uint16_t> pixels(32768);
    for (std::uint32_t k = 0; k < 32768; ++k)
        pixels[k] = static_cast<std::uint16_t>(k);
    ASSERT_TRUE(tables.Build(PixelMode::k16Bit, nullptr, nullptr, pixels.data()));
    const Bytes planes = {32, 63, 32, 32, 32, 32};
    FilmPlaneView view{planes.data(), FilmGeometry::Of(2, 2, 0), 0};
    std::uint16_t out[4] = {};
    std::uint8_t* rows[2] = {reinterpret_cast<std::uint8_t*>(out),
                             reinterpret_cast<std::uint8_t*>(out + 2)};
    tables.Convert(view, FilmTarget{rows, CRect(2, 2, 0, 0), 2}, nullptr);
    EXPECT_EQ(out[0], 0x4210);
    // 0x421 is one step in each of the three channels, so 31 times it is full white, 0x7FFF.
    EXPECT_EQ(out[1], (252 >> 3) * 0x421);
    EXPECT_EQ(out[3], 0x4210);
    std::uint16_t untouched[4] = {};
    std::uint8_t* narrow[2] = {reinterpret_cast<std::uint8_t*>(untouched),
                               reinterpret_cast<std::uint8_t*>(untouched + 2)};
    // The tables were built for two-byte pixels and the target asks for one, so the conversion has
    // to leave the rows alone.
    tables.Convert(view, FilmTarget{narrow, CRect(2, 2, 0, 0), 1}, nullptr);
    EXPECT_EQ(untouched[0], 0);
    // Huffman frames hold 8-bit samples: read shifted, 128 is luma 32.
    const Bytes wide = {128, 128, 128, 128, 128, 128};
    FilmPlaneView shifted{wide.data(), FilmGeometry::Of(2, 2, 0), 2};
    tables.Convert(shifted, FilmTarget{rows, CRect(2, 2, 0, 0), 2}, nullptr);
    // This pixel was white after the first conversion, so finding grey here shows that the shifted
    // frame was really written.
    EXPECT_EQ(out[1], 0x4210);
}

// The conversion by key-part tables writes what the reference writes pixel by pixel, over
// seeded frames of each layout, 6-bit and shifted 8-bit samples, both pixel sizes, with and
// without diffusion, into areas that cover the frame, cut it or miss rows.
TEST_F(FilmColourTables, TableConversionMatchesTheReference) {
    Random15 random{77};
    GreyTables grey(16);
    std::vector<std::uint16_t> pixels(32768);
    // The factor is odd, so no two keys share a pixel value and a lookup of the wrong key cannot
    // go unseen.
    for (std::uint32_t k = 0; k < 32768; ++k)
        pixels[k] = static_cast<std::uint16_t>(k * 7 + 3);
    for (int trial = 0; trial < 96; ++trial) {
        const bool sixteen = trial % 2 == 0;
        ASSERT_TRUE(
            sixteen ? tables.Build(PixelMode::k16Bit, nullptr, nullptr, pixels.data())
                    : tables.Build(PixelMode::k8Bit, grey.palette, grey.inverse.data(), nullptr));
        // The width stays even, 8 to 86, while the height runs from 8 to 67 and may be odd.
        const std::uint32_t w = 8 + 2 * (random.Next() % 40), h = 8 + random.Next() % 60;
        // Halving the trial first keeps the layout independent of the pixel size, which follows
        // the lowest bit: 8 trials go through each pairing.
        const std::uint32_t flags = (trial / 2) % 4;
        const std::uint32_t shift = trial % 3 == 0 ? 2 : 0;
        const FilmGeometry g = FilmGeometry::Of(w, h, flags);
        Bytes planes(g.TotalBytes());
        // Shifted samples are multiples of 4 up to 252, the form that Huffman frames have; the
        // others stay below 64.
        for (auto& v : planes)
            v = static_cast<std::uint8_t>(shift ? random.Next() & 0xFC : random.Next() % 64);
        const std::int32_t bytes = sixteen ? 2 : 1;
        const auto x = static_cast<std::int32_t>(random.Next() % 12) - 4;
        const auto y = static_cast<std::int32_t>(random.Next() % 12) - 4;
        // Other areas start between -4 and 7 and are up to 7 wider and taller than the frame, or
        // empty, so they may stick out on any side.
        const CRect area =
            trial % 4 == 1 ? CRect(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 0, 0)
                           : CRect(static_cast<std::int32_t>(random.Next() % (w + 8)),
                                   static_cast<std::int32_t>(random.Next() % (h + 8)), x, y);
        const FilmPlaneView view{planes.data(), g, shift};
        // Only 8-bit pixels carry an error to spread; a third of those trials go without, so both
        // paths are compared.
        const bool dither = !sixteen && trial % 3 != 2;
        auto convert = [&](bool reference) {
            // Each call starts from fresh buffers with the same filling, so neither conversion
            // sees what the other left. Rows are spaced for two-byte pixels in both modes.
            Bytes out(std::size_t{h} * w * 2, 0xEE), work((w + 1) * (h + 1), 0x11);
            std::vector<std::uint8_t*> rows(h);
            for (std::uint32_t r = 0; r < h; ++r)
                rows[r] = r == h / 3 ? nullptr : out.data() + std::size_t{r} * w * 2;
            const FilmTarget target{rows.data(), area, bytes};
            std::uint8_t* scratch = dither ? work.data() : nullptr;
            if (reference) {
                tables.ConvertByDivision(view, target, scratch);
            } else {
                tables.Convert(view, target, scratch);
            }
            return out;
        };
        // The whole buffers are compared, so the bytes outside the area and in the missing row
        // have to keep their 0xEE too.
        ASSERT_EQ(convert(false), convert(true)) << "trial " << trial;
    }
}

} // namespace
