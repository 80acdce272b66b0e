// What the effects draw and keep: the tint tiles from the frame's colour offsets (records and
// pictures in both pixel modes), the white screen, the loading card, the film rows, and the
// effects' section of the saved game.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/output_stream.h"
#include "graphics/palette.h"
#include "pixel_world.h"
#include "port/fixed_math.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port_fixture.h"
#include "shell/main_loop.h"
#include "support/file_test_support.h"
#include "support/golden_image.h"
#include "support/library_heap.h"
#include "support/raster_world.h"
#include "world/camera.h"
#include "world/devices.h"
#include "world/player_motion.h"
#include "world/save_stream.h"
#include "world/screen_effects.h"
#include "world/world_driver.h"
#include "world/world_globals.h"
#include "world/world_state.h"

namespace world_test {
namespace {

// A record of an ordering-table entry, in drawing order.
struct Drawn {
    std::uint8_t code;
    std::uint8_t r, g, b;
    std::uint32_t blend; // of a draw-mode record
    bool operator==(const Drawn&) const = default;
};

// An entry's chain runs on into the entries after it, so the walk stops at the first link record
// as well as at null. Without that stop, the records of later entries would be counted as this
// one's.
std::vector<Drawn> EntryRecords(OTagCell cell) {
    std::vector<Drawn> out;
    for (PrimHeader* p = cell; p != nullptr; p = p->next) {
        if ((p->code & PrimCode::kTypeMask) == PrimCode::kLink) break;
        const bool mode = p->code == PrimCode::kDrawMode;
        // A draw-mode record has its colour fields set to 0 and gives its flags as the blend; any
        // other record gives its colour and a blend of 0. With the unused half fixed, whole
        // records can be compared with ==.
        out.push_back({p->code, mode ? std::uint8_t{0} : p->r, mode ? std::uint8_t{0} : p->g,
                       mode ? std::uint8_t{0} : p->b, mode ? p->flags : 0u});
    }
    return out;
}

// The frame's primitive buffers in sections made for the test, and the effects at rest.
class EffectPrims : public ::testing::Test {
protected:
    // The frame is begun here and ended in the destructor, so a test body can draw straight into
    // g_OrderingTable. The effect globals are cleared on both sides because they outlive the
    // fixture.
    EffectPrims() {
        AllocPrimitiveBuffers(51);
        BeginFrame();
        g_Effects = ScreenEffectState();
        g_BrightenColour = {};
        g_DarkenColour = {};
        g_WhiteScreen = g_FullBlack = 0;
    }
    // The frame ends before its buffers go. The heap, streams and sections members are destroyed
    // after this body has run, so the buffers are freed while the sections still exist.
    ~EffectPrims() override {
        EndFrame();
        FreePrimitiveBuffers();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        g_Effects = ScreenEffectState();
        g_BrightenColour = {};
        g_DarkenColour = {};
        g_WhiteScreen = g_FullBlack = 0;
        g_QueuedFilm = g_QueuedFilmMode = 0;
    }

