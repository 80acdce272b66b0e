// CLineTable: the row pointers over a block of pixel memory through which everything draws.
// The rows are built from a base address and a signed pitch (bottom-up memory reads top-down),
// with a horizontal offset added to every row and a circular start row, so that a block of rows
// scrolls by renumbering rows instead of moving pixels. Row pointers hold only while the table
// is locked.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "graphics/graphics_driver.h"

class CMEM;

// The rows the renderers read, published by the surface locks: the current surface's rows,
// its back buffer's and its 16-bit buffer's.
extern std::uint8_t** RasterRows;
extern std::uint8_t** RasterBackRows;
extern std::uint8_t** RasterDeepRows;

class CLineTable {
public:
    CLineTable();
    virtual ~CLineTable();
    CLineTable(const CLineTable&) = delete;
    CLineTable& operator=(const CLineTable&) = delete;

    // Forgets everything but the size; one byte a pixel.
    void Reset();
    // The table takes the size; lineLength (pixels, 0 for the width) leaves a margin before
    // the first and after the last row. Answers {width, rows of memory the caller provides}.
    CSize SetSize(CSize size, std::int32_t lineLength);
    // Binds the rows to pixel memory (a block and the rows' offset in it, the block keeping
    // the offset, or a plain address), then builds them at once.
    void SetMemory(CMEM* memory, std::uint32_t offset, std::int32_t pitch);
    void SetMemory(CMEM* memory, std::int32_t pitch);
    void SetMemory(std::uint8_t* address, std::int32_t pitch);
    // The first lock of a bound table builds its rows over the given address, or over the
    // memory it is bound to; every lock counts.
    void Lock(std::uint8_t* address = nullptr);
    void Unlock();
    // Makes room for the rows and rebuilds them when the height or the base changed.
    void Reserve();
    void Rebuild();
    // Start row and horizontal offset 0, rows rebuilt, the margins cleared.
    void Clear();
    // Moves the block at rect to point: by renumbering the rows, or for a fixed table by
    // copying rect.width bytes a row (x and width in bytes).
    void MoveBlock(const CRect& rect, CPoint point);
    // Splits a rectangle of table rows where the circular table wraps; answers 1 or 2 and
    // leaves the pieces in Piece(0) and Piece(1).
    std::int32_t SplitAtWrap(const CRect& rect);
    const CRect& Piece(std::int32_t i) const { return m_pieces[i & 1]; }
    // The memory row (from the base) that a table row shows.
    std::int32_t PhysicalRow(std::int32_t tableRow) const;
    // Gives back the row pointers and forgets the pixel address.
    void Free();

    std::uint8_t** Rows() const { return m_rows; }
    std::uint8_t* Row(std::int32_t y) const {
        return m_rows && y >= 0 && y < m_height ? m_rows[y] : nullptr;
    }
    std::uint8_t* Base() const { return m_base; }
    std::int16_t Width() const { return m_width; }
    std::int16_t Height() const { return m_height; }
    std::int32_t Pitch() const { return m_pitch; }
    std::int32_t Start() const { return m_start; }
    std::int32_t HorizontalOffset() const { return m_offsetX; }
    std::int32_t Margin() const { return m_margin; }
    std::int32_t ExtraRows() const { return m_extraRows; }
    std::int32_t LockCount() const { return m_lockCount; }
    bool IsBound() const { return m_pitch != 0; }

    std::uint8_t bytesPerPixel = 1;
    std::int32_t fixed = 0;

private:
    void FreeRowStore();

    std::uint8_t** m_rows = nullptr; // while locked
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_pixels = nullptr;
    std::uint8_t* m_baseCopy = nullptr; // the base and pitch the rows were built over
    std::int32_t m_pitchCopy = 0;
    CMEM* m_rowStore = nullptr;
    CMEM* m_memory = nullptr;
    std::uint32_t m_offset = 0;
    std::uint8_t* m_plain = nullptr;
    bool m_memoryLocked = false;
    std::int32_t m_start = 0;
    std::int32_t m_offsetX = 0;
    std::int32_t m_pitch = 0;
    std::int32_t m_margin = 0;
    std::int32_t m_extraRows = 0;
    std::int32_t m_allocated = 0;
    std::int32_t m_lockCount = 0;
    std::int16_t m_width = 0;
    std::int16_t m_height = 0;
    CRect m_pieces[2];
};
