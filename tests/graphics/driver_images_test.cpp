// The driver's image cache over real resource files: the slot state of each kind of image,
// textures converted into rows of 256 entries for the pixel mode, the image memory budget,
// refused and failed conversions, and a new driver converting the images again for its mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/gdi_driver.h"
#include "graphics/graphics_memory.h"
#include "support/graphics_fixture.h"

namespace graphics_test {
namespace {

using kalv::testkit::Bytes;
using kalv::testkit::CtrWriter;

// Lays the pixels out as a texture resource holds them: row by row from the top, three bytes each
// in the order red, green, blue.
Bytes Texture(int width, int height, const std::function<kalv::testkit::Rgb(int, int)>& pixel) {
    Bytes b;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto p = pixel(x, y);
            b.insert(b.end(), {p.red, p.green, p.blue});
        }
    }
    return b;
}

// Passes on a failed load as null; most tests below dereference the result at once, so their
// resources have to exist in the opened file.
CDriverResource* Load(ResourceId id, std::uint32_t type) {
    CMEM* h = g_pVezRes->Get(id, type, 1);
    return h ? static_cast<CDriverResource*>(ResourceOf(h)) : nullptr;
}

// The converted entries of a texture, of the given size each.
template <typename Entry> Entry EntryAt(CDriverResource& texture, int x, int y) {
    const ResourceData* d = texture.GetData();
    Entry e{};
    // A row always takes 256 entries, whatever the texture's width: entry (3, 3) of a 16-bit
    // texture lies (3 * 256 + 3) * 2 = 1542 bytes after the offset. Copying the bytes out avoids
    // any demand on their alignment.
    std::memcpy(&e, BlockBytes(d->handle) + d->offset + (y * 256 + x) * sizeof(Entry), sizeof e);
    return e;
}

class EighteenBitDriver : public CCDSDriver {
public:
    using CCDSDriver::CCDSDriver;
    // Replaces the 15-bit conversion by the 18-bit one, so the driver's usual path for this mode
    // yields four-byte entries.
    std::int32_t Convert24To15(ResourceData& out, CDriverResource& texture,
                               const ResourceData& data) override {
        return Convert24To18(out, texture, data);
    }
};

CGraphicsDriver* MakeEighteenBit(std::int32_t kind, std::int32_t mode, CSize) {
    // The constructor takes the mode first, the reverse of this function's parameters; both are
    // the same integer type, so the compiler would not notice a swap.
    return new EighteenBitDriver(mode, kind);
}

TEST(DriverImages, EachKindOfImageGetsItsSlotState) {
    GraphicsWorld world;
    CtrWriter w;
    using namespace kalv::testkit;
    w.Add("IMAG", ResourceType::kImage, ImageData({}, Bytes(4, 1)), ImageHeader(2, 2, 8, 0, 0));
    // The 1 in the header is refused as an unknown kind of compression. The compressed bitmap
    // below, with a 2, gets as far as the size check, which its 4 bytes fail because they are not
    // a multiple of 16.
    w.Add("IMAGZ", ResourceType::kImage, ImageData({}, Bytes(4, 1)), ImageHeader(2, 2, 8, 1, 0));
    w.Add("BTMP", ResourceType::kBitmap, Bytes(4, 1), BitmapHeader(2, 2, 8));
    w.Add("BTMPZ", ResourceType::kBitmap, Bytes(4, 1), BitmapHeader(2, 2, 8, 2));
    w.Add("TXTR", ResourceType::kTexture, Bytes(12, 200), TextureHeader(2, 2, 0, 0));
    w.Add("CLUT", ResourceType::kClut, ClutData({{1, 2, 3}}), ClutHeader(0));
    w.Add("ZRLE", ResourceType::kZrle, EncodeRle(2, 1, {1, 1}), ZrleHeader(0, 0, 2, 1));
    ASSERT_TRUE(world.OpenResources(w));
    // The cases stand in the order in which the resources were added above, because the loop
    // derives each id from its index: case 0 is resource 1.
    struct Case {
        const char* what;
        std::uint32_t type;
        std::uint32_t state;
        bool ready;
        bool kept; // still resident after every image the budget may unload is unloaded
    } cases[] = {
        {"plain picture", ResourceType::kImage, ImageState::kPrepared, true, true},
        {"compressed picture", ResourceType::kImage, ImageState::kToConvert, false, false},
        {"plain bitmap", ResourceType::kBitmap, ImageState::kPrepared, true, true},
        {"compressed bitmap", ResourceType::kBitmap, ImageState::kToConvert, false, false},
        {"texture", ResourceType::kTexture, ImageState::kConverted, true, false},
        {"colour table", ResourceType::kClut, ImageState::kPrepared, true, true},
        {"run-length image", ResourceType::kZrle, ImageState::kPrepared, true, true},
    };
    std::vector<CDriverResource*> loaded;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        CDriverResource* r = Load(MakeResourceId(0, i + 1), cases[i].type);
        ASSERT_NE(r, nullptr) << cases[i].what;
        loaded.push_back(r);
        EXPECT_EQ(world.Driver().StateOfSlot(r->Id()), cases[i].state) << cases[i].what;
        // For the two compressed images this asks for the conversion again after loading has
        // already tried it; the error text below shows that the second failure adds no message.
        EXPECT_EQ(r->IsReadyGraphics(), cases[i].ready ? 1 : 0) << cases[i].what;
    }
    EXPECT_EQ(world.streams.error.Text(),
              "CGraphicsDriver::ConvertResource - unknown kind of compression in [0000:0002]\n"
              "CGraphicsDriver::ConvertResource - compressed image size not a multiple of 16 in "
              "[0000:0004]\n")
        << "reported once, not at every later try";
    // Images drawn straight from their loaded data stay. The converted texture and the two images
    // still waiting for conversion go.
    world.Driver().UnloadAllImages();
    for (std::uint32_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(loaded[i]->IsResident(), cases[i].kept) << cases[i].what;
}

