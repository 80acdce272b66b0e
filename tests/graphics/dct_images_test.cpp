// Compressed pictures and textures through the resource manager and the driver: one flat
// colour in every pixel mode, round trips of the test kit's encoder, the quality number, the
// 8-bit error diffusion, the texture rows, the image budget, new palettes, and damaged data
// refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dct_fixture.h"
#include "graphics/dct_decoder.h"

namespace graphics_test {
namespace {

using kalv::testkit::Rgb;

// Every block with only its first coefficient: luminance 10, differences -20 and 24 at
// quality 8 decode to Y' 148, Cb -40, Cr 48: the colour (215, 127, 77).
Bytes Flat(std::uint16_t w, std::uint16_t h) {
    // A block's lone first coefficient decodes to d x q / 4, so 10, -20 and 24 at quality 8 give
    // 20, -40 and 48. Luminance is then raised by 128, which makes the 148.
    return FlatPicture(w, h, 10, -20, 24, 8);
}
// Used both as the expected pixel and as a palette entry, so it must stay equal to what Flat
// decodes to. Changing the coefficients or the quality in Flat means working this out again.
constexpr Rgb kFlat{215, 127, 77};

// Pixels are laid row after row, so (x, y) is element y * w + x. The encoder input and Compare
// both depend on that order. The generator is a plain function pointer, so a lambda passed here
// cannot capture anything.
std::vector<Rgb> Picture(int w, int h, Rgb (*pixel)(int x, int y)) {
    std::vector<Rgb> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(pixel(x, y));
    return p;
}

// At 48 x 32 the components stay within a byte: red runs from 40 to 181, green from 30 to 185 and
// blue from 200 down to 122. A much larger picture would wrap in the casts and bring in sharp
// edges.
Rgb Gradient(int x, int y) {
    return {static_cast<std::uint8_t>(40 + x * 3), static_cast<std::uint8_t>(30 + y * 5),
            static_cast<std::uint8_t>(200 - x - y)};
}

// Sharp edges and fine detail, which coarser quantisation loses first.
Rgb Busy(int x, int y) {
    // The squares are 4 pixels wide, so their edges fall inside the 8 x 8 blocks as well as on
    // their borders. Green is x * 5, which reaches 155 at x = 31 and would wrap from x = 52 on.
    const bool check = ((x / 4) + (y / 4)) % 2 != 0;
    return {static_cast<std::uint8_t>(check ? 220 : 30), static_cast<std::uint8_t>(x * 5),
            static_cast<std::uint8_t>(check ? 40 : 180)};
}

// The largest and the mean difference of any component between a picture and the decoded
// 24-bit bytes.
struct Error {
    // Over all three components of all pixels, so one bad blue value counts as much as one bad red
    // value.
    int largest = 0;
    double mean = 0;
};
Error Compare(const std::vector<Rgb>& want, const std::vector<std::uint8_t>& got) {
    Error e;
    long sum = 0;
    // The picture sets the length. Pixels returns an empty vector when the resource has no data,
    // and at() then throws where plain indexing would read outside the vector.
    for (std::size_t i = 0; i < want.size(); ++i) {
        const int d[3] = {std::abs(want[i].red - got.at(3 * i)),
                          std::abs(want[i].green - got.at(3 * i + 1)),
                          std::abs(want[i].blue - got.at(3 * i + 2))};
        for (int v : d) {
            e.largest = std::max(e.largest, v);
            sum += v;
        }
    }
    // Three components are summed for each pixel, hence the 3. The picture must not be empty, or
    // this divides zero by zero.
    e.mean = static_cast<double>(sum) / (3.0 * want.size());
    return e;
}

TEST(DctImages, AFlatPictureDecodesToItsColourInEveryPixelMode) {
    CtrWriter w;
    w.Add("FLAT", ResourceType::kBitmap, Flat(32, 16), CompressedBitmap(32, 16));
    // A small palette: the colour itself among others far from it, so that the luminance
    // spread by the error diffusion still finds it.
    const std::vector<Rgb> palette = {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 255, 0}, kFlat};
    struct Case {
        std::int32_t mode;
        // Kept apart from the bytes written because they differ in the 32-bit mode: 32 x 16 pixels
        // are charged as 2048 bytes while their rows take 1536.
        std::uint32_t bytesPerPixel; // charged
        std::uint8_t bits;           // the picture's bits per pixel afterwards
        // The bytes in memory order. In the 16-bit mode the word is 26 << 10 | 15 << 5 | 9 =
        // 0x69E9, stored low byte first. In the 8-bit modes it is the palette index of kFlat, the
        // fifth entry.
        std::vector<std::uint8_t> pixel;
        std::uint32_t written; // bytes a pixel in the rows
    } cases[] = {
        {PixelMode::k32Bit, 4, 24, {215, 127, 77}, 3},
        {PixelMode::k24Bit, 3, 24, {215, 127, 77}, 3},
        {PixelMode::k16Bit, 2, 16, {0xE9, 0x69}, 2}, // (26, 15, 9)
        {PixelMode::k8Bit, 1, 8, {4}, 1},
        {PixelMode::k4BitDesktop, 1, 8, {4}, 1},
    };
    for (const auto& c : cases) {
        // A fresh world for each mode, so that charges, errors and colour tables of one case
        // cannot reach the next.
        DctWorld world(c.mode);
        // The tables go in before the picture is loaded, because an 8-bit conversion without a
        // palette is refused. The temporary vector lives until the end of this statement, so its
        // pointer is good for the duration of the call.
        world.Driver().SetColourTables(InverseTableOf(palette).data(), nullptr);
        world.Open(w);
        auto& r = static_cast<CBitmapResource&>(world.Load(1, ResourceType::kBitmap));
        ASSERT_EQ(r.IsReadyGraphics(), 1) << c.mode << world.streams.error.Text();
        // The header was written with 8 bits per pixel, so 24 or 16 here shows that the conversion
        // updated the resource's own description.
        EXPECT_EQ(r.BitsPerPixel(), c.bits) << c.mode;
        EXPECT_EQ(world.Driver().ImageMemoryInUse(), 32u * 16 * c.bytesPerPixel) << c.mode;
        EXPECT_EQ(world.Driver().StateOfSlot(r.Id()), ImageState::kConverted) << c.mode;
        const auto px = DctWorld::Pixels(r, 32 * 16 * c.written);
        for (std::size_t i = 0; i < 32 * 16; ++i) {
            // Slices out pixel i as bytes i * written up to (i + 1) * written. Stopping at the
            // first mismatch avoids hundreds of repeated failures for one wrong mode.
            ASSERT_EQ(std::vector<std::uint8_t>(px.begin() + i * c.written,
                                                px.begin() + (i + 1) * c.written),
                      c.pixel)
                << "mode " << c.mode << " pixel " << i;
        }
        // Giving the resource back must return its whole charge, whatever rate the mode charged.
        world.vezRes->Release(r.Id());
        EXPECT_EQ(world.Driver().ImageMemoryInUse(), 0u) << c.mode;
    }
}

TEST(DctImages, EncodedPicturesRoundTripWithinTheQuantisation) {
    const auto gradient = Picture(48, 32, Gradient);
    CtrWriter w;
    w.Add("GRAD", ResourceType::kImage,
          kalv::testkit::ImageData({}, kalv::testkit::EncodeDct(48, 32, gradient, 2)),
          kalv::testkit::ImageHeader(48, 32, 8, 2, 0));
    DctWorld world(PixelMode::k24Bit);
    world.Open(w);
    auto& r = static_cast<CImageResource&>(world.Load(1, ResourceType::kImage));
    ASSERT_EQ(r.IsReadyGraphics(), 1) << world.streams.error.Text();
    EXPECT_EQ(r.BitsPerPixel(), 24);
    // Luminance in steps of 4 and colour differences in steps of 8 (the blue one weighs 1.77
    // in blue) bound what comes back.
    const Error e = Compare(gradient, DctWorld::Pixels(r, 48 * 32 * 3));
    EXPECT_LE(e.largest, 16);
    // The mean is held as well, since the limit on the largest error alone would pass a picture
    // that is off by 16 everywhere.
    EXPECT_LT(e.mean, 4.5);
}

TEST(DctImages, AHigherQualityNumberQuantisesMoreCoarsely) {
    const auto busy = Picture(32, 32, Busy);
    CtrWriter w;
    // In rising order, because the checks at the end compare each quality with the one before it.
    const std::uint8_t qualities[] = {1, 16, 48};
    std::vector<std::size_t> sizes;
    for (std::uint8_t q : qualities) {
        const Bytes data = kalv::testkit::EncodeDct(32, 32, busy, q);
        sizes.push_back(data.size());
        w.Add("Q" + std::to_string(q), ResourceType::kBitmap, data, CompressedBitmap(32, 32));
    }
    // Compare reads three bytes a pixel, so the pictures are decoded in a 24-bit mode.
    DctWorld world(PixelMode::k24Bit);
    world.Open(w);
    std::vector<Error> errors;
    for (std::uint16_t i = 0; i < std::size(qualities); ++i) {
        // Entries are numbered from 1, in the order the writer received them, so qualities[i] is
        // entry i + 1.
        CDriverResource& r = world.Load(i + 1, ResourceType::kBitmap);
        ASSERT_EQ(r.IsReadyGraphics(), 1);
        errors.push_back(Compare(busy, DctWorld::Pixels(r, 32 * 32 * 3)));
    }
    EXPECT_LE(errors[0].largest, 20) << "quality 1 keeps the edges";
    for (std::size_t i = 1; i < errors.size(); ++i) {
        // Coarser steps must cost clearly more error, by half again at least, and also give a
        // shorter stream. The unary plus prints the quality as a number, not as a character.
        EXPECT_GT(errors[i].mean, 1.5 * errors[i - 1].mean) << "quality " << +qualities[i];
        EXPECT_LT(sizes[i], sizes[i - 1]) << "quality " << +qualities[i];
    }
}

TEST(DctImages, EightBitIndicesDiffuseTheLuminanceError) {
    // Mid grey everywhere, against a palette of greys at 0, 96, 112, 120, 128, 144, 160 and
    // 255. The first pixel's luminance 128 is step 32, whose error is -32: 7/16 (-14) to the
    // right, 3/16 (-6) lower left, 5/16 (-10) below and the rest (-2) lower right. The second
    // then reads 114 (step 28, 112 shown, error 28), the third 128 - 10 + 5 = 123 (step 30,
    // 120 shown) and the fourth 128 - 2 + 8 + 13 = 147 (step 36, 144 shown).
    CtrWriter w;
    w.Add("GREY", ResourceType::kBitmap, kalv::testkit::DctData({0}), CompressedBitmap(16, 16));
    DctWorld world(PixelMode::k8Bit);
    // The position in this list is the index the decoder writes: 128 is 4, 112 is 2, 120 is 3 and
    // 144 is 5. InverseTableOf fills the rest of the palette with black.
    const std::vector<Rgb> greys = {{0, 0, 0},       {96, 96, 96},    {112, 112, 112},
                                    {120, 120, 120}, {128, 128, 128}, {144, 144, 144},
                                    {160, 160, 160}, {255, 255, 255}};
    world.Driver().SetColourTables(InverseTableOf(greys).data(), nullptr);
    world.Open(w);
    CDriverResource& r = world.Load(1, ResourceType::kBitmap);
    ASSERT_EQ(r.IsReadyGraphics(), 1);
    const auto px = DctWorld::Pixels(r, 16 * 16);
    // The four pixels worked out above form a 2 x 2 cell: 4 and 2 on the first row, 3 and 5 below
    // them. That cell repeats over the picture, except that from the third row on every other row
    // ends in 1 (grey 96), so whole rows are compared to hold the right edge too.
    const char* golden[16] = {
        "4242424242424242", "3525252525252525", "4242424242424241", "3525252525252525",
        "4242424242424241", "3525252525252525", "4242424242424241", "3525252525252525",
        "4242424242424241", "3525252525252525", "4242424242424241", "3525252525252525",
        "4242424242424241", "3525252525252525", "4242424242424241", "3525252525252525",
    };
    for (int y = 0; y < 16; ++y) {
        std::string row;
        // One digit for each pixel is enough because the expected indices are below 10.
        for (int x = 0; x < 16; ++x)
            row += static_cast<char>('0' + px[y * 16 + x]);
        EXPECT_EQ(row, golden[y]) << "row " << y;
    }
}

TEST(DctImages, TexturesKeepRowsOf256EntriesInEveryMode) {
    // The same data as a picture and as a texture: each texture row holds the picture's row
    // (cut at 256 pixels) at a stride of 256 entries.
    CtrWriter w;
    // One width below the 256-entry stride, where rows are padded, and one above it, where they
    // are cut. Entries go in as picture, texture, picture, texture, which is the order the loading
    // loop counts through.
    for (std::uint16_t width : {32, 272}) {
        const Bytes data = kalv::testkit::EncodeDct(
            width, 16, Picture(width, 16, [](int x, int y) { return Busy(x % 32, y); }), 6);
        w.Add("PIC", ResourceType::kBitmap, data, CompressedBitmap(width, 16));
        w.Add("TEX", ResourceType::kTexture, data, CompressedTexture(width, 16));
    }
    struct Case {
        std::int32_t mode;
        std::uint32_t charged; // bytes a pixel
        std::uint32_t written;
    } cases[] = {
        {PixelMode::k32Bit, 4, 3},
        {PixelMode::k24Bit, 3, 3},
        {PixelMode::k16Bit, 2, 2},
        {PixelMode::k8Bit, 1, 1},
    };
    for (const auto& c : cases) {
        DctWorld world(c.mode);
        world.Driver().SetColourTables(
            InverseTableOf(
                {{0, 0, 0}, {250, 40, 40}, {40, 40, 250}, {30, 200, 180}, {220, 200, 40}})
                .data(),
            nullptr);
        world.Open(w);
        std::uint16_t entry = 1;
        for (std::uint32_t width : {32u, 272u}) {
            CDriverResource& picture = world.Load(entry++, ResourceType::kBitmap);
            // Taken after the picture is loaded, so that the difference below is the texture's
            // charge alone.
            const std::uint32_t before = world.Driver().ImageMemoryInUse();
            CDriverResource& texture = world.Load(entry++, ResourceType::kTexture);
            ASSERT_EQ(picture.IsReadyGraphics(), 1) << c.mode;
            ASSERT_EQ(texture.IsReadyGraphics(), 1) << c.mode;
            // The charge follows the stride and not the width: in the 16-bit mode it is 16 x 256 x
            // 2 = 8192 bytes for the 32-wide texture and the 272-wide one alike.
            EXPECT_EQ(world.Driver().ImageMemoryInUse() - before, 16u * 256 * c.charged)
                << "mode " << c.mode << " width " << width;
            const auto rows = DctWorld::Pixels(picture, 16 * width * c.written);
            const auto entries = DctWorld::Pixels(texture, 16 * 256 * c.written);
            // Bytes to compare in each row. For width 272 in the 16-bit mode this is 512, while
            // the picture's rows start 544 bytes apart and the texture's 512 apart.
            const std::uint32_t columns = std::min(width, 256u) * c.written;
            for (std::uint32_t y = 0; y < 16; ++y) {
                ASSERT_TRUE(std::equal(rows.begin() + y * width * c.written,
                                       rows.begin() + y * width * c.written + columns,
                                       entries.begin() + y * 256 * c.written))
                    << "mode " << c.mode << " width " << width << " row " << y;
            }
        }
    }
}

TEST(DctImages, TheBudgetUnloadsTheOldestImageToMakeRoom) {
    CtrWriter w;
    for (int i = 0; i < 3; ++i)
        w.Add("P" + std::to_string(i), ResourceType::kBitmap, Flat(64, 64),
              CompressedBitmap(64, 64));
    w.Add("BIG", ResourceType::kBitmap, Flat(256, 256), CompressedBitmap(256, 256));
    DctWorld world(PixelMode::k16Bit);
    world.Open(w);
    constexpr std::uint32_t kOne = 64 * 64 * 2;
    // Room for exactly two of the small pictures: 2 x 8192 = 16384 bytes in the 16-bit mode.
    world.Device().SetImageMemoryLimit(2 * kOne);
    g_DrawCounter = 100;
    CDriverResource& p1 = world.Load(1, ResourceType::kBitmap);
    CDriverResource& p2 = world.Load(2, ResourceType::kBitmap);
    // Last uses are set by hand against the draw counter of 100, so that the first picture is
    // plainly the older. Loading the third would need 24576 bytes, so one of them has to go.
    p1.SetLastUsed(95);
    p2.SetLastUsed(99);
    CDriverResource& p3 = world.Load(3, ResourceType::kBitmap);
    EXPECT_FALSE(p1.IsResident()) << "the oldest made room";
    EXPECT_EQ(p2.IsReadyGraphics(), 1);
    EXPECT_EQ(p3.IsReadyGraphics(), 1);
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 2 * kOne);

