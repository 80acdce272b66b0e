// The plain resource classes: what each keeps of its type header and derives from its data,
// and textures holding the colour table of their own file.
#include <gtest/gtest.h>

#include <string>

#include "core/resource_types.h"
#include "support/resource_test_support.h"

namespace {

using kalv::test::Counting;
using kalv::testkit::Bytes;
using kalv::testkit::TypeHeader;

// Writes small container files with CtrWriter, opens them through a resource world and checks what
// the resource classes report. The tests add entries, save, open and then fetch by entry number,
// which counts from 1 in the order of the Add calls. Get passes 0 as the manager's load argument,
// so header values are checked on resources that need no data yet, and a test that needs the data
// calls Load or LoadNow itself. Textures differ: they are resident as soon as they are fetched,
// and they hold a reference on a colour table for as long as their data is loaded.
class ResourceTypes : public ::testing::Test {
protected:
    // The cast is unchecked, so T has to be the class the manager makes for this type, or a base
    // of it such as CResource. The entry number is printed on failure because several calls run
    // inside loops.
    template <typename T> T& Get(std::uint32_t entry, std::uint32_t type, std::uint32_t file = 0) {
        CMEM* h = world.manager->Get(MakeResourceId(file, entry), type, 0);
        EXPECT_NE(h, nullptr) << entry;
        return *static_cast<T*>(ResourceOf(h));
    }
    kalv::test::ResourceWorld world;
};

// The word is little-endian: bytes 78 56 34 12 read as 0x12345678, and the fifth byte, 0xFF, plays
// no part. Two bytes, 5 and 0, give 0 and not 5, so a partial word is not padded out.
TEST_F(ResourceTypes, ValuesAreTheFirstWordOfTheData) {
    kalv::testkit::CtrWriter w;
    w.Add("INT", ResourceType::kInt, {0x78, 0x56, 0x34, 0x12, 0xFF});
    w.Add("BOOL", ResourceType::kBool, {1, 0, 0, 0});
    w.Add("COL", ResourceType::kColour, {0x10, 0x20, 0x30, 0});
    w.Add("SHORT", ResourceType::kInt, {5, 0});
    world.Save(w);
    ASSERT_TRUE(world.Open());
    const struct {
        std::uint32_t entry, type, value;
    } cases[] = {
        {1, ResourceType::kInt, 0x12345678},
        {2, ResourceType::kBool, 1},
        {3, ResourceType::kColour, 0x302010},
        {4, ResourceType::kInt, 0}, // too short for a word
    };
    for (const auto& c : cases) {
        auto& r = Get<CValueResource>(c.entry, c.type);
        // The value comes from the data and not from the type header, so it has to be loaded
        // before Value is asked.
        r.Load();
        EXPECT_EQ(r.Value(), c.value) << c.entry;
    }
}

TEST_F(ResourceTypes, TypeHeadersAreKept) {
    kalv::test::CurrentDriver<kalv::test::FakeImageDriver> graphics(g_hPrimaryDriver);
    kalv::testkit::CtrWriter w;
    // Two offsets of four bytes fill bytes 0 to 7, so the four pixel bytes start at 8 and end at
    // 12. Those are the two offsets stored, and the 2 in the header is their count.
    w.Add("IMAG", ResourceType::kImage, kalv::testkit::ImageData({8, 12}, {1, 2, 3, 4}),
          kalv::testkit::ImageHeader(320, 200, 8, 1, 2, 0x77));
    w.Add("ZRLE", ResourceType::kZrle, {0x80}, kalv::testkit::ZrleHeader(-3, 4, 5, 6, 7, 8));
    w.Add("BTMP", ResourceType::kBitmap, Counting(4),
          kalv::testkit::BitmapHeader(64, 32, 16, 2, 9));
    w.Add("CLUT", ResourceType::kClut, Counting(4), kalv::testkit::ClutHeader(0xABCD));
    // Fields left unset keep the spec's defaults, and the expected values below include some of
    // them: the first word is 0, and four flags are 1 although only three are set here.
    kalv::testkit::MovieSpec film;
    film.hasAudio = 1;
    film.stereo = 1;
    film.compressed = 1;
    film.keyInterval = 6;
    film.width = 320;
    film.height = 240;
    film.rate = 22050;
    film.chunkSize = 4410;
    w.Add("MOVI", ResourceType::kMovie, Counting(32), kalv::testkit::MovieHeader(film));
    TypeHeader palette{};
    // Sixteen different bytes, 0xA0 to 0xAF, so that a swapped or dropped one shows when the whole
    // header is compared.
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(0xA0 + i);
    w.Add("PAL", ResourceType::kPalette, kalv::testkit::PaletteData({{255, 0, 0}, {0, 0, 255}}),
          palette);
    world.Save(w);
    ASSERT_TRUE(world.Open());

    auto& image = Get<CImageResource>(1, ResourceType::kImage);
    EXPECT_EQ(image.Width(), 320);
    EXPECT_EQ(image.Height(), 200);
    EXPECT_EQ(image.BitsPerPixel(), 8);
    EXPECT_TRUE(image.IsCompressed());
    EXPECT_EQ(image.Word10(), 0x77);
    EXPECT_EQ(image.TableCount(), 2u);
    // The offsets lie in the data, so the checks from here on need it resident, unlike the header
    // checks above.
    image.LoadNow();
    ASSERT_TRUE(image.IsResident());
    EXPECT_EQ(image.GetData()->offset, 8u) << "the pixels follow the two offsets";
    EXPECT_EQ(image.TableOffset(0), 8u);
    EXPECT_EQ(image.TableOffset(1), 12u);
    EXPECT_EQ(image.TableOffset(2), 0u) << "outside the table";

    auto& rle = Get<CZrleResource>(2, ResourceType::kZrle);
    EXPECT_EQ(rle.XOffset(), -3);
    EXPECT_EQ(rle.YOffset(), 4);
    EXPECT_EQ(rle.Width(), 5);
    EXPECT_EQ(rle.Height(), 6);
    EXPECT_EQ(rle.Word8(), 7);
    EXPECT_EQ(rle.Word10(), 8);

    auto& bitmap = Get<CBitmapResource>(3, ResourceType::kBitmap);
    EXPECT_EQ(bitmap.Width(), 64);
    EXPECT_EQ(bitmap.Height(), 32);
    EXPECT_EQ(bitmap.BitsPerPixel(), 16);
    EXPECT_TRUE(bitmap.IsCompressed());
    EXPECT_EQ(bitmap.Word10(), 9);

    EXPECT_EQ(Get<CClutResource>(4, ResourceType::kClut).Word0(), 0xABCDu);

    auto& movie = Get<CMovieResource>(5, ResourceType::kMovie);
    const std::uint32_t flags[] = {1, 1, 1, 0, 1};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(movie.Flag(i), flags[i]) << i;
    EXPECT_EQ(movie.Byte5(), 6);
    const std::uint16_t words[] = {0, 320, 240, 22050, 4410};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(movie.Word(i), words[i]) << i;

    auto& pal = Get<CPaletteResource>(6, ResourceType::kPalette);
    EXPECT_EQ(Bytes(pal.Header(), pal.Header() + 16), Bytes(palette.begin(), palette.end()));
    pal.Load();
    EXPECT_EQ(pal.GetSize(), 8u + 32768u) << "two rows and the inverse table";

    // The format value each class keeps with its type.
    const struct {
        std::uint32_t entry, type, format;
    } formats[] = {{1, ResourceType::kImage, 16},  {2, ResourceType::kZrle, 12},
                   {3, ResourceType::kBitmap, 12}, {4, ResourceType::kClut, 4},
                   {5, ResourceType::kMovie, 16},  {6, ResourceType::kPalette, 4}};
    for (const auto& f : formats)
        EXPECT_EQ(Get<CResource>(f.entry, f.type).FormatValue(), f.format) << f.entry;
}

TEST_F(ResourceTypes, ATextureHoldsTheColourTableOfItsOwnFile) {
    kalv::test::CurrentDriver<kalv::test::FakeImageDriver> graphics(g_hPrimaryDriver);
    kalv::testkit::CtrWriter root;
    root.Add("PLAIN", ResourceType::kTexture, Counting(16),
             kalv::testkit::TextureHeader(4, 4, 2, 0));
    root.AddChild("C:\\KID.CTR");
    world.Save(root);
    kalv::testkit::CtrWriter kid;
    // Five tables make the texture entry 6 and let its table index, 4, name the last of them. The
    // index counts from 0 and entries from 1, hence entry 5.
    for (int i = 0; i < 5; ++i)
        kid.Add("CLUT" + std::to_string(i), ResourceType::kClut, Counting(8));
    kid.Add("TXTR", ResourceType::kTexture, Counting(16), kalv::testkit::TextureHeader(4, 4, 0, 4));
    world.Save(kid, "KID.CTR");
    ASSERT_TRUE(world.Open());

    // Textures load at once, whatever the caller asks.
    auto& plain = Get<CTextureResource>(1, ResourceType::kTexture);
    EXPECT_TRUE(plain.IsResident());
    EXPECT_TRUE(plain.IsCompressed());
    EXPECT_EQ(plain.Clut(), nullptr);

    auto& texture = Get<CTextureResource>(6, ResourceType::kTexture, 1);
    EXPECT_TRUE(texture.IsResident());
    const ResourceId clutId = MakeResourceId(1, 5);
    EXPECT_EQ(texture.Clut(), world.manager->Find(clutId)) << "entry 4 + 1 of the same file";
    ASSERT_NE(texture.Clut(), nullptr);
    CResource& clut = *ResourceOf(texture.Clut());
    EXPECT_EQ(clut.ReferenceCount(), 1u);
    EXPECT_TRUE(clut.IsResident());
    // The root file's entry 5 was not asked for, so the index was resolved in the texture's file
    // and not in the root.
    EXPECT_EQ(world.manager->Find(MakeResourceId(0, 5)), nullptr);

    // The texture held the only reference, so unloading it takes the table's count from 1 to 0 and
    // the table's data goes too. The table object itself stays, which is why clut can still be
    // read.
    texture.Unload();
    EXPECT_EQ(texture.Clut(), nullptr);
    EXPECT_EQ(clut.ReferenceCount(), 0u) << "released with the texture's data";
    EXPECT_FALSE(clut.IsResident());
    texture.LoadNow();
    EXPECT_EQ(clut.ReferenceCount(), 1u) << "and held again when it comes back";
}

} // namespace