TEST(DriverImages, TexturesBecomeRowsOf256EntriesForThePixelMode) {
    using kalv::testkit::Rgb;
    auto gradient = [](int x, int y) {
        // The cast wraps at 256, so red at x = 255 is 1020 - 768 = 252, which still gives the full
        // 5-bit value 31.
        return Rgb{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 8};
    };
    CtrWriter w;
    w.Add("SQUARE", ResourceType::kTexture, Texture(64, 64, gradient),
          kalv::testkit::TextureHeader(64, 64, 0, 0));
    w.Add("WIDE", ResourceType::kTexture, Texture(300, 2, gradient),
          kalv::testkit::TextureHeader(300, 2, 0, 0));
    w.Add("TWO", ResourceType::kTexture, Bytes{255, 255, 255, 8, 16, 24},
          kalv::testkit::TextureHeader(2, 1, 0, 0));
    {
        GraphicsWorld world; // 16-bit drawing: 5:5:5 entries
        ASSERT_TRUE(world.OpenResources(w));
        CDriverResource& square = *Load(MakeResourceId(0, 1), ResourceType::kTexture);
        EXPECT_EQ(EntryAt<std::uint16_t>(square, 63, 1), Pixel555(31, 0, 1)) << "x 63 of row 1";
        // Memory is charged for whole rows of 256 entries, not for the 64 that are used: 64 * 256
        // * 2 = 32768 bytes.
        EXPECT_EQ(world.Driver().ImageMemoryInUse(), 64u * 256 * 2);
        CDriverResource& wide = *Load(MakeResourceId(0, 2), ResourceType::kTexture);
        EXPECT_EQ(EntryAt<std::uint16_t>(wide, 255, 1), Pixel555((255 * 4 & 0xF8) >> 3, 0, 1))
            << "a wider row is cut at 256 entries";
        EXPECT_EQ(world.Driver().ImageMemoryInUse(), 64u * 256 * 2 + 2 * 256 * 2);
        CDriverResource& two = *Load(MakeResourceId(0, 3), ResourceType::kTexture);
        EXPECT_EQ(EntryAt<std::uint16_t>(two, 0, 0), 0x7FFF);
        // The bytes 8, 16, 24 lose their low three bits and become 1, 2, 3: 1 << 10 | 2 << 5 | 3 =
        // 0x0443.
        EXPECT_EQ(EntryAt<std::uint16_t>(two, 1, 0), 0x0443);
    }
    {
        // A driver that keeps three 6-bit channels.
        GraphicsWorld world({32, nullptr, {{DriverType::kCds, MakeEighteenBit}}});
        ASSERT_TRUE(world.OpenResources(w));
        CDriverResource& two = *Load(MakeResourceId(0, 3), ResourceType::kTexture);
        EXPECT_EQ(EntryAt<std::uint32_t>(two, 0, 0), 0x3F3F3Fu);
        // Six bits a channel drop only the low two bits, so 8, 16, 24 become 2, 4, 6, each in a
        // byte of its own.
        EXPECT_EQ(EntryAt<std::uint32_t>(two, 1, 0), (2u << 16) | (4u << 8) | 6u);
        // The texture has a single row, charged at 256 entries of four bytes.
        EXPECT_EQ(world.Driver().ImageMemoryInUse(), 256u * 4);
    }
    {
        GraphicsWorld world(WorldOptions(8)); // 8-bit drawing: the palette's inverse table
        // One palette index for each of the 32768 colours of 15 bits. The remainder by 251 gives
        // neighbouring keys different indices, so a lookup with a slightly wrong key shows.
        std::vector<std::uint8_t> inverse(32768);
        for (std::size_t k = 0; k < inverse.size(); ++k)
            inverse[k] = static_cast<std::uint8_t>(k % 251);
        // The table has to be there before the texture is loaded, because without it the
        // conversion is refused.
        world.Driver().SetColourTables(inverse.data(), nullptr);
        ASSERT_TRUE(world.OpenResources(w));
        CDriverResource& square = *Load(MakeResourceId(0, 1), ResourceType::kTexture);
        // Pixel (40, 3) of the gradient is red 160, green 12, blue 8, and its entry has to be what
        // the table holds for that colour.
        EXPECT_EQ(EntryAt<std::uint8_t>(square, 40, 3), ColourKey(160, 12, 8) % 251);
        EXPECT_EQ(world.Driver().ImageMemoryInUse(), 64u * 256);
    }
}