    // Both remaining pictures now carry a use later than the counter. The big one needs 256 x 256
    // x 2 = 131072 bytes, eight times the limit, so it would not fit even in an empty budget.
    p2.SetLastUsed(101);
    p3.SetLastUsed(101);
    CDriverResource& big = world.Load(4, ResourceType::kBitmap);
    EXPECT_EQ(big.IsReadyGraphics(), 0);
    EXPECT_EQ(world.streams.error.Text(),
              "CGraphicsDriver::ConvertResource - no image memory within the budget for "
              "compressed image [0000:0004]\n");
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 2 * kOne) << "nothing was charged";
    // The charge of the second picture must be all that is left, which shows that the refused load
    // did not disturb the accounts.
    world.vezRes->Release(p3.Id());
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), kOne);
}

TEST(DctImages, EightBitPicturesWaitForAPaletteAndFollowNewOnes) {
    CtrWriter w;
    w.Add("FLAT", ResourceType::kBitmap, Flat(16, 16), CompressedBitmap(16, 16));
    DctWorld world(PixelMode::k8Bit);
    world.Open(w);
    CDriverResource& r = world.Load(1, ResourceType::kBitmap);
    // A missing palette is a refusal and not a loss: the same resource is asked again below,
    // without another Load, once the tables are there.
    EXPECT_EQ(r.IsReadyGraphics(), 0);
    EXPECT_EQ(world.streams.error.Text(),
              "CGraphicsDriver::ConvertResource - no palette to convert to for compressed image "
              "[0000:0001]\n");
    world.Driver().SetColourTables(InverseTableOf({{0, 0, 0}, kFlat}).data(), nullptr);
    EXPECT_EQ(r.IsReadyGraphics(), 1) << "converted at the next try";
    // Index 1 is kFlat in this palette. The first pixel is the one to read, as no luminance error
    // has been spread to it yet.
    EXPECT_EQ(DctWorld::Pixels(r, 1)[0], 1);
    // Released so that the Load below has to convert again, this time with the new tables.
    world.vezRes->Release(r.Id());

    // New colour tables, without the palette code's flag (it raises it before it hands them
    // over): the decoder's colours follow them all the same.
    world.Driver().SetColourTables(InverseTableOf({{0, 0, 0}, {0, 0, 255}, kFlat}).data(), nullptr);
    world.Driver().paletteChanged = 0;
    CDriverResource& again = world.Load(1, ResourceType::kBitmap);
    ASSERT_EQ(again.IsReadyGraphics(), 1);
    // Blue now holds index 1 and kFlat has moved to 2, so an answer of 1 would mean that colours
    // worked out for the earlier tables were still in use.
    EXPECT_EQ(DctWorld::Pixels(again, 1)[0], 2);
}

