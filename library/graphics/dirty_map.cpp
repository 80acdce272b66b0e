// The dirty-cell map: marking, the alternate mark and the merge into rectangles.
#include "graphics/dirty_map.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/graphics_memory.h"
#include "graphics/small_fill.h"

// Keeps a byte per cell of a surface and turns the marked bytes into pixel rectangles. Init
// allocates the cells and the rectangle list. Marking writes m_mark into the touched cells and
// sets m_count to -1, and BuildRects answers that by running Extract over the cells once per
// value, with Append storing the results. A failed allocation leaves null blocks, which marking
// and BuildRects test for.
CDirtyMap::~CDirtyMap() {
    FreeGraphicsBlock(m_list);
    FreeCells();
}

namespace {

// A side of 8 gives shift 3, while 12, zero and negative sides give -1 and so select the division
// in CellOf.
std::int32_t ShiftOf(std::int32_t size) {
    return size > 0 && std::has_single_bit(static_cast<std::uint32_t>(size))
               ? std::countr_zero(static_cast<std::uint32_t>(size))
               : -1;
}

// The cell holding a non-negative coordinate.
std::int32_t CellOf(std::int32_t at, std::int32_t size, std::int32_t shift) {
    return shift >= 0 ? at >> shift : at / size;
}

} // namespace

void CDirtyMap::FreeCells() {
    FreeGraphicsBlock(m_cells);
    m_cells = nullptr;
    // MarkRect tests this pointer rather than m_cells, so both must become null together or
    // marking would write into the freed block.
    m_cellBytes = nullptr;
    m_allocated = 0;
}

void CDirtyMap::Init(std::int32_t capacity, CSize cell, CSize size) {
    FreeGraphicsBlock(m_list);
    FreeCells();
    m_capacity = capacity > 0 ? capacity : 0;
    m_list =
        m_capacity
            ? NewClearedGraphicsBlock(static_cast<std::uint32_t>(m_capacity) * sizeof(DirtyRect))
            : nullptr;
    // Append takes list[m_capacity - 1] once the list is full, so the capacity must not stay
    // positive without a list.
    if (m_list == nullptr) m_capacity = 0;
    m_cell = cell;
    m_columnShift = ShiftOf(cell.width);
    m_rowShift = ShiftOf(cell.height);
    m_size = size;
    // Rounded up, so a width of 321 with cells of 8 gives 41 columns, the last one covering a
    // single pixel.
    m_columns = cell.width > 0 ? (size.width + cell.width - 1) / cell.width : 0;
    m_rows = cell.height > 0 ? (size.height + cell.height - 1) / cell.height : 0;
    if (m_columns > 0 && m_rows > 0) {
        m_allocated = m_columns * m_rows;
        m_cells = NewClearedGraphicsBlock(static_cast<std::uint32_t>(m_allocated));
        m_cellBytes = BlockBytes(m_cells);
        if (m_cells == nullptr) m_allocated = 0;
    }
    Reset();
    m_initialised = 1;
}

void CDirtyMap::Resize(CSize size) {
    if (size == m_size) return;
    m_size = size;
    // Rounded up as at the start, so the last partial column and row are covered too.
    m_columns =
        m_cell.width > 0 && size.width > 0 ? (size.width + m_cell.width - 1) / m_cell.width : 0;
    m_rows = m_cell.height > 0 && size.height > 0
                 ? (size.height + m_cell.height - 1) / m_cell.height
                 : 0;
    const std::int32_t needed = m_columns * m_rows;
    // A block that is big enough is kept, so m_allocated may exceed m_columns * m_rows after
    // shrinking. FreeCells zeroes m_allocated, which therefore stays 0 if the new allocation
    // fails.
    if (m_allocated < needed) FreeCells();
    if (m_cells == nullptr && needed > 0) {
        m_cells = NewClearedGraphicsBlock(static_cast<std::uint32_t>(needed));
        m_cellBytes = BlockBytes(m_cells);
        if (m_cells) m_allocated = needed;
    }
    // The row stride has changed, so old marks would sit at the wrong places. The whole allocation
    // is cleared, not just the part now in use.
    if (m_cells) std::memset(BlockBytes(m_cells), 0, static_cast<std::size_t>(m_allocated));
    m_count = -1;
}

// Returns to the mark 'P' and makes the list stale, but leaves the cells as they are: marks
// already made are still merged by the next BuildRects.
void CDirtyMap::Reset() {
    m_count = -1;
    m_total = -1;
    m_markedArea = 0;
    m_mark = 'P';
}

void CDirtyMap::MarkCut(const CRect& rect) {
    if (m_cellBytes == nullptr || m_cell.width <= 0 || m_cell.height <= 0) return;
    // A rectangle reaching left of or above the map is cut at its edge.
    const std::int32_t x = std::max<std::int32_t>(rect.x, 0);
    const std::int32_t y = std::max<std::int32_t>(rect.y, 0);
    const std::int32_t right = rect.x + rect.width, bottom = rect.y + rect.height;
    if (right <= x || bottom <= y) return;
    // The first cell is inclusive and the end cell exclusive. With cells 12 wide, x = -5 and width
    // 20, the cut range is 0 to 15, so c0 is 0 and c1 is 26 / 12 = 2: columns 0 and 1.
    const std::int32_t c0 = CellOf(x, m_cell.width, m_columnShift);
    const std::int32_t r0 = CellOf(y, m_cell.height, m_rowShift);
    const std::int32_t c1 =
        std::min(CellOf(right + m_cell.width - 1, m_cell.width, m_columnShift), m_columns);
    const std::int32_t r1 =
        std::min(CellOf(bottom + m_cell.height - 1, m_cell.height, m_rowShift), m_rows);
    if (c1 <= c0 || r1 <= r0) return;
    FillCells(m_cellBytes + r0 * m_columns + c0, m_columns, c1 - c0, r1 - r0, m_mark);
    // The rectangle counts with its full size, the part outside the map included, and overlapping
    // marks add up.
    m_markedArea +=
        static_cast<std::uint32_t>(rect.width) * static_cast<std::uint32_t>(rect.height);
}

