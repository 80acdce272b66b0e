// The polygon renderers' line fillers: lines filled straight into an 8-bit surface's rows with
// the standalone span routines, each line first kept inside its row, its colours and texel
// coordinates taken at a cut end where the line has them.
#include <algorithm>

#include "graphics/polygon_rasteriser.h"
#include "graphics/raster_state.h"
#include "graphics/screen_surface.h"

namespace {

// One line's span after the cut to its row: pixels xl to xr (the right one excluded by the
// semi-transparent fillers), the records at both ends with x set to match.
struct CutLine {
    std::uint8_t* row = nullptr; // at pixel xl
    std::int32_t xl = 0;
    std::int32_t xr = 0;
    EdgeRecord left{}, right{};
    TexCoordRecord leftTex{}, rightTex{};
};

// A value between the ends of a line at x, in the line's integer arithmetic.
std::int32_t Between(std::int32_t left, std::int32_t right, std::int32_t xl, std::int32_t xr,
                     std::int32_t x) {
    if (xr == xl) return left;
    return left + static_cast<std::int32_t>(std::int64_t{right - left} * (x - xl) / (xr - xl));
}

EdgeRecord EdgeAt(const EdgeRecord& l, const EdgeRecord& r, std::int32_t xl, std::int32_t xr,
                  std::int32_t x) {
    EdgeRecord e;
    e.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 16);
    e.red = static_cast<std::uint16_t>(Between(l.red, r.red, xl, xr, x));
    e.green = static_cast<std::uint16_t>(Between(l.green, r.green, xl, xr, x));
    e.blue = static_cast<std::uint16_t>(Between(l.blue, r.blue, xl, xr, x));
    return e;
}

std::int32_t Coordinate(std::uint8_t integer, std::uint8_t fraction) {
    return (integer << 8) | fraction;
}

TexCoordRecord TexAt(const TexCoordRecord& l, const TexCoordRecord& r, std::int32_t xl,
                     std::int32_t xr, std::int32_t x) {
    const std::int32_t u = Between(Coordinate(l.uInteger, l.uFraction),
                                   Coordinate(r.uInteger, r.uFraction), xl, xr, x);
    const std::int32_t v = Between(Coordinate(l.vInteger, l.vFraction),
                                   Coordinate(r.vInteger, r.vFraction), xl, xr, x);
    return TexCoordRecord{static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(v >> 8),
                          static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
}

// Walks count + 1 lines of the current 8-bit draw surface; fill gets each line that keeps a
// pixel inside its row. With exclusiveRight (the fillers that leave the right-most pixel) a
// right end may lie one past the row's last pixel.
template <class Fill>
void ForEachLine(std::int32_t line, std::int32_t count, const std::int16_t* leftXs,
                 const std::int16_t* rightXs, const EdgeRecord* edges,
                 const TexCoordRecord* texCoords, bool exclusiveRight, Fill fill) {
    CRawSurface* surface = g_pDrawSurface;
    if (surface == nullptr || surface->lines.bytesPerPixel != 1) return;
    const std::int32_t width = surface->lines.Width();
    for (std::int32_t i = 0; i <= count; ++i) {
        std::uint8_t* row = surface->lines.Row(line + i);
        const std::int32_t xl = leftXs[i], xr = rightXs[i];
        if (row == nullptr || xr < xl || xl >= width || xr < 0) continue;
        CutLine cut;
        cut.xl = std::max(xl, 0);
        cut.xr = std::min(xr, exclusiveRight ? width : width - 1);
        // A cut that leaves a filler without its right-most pixel keeps nothing.
        if (exclusiveRight && xr > xl && cut.xr <= cut.xl) continue;
        cut.row = row + cut.xl;
        if (edges != nullptr) {
            cut.left = EdgeAt(edges[2 * i], edges[2 * i + 1], xl, xr, cut.xl);
            cut.right = EdgeAt(edges[2 * i], edges[2 * i + 1], xl, xr, cut.xr);
        }
        if (texCoords != nullptr) {
            cut.leftTex = TexAt(texCoords[2 * i], texCoords[2 * i + 1], xl, xr, cut.xl);
            cut.rightTex = TexAt(texCoords[2 * i], texCoords[2 * i + 1], xl, xr, cut.xr);
        }
        fill(cut);
    }
}

std::uint8_t FlatIndex(const RasterPolygon& record) {
    return InverseColourTable ? InverseColourTable[VertexColour15(record.vertices[0])] : 0;
}

} // namespace