    kalv::test::LibraryHeap heap{0x800000, 1024};
    kalv::test::LibraryStreams streams;
    port_test::SectionsMemory sections{0x400000};
};

constexpr std::uint8_t kSemiTile = PrimCode::kTile | PrimCode::kSemiTransparent;
constexpr std::uint8_t kMode = PrimCode::kDrawMode;

// Each channel is brighten minus darken: the positive differences make one tile under blend 1, the
// negative ones another under blend 2, and the darkening pair is drawn first. In the mixed case
// red is 200 - 0 and brightens, green is 0 - 50 and darkens, and blue is 30 - 30 and falls out of
// both tiles. In the all darker case red is 138 - 10 = 128.
TEST_F(EffectPrims, TheChannelDifferencesMakeNoTileOneTileOrBoth) {
    struct Case {
        const char* name;
        TintColour brighten, darken;
        std::vector<Drawn> drawn;
        std::int32_t fullBlack;
    } const cases[] = {
        {"nothing", {}, {}, {}, 0},
        {"equal offsets cancel", {40, 40, 40}, {40, 40, 40}, {}, 0},
        {"all brighter", {255, 10, 0}, {}, {{kMode, 0, 0, 0, 1}, {kSemiTile, 255, 10, 0, 0}}, 0},
        {"all darker",
         {10, 0, 0},
         {138, 128, 128},
         {{kMode, 0, 0, 0, 2}, {kSemiTile, 128, 128, 128, 0}},
         0},
        {"fully dark",
         {},
         {255, 255, 255},
         {{kMode, 0, 0, 0, 2}, {kSemiTile, 255, 255, 255, 0}},
         1},
        {"nearly fully dark",
         {},
         {255, 254, 255},
         {{kMode, 0, 0, 0, 2}, {kSemiTile, 255, 254, 255, 0}},
         0},
        {"mixed",
         {200, 0, 30},
         {0, 50, 30},
         {{kMode, 0, 0, 0, 2},
          {kSemiTile, 0, 50, 0, 0},
          {kMode, 0, 0, 0, 1},
          {kSemiTile, 200, 0, 0, 0}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share entry 10, so the table is emptied for each one; otherwise the records of
        // the case before would still be in the chain.
        ClearOTag(g_OrderingTable, kOrderingTableSize);
        g_BrightenColour = c.brighten;
        g_DarkenColour = c.darken;
        // The flag starts at 1 so that the cases expecting 0 prove that the call clears it. It
        // stays 1 just where all three channels darken by 255; a single 254 is enough to clear it.
        g_FullBlack = 1;
        DrawEffectPrims(g_OrderingTable + 10);
        EXPECT_EQ(EntryRecords(g_OrderingTable[10]), c.drawn);
        EXPECT_EQ(g_FullBlack, c.fullBlack);
    }
    // The tiles cover the screen.
    ClearOTag(g_OrderingTable, kOrderingTableSize);
    // The darken offsets of the mixed case (0, 50, 30) still stand, so the differences are 1, -49
    // and -29 and both tiles are made. The one looked at below is the darkening tile, which comes
    // first.
    g_BrightenColour = {1, 1, 1};
    DrawEffectPrims(g_OrderingTable + 10);
    // The head of the entry is the draw-mode record that sets the blend, so the tile is the record
    // after it.
    const auto* tile = reinterpret_cast<const PrimTile*>(g_OrderingTable[10]->next);
    EXPECT_EQ(tile->x, 0);
    EXPECT_EQ(tile->y, 0);
    EXPECT_EQ(tile->w, 320);
    EXPECT_EQ(tile->h, 240);
}

// The first call is made with the flag at 0 and must add nothing. The code compared after the
// second is a plain kTile without the semi-transparent bit, so what lies below does not show
// through.
TEST_F(EffectPrims, TheWhiteScreenIsOneOpaqueWhiteTileAtEntry11) {
    QueueWhiteScreen();
    EXPECT_TRUE(EntryRecords(g_OrderingTable[11]).empty());
    g_WhiteScreen = 1;
    QueueWhiteScreen();
    EXPECT_EQ(EntryRecords(g_OrderingTable[11]),
              (std::vector<Drawn>{{PrimCode::kTile, 255, 255, 255, 0}}));
    // An opaque tile needs no draw-mode record before it, so here the head of the entry is the
    // tile itself.
    const auto* tile = reinterpret_cast<const PrimTile*>(g_OrderingTable[11]);
    EXPECT_EQ(tile->w, 320);
    EXPECT_EQ(tile->h, 240);
}

// A full turn is 4096. The half width is the sine over 256, so at 512 it is 2896 / 256 = 11 and x
// runs from 269 to 291, and at 1024 it is 16 and x runs from 264 to 296. At 2048 the sine is 0 and
// the card has no width. The height stays 32 from 174 to 206.
TEST_F(EffectPrims, TheLoadingCardTurnsAboutItsUprightAxis) {
    struct Case {
        std::int32_t angle; // after the call's step
        // Sheet 215 belongs to the angle whose sine is negative, 2748 here. At exactly 2048 the
        // sine is 0 and the sheet is still 216.
        std::uint16_t sheet;
    } const cases[] = {{512, 216}, {1024, 216}, {2048 + 700, 215}, {2048, 216}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        ClearOTag(g_OrderingTable, kOrderingTableSize);
        // The call advances the angle by 128 before it draws, so the start is set back by that
        // much.
        g_Effects.spinnerAngle = c.angle - 128;
        DrawLoadingSpinner(g_OrderingTable + 4);
        const auto* card = reinterpret_cast<const PrimPolyFT4*>(g_OrderingTable[4]);
        // The record's type is checked before its corners are read, since the cast is right for a
        // textured quad alone. A failure here ends the test.
        ASSERT_EQ(card->head.code & PrimCode::kTypeMask, PrimCode::kPolyFT4);
        const std::int32_t b = std::abs(rsin(c.angle) / 256);
        EXPECT_EQ(card->x0, 280 - b);
        EXPECT_EQ(card->x1, 280 + b);
        EXPECT_EQ(card->x2, 280 - b);
        EXPECT_EQ(card->x3, 280 + b);
        EXPECT_EQ(card->y0, 174);
        EXPECT_EQ(card->y3, 206);
        // The resource number is kept in the record as two 16-bit halves, which are joined again
        // for the comparison.
        const ResourceId texture = static_cast<ResourceId>(card->textureLow) |
                                   (static_cast<ResourceId>(card->textureHigh) << 16);
        EXPECT_EQ(texture, SpriteSheetResource(c.sheet));
    }
}

// Rows 0 and 15 are the ends of the accepted range, and -1 and 16 are the first numbers outside
// it.
TEST_F(EffectPrims, FilmRowsQueueTheirFilmAndModeAndOtherRowsAreRefused) {
    struct Case {
        std::int32_t row, film, mode;
    } const cases[] = {{0, 144, 0}, {1, 146, 0}, {2, 106, 5}, {14, 176, 5}, {15, 177, 1}};
    for (const Case& c : cases) {
        RequestFilm(c.row);
        EXPECT_EQ(g_QueuedFilm, c.film) << c.row;
        EXPECT_EQ(g_QueuedFilmMode, c.mode) << c.row;
    }
    // The last accepted row left 177 queued. The reset to 0 makes it visible if a refused row
    // queues a film after all.
    g_QueuedFilm = 0;
    for (std::int32_t row : {-1, 16}) {
        // The error stream is cleared for each row so that the whole text can be compared with one
        // message.
        streams.error.Clear();
        RequestFilm(row);
        EXPECT_EQ(g_QueuedFilm, 0);
        EXPECT_EQ(streams.error.Text(), "RequestFilm: no film row " + std::to_string(row) + "\n");
    }
}

// ---- the effects' section of the saved game ----

class EffectSection : public ::testing::Test {
protected:
    EffectSection() { Clear(); }
    ~EffectSection() override { Clear(); }
    // The globals are cleared before and after each test, and also in the middle of one, between
    // Save and Load. What a test finds after such a Load therefore came from the saved bytes and
    // not from values left in memory.
    static void Clear() {
        g_Effects = ScreenEffectState();
        g_BrightenColour = {};
        g_DarkenColour = {};
        g_WhiteScreen = 0;
        g_PlayerMotion = PlayerMotion();
        g_PlayerRoll = 0;
        g_CurrentDeck = 3;
        PlayerDestination = Position();
        g_CameraHeight = kStandingEyeHeight;
    }
    // The section has a fixed size of 64 bytes: the buffer is exactly that long, and the cursor
    // must end at 64 without the stream failing.
    std::array<std::uint8_t, 64> Save() {
        std::array<std::uint8_t, 64> bytes{};
        g_SaveStream.Open(bytes.data(), 64);
        SaveScreenEffects();
        EXPECT_FALSE(g_SaveStream.Failed());
        EXPECT_EQ(g_SaveStream.Cursor(), 64u);
        return bytes;
    }
    // The array is taken by value because the stream opens on a writable pointer while the callers
    // hold const arrays.
    void Load(std::array<std::uint8_t, 64> bytes) {
        g_SaveStream.Open(bytes.data(), 64);
        EXPECT_TRUE(LoadScreenEffects());
        EXPECT_EQ(g_SaveStream.Cursor(), 64u);
    }
};

// After nine updates the fade stands at 9 * 16 = 144 and the sway angle at 9 * 32 = 288, of which
// the low byte, 32, is kept. The update after loading takes them to 160 and 64. The effects must
// still count as running, which IsEffectIdle shows by returning 0.
TEST_F(EffectSection, AFadeAndASwayGoOnFromWhereTheyWereSaved) {
    StartEffect(2);
    // The sway goes round this position. Clear resets PlayerDestination before the load, so the
    // 1000 and 2000 expected in the camera position have come through the saved section.
    PlayerDestination.Set(1000, 2000, 4, 3);
    StartEffect(15);
    for (int i = 0; i < 9; ++i)
        UpdateEffects();
    const std::array<std::uint8_t, 64> saved = Save();
    Clear();
    Load(saved);
    EXPECT_EQ(g_Effects.fadeLevel, 144);
    EXPECT_EQ(g_Effects.swayAngle, 288 & 0xFF) << "the angle keeps its low byte";
    UpdateEffects();
    EXPECT_EQ(g_DarkenColour.r, 160);
    // The camera's offset is the cosine of the new angle over 16: rcos(64) is about 4076, which
    // gives 254, so the camera is expected at 1254 and 2254.
    const std::int32_t c = rcos(32 + 32);
    EXPECT_EQ(g_CameraX, 1000 + (c >> 4));
    EXPECT_EQ(g_CameraY, 2000 + (c >> 4));
    EXPECT_EQ(g_Effects.tiltAxisX, 2896);
    EXPECT_EQ(g_Effects.tiltAxisZ, 2896);
    EXPECT_EQ(IsEffectIdle(2), 0);
    EXPECT_EQ(IsEffectIdle(15), 0);
}

// The effects and fields are set to values other than those at rest, so a field that is saved but
// not loaded shows up as a difference in the second save. The checks on single bytes also fix
// where the fields lie, which comparing two saves cannot do.
TEST_F(EffectSection, SaveLoadSaveGivesTheSameBytes) {
    StartEffect(4);
    StartEffect(24);
    StartEffect(6);
    g_Effects.blackScreen = 1;
    g_WhiteScreen = 1;
    g_Effects.spareWord = 0x1234;
    // This value is negative and too large for 16 bits, so it puts both the sign and the upper
    // half of the field to use.
    g_Effects.swayBaseX = -70000;
    for (int i = 0; i < 3; ++i)
        UpdateEffects();
    const std::array<std::uint8_t, 64> first = Save();
    Clear();
    Load(first);
    EXPECT_EQ(Save(), first);
    EXPECT_EQ(first[4], 1) << "effect 4's state";
    EXPECT_EQ(first[26], 0);
    EXPECT_EQ(first[29], 1) << "BlackScreen";
    EXPECT_EQ(first[30], 1) << "WhiteScreen";
    EXPECT_EQ(first[31], 4) << "the timers' wipe mode";
    EXPECT_EQ(first[45], 1) << "the scene lighting";
    EXPECT_EQ(first[57], 1) << "the forced motion";
    // A short section is refused.
    std::array<std::uint8_t, 64> bytes = first;
    // The stream is opened on 40 of the 64 bytes, so it runs out in the middle of the section and
    // the load must report failure.
    g_SaveStream.Open(bytes.data(), 40);
    EXPECT_FALSE(LoadScreenEffects());
}

// ---- the tints as drawn ----

// A palette of 3:3:2 colours with its inverse table, so that the 8-bit pictures show real
// colours and full black is black.
void Use332Palette(CRawSurface& surface) {
    // An index holds red in its top three bits, green in the next three and blue in the last two,
    // each stretched to 0..255. Index 146 is red 4, green 4 and blue 2, which gives 145, 145 and
    // 170.
    for (std::uint32_t i = 0; i < 256; ++i) {
        PaletteEntry& e = g_Colours.workingPalette[i];
        e.red = static_cast<std::uint8_t>(((i >> 5) & 7) * 255 / 7);
        e.green = static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7);
        e.blue = static_cast<std::uint8_t>((i & 3) * 255 / 3);
        e.flags = 0;
    }
    // The shared test tables are set up first and the inverse entries are written over them
    // afterwards, so that the ones that stand are those matching this palette.
    graphics_test::UseTestTables(surface);
    std::uint8_t* inverse = BlockBytes(surface.inverse);
    for (std::uint32_t c = 0; c < kInverseTableEntries; ++c) {
        // The entry number is a colour of five bits per channel. Adding 15, half of 31, rounds
        // each channel to the nearest step: red 16 gives (112 + 15) / 31 = 4. Black comes out as
        // index 0 and white as index 255, so both ends survive the reduction exactly.
        const std::uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
        inverse[c] = static_cast<std::uint8_t>(((r * 7 + 15) / 31) << 5 | ((g * 7 + 15) / 31) << 2 |
                                               ((b * 3 + 15) / 31));
    }
}

class TintPictures : public graphics_test::RasterModeTest {
protected:
    TintPictures() : RasterModeTest({320, 240}) {
        // Both modes reduce flat colours to the palette first.
        Use332Palette(surface);
        AllocPrimitiveBuffers(51);
        g_BrightenColour = {};
        g_DarkenColour = {};
    }
    // DrawEffectPrims writes g_FullBlack as well, so it is put back together with the tints.
    ~TintPictures() override {
        FreePrimitiveBuffers();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        g_BrightenColour = {};
        g_DarkenColour = {};
        g_FullBlack = 0;
    }

    port_test::SectionsMemory sections{0x400000};

    // Eight upright bars of colours and a band of greys under the tints, and what a device
    // draws over them at its entry.
    void DrawScene(void (*device)(OTagCell*) = nullptr) {
        BeginFrame();
        static const std::uint8_t bars[8][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},
                                                {0, 255, 0},   {0, 0, 255},     {128, 128, 128},
                                                {200, 160, 0}, {0, 160, 200}};
        // AddPrim links the tiles by address into the ordering table. The vector has its full size
        // from the start and lives until the function returns, so the addresses hold while
        // DrawOTag follows them.
        std::vector<PrimTile> tiles(16);
        for (int i = 0; i < 8; ++i) {
            PrimTile& t = tiles[static_cast<std::size_t>(i)];
            InitTilePrim(&t);
            t.head.r = bars[i][0], t.head.g = bars[i][1], t.head.b = bars[i][2];
            // Eight bars of 40 make the width of 320, and the 160 rows here with the 80 of the
            // greys make the height of 240. The scene covers the whole screen, so a tint is tested
            // on every pixel.
            t.x = static_cast<std::int16_t>(40 * i), t.y = 0, t.w = 40, t.h = 160;
            AddPrim(&g_OrderingTable[2], &t);
            PrimTile& grey = tiles[static_cast<std::size_t>(8 + i)];
            InitTilePrim(&grey);
            grey.head.r = grey.head.g = grey.head.b = static_cast<std::uint8_t>(32 * i);
            grey.x = static_cast<std::int16_t>(40 * i), grey.y = 160, grey.w = 40, grey.h = 80;
            AddPrim(&g_OrderingTable[2], &grey);
        }
        // The table is drawn from its start, so the scene at entry 2 comes first, the device's
        // tint at entry 6 over it, and the effects' tiles at entry 10 over both.
        if (device != nullptr) device(g_OrderingTable + 6);
        DrawEffectPrims(g_OrderingTable + 10);
        {
            // The block ends the Frame object's life once the table is drawn, before EndFrame and
            // before a test reads the surface.
            graphics_test::Frame frame(surface);
            DrawOTag(g_OrderingTable);
        }
        EndFrame();
    }
    std::string Name(const char* what) const {
        return std::string("world/effect_tint_") + what + (Is8Bit() ? "_8" : "_16");
    }
};

// The scene has black and white bars so that both limits are met: taking 128 from black must stay
// at 0 and adding 64 to white must stay at 255, without wrapping round. The mixed case raises red
// while it lowers green and blue in the same frame.
TEST_P(TintPictures, DarkenBrightenAndMixedTintsBlendBySaturatingArithmetic) {
    struct Case {
        const char* name;
        TintColour brighten, darken;
    } const cases[] = {
        {"darken128", {}, {128, 128, 128}},
        {"brighten64", {64, 64, 64}, {}},
        {"mixed", {120, 0, 0}, {0, 60, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics_test::FillSurface(surface, Back());
        g_BrightenColour = c.brighten;
        g_DarkenColour = c.darken;
        DrawScene();
        EXPECT_TRUE(
            kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name(c.name)));
    }
}

// An offset of 255 takes any channel to its limit whatever the scene holds, so one expected colour
// serves for the whole picture.
TEST_P(TintPictures, FullBlackLeavesEveryPixelBlackAndFullWhiteEveryPixelWhite) {
    struct Case {
        TintColour brighten, darken;
        int expected;
    } const cases[] = {{{}, {255, 255, 255}, 0}, {{255, 255, 255}, {}, 255}};
    for (const Case& c : cases) {
        g_BrightenColour = c.brighten;
        g_DarkenColour = c.darken;
        DrawScene();
        const plat::testing::Picture picture =
            kalv::test::ToPicture(kalv::test::ReadSurfacePixels(surface));
        const std::uint32_t want = plat::testing::Rgb(c.expected, c.expected, c.expected);
        // The wrong pixels are counted and checked once, so a bad blend gives one failure and not
        // up to 76800 of them.
        int wrong = 0;
        for (std::uint32_t pixel : picture.pixels)
            wrong += pixel != want ? 1 : 0;
        EXPECT_EQ(wrong, 0) << c.expected;
    }
    // The last case left a white picture and g_FullBlack at 0, so the black frame is drawn again
    // for the flag and the stored picture.
    g_DarkenColour = {255, 255, 255};
    g_BrightenColour = {};
    DrawScene();
    EXPECT_EQ(g_FullBlack, 1);
    EXPECT_TRUE(
        kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name("fullblack")));
}

// The goggles darken towards green from the edges in; the suit reddens from the edges in.
TEST_P(TintPictures, TheGogglesAndTheSuitTintTheScene) {
    // The effects' own offsets are zero from the constructor on, so DrawEffectPrims adds no tile
    // and the picture shows the device's tint alone.
    struct Case {
        const char* name;
        void (*tint)(OTagCell*);
    } const cases[] = {{"goggles", device_screens::GogglesTint},
                       {"suit", device_screens::SuitTint}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics_test::FillSurface(surface, Back());
        DrawScene(c.tint);
        EXPECT_TRUE(
            kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface), Name(c.name)));
    }
}

// Each picture test runs once for each pixel mode, and Name gives each mode a stored picture of
// its own.
INSTANTIATE_TEST_SUITE_P(Modes, TintPictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
} // namespace world_test