void CDirtyMap::MarkRectWith(const CRect& rect, std::uint8_t value) {
    // MarkRect takes its value from m_mark, so the member is swapped for the one call and put
    // back.
    const std::uint8_t previous = m_mark;
    m_mark = value;
    MarkRect(rect);
    m_mark = previous;
}

void CDirtyMap::UseAlternateMark() {
    if (m_mark == 'P') {
        m_mark = 'A';
    } else if (m_mark == 'p') {
        m_mark = 'a';
    }
}

std::uint8_t CDirtyMap::Cell(std::int32_t c, std::int32_t r) const {
    if (m_cells == nullptr || c < 0 || r < 0 || c >= m_columns || r >= m_rows) return 0;
    return BlockBytes(m_cells)[r * m_columns + c];
}

void CDirtyMap::Append(const DirtyRect& r) {
    auto* list = reinterpret_cast<DirtyRect*>(BlockBytes(m_list));
    if (m_count < m_capacity) {
        list[m_count++] = r;
        return;
    }
    // The list is full: its last rectangle grows to take in every further one.
    DirtyRect& last = list[m_capacity - 1];
    // The union also covers the space between the two: 8 x 8 at 0, 0 and 8 x 8 at 32, 16 become 40
    // x 24 at 0, 0, and the tags are combined by OR.
    const std::int32_t x0 = std::min(last.x, r.x);
    const std::int32_t y0 = std::min(last.y, r.y);
    const std::int32_t x1 = std::max(last.x + last.width, r.x + r.width);
    const std::int32_t y1 = std::max(last.y + last.height, r.y + r.height);
    last = {static_cast<std::int16_t>(x1 - x0), static_cast<std::int16_t>(y1 - y0),
            static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0), last.tag | r.tag};
}

bool CDirtyMap::Extract(std::uint8_t value, std::uint32_t tag, std::uint8_t writeBack) {
    std::uint8_t* cells = BlockBytes(m_cells);
    auto at = [&](std::int32_t c, std::int32_t r) -> std::uint8_t& {
        return cells[r * m_columns + c];
    };
    std::int32_t row = -1, column = -1;
    for (std::int32_t r = m_cursorRow; r < m_rows && row < 0; ++r) {
        for (std::int32_t c = r == m_cursorRow ? m_cursorColumn : 0; c < m_columns; ++c) {
            if (at(c, r) == value) {
                row = r;
                column = c;
                break;
            }
        }
    }
    if (row < 0) return false;
    std::int32_t n = 0;
    // Cells are written back as they are taken, so writeBack must differ from value or the same
    // cells would be found again.
    while (column + n < m_columns && at(column + n, row) == value) {
        at(column + n, row) = writeBack;
        ++n;
    }
    std::int32_t k = 1;
    for (std::int32_t r = row + 1; r < m_rows; ++r) {
        std::int32_t run = 0;
        while (column + run < m_columns && at(column + run, r) == value)
            ++run;
        // A row joins only if its run from this column has exactly the same length. Rows starting
        // with 3, 3 and 2 marked cells give one rectangle of 3 x 2 cells and leave the third row
        // for a later step.
        if (run != n) break;
        for (std::int32_t c = column; c < column + n; ++c)
            at(c, r) = writeBack;
        ++k;
    }
    Append({static_cast<std::int16_t>(n * m_cell.width),
            static_cast<std::int16_t>(k * m_cell.height),
            static_cast<std::int16_t>(column * m_cell.width),
            static_cast<std::int16_t>(row * m_cell.height), tag});
    // The search goes on in the same row, which may hold further runs to the right. After a run up
    // to the last column it restarts at column 0, finds nothing left in this row and moves down.
    m_cursorRow = row;
    m_cursorColumn = column + n >= m_columns ? 0 : column + n;
    return true;
}

std::int32_t CDirtyMap::BuildRects() {
    if (m_cells == nullptr || m_list == nullptr || m_capacity == 0) return 0;
    if (m_count >= 0) return m_count;
    m_count = 0;
    auto pass = [&](std::uint8_t value, std::uint32_t tag, std::uint8_t writeBack) {
        m_cursorRow = 0;
        m_cursorColumn = 0;
        while (Extract(value, tag, writeBack)) {
        }
    };
    // The cells holding 1 must go first. The later passes write 1 back, and such a cell would
    // otherwise be listed and cleared in the same build, losing its second showing. A cell marked
    // 'P' is thus listed now, becomes 1, and is listed again and cleared by the next build after
    // the list goes stale.
    pass(1, 1, 0);
    pass('P', 1, 1);
    pass('p', 0, 1);
    m_total = m_count;
    // m_total keeps the count without these. Cells marked 'A' or 'a' are merged only while an
    // alternate mark is current and otherwise wait in the map.
    if (m_mark == 'A' || m_mark == 'a') {
        pass('A', 1, 1);
        pass('a', 0, 1);
    }
    return m_count;
}

const DirtyRect* CDirtyMap::Records() const {
    return reinterpret_cast<const DirtyRect*>(BlockBytes(m_list));
}

CRect CDirtyMap::GetRect(std::int32_t i) const {
    const DirtyRect* list = Records();
    if (list == nullptr || i < 0 || i >= m_capacity) return {};
    const DirtyRect& r = list[i];
    return CRect(r.width, r.height, r.x, r.y);
}