void CSoftFlatPoly::FillLines(std::int32_t line, std::int32_t count, const std::int16_t* leftXs,
                              const std::int16_t* rightXs, const EdgeRecord*,
                              const TexCoordRecord*) {
    const std::uint8_t index = FlatIndex(own);
    ForEachLine(line, count, leftXs, rightXs, nullptr, nullptr, false, [&](const CutLine& cut) {
        std::fill(cut.row, cut.row + (cut.xr - cut.xl + 1), index);
    });
}

void CSoftFlatPolyTrans::FillLines(std::int32_t line, std::int32_t count,
                                   const std::int16_t* leftXs, const std::int16_t* rightXs,
                                   const EdgeRecord*, const TexCoordRecord*) {
    if (AverageTable == nullptr) return;
    const std::uint32_t index = FlatIndex(own);
    ForEachLine(line, count, leftXs, rightXs, nullptr, nullptr, true, [&](const CutLine& cut) {
        for (std::uint8_t* p = cut.row; p < cut.row + (cut.xr - cut.xl); ++p)
            *p = AverageTable[index * 256 + *p];
    });
}

void CSoftGouraudPolyTrans::FillLines(std::int32_t line, std::int32_t count,
                                      const std::int16_t* leftXs, const std::int16_t* rightXs,
                                      const EdgeRecord* edges, const TexCoordRecord*) {
    if (edges == nullptr || AverageTable == nullptr || InverseColourTable == nullptr) return;
    ForEachLine(line, count, leftXs, rightXs, edges, nullptr, true, [&](const CutLine& cut) {
        SpanGouraudTrans8(cut.left, cut.right, AverageTable, cut.row, InverseColourTable);
    });
}

void CSoftTexturedPolyTrans::FillLines(std::int32_t line, std::int32_t count,
                                       const std::int16_t* leftXs, const std::int16_t* rightXs,
                                       const EdgeRecord*, const TexCoordRecord* texCoords) {
    if (texCoords == nullptr || AverageTable == nullptr) return;
    if (!TakeTexture(own, true)) return;
    const auto* texture = static_cast<const std::uint8_t*>(m_texture);
    ForEachLine(line, count, leftXs, rightXs, nullptr, texCoords, true, [&](const CutLine& cut) {
        SpanTexIndexedTrans8(static_cast<std::int16_t>(cut.xl), static_cast<std::int16_t>(cut.xr),
                             cut.leftTex, cut.rightTex, texture, cut.row, AverageTable);
    });
    DropTexture();
}

void CSoftGouraudTexturedPolyTrans::FillLines(std::int32_t line, std::int32_t count,
                                              const std::int16_t* leftXs,
                                              const std::int16_t* rightXs, const EdgeRecord* edges,
                                              const TexCoordRecord* texCoords) {
    if (edges == nullptr || texCoords == nullptr || AverageTable == nullptr ||
        InverseColourTable == nullptr || ModulateTable == nullptr)
        return;
    if (!TakeTexture(own, true)) return;
    const auto* texture = static_cast<const std::uint8_t*>(m_texture);
    ForEachLine(line, count, leftXs, rightXs, edges, texCoords, true, [&](const CutLine& cut) {
        SpanGouraudTexIndexedTrans8(cut.left, cut.right, cut.leftTex, cut.rightTex,
                                    InverseColourTable, ModulateTable, texture, cut.row,
                                    AverageTable);
    });
    DropTexture();
}