TEST(DriverImages, AnImageThatCannotBeConvertedKeepsItsDataForALaterTry) {
    CtrWriter w;
    // A 64 x 64 texture needs 64 * 64 * 3 = 12288 bytes, and this one brings 100.
    w.Add("SHORT", ResourceType::kTexture, Bytes(100, 9),
          kalv::testkit::TextureHeader(64, 64, 0, 0));
    w.Add("OK", ResourceType::kTexture, Bytes(12, 9), kalv::testkit::TextureHeader(2, 2, 0, 0));
    GraphicsWorld world(WorldOptions(8)); // no palette yet to convert 8-bit textures with
    ASSERT_TRUE(world.OpenResources(w));
    CDriverResource& shortOne = *Load(MakeResourceId(0, 1), ResourceType::kTexture);
    CDriverResource& ok = *Load(MakeResourceId(0, 2), ResourceType::kTexture);
    EXPECT_EQ(shortOne.IsReadyGraphics(), 0);
    EXPECT_EQ(ok.IsReadyGraphics(), 0);
    EXPECT_EQ(
        world.streams.error.Text(),
        "CGraphicsDriver::ConvertResource - no palette to convert to for texture [0000:0001]\n"
        "CGraphicsDriver::ConvertResource - no palette to convert to for texture [0000:0002]\n");
    // 100 bytes of the short texture and 12 of the other: a refused conversion does not cost the
    // image its source.
    EXPECT_EQ(world.vezRes->BytesUsed(), 112u) << "the loaded data stays";
    std::vector<std::uint8_t> inverse(32768, 7);
    world.Driver().SetColourTables(inverse.data(), nullptr);
    world.streams.error.Clear();
    EXPECT_EQ(ok.IsReadyGraphics(), 1) << "converted now that the palette is there";
    EXPECT_EQ(EntryAt<std::uint8_t>(ok, 1, 1), 7);
    // The palette is no longer the obstacle here; the missing bytes are, so this one stays
    // unconverted.
    EXPECT_EQ(shortOne.IsReadyGraphics(), 0) << "nothing past its data is read";
    EXPECT_EQ(world.vezRes->BytesUsed(), 100u) << "the converted one gave its loaded data back";
    // Unloading has to drop both kinds of memory: the 100 loaded bytes still held and the row data
    // of the converted texture.
    world.Driver().Page(0)->UnloadAll();
    EXPECT_EQ(world.vezRes->BytesUsed(), 0u);
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 0u);
}