TEST(DctImages, AStreamWithoutItsMarkerIsReportedAndShowsMidGrey) {
    CtrWriter w;
    // The words carry quality 8 and a first value of 100, which would come out far brighter than
    // grey if they were read. Mid grey therefore shows that the coefficients were skipped.
    w.Add("ODD", ResourceType::kBitmap, kalv::testkit::DctData({8 << 10 | 100, 5}, {}, 0x3801),
          CompressedBitmap(16, 16));
    DctWorld world(PixelMode::k16Bit);
    world.Open(w);
    CDriverResource& r = world.Load(1, ResourceType::kBitmap);
    // The unknown marker is reported, yet the image still counts as converted, unlike the damaged
    // streams of the next test.
    ASSERT_EQ(r.IsReadyGraphics(), 1);
    EXPECT_EQ(world.streams.error.Text(), "Oh dear !! a non RLE chunk sent to decode ...\n");
    const auto px = DctWorld::Pixels(r, 16 * 16 * 2);
    for (int i = 0; i < 16 * 16; ++i)
        ASSERT_EQ(Word16(px, i), 0x4210) << i;
}

TEST(DctImages, DamagedImagesAreRefusedAndKeepTheirData) {
    using kalv::testkit::BitmapHeader;
    using kalv::testkit::DctData;
    // The cases with a bad header carry a sound stream, so the header alone causes the refusal.
    // 65520 is 4095 x 16 and passes the rule on multiples of 16, but 65520 x 65520 pixels of 2
    // bytes make 8585740800 bytes, more than 32 bits can hold.
    struct Case {
        const char* what;
        std::uint32_t type;
        Bytes data;
        kalv::testkit::TypeHeader header;
        // The middle of the message: the check adds the function's name before it and the
        // resource's id after it.
        const char* reason;
    } cases[] = {
        {"no width", ResourceType::kBitmap, Flat(16, 16), BitmapHeader(0, 16, 8, 2),
         "compressed image size not a multiple of 16 in"},
        {"height of 8", ResourceType::kBitmap, Flat(16, 16), BitmapHeader(16, 8, 8, 2),
         "compressed image size not a multiple of 16 in"},
        {"texture 20 wide", ResourceType::kTexture, Flat(16, 16), CompressedTexture(20, 16),
         "compressed image size not a multiple of 16 in"},
        {"larger than sizes can say", ResourceType::kBitmap, Flat(16, 16),
         BitmapHeader(65520, 65520, 8, 2), "compressed image too large in"},
        {"compression bit 0 alone", ResourceType::kBitmap, Flat(16, 16), BitmapHeader(16, 16, 8, 1),
         "unknown kind of compression in"},
        {"one byte", ResourceType::kBitmap, Bytes{0}, CompressedBitmap(16, 16),
         "compressed data shorter than its length in"},
        {"length past the data", ResourceType::kImage,
         kalv::testkit::ImageData({}, DctData({1, 2, 3}, 9)),
         kalv::testkit::ImageHeader(16, 16, 8, 2, 0), "compressed data shorter than its length in"},
        {"escape at the end", ResourceType::kTexture, DctData({1, 2, 0xFE00}),
         CompressedTexture(16, 16), "compressed data ending inside an escape in"},
    };
    CtrWriter w;
    for (const auto& c : cases)
        w.Add(c.what, static_cast<std::uint8_t>(c.type), c.data, c.header);
    DctWorld world(PixelMode::k16Bit);
    world.Open(w);
    for (std::uint16_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Cleared for each case, so that the text compared below is that of this image alone.
        world.streams.error.Clear();
        CDriverResource& r = world.Load(i + 1, c.type);
        EXPECT_EQ(r.IsReadyGraphics(), 0) << c.what;
        EXPECT_TRUE(r.IsResident()) << c.what << ": the loaded data stays for a later try";
        EXPECT_EQ(world.Driver().StateOfSlot(r.Id()), ImageState::kToConvert) << c.what;
        char id[16];
        std::snprintf(id, sizeof id, "[0000:%04X]", i + 1);
        // The whole text must be a single message, although both Load and IsReadyGraphics have run
        // by now. A refusal reported twice would fail here.
        EXPECT_EQ(world.streams.error.Text(),
                  std::string("CGraphicsDriver::ConvertResource - ") + c.reason + " " + id + "\n")
            << c.what;
    }
    // Checked once after all the refusals, which are still held at this point: a charge left
    // behind by one of them would show in the sum.
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 0u);
}

