// The demo data set read back as the game reads it: the registry's paths to the CD, every
// resource id the shell names with its type and size, the palettes' rows, the numbered files
// through the numbered-data reader, the text system on the demo font, the models through the
// model check, the samples decoded, and the same bytes from every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "core/options.h"
#include "core/resource_types.h"
#include "core/sample_resource.h"
#include "core/subsystem.h"
#include "demo_samples.h"
#include "demo_world.h"
#include "port/model_reader.h"
#include "port/numbered_data.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "support/child_process.h"
#include "testkit/autorun_data.h"
#include "testkit/demo/menu_layout.h"

namespace demo_test {
namespace {

namespace id = kalv::testkit::demo_id;
namespace ml = kalv::menu_layout;
using kalv::testkit::Bytes;

// ---- the registry --------------------------------------------------------------------------

TEST(DemoRegistry, DataPathsLeadToTheCdOnlyWhileItIsMounted) {
    DemoWorld w;
    ASSERT_TRUE(kalv::testkit::WriteRunFromCdRegistry());
    for (const char* macro : {"<KALVENOR\\MINIMUM\\GENERAL>", "<Kalvenor\\General>",
                              "<Kalvenor\\Movies>", "<Kalvenor\\Root>\\CTRS"})
        EXPECT_EQ(w.Expand(macro), "D:\\CTRS") << macro;
    EXPECT_EQ(w.Expand("<KALVENOR\\MEDIUM\\GENERAL>"), ".");
    w.resources.c.drives.Map('D', w.cd.data.Path(), plat::DRIVE_CDROM, "OTHERCD", false);
    EXPECT_EQ(w.Expand("<KALVENOR\\MINIMUM\\GENERAL>").rfind("failed", 0), 0u)
        << "a CD with another label is not the game's";
    plat::UnmapDrive('D');
    EXPECT_EQ(w.Expand("<Kalvenor\\General>").rfind("failed", 0), 0u);
}

TEST(DemoRegistry, VersionsAreNumbersAndAnInstallationIsLeftAlone) {
    DemoWorld w;
    ASSERT_TRUE(kalv::testkit::WriteRunFromCdRegistry());
    ASSERT_EQ(w.cd.registry.SetKeyPath("SOFTWARE\\Aldermoor\\Corbel Tinworks\\", "Kalvenor"), 1);
    std::uint32_t minor = 0, major = 0;
    ASSERT_EQ(w.cd.registry.QuerySubValue("", "KalvMinor", &minor, 4), 1);
    ASSERT_EQ(w.cd.registry.QuerySubValue("", "KalvMajor", &major, 4), 1);
    EXPECT_EQ(minor, 4u);
    EXPECT_EQ(major, 1u);

    // An installer recorded an installation: the run-from-CD layout does not replace it.
    ASSERT_EQ(w.cd.registry.SetSubString("", "InstallType", "Medium"), 1);
    ASSERT_EQ(w.cd.registry.SetSubString("", "Root", "C:\\GAMES\\KALV"), 1);
    ASSERT_TRUE(kalv::testkit::WriteRunFromCdRegistry());
    EXPECT_EQ(w.Expand("<Kalvenor\\Root>"), "C:\\GAMES\\KALV");
    EXPECT_EQ(w.Expand("<Kalvenor\\InstallType>"), "Medium");
}

// ---- resources -----------------------------------------------------------------------------

struct Expected {
    std::uint32_t id;
    std::uint32_t type;
    std::uint16_t width = 0, height = 0; // pictures, pointers and textures
};

std::vector<Expected> EveryResource() {
    std::vector<Expected> all = {
        {id::kGamePalette, ResourceType::kPalette},
        {id::kScorePanel, ResourceType::kBitmap, 160, 18},
        {id::kWaitingImage, ResourceType::kBitmap, 96, 96},
        {id::kPointerArrow, ResourceType::kZrle, 11, 17},
        {id::kPointerShape1, ResourceType::kZrle, 13, 13},
        {id::kPointerLook, ResourceType::kZrle, 15, 15},
        {id::kWindowTexture, ResourceType::kTexture, 16, 16},
        {id::kFontFile, ResourceType::kBinary},
        {id::kMenuModels, ResourceType::kBinary},
        {id::kPanelModels, ResourceType::kBinary},
        {id::kClosingFilm, ResourceType::kMovie},
    };
    for (int i = 0; i < 2; ++i) {
        all.push_back({id::kFadePicture[i], ResourceType::kBitmap, 320, 240});
        all.push_back({id::kFadePalette[i], ResourceType::kPalette});
        all.push_back({id::kSunTexture[i], ResourceType::kTexture, 128, 256});
    }
    for (int i = 0; i < id::kEndingCount; ++i) {
        all.push_back({id::EndingPicture(i), ResourceType::kBitmap, 320, 240});
        all.push_back({id::EndingPalette(i), ResourceType::kPalette});
    }
    for (std::uint32_t g = id::kFirstGlyph; g <= id::kLastGlyph; ++g)
        all.push_back({g, ResourceType::kZrle});
    for (int i = 0; i < id::kMenuSampleCount; ++i)
        all.push_back({id::MenuSample(i), ResourceType::kEffect});
    for (std::uint32_t film : id::kIntroFilms)
        all.push_back({film, ResourceType::kMovie});
    return all;
}

// The width and height a resource reports; {0, 0} for a type without them.
std::pair<int, int> SizeOf(CResource* r, std::uint32_t type) {
    if (type == ResourceType::kBitmap) {
        auto* b = static_cast<CBitmapResource*>(r);
        return {b->Width(), b->Height()};
    }
    if (type == ResourceType::kZrle) {
        auto* z = static_cast<CZrleResource*>(r);
        return {z->Width(), z->Height()};
    }
    if (type == ResourceType::kTexture) {
        auto* t = static_cast<CTextureResource*>(r);
        return {t->Width(), t->Height()};
    }
    return {0, 0};
}

TEST(DemoSet, EveryResourceTheShellNamesIsFoundWithItsTypeAndSize) {
    DemoWorld w;
    ASSERT_TRUE(w.Open()) << w.Errors();
    for (const Expected& e : EveryResource()) {
        CMEM* handle = w.resources.manager->Get(e.id, e.type, 1);
        ASSERT_NE(handle, nullptr) << std::hex << e.id << "\n" << w.Errors();
        CResource* r = ResourceOf(handle);
        EXPECT_GT(r->GetSize(), 0u) << std::hex << e.id;
        if (e.width != 0) {
            EXPECT_EQ(SizeOf(r, e.type), (std::pair<int, int>{e.width, e.height}))
                << std::hex << e.id;
        }
        w.resources.manager->Release(e.id);
    }
    // Asked for as another type, an id is not found.
    EXPECT_EQ(w.resources.manager->Get(id::kGamePalette, ResourceType::kBitmap, 1), nullptr);
    EXPECT_EQ(w.Errors(), "");
}

TEST(DemoSet, GlyphImagesFillThePenStepsOfTheFontTables) {
    DemoWorld w;
    ASSERT_TRUE(w.Open()) << w.Errors();
    CMEM* fontFile = w.resources.manager->Get(id::kFontFile, ResourceType::kBinary, 1);
    ASSERT_NE(fontFile, nullptr);
    const Bytes font = kalv::test::ResourceWorld::DataOf(*ResourceOf(fontFile));
    ASSERT_GE(font.size(), 80u + 3 * 896) << "three fonts";
    for (int c = 33; c < 128; ++c) {
        const std::uint32_t glyph = id::kFirstGlyph + static_cast<std::uint32_t>(c - 33);
        CMEM* handle = w.resources.manager->Get(glyph, ResourceType::kZrle, 1);
        ASSERT_NE(handle, nullptr) << c;
        auto* image = static_cast<CZrleResource*>(ResourceOf(handle));
        // Each font's entry is {u, v, width, height}. The pen moves by the width and one column
        // (none in font 2); the image is the letter and its shade column, so in fonts 0 and 1
        // it fills the pen's step exactly (letters neither overlap nor stand two apart), and
        // font 2 leaves one column more between letters.
        for (std::size_t f = 0; f < 3; ++f) {
            const std::size_t at = 80 + 384 * f + 4 * static_cast<std::size_t>(c - 32);
            const int step = font[at + 2] + (f == 2 ? 0 : 1);
            EXPECT_EQ(step, image->Width() + (f == 2 ? 1 : 0))
                << "font " << f << " character " << c;
            EXPECT_EQ(image->Height(), font[at + 3]) << "font " << f << " character " << c;
        }
        w.resources.manager->Release(glyph);
    }
}

TEST(DemoSet, PalettesHaveEveryRowAndTheTextRowsStandApart) {
    DemoWorld w;
    ASSERT_TRUE(w.Open()) << w.Errors();
    std::vector<std::uint32_t> palettes = {id::kGamePalette, id::kFadePalette[0],
                                           id::kFadePalette[1]};
    for (int i = 0; i < id::kEndingCount; ++i)
        palettes.push_back(id::EndingPalette(i));
    for (std::uint32_t p : palettes) {
        CMEM* handle = w.resources.manager->Get(p, ResourceType::kPalette, 1);
        ASSERT_NE(handle, nullptr) << std::hex << p;
        const Bytes data = kalv::test::ResourceWorld::DataOf(*ResourceOf(handle));
        // 256 rows of four bytes and the 32768-byte inverse table.
        ASSERT_EQ(data.size(), 256u * 4 + 32768) << std::hex << p;
        if (p == id::kGamePalette) {
            // Direct3D multiplies the glyph's texels, these rows, by the text colour: the body
            // shows the colour itself and the shade the colour times 130 / 255, as the remap
            // draws them on the other displays.
            const auto row = [&](int r) {
                return std::vector<int>{data[4 * r], data[4 * r + 1], data[4 * r + 2]};
            };
            EXPECT_EQ(row(10), (std::vector<int>{255, 255, 255})) << "the glyph body row";
            EXPECT_EQ(row(248), (std::vector<int>{130, 130, 130})) << "its shade row";
        }
        w.resources.manager->Release(p);
    }
}

TEST(DemoSet, EveryFileIndexHasItsChildFile) {
    namespace fs = std::filesystem;
    for (std::uint32_t file = 1; file <= 0x73; ++file) {
        char name[16];
        std::snprintf(name, sizeof name, "KALV_%02X.CTR", file);
        EXPECT_TRUE(fs::is_regular_file(fs::path(SetFolder()) / "CTRS" / name)) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::path(SetFolder()) / "RAZIZIV.CTR"));
}

// ---- numbered files: text and models -------------------------------------------------------

TEST_F(NumberedDemo, TheTextSystemStartsOnTheDemoFontAndMeasuresText) {
    ASSERT_EQ(InitTextSystem(95, id::kGamePalette), 1) << w.Errors();
    EXPECT_EQ(TextFontSheet().FontCount(), 3);
    EXPECT_GE(TextGlyphCapacity(), 400);
    for (std::int32_t font = 0; font < 3; ++font) {
        TextSize size;
        MeasureText("Load Game", font, size);
        EXPECT_GT(size.width, 0) << "font " << font;
        EXPECT_GT(size.height, 0) << "font " << font;
    }
    EXPECT_EQ(w.Errors(), "");
}

TEST_F(NumberedDemo, EveryMenuAndPanelModelPassesTheModelCheckAtItsRow) {
    const struct {
        std::int32_t file;
        std::vector<ml::SectorRange> rows;
    } files[] = {
        {169, {ml::kMenuImageTable.begin(), ml::kMenuImageTable.end()}},
        {173,
         [] {
             std::vector<ml::SectorRange> rows;
             for (int m = 0; m < ml::kPanelModelCount; ++m)
                 rows.push_back(ml::PanelModelRange(m));
             return rows;
         }()},
    };
    int textures = 0;
    for (const auto& f : files) {
        const std::int32_t section = Qeb_RSRC::LoadResource(f.file);
        ASSERT_GE(section, 0) << f.file;
        const auto* data = static_cast<const std::uint8_t*>(SectionAddress(section));
        ASSERT_NE(data, nullptr);
        for (std::size_t row = 0; row < f.rows.size(); ++row) {
            const ml::SectorRange r = f.rows[row];
            const ModelReader model(data + r.firstSector * 2048, r.sectorCount * 2048u, 0);
            EXPECT_EQ(CheckModel(model), "") << "file " << f.file << " row " << row;
            EXPECT_EQ(model.Dword(ModelHeader::kNextPart), 0u) << "one part a model";
            // Each texture the model names (a count, then the ids) is a texture of the set.
            const std::uint64_t list = model.At(ModelHeader::kTextures);
            for (std::uint32_t t = 0; t < model.U32(list); ++t) {
                const ResourceId texture = model.U32(list + 4 + 4ull * t);
                EXPECT_NE(w.resources.manager->Get(texture, ResourceType::kTexture, 0), nullptr)
                    << "file " << f.file << " row " << row << " names " << std::hex << texture;
                w.resources.manager->Release(texture);
                ++textures;
            }
        }
        DeAllocate(section);
    }
    EXPECT_GT(textures, 0) << "the buttons carry their labels";
}

// ---- samples -------------------------------------------------------------------------------

TEST(DemoSet, EverySampleDecodesToAudibleSound) {
    DemoWorld w;
    ASSERT_TRUE(w.Open()) << w.Errors();
    int packed = 0;
    for (int i = 0; i < id::kMenuSampleCount; ++i) {
        CMEM* handle = w.resources.manager->Get(id::MenuSample(i), ResourceType::kEffect, 1);
        ASSERT_NE(handle, nullptr) << i;
        auto* sample = static_cast<CSampleResource*>(ResourceOf(handle));
        EXPECT_EQ(sample->Format(), (SampleFormat{1, 0, 22050})) << i;
        bool wasPacked = false;
        const std::vector<std::int16_t> pcm = SampleValues(*sample, wasPacked);
        if (wasPacked) ++packed;
        int peak = 0;
        for (std::int16_t v : pcm)
            peak = std::max(peak, std::abs(int{v}));
        EXPECT_GT(peak, 4000) << "sample " << i << " is audible";
        if (i == 6) {
            // The hum loops: its last sample leads smoothly into its first.
            EXPECT_LT(std::abs(pcm.back() - pcm.front()), 600);
        }
        w.resources.manager->Release(id::MenuSample(i));
    }
    EXPECT_GE(packed, 1) << "some samples are stored packed";
    EXPECT_LT(packed, id::kMenuSampleCount) << "some are plain";
}

// ---- builds --------------------------------------------------------------------------------

// Every file of a folder by its path inside it.
std::map<std::string, Bytes> FilesOf(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[fs::relative(e.path(), folder).string()] =
            Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST(DemoSet, EveryBuildGivesTheSameBytes) {
    kalv::test::TempFolder first, second;
    kalv::testkit::BuildDemoData(first.Path());
    kalv::testkit::BuildDemoData(second.Path());
    const auto a = FilesOf(first.Path());
    // The game's root file and every child, then the autorun's root file, its children and
    // the CD's DirectDraw, and the installer's copy list.
    ASSERT_EQ(a.size(), 1u + 0x73 + 1u + kalv::testkit::AutorunChildNames().size() + 1u + 1u);
    EXPECT_TRUE(a == FilesOf(second.Path()));
    EXPECT_TRUE(a == FilesOf(SetFolder())) << "the tool builds the same set";
}

// The 256-colour displays draw through the game palette's rows 12..245 alone: the crew's skin
// tones and the station's tinted metal must each find a row close to them, or faces turn grey.
TEST(DemoSet, TheGamePaletteHoldsTheSkinTonesAndTheMetalOfTheModels) {
    DemoWorld w;
    ASSERT_TRUE(w.Open()) << w.Errors();
    CMEM* handle = w.resources.manager->Get(id::kGamePalette, ResourceType::kPalette, 1);
    ASSERT_NE(handle, nullptr);
    const Bytes rows = kalv::test::ResourceWorld::DataOf(*ResourceOf(handle));
    ASSERT_GE(rows.size(), 256u * 4);
    struct Case {
        const char* what;
        int red, green, blue;
    } cases[] = {
        {"light skin", 230, 190, 150}, {"warm skin", 200, 150, 110},  {"dark skin", 165, 115, 80},
        {"pale skin", 240, 210, 180},  {"wall metal", 150, 158, 172}, {"door", 160, 170, 185},
        {"dark metal", 70, 76, 88},
    };
    constexpr int kFarthest = 32; // of the distance in RGB, about a shade of a 64-row ramp
    for (const Case& c : cases) {
        int best = 1 << 30;
        for (std::size_t i = 12; i <= 245; ++i) {
            const int dr = rows[4 * i] - c.red, dg = rows[4 * i + 1] - c.green,
                      db = rows[4 * i + 2] - c.blue;
            best = std::min(best, dr * dr + dg * dg + db * db);
        }
        EXPECT_LE(best, kFarthest * kFarthest) << c.what;
    }
    w.resources.manager->Release(id::kGamePalette);
}

} // namespace
} // namespace demo_test
