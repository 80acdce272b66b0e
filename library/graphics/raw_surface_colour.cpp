// A surface's colour operations: the system palette, brightness, the pixel tables, the colour
// tables and their application to the driver and to the bitmaps of the top-level surfaces.
#include <cstdint>
#include <cstring>

#include "core/output_stream.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_memory.h"
#include "graphics/raster_state.h"
#include "graphics/raw_surface.h"
#include "graphics/screen_surface.h"
#include "graphics/span_dispatch.h"

namespace {

// The blend mask of the table-driven bank over 5:5:5 pixels.
constexpr std::uint16_t kBlendMask555 = 0x7BDF;

// Stand-ins for the tables of a surface that has none yet.
const std::uint8_t g_noInverse[kInverseTableBytes] = {};
const std::uint8_t g_noPairs[kPairTableBytes] = {};

// What the colour tables' computation last gave: the working palette it started from and a
// fingerprint of the three tables it wrote. A surface given the same palette again (the ending's
// view gives its palette at every frame) whose blocks still hold exactly that result has nothing
// to compute: the 32768 x 256 distances of the inverse table are not measured again.
struct ComputedTables {
    bool made = false;
    PaletteEntry palette[kPaletteEntries] = {};
    std::uint64_t fingerprint = 0;
};
ComputedTables g_lastComputed;

// FNV-1a over the three tables, eight bytes at a time.
std::uint64_t Fingerprint(const std::uint8_t* inverse, const std::uint8_t* modulate,
                          const std::uint8_t* average) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&hash](const std::uint8_t* bytes, std::uint32_t count) {
        for (std::uint32_t at = 0; at < count; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            hash = (hash ^ word) * 0x100000001B3ull;
        }
    };
    add(inverse, kInverseTableBytes);
    add(modulate, kPairTableBytes);
    add(average, kPairTableBytes);
    return hash;
}

// Whether the three blocks hold what computing them from the working palette gives, so that
// nothing need be computed.
bool HoldsComputedTables(CMEM* inverse, CMEM* modulate, CMEM* average) {
    if (inverse == nullptr || modulate == nullptr || average == nullptr) return false;
    const ComputedTables& last = g_lastComputed;
    return last.made &&
           std::memcmp(last.palette, g_Colours.workingPalette, sizeof last.palette) == 0 &&
           Fingerprint(BlockBytes(inverse), BlockBytes(modulate), BlockBytes(average)) ==
               last.fingerprint;
}

} // namespace

bool IsStandInInverseTable(const std::uint8_t* table) {
    return table == g_noInverse;
}

void CRawSurface::BuildSystemPalette(const PaletteRows* clut, const PaletteEntry* rgbx) {
    ::BuildSystemPalette(g_Colours.workingPalette, clut, rgbx);
    std::memcpy(g_Colours.basePalette, g_Colours.workingPalette, sizeof g_Colours.basePalette);
    if (brightness != kNormalBrightness) ApplyBrightness();
}

void CRawSurface::ApplyBrightness() {
    const std::int32_t factor = BrightnessFactor(brightness);
    {
        CDriverLock driver;
        if (pixelMode == PixelMode::k8Bit || pixelMode == PixelMode::k4BitDesktop) {
            ScalePalette(factor);
        } else {
            // The palette is not scaled in the other modes, but it follows the base palette.
            std::memcpy(g_Colours.workingPalette, g_Colours.basePalette,
                        sizeof g_Colours.workingPalette);
        }
        if (pixelMode == PixelMode::k16Bit && driver) {
            const PixelFormat& format = driver->GetPixelFormat();
            const bool is555 = format.Is555();
            if (brightness == kNormalBrightness) {
                driver->brightnessActive = 0;
                if (is555) RasterSelectBank(kRasterBank555, 0);
            } else {
                driver->brightnessActive = 1;
                if (is555) RasterSelectBank(kRasterBankPixelTable, kBlendMask555);
            }
            // At the normal level the factor is 4096, which gives every base pixel back.
            ScalePixelTable(format, factor);
        }
    }
    ApplyPaletteToDevice();
}

void CRawSurface::PublishColourTables() const {
    const std::uint8_t* table = BlockBytes(inverse);
    InverseColourTable = table ? table : g_noInverse;
    table = BlockBytes(modulate);
    ModulateTable = table ? table : g_noPairs;
    table = BlockBytes(average);
    AverageTable = table ? table : g_noPairs;
    PixelTable = g_Colours.workingPixels;
}

void CRawSurface::BuildPixelTable() {
    CDriverLock driver;
    if (driver) BuildPixelTables(driver->GetPixelFormat());
}

void CRawSurface::ShareColourTables(CRawSurface* other) {
    if (other != nullptr) {
        FreeOwnedTables();
        inverse = other->inverse;
        modulate = other->modulate;
        average = other->average;
        return;
    }
    FreeOwnedTables();
    inverse = NewGraphicsBlock(kInverseTableBytes);
    modulate = NewGraphicsBlock(kPairTableBytes);
    average = NewGraphicsBlock(kPairTableBytes);
    m_ownedTables = 7;
}

