// CDirtyMap: a surface's map of 8 x 8 cells that changed since it was last shown, and the
// merge that turns the marked cells into a short list of rectangles to copy to the screen.
//
// A cell holds 0 when clean, 1 when it was shown once and is to be shown once more, or the
// mark value that marked it: 'P' (or 'A' after the alternate mark is switched on), or their
// lowercase twins, which are listed with tag 0 instead of 1.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/point_rect.h"
#include "graphics/graphics_driver.h"
#include "graphics/small_fill.h"

class CMEM;

// One rectangle of the list: width, height, x, y in pixels and a tag.
struct DirtyRect {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint32_t tag = 0;
};
static_assert(sizeof(DirtyRect) == 12);

// The capacity of the rectangle list of surfaces that are shown on the screen.
constexpr std::int32_t kDirtyRectCapacity = 4096;

class CDirtyMap {
public:
    CDirtyMap() = default;
    virtual ~CDirtyMap();
    CDirtyMap(const CDirtyMap&) = delete;
    CDirtyMap& operator=(const CDirtyMap&) = delete;

    // A list of capacity rectangles and a map of cells of the cell size over the size.
    void Init(std::int32_t capacity, CSize cell, CSize size);
    // A new size keeps the cell size; the map grows when it is too small.
    void Resize(CSize size);
    void Reset();
    // Writes the current mark value into every cell the rectangle touches (the part of it
    // inside the map) and makes the list stale.
    // Small rectangles are marked at every draw, so the usual one is marked without a call.
    void MarkRect(const CRect& rect) {
        m_count = -1;
        const std::int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
        // The usual rectangle, right of and below the map's corner, on cells whose sides are
        // powers of two, is marked here; any other goes the general way.
        if ((x | y | m_columnShift | m_rowShift) < 0 || m_cellBytes == nullptr) {
            MarkCut(rect);
            return;
        }
        if (w <= 0 || h <= 0) return;
        const std::int32_t c0 = x >> m_columnShift, r0 = y >> m_rowShift;
        const std::int32_t c1 = std::min(((x + w - 1) >> m_columnShift) + 1, m_columns);
        const std::int32_t r1 = std::min(((y + h - 1) >> m_rowShift) + 1, m_rows);
        if (c1 <= c0 || r1 <= r0) return;
        FillCells(m_cellBytes + r0 * m_columns + c0, m_columns, c1 - c0, r1 - r0, m_mark);
        m_markedArea += static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);
    }
    void MarkRectWith(const CRect& rect, std::uint8_t value);
    void UseAlternateMark();
    // The number of rectangles, merging the marked cells first when the list is stale.
    std::int32_t BuildRects();
    CRect GetRect(std::int32_t i) const;
    const DirtyRect* Records() const;
    // The cell at column c, row r (0 outside the map).
    std::uint8_t Cell(std::int32_t c, std::int32_t r) const;

    std::int32_t IsInitialised() const { return m_initialised; }
    std::int32_t Capacity() const { return m_capacity; }
    std::int32_t Count() const { return m_count; }
    std::uint32_t MarkedArea() const { return m_markedArea; }
    std::uint8_t MarkValue() const { return m_mark; }
    std::int32_t Columns() const { return m_columns; }
    std::int32_t Rows() const { return m_rows; }

private:
    // One merge step: finds the next cell holding value, takes the run right of it and the
    // rows below that hold exactly the same run, writes them back and lists the rectangle.
    bool Extract(std::uint8_t value, std::uint32_t tag, std::uint8_t writeBack);
    void Append(const DirtyRect& r);
    // MarkRect's way for rectangles reaching left of or above the map and for cells whose sides
    // are not powers of two.
    void MarkCut(const CRect& rect);
    // Writes value into columns cells (at least one) of rows rows from cells on, a row being
    // stride cells: the few cells a row of a small rectangle touches as overlapping stores,
    // longer runs by memset.
    static void FillCells(std::uint8_t* cells, std::ptrdiff_t stride, std::int32_t columns,
                          std::int32_t rows, std::uint8_t value) {
        const auto n = static_cast<std::size_t>(columns);
        if (n <= 16) {
            const std::uint64_t pattern = BytePattern(value);
            for (; rows > 0; --rows, cells += stride)
                FillSmall(cells, pattern, n);
            return;
        }
        for (; rows > 0; --rows, cells += stride)
            std::memset(cells, value, n);
    }
    void FreeCells();

    std::int32_t m_initialised = 0;
    std::int32_t m_capacity = 0;
    std::int32_t m_count = -1;
    std::int32_t m_total = -1;
    CMEM* m_list = nullptr;
    CMEM* m_cells = nullptr;
    // The cells' bytes (graphics blocks stay in place), null without cells.
    std::uint8_t* m_cellBytes = nullptr;
    CSize m_size;
    CSize m_cell;
    // log2 of the cell width and height when they are powers of two, else -1: the cell of a
    // pixel is then a shift instead of a division.
    std::int32_t m_columnShift = -1;
    std::int32_t m_rowShift = -1;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_allocated = 0;
    std::int32_t m_cursorColumn = 0;
    std::int32_t m_cursorRow = 0;
    std::uint32_t m_markedArea = 0;
    std::uint8_t m_mark = 'P';
};
