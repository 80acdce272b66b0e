// What every driver shares without a display: pixel formats and the span bank they select,
// the block copies split where a circular line table wraps, and the primitive binding.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/graphics_driver.h"
#include "graphics/line_table.h"
#include "graphics/primitives.h"
#include "graphics/span_dispatch.h"
#include "support/library_heap.h"

namespace {

// A driver that records its block copies.
class RecordingDriver : public CGraphicsDriver {
public:
    RecordingDriver() : CGraphicsDriver(1, PixelMode::k16Bit) {}
    struct Copy {
        CRect target;
        CRect source;
        bool operator==(const Copy&) const = default;
    };
    // A plain copy names only a source point, so the source is recorded as a rectangle of the
    // target's size at that point. Both kinds of copy can then be compared in one form; CRect
    // takes width, height, x, y.
    std::int32_t Blit(CDriverContext*, const CRect& t, CDriverContext*, CPoint s) override {
        copies.push_back({t, CRect(t.width, t.height, s.x, s.y)});
        return result;
    }
    std::int32_t StretchBlit(CDriverContext*, const CRect& t, CDriverContext*,
                             const CRect& s) override {
        copies.push_back({t, s});
        return result;
    }
    void Use(const PixelFormat& f, std::int32_t mode) {
        m_format = f;
        m_pixelMode = mode;
    }
    std::vector<Copy> copies;
    std::int32_t result = 1;
};

// Compares the whole active table with the bank, so a bank that was only partly put in place does
// not pass.
bool BankIs(std::uint32_t bank) {
    return std::memcmp(&RasterDispatch, &RasterBanks[bank], sizeof RasterDispatch) == 0;
}

TEST(PixelFormat, MasksBecomeTopAlignedBytesAndShifts) {
    // For 5:5:5, red 0x7C00 shifted right by 7 gives 0xF8 and green 0x03E0 shifted right by 2
    // gives 0xF8. Blue 0x001F has to move left by 3, which is why its shift is -3.
    struct Case {
        std::uint32_t r, g, b;
        PixelFormat f;
    } cases[] = {
        {0x7C00, 0x03E0, 0x001F, {0xF8, 7, 0xF8, 2, 0xF8, -3}},
        {0xF800, 0x07E0, 0x001F, {0xF8, 8, 0xFC, 3, 0xF8, -3}},
        {0xFF0000, 0x00FF00, 0x0000FF, {0xFF, 16, 0xFF, 8, 0xFF, 0}},
    };
    for (const auto& c : cases) {
        const PixelFormat f = PixelFormat::FromMasks(c.r, c.g, c.b);
        EXPECT_EQ(std::memcmp(&f, &c.f, sizeof f), 0) << std::hex << c.r;
        EXPECT_EQ(f.RedMask(), c.r);
        EXPECT_EQ(f.GreenMask(), c.g);
        EXPECT_EQ(f.BlueMask(), c.b);
    }
}

TEST(RasterBank, TheFormatChoosesTheSpanBank) {
    RecordingDriver driver;
    driver.Use(PixelFormat::FromMasks(0x7C00, 0x03E0, 0x001F), PixelMode::k16Bit);
    driver.SelectRasterBank();
    EXPECT_TRUE(BankIs(kRasterBank555));
    driver.Use(PixelFormat::FromMasks(0xF800, 0x07E0, 0x001F), PixelMode::k16Bit);
    driver.SelectRasterBank();
    EXPECT_TRUE(BankIs(kRasterBankPixelTable));
    // 0xF7DF is 0xFFFF without 0x0800 and 0x0020, the lowest red and green bits of 5:6:5, which a
    // right shift by one would carry into the channel below.
    EXPECT_EQ(BlendMask, 0xF7DFu);
    driver.SelectPageRasterBank();
    EXPECT_TRUE(BankIs(kRasterBank555)) << "the off-screen page is always 5:5:5";
    driver.RestoreScreenRasterBank();
    EXPECT_TRUE(BankIs(kRasterBankPixelTable));
    driver.Use(PixelFormat{}, PixelMode::k8Bit);
    // Restoring picks the bank from the driver's present mode, not from a remembered one: the
    // pixel table was bound last, yet the 8-bit bank comes back.
    driver.RestoreScreenRasterBank();
    EXPECT_TRUE(BankIs(kRasterBank8));
}

class SplitBlit : public ::testing::Test {
protected:
    void SetUp() override {
        table.SetSize({16, 240}, 0);
        table.SetMemory(pixels.data(), 16);
        table.Lock();
        // After this move, table row r lies in memory row (r + 230) % 240, so a rectangle that
        // spans table rows 9 and 10 has to be copied in two pieces.
        table.MoveBlock(CRect(16, 10, 0, 10), CPoint(0, 0)); // table row 10 is memory row 0
    }
    void TearDown() override { table.Unlock(); }
    // Declared first, so the heap exists before the table and the driver and is destroyed after
    // them.
    kalv::test::LibraryHeap heap;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(16 * 240);
    CLineTable table;
    RecordingDriver driver;
};

TEST_F(SplitBlit, PiecesAcrossTheWrapLandOneBelowTheOther) {
    EXPECT_EQ(driver.BlitSplit(nullptr, CRect(16, 20, 100, 50), nullptr, CPoint(0, 0), table), 1);
    // Table rows 0 to 9 are memory rows 230 to 239; rows 10 to 19 are memory rows 0 to 9.
    const std::vector<RecordingDriver::Copy> whole = {
        {{16, 10, 100, 50}, {16, 10, 0, 230}},
        {{16, 10, 100, 60}, {16, 10, 0, 0}},
    };
    EXPECT_EQ(driver.copies, whole);
    driver.copies.clear();
    // Table row 20 is memory row (20 + 230) % 240 = 10 and the 4 rows do not reach the wrap, so
    // one copy is enough.
    driver.BlitSplit(nullptr, CRect(8, 4, 0, 0), nullptr, CPoint(4, 20), table);
    EXPECT_EQ(driver.copies, (std::vector<RecordingDriver::Copy>{{{8, 4, 0, 0}, {8, 4, 4, 10}}}))
        << "a rectangle below the wrap comes from its memory rows";
}

TEST_F(SplitBlit, StretchedPiecesScaleTheirHeightAndOffset) {
    // Both factors are 2 (32 / 16 and 40 / 20): each piece of 10 source rows becomes 20 target
    // rows, and the second starts at 100 + 10 * 2 = 120.
    EXPECT_EQ(driver.StretchBlitSplit(nullptr, CRect(32, 40, 200, 100), nullptr,
                                      CRect(16, 20, 0, 0), table),
              1);
    const std::vector<RecordingDriver::Copy> zoomed = {
        {{32, 20, 200, 100}, {16, 10, 0, 230}},
        {{32, 20, 200, 120}, {16, 10, 0, 0}},
    };
    EXPECT_EQ(driver.copies, zoomed);
    driver.copies.clear();
    // The width factor is 8 / 16, which is 0 in whole numbers, although the height factor is 1.
    EXPECT_EQ(
        driver.StretchBlitSplit(nullptr, CRect(8, 8, 0, 0), nullptr, CRect(16, 8, 0, 40), table),
        0);
    EXPECT_TRUE(driver.copies.empty()) << "a factor of 0 copies nothing";
}

TEST(Primitives, BindingLeavesNoInterfaceNull) {
    CNullRenderer flat;
    g_RendererTable[Renderer::kSoftFlatPoly] = &flat;
    BindSoftwarePrimitives();
    EXPECT_EQ(g_pPolyF, &flat);
    const CRasterCommand* bound[] = {g_pPixel,     g_pTile,       g_pPolyGT,
                                     g_pPolyExtra, g_pRenderPage, g_pImage};
    for (const CRasterCommand* i : bound)
        EXPECT_EQ(i, static_cast<CRasterCommand*>(NullRenderer()))
            << "an empty table entry binds the renderer that draws nothing";
    // A plain CRasterCommand is not null but is no tile renderer either, so binding has to check
    // the kind of an entry, not just its presence.
    CRasterCommand notATile;
    g_RendererTable[Renderer::kSoftTile] = &notATile;
    BindSoftwarePrimitives();
    EXPECT_EQ(g_pTile, NullRenderer()) << "an entry of another kind binds nothing either";
    CNullRenderer page;
    g_RendererTable[Renderer::kSoftRenderPage] = &page;
    BindSoftwarePrimitives();
    UnbindPrimitivesFor24Bit();
    EXPECT_EQ(g_pPolyF, NullRenderer());
    EXPECT_EQ(g_pRenderPage, &page) << "the page switch stays bound";
    EXPECT_NE(g_pBitmapImage, nullptr);
    // The renderers above are locals while the table and the bound pointers are global. Clearing
    // the entries and binding once more leaves no pointer to them when the test returns.
    g_RendererTable[Renderer::kSoftFlatPoly] = nullptr;
    g_RendererTable[Renderer::kSoftTile] = nullptr;
    g_RendererTable[Renderer::kSoftRenderPage] = nullptr;
    BindSoftwarePrimitives();
}

} // namespace