void CRawSurface::LoadColourTables(const PaletteRows* clut) {
    // The missing tables become this surface's own.
    if (inverse == nullptr && (inverse = NewGraphicsBlock(kInverseTableBytes))) m_ownedTables |= 1;
    if (modulate == nullptr && (modulate = NewGraphicsBlock(kPairTableBytes))) m_ownedTables |= 2;
    if (average == nullptr && (average = NewGraphicsBlock(kPairTableBytes))) m_ownedTables |= 4;
    if (inverse == nullptr || modulate == nullptr || average == nullptr) return;
    if (clut && clut->inverse && clut->modulate && clut->average) {
        std::memcpy(BlockBytes(inverse), clut->inverse, kInverseTableBytes);
        std::memcpy(BlockBytes(modulate), clut->modulate, kPairTableBytes);
        std::memcpy(BlockBytes(average), clut->average, kPairTableBytes);
        return;
    }
    if (tablesBuilt) return;
    // The line tells of a long computation: a palette given again whose tables are still in the
    // blocks (the ending's view gives its palette at every frame) computes nothing and says
    // nothing.
    if (!HoldsComputedTables(inverse, modulate, average)) {
        if (cstrm) *cstrm << "Generating RGB Remap Table (this could take a while)\n";
        BuildRemapTables();
    }
    tablesBuilt = 1;
}

void CRawSurface::BuildRemapTables() {
    if (inverse == nullptr || modulate == nullptr || average == nullptr) return;
    if (HoldsComputedTables(inverse, modulate, average)) return;
    std::uint8_t* const inverseBytes = BlockBytes(inverse);
    std::uint8_t* const modulateBytes = BlockBytes(modulate);
    std::uint8_t* const averageBytes = BlockBytes(average);
    ComputedTables& last = g_lastComputed;
    ComputeInverseTable(g_Colours.workingPalette, inverseBytes);
    ComputeBlendTables(g_Colours.workingPalette, inverseBytes, modulateBytes, averageBytes);
    std::memcpy(last.palette, g_Colours.workingPalette, sizeof last.palette);
    last.fingerprint = Fingerprint(inverseBytes, modulateBytes, averageBytes);
    last.made = true;
}

void CRawSurface::SetColourTables(const PaletteRows* clut) {
    LoadColourTables(clut);
    {
        CDriverLock driver;
        if (driver) driver->SetColourTables(BlockBytes(inverse), BlockBytes(modulate));
    }
    ApplyBrightness();
    paletteSet = 1;
}

void CRawSurface::SetClutPalette(const PaletteRows& clut) {
    BuildSystemPalette(&clut, nullptr);
    SetColourTables(&clut);
}

void CRawSurface::SetClutColours(const PaletteRows& clut) {
    BuildSystemPalette(&clut, nullptr);
    ApplyBrightness();
    paletteSet = 1;
}

void CRawSurface::SetPalette(const PaletteEntry* rgbx) {
    std::memcpy(g_Colours.basePalette, rgbx, sizeof g_Colours.basePalette);
    ApplyBrightness();
    paletteSet = 1;
    tablesBuilt = 0;
    LoadColourTables(nullptr);
    // The driver converts textures with the tables of the palette in use.
    CDriverLock driver;
    if (driver) driver->SetColourTables(BlockBytes(inverse), BlockBytes(modulate));
}

void CRawSurface::RefreshPalette() {
    if (paletteSet) ApplyPaletteToDevice();
}

void CRawSurface::ChangeBrightness(std::int32_t level) {
    if (static_cast<std::uint8_t>(level) == brightness) return;
    brightness = static_cast<std::uint8_t>(level);
    ApplyBrightness();
}

void CRawSurface::SetBrightness(std::int32_t level, std::int32_t force) {
    const auto value = static_cast<std::uint8_t>(level);
    if (!force && value == brightness) return;
    brightness = value;
    ApplyBrightness();
}

void CRawSurface::ApplyPaletteToDevice() {
    if (parent == nullptr) return;
    CLockGuard guard(*this);
    CDriverLock driver;
    if (!driver) return;
    driver->SetPalette(g_Colours.workingPalette);
    for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
        const PaletteEntry& b = g_Colours.basePalette[i];
        const auto key = static_cast<std::uint16_t>(ColourKey(b.red, b.green, b.blue));
        g_Colours.paletteKeys[i] = key;
        g_Colours.palettePixels[i] = g_Colours.workingPixels[key];
    }
    if (g_pScreenSurface) {
        for (CMEM* h = g_pScreenSurface->children.head; h;) {
            CRawSurface* top = FromHandle(h);
            h = top->next;
            // Each top-level surface's description keeps the colours, so that a bitmap made
            // again starts with them.
            for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
                const PaletteEntry& e = g_Colours.workingPalette[i];
                top->description.colours[i] = {e.blue, e.green, e.red, 0};
            }
            if (top->context)
                driver->SetBitmapColours(top->context, 0, 256, g_Colours.workingPalette);
        }
    }
    driver->paletteChanged = 1;
}
