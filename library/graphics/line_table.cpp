// Line tables: sizing, binding, locking and building the row pointers, scrolling by block
// moves and splitting rectangles where the circular table wraps.
#include "graphics/line_table.h"

#include <cstdlib>
#include <cstring>

#include "core/memory_handle.h"
#include "graphics/graphics_memory.h"

std::uint8_t** RasterRows = nullptr;
std::uint8_t** RasterBackRows = nullptr;
std::uint8_t** RasterDeepRows = nullptr;

CLineTable::CLineTable() {
    Reset();
}

CLineTable::~CLineTable() {
    Free();
}

void CLineTable::FreeRowStore() {
    FreeGraphicsBlock(m_rowStore);
    m_rowStore = nullptr;
    m_allocated = 0;
}

void CLineTable::Reset() {
    // This has to come before m_memory is cleared below, or the block would keep a lock count that
    // nothing gives back.
    if (m_memoryLocked && m_memory) m_memory->Unlock();
    m_memoryLocked = false;
    FreeRowStore();
    m_rows = nullptr;
    m_base = m_pixels = m_baseCopy = m_plain = nullptr;
    m_memory = nullptr;
    m_offset = 0;
    m_start = m_offsetX = m_pitch = m_margin = m_extraRows = m_lockCount = 0;
    fixed = 0;
    bytesPerPixel = 1;
}

CSize CLineTable::SetSize(CSize size, std::int32_t lineLength) {
    m_width = size.width;
    m_height = size.height;
    // A line length shorter than the width leaves no margin rather than one before the rows.
    const std::int32_t marginPixels =
        lineLength != 0 && !fixed && lineLength > m_width ? lineLength - m_width : 0;
    m_margin = marginPixels * bytesPerPixel;
    // Whole rows of extra memory that hold both margins, rounded up: width 320 and line length 400
    // give a margin of 80 pixels, and (320 + 160 - 1) / 320 = 1, so a height of 200 asks for 201
    // rows. Without a margin the result is 0.
    m_extraRows = m_width > 0 ? (m_width + 2 * marginPixels - 1) / m_width : 0;
    return CSize{m_width, static_cast<std::int16_t>(m_height + m_extraRows)};
}

void CLineTable::SetMemory(CMEM* memory, std::uint32_t offset, std::int32_t pitch) {
    m_memory = memory;
    m_offset = offset;
    m_plain = nullptr;
    m_pitch = pitch;
    // The pair builds the row pointers now and leaves them in the row store for later locks. It
    // builds only when the lock count is 0, since a nested Lock just counts.
    Lock();
    Unlock();
}

void CLineTable::SetMemory(CMEM* memory, std::int32_t pitch) {
    SetMemory(memory, m_offset, pitch);
}

void CLineTable::SetMemory(std::uint8_t* address, std::int32_t pitch) {
    m_memory = nullptr;
    m_offset = 0;
    m_plain = address;
    m_pitch = pitch;
    Lock();
    Unlock();
}

void CLineTable::Lock(std::uint8_t* address) {
    // Only the outermost lock resolves the address; a nested lock ignores the one it is given. A
    // pitch of 0 means unbound, and then the lock is only counted.
    if (m_pitch != 0 && m_lockCount == 0) {
        std::uint8_t* pixels = address ? address : m_plain;
        if (pixels == nullptr && m_memory) {
            pixels = static_cast<std::uint8_t*>(m_memory->Lock()) + m_offset;
            m_memoryLocked = true;
        }
        m_pixels = pixels;
        if (pixels) {
            std::ptrdiff_t base = m_margin;
            // With a negative pitch table row 0 is the last row in memory: height 200 and pitch
            // -320 add 199 * 320 = 63680 bytes, and each further row steps back from there.
            if (m_pitch < 0) base += std::ptrdiff_t{1 - m_height} * m_pitch;
            m_base = pixels + base;
            Reserve();
            // Read after Reserve, which may replace the row store.
            m_rows = reinterpret_cast<std::uint8_t**>(BlockBytes(m_rowStore));
        }
    }
    ++m_lockCount;
}

void CLineTable::Unlock() {
    if (m_lockCount <= 0) return;
    if (--m_lockCount == 0 && m_pitch != 0) {
        // Only the published pointer goes; the row store keeps its contents, so a relock with the
        // same height, base and pitch finds the scroll position unchanged.
        m_rows = nullptr;
        if (m_memoryLocked && m_memory) {
            m_memory->Unlock();
            m_memoryLocked = false;
            m_pixels = nullptr;
        }
    }
}