TEST(DctImages, ARefusedImageLeavesTheDriverWhenItsFileCloses) {
    // A refused image keeps its loaded data; once its file closes and the resource is gone,
    // nothing of it may stay chained in the driver's pages, or the next pixel-mode change
    // unloads it through a handle that was given back.
    using kalv::testkit::DctData;
    const Bytes damaged = DctData({}, 16); // a length of 16 and no data words
    struct Case {
        const char* what;
        std::uint32_t type;
        Bytes data;
        kalv::testkit::TypeHeader header;
        // The mode the image is refused in, and the one the driver is switched to after the file
        // has closed.
        std::int32_t mode, newMode;
    } cases[] = {
        {"picture 32 to 16", ResourceType::kBitmap, damaged, CompressedBitmap(16, 16),
         PixelMode::k32Bit, PixelMode::k16Bit},
        {"picture 16 to 32", ResourceType::kBitmap, damaged, CompressedBitmap(16, 16),
         PixelMode::k16Bit, PixelMode::k32Bit},
        {"picture 8 to 16", ResourceType::kBitmap, damaged, CompressedBitmap(16, 16),
         PixelMode::k8Bit, PixelMode::k16Bit},
        {"compressed texture 32 to 16", ResourceType::kTexture, damaged, CompressedTexture(16, 16),
         PixelMode::k32Bit, PixelMode::k16Bit},
        {"compressed texture 8 to 32", ResourceType::kTexture, damaged, CompressedTexture(16, 16),
         PixelMode::k8Bit, PixelMode::k32Bit},
        {"texture without a palette, 8 to 16", ResourceType::kTexture,
         kalv::testkit::TextureData(16, 16,
                                    [](int, int) {
                                        return Rgb{1, 2, 3};
                                    }),
         kalv::testkit::TextureHeader(16, 16, 0, 0), PixelMode::k8Bit, PixelMode::k16Bit},
        {"run-length picture 16 to 32", ResourceType::kZrle,
         kalv::testkit::EncodeRle(4, 1, {1, 2, 3, 4}), kalv::testkit::ZrleHeader(0, 0, 4, 1),
         PixelMode::k16Bit, PixelMode::k32Bit},
    };
    for (const auto& c : cases) {
        CtrWriter w;
        w.Add("IMG", static_cast<std::uint8_t>(c.type), c.data, c.header);
        DctWorld world(c.mode);
        world.Open(w);
        // The returned reference is dropped on purpose: the resource does not outlive the Close on
        // the next line.
        world.Load(1, c.type);
        world.vezRes->Close();
        // The driver's page for file 0 is still there after the file has closed, so its chain can
        // be inspected. A head of kNoSlot means that the chain is empty.
        CResourcePage* page = world.Driver().Page(0);
        ASSERT_NE(page, nullptr) << c.what;
        EXPECT_EQ(page->Head(), kNoSlot) << c.what;
        // The switch must really take place, shown by the new mode coming back, since it is the
        // step that walks the chained images. The head is checked again afterwards so that nothing
        // is chained anew.
        EXPECT_EQ(world.Device().SetPixelMode(c.newMode), c.newMode) << c.what;
        EXPECT_EQ(page->Head(), kNoSlot) << c.what;
        EXPECT_EQ(world.Driver().ImageMemoryInUse(), 0u) << c.what;
    }
}

} // namespace
} // namespace graphics_test