TEST(DriverImages, TheBudgetUnloadsTheImageThatWaitedLongest) {
    CtrWriter w;
    for (int i = 0; i < 4; ++i)
        w.Add("T" + std::to_string(i), ResourceType::kTexture, Bytes(64 * 64 * 3, 40),
              kalv::testkit::TextureHeader(64, 64, 0, 0));
    GraphicsWorld world;
    ASSERT_TRUE(world.OpenResources(w));
    // What one 64 x 64 texture costs once converted, so the limit below has room for exactly two.
    constexpr std::uint32_t kOne = 64 * 256 * 2;
    world.Device().SetImageMemoryLimit(2 * kOne);
    g_DrawCounter = 100;
    CDriverResource& t1 = *Load(MakeResourceId(0, 1), ResourceType::kTexture);
    CDriverResource& t2 = *Load(MakeResourceId(0, 2), ResourceType::kTexture);
    // Against a draw count of 100 these make the first texture 5 draws old and the second 1. They
    // are set before the third load, because that load is what needs the room.
    t1.SetLastUsed(95);
    t2.SetLastUsed(99);
    CDriverResource& t3 = *Load(MakeResourceId(0, 3), ResourceType::kTexture);
    EXPECT_FALSE(t1.IsResident()) << "the oldest made room";
    EXPECT_EQ(t2.IsReadyGraphics(), 1);
    EXPECT_EQ(t3.IsReadyGraphics(), 1);
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 2 * kOne);

    // Images drawn after the count was read are not old: nothing can go, nothing is taken.
    t2.SetLastUsed(101);
    t3.SetLastUsed(101);
    CDriverResource& t4 = *Load(MakeResourceId(0, 4), ResourceType::kTexture);
    // The load itself succeeds and returns the resource; only its conversion is refused, and the
    // two images in place are left as they were.
    EXPECT_EQ(t4.IsReadyGraphics(), 0);
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 2 * kOne);
    EXPECT_NE(world.streams.error.Text().find(
                  "no image memory within the budget for texture [0000:0004]"),
              std::string::npos);
    // Releasing an image that was never converted must not subtract a cost that was never added.
    world.vezRes->Release(t4.Id());
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 2 * kOne) << "it was never charged";

    world.Device().SetImageMemoryLimit(0);
    // An age of 90 draws would make this the first image to go if a limit still applied; a limit
    // of 0 means there is none.
    t2.SetLastUsed(10);
    Load(MakeResourceId(0, 1), ResourceType::kTexture);
    EXPECT_TRUE(t2.IsResident()) << "without a budget nothing is unloaded";
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 3 * kOne);
}

TEST(DriverImages, ANewDriverConvertsTheImagesAgainWhenItsModeDiffers) {
    CtrWriter w;
    // 248 is 31 << 3, so the 16-bit conversion below gives 31 in each channel without rounding.
    w.Add("T", ResourceType::kTexture, Bytes(4 * 4 * 3, 248),
          kalv::testkit::TextureHeader(4, 4, 0, 0));
    GraphicsWorld world(WorldOptions(8));
    std::vector<std::uint8_t> inverse(32768, 3);
    world.Driver().SetColourTables(inverse.data(), nullptr);
    ASSERT_TRUE(world.OpenResources(w));
    CDriverResource& t = *Load(MakeResourceId(0, 1), ResourceType::kTexture);
    EXPECT_EQ(EntryAt<std::uint8_t>(t, 3, 3), 3);
    ASSERT_EQ(world.Device().SwitchDriver(DriverType::kCds, PixelMode::k16Bit), 1);
    // The 8-bit entries are all index 3 and say nothing of the colour 248, so the new conversion
    // has to start from the resource's own colours again.
    EXPECT_EQ(t.IsReadyGraphics(), 1);
    EXPECT_EQ(EntryAt<std::uint16_t>(t, 3, 3), Pixel555(31, 31, 31))
        << "converted for 16-bit drawing";
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 4u * 256 * 2);
    // Kept to tell an image left in place from one converted anew with the same contents.
    const CMEM* block = t.GetData()->handle;
    ASSERT_EQ(world.Device().SwitchDriver(DriverType::kCds, PixelMode::k16Bit), 1);
    EXPECT_EQ(t.GetData()->handle, block) << "the same mode keeps the converted image";
    EXPECT_EQ(world.Driver().ImageMemoryInUse(), 4u * 256 * 2);
}

} // namespace
} // namespace graphics_test