void CLineTable::Reserve() {
    if (m_height != m_allocated) {
        if (m_height > m_allocated) {
            FreeRowStore();
            m_rowStore =
                NewGraphicsBlock(static_cast<std::uint32_t>(m_height) * sizeof(std::uint8_t*));
            // If the allocation fails the count stays 0, Rebuild returns early and the rows stay
            // null.
            if (m_rowStore) m_allocated = m_height;
        }
        Clear();
    } else if (m_base != m_baseCopy || m_pitch != m_pitchCopy) {
        // New pixel memory may start where the old did (a block given back and taken again)
        // with rows of another length: the rows are built again whenever either differs.
        Clear();
    }
}

void CLineTable::Rebuild() {
    m_baseCopy = m_base;
    m_pitchCopy = m_pitch;
    auto** rows = reinterpret_cast<std::uint8_t**>(BlockBytes(m_rowStore));
    if (rows == nullptr || m_base == nullptr || m_height <= 0 || m_allocated < m_height) return;
    std::uint8_t* at = m_base;
    const std::ptrdiff_t shift = std::ptrdiff_t{bytesPerPixel} * m_offsetX;
    for (std::int32_t i = 0; i < m_height; ++i) {
        // Memory row i is shown by table row (start + i) % height: with height 4 and start 1,
        // table row 1 shows memory row 0 and table row 0 shows memory row 3. PhysicalRow is the
        // inverse.
        rows[(m_start + i) % m_height] = at + shift;
        at += m_pitch;
    }
}

void CLineTable::Clear() {
    m_start = 0;
    m_offsetX = 0;
    Rebuild();
    if (m_margin > 0 && m_pixels) {
        std::memset(m_pixels, 0, static_cast<std::size_t>(m_margin));
        // The last margin follows the first one and all the rows, whichever way the pitch runs:
        // margin 80, pitch 320 and height 200 put it at byte 64080.
        std::memset(m_pixels + m_margin + std::size_t(std::abs(m_pitch)) * std::size_t(m_height), 0,
                    static_cast<std::size_t>(m_margin));
    }
}

void CLineTable::MoveBlock(const CRect& rect, CPoint point) {
    if (rect.width * rect.height == 0) return;
    // The whole table scrolls here, whatever the size of rect. One correction by the height is
    // enough only while the vertical move is no longer than the table.
    if (!fixed) {
        m_offsetX -= rect.x - point.x;
        m_start += rect.y - point.y;
        if (m_start < 0) m_start += m_height;
        if (m_start >= m_height) m_start -= m_height;
        Rebuild();
        return;
    }
    if (m_rows == nullptr) return;
    const std::int32_t rowBytes = m_width * bytesPerPixel;
    // Rows and bytes outside the table are left out.
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || point.x < 0 ||
        rect.x + rect.width > rowBytes || point.x + rect.width > rowBytes) {
        return;
    }
    auto move = [&](std::int32_t i) {
        const std::int32_t from = rect.y + i;
        const std::int32_t to = point.y + i;
        if (from < 0 || from >= m_height || to < 0 || to >= m_height) return;
        std::memmove(m_rows[to] + point.x, m_rows[from] + rect.x, std::size_t(rect.width));
    };
    if (rect.y == point.y) {
        if (rect.x == point.x) return;
        for (std::int32_t i = 0; i < rect.height; ++i)
            move(i);
    } else if (point.y < rect.y) {
        for (std::int32_t i = 0; i < rect.height; ++i)
            move(i);
    } else {
        // Moving down copies from the last row up. For rows 2 to 4 moving to 3, copying row 2
        // first would overwrite row 3 before it had moved.
        for (std::int32_t i = rect.height - 1; i >= 0; --i)
            move(i);
    }
}

std::int32_t CLineTable::SplitAtWrap(const CRect& rect) {
    const std::int32_t s = m_start;
    // A rectangle that begins exactly at the start row does not wrap. With start 8, rows 5 to 14
    // split into 5 to 7 and 8 to 14.
    if (rect.y < s && s <= rect.y + rect.height - 1) {
        m_pieces[0] = CRect(rect.width, static_cast<std::int16_t>(s - rect.y), rect.x, rect.y);
        m_pieces[1] = CRect(rect.width, static_cast<std::int16_t>(rect.y + rect.height - s), rect.x,
                            static_cast<std::int16_t>(s));
        return 2;
    }
    // Piece(1) keeps its earlier contents here, so callers go by the count returned.
    m_pieces[0] = rect;
    return 1;
}

std::int32_t CLineTable::PhysicalRow(std::int32_t tableRow) const {
    if (m_height <= 0) return tableRow;
    // The height is added because % keeps the sign in C++: row 0 with start 1 and height 4 gives
    // -1, then 3.
    return ((tableRow - m_start) % m_height + m_height) % m_height;
}

void CLineTable::Free() {
    if (m_memoryLocked && m_memory) m_memory->Unlock();
    m_memoryLocked = false;
    FreeRowStore();
    m_rows = nullptr;
    m_pixels = nullptr;
    m_base = nullptr;
    // The binding and pitch stay, so a later outermost lock can allocate and build the rows again.
    m_baseCopy = nullptr;
}
