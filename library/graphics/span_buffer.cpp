// The span buffer: the node pool and snapshot store, the coverage rows and mask tables, the
// opaque and deferred insertions, the frame protocol and the fill of uncovered pixels.
#include "graphics/span_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "graphics/graphics_memory.h"
#include "graphics/raw_surface.h"
#include "graphics/small_fill.h"
#include "graphics/texture_hold.h"

std::int32_t SpanBufferActive = 0;
CNodePool g_NodePool;

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr std::uint32_t kWordBits = 32;
constexpr std::uint32_t kRowHeader = kCoverageHeaderWords;

// What all span buffers share.
struct SharedState {
    std::int32_t bufferCount = 0;
    // Mask words a line: those of the widest surface begun so far. It only grows.
    std::uint32_t words = 0;
    // For every x of a line of `words` words, the words with pixels x to the line's end set
    // (left) and with pixels 0 to x set (right), and a row pointer table for each.
    CMEM* maskBlock = nullptr;
    std::uint32_t maskWords = 0;
    std::uint32_t** leftMasks = nullptr;
    std::uint32_t** rightMasks = nullptr;
    CSpanBuffer* open = nullptr;
};
SharedState g_shared;

std::uint32_t WordsFor(std::int32_t width) {
    return (static_cast<std::uint32_t>(width) + kWordBits - 1) / kWordBits;
}

bool MakeMaskTables(std::uint32_t words) {
    const std::uint32_t positions = words * kWordBits;
    const std::size_t tableBytes = std::size_t{2} * positions * sizeof(std::uint32_t*);
    const std::size_t rowBytes = std::size_t{2} * positions * words * sizeof(std::uint32_t);
    CMEM* block = NewGraphicsBlock(static_cast<std::uint32_t>(tableBytes + rowBytes));
    if (block == nullptr) return false;
    FreeGraphicsBlock(g_shared.maskBlock);
    g_shared.maskBlock = block;
    g_shared.maskWords = words;
    std::uint8_t* base = BlockBytes(block);
    g_shared.leftMasks = reinterpret_cast<std::uint32_t**>(base);
    g_shared.rightMasks = g_shared.leftMasks + positions;
    auto* rows = reinterpret_cast<std::uint32_t*>(base + tableBytes);
    for (std::uint32_t x = 0; x < positions; ++x) {
        std::uint32_t* left = rows + std::size_t{2} * x * words;
        std::uint32_t* right = left + words;
        g_shared.leftMasks[x] = left;
        g_shared.rightMasks[x] = right;
        const std::uint32_t word = x / kWordBits;
        const std::uint32_t bit = x % kWordBits;
        for (std::uint32_t k = 0; k < words; ++k) {
            left[k] = k < word ? 0 : k > word ? kAllOnes : kAllOnes >> bit;
            right[k] = k < word ? kAllOnes : k > word ? 0 : ~(0x7FFFFFFFu >> bit);
        }
    }
    return true;
}

void ReleaseShared() {
    g_NodePool.Release();
    FreeGraphicsBlock(g_shared.maskBlock);
    g_shared.maskBlock = nullptr;
    g_shared.maskWords = 0;
    g_shared.leftMasks = g_shared.rightMasks = nullptr;
    g_shared.words = 0;
}

// Sets the summary bit of every word from first to last that is now all ones.
void UpdateSummary(std::uint32_t* row, std::uint32_t first, std::uint32_t last) {
    // The summary has a bit for each of the first 32 words; wider lines are tested by their
    // mask words alone.
    for (std::uint32_t k = first; k <= last && k < kWordBits; ++k) {
        if (row[kRowHeader + k] == kAllOnes) row[0] |= 0x80000000u >> k;
    }
}

// Whether the summary shows every word from first to last full.
bool SummaryFull(std::uint32_t summary, std::uint32_t first, std::uint32_t last) {
    if (last >= kWordBits) return false;
    const std::uint32_t after = last + 1 < kWordBits ? kAllOnes >> (last + 1) : 0;
    const std::uint32_t bits = (kAllOnes >> first) & ~after;
    return (summary & bits) == bits;
}

} // namespace

// ---- the node pool ------------------------------------------------------------------------

SpanNode* CNodePool::Nodes() const {
    return reinterpret_cast<SpanNode*>(BlockBytes(m_nodes));
}

bool CNodePool::Reserve(std::uint32_t n) {
    if (m_store == nullptr) {
        m_store = NewGraphicsBlock(kSnapshotWords * sizeof(std::uint32_t));
        if (m_store == nullptr) return false;
    }
    if (n != m_count || (n != 0 && m_nodes == nullptr)) {
        FreeGraphicsBlock(m_nodes);
        m_nodes = nullptr;
        m_count = 0;
        if (n != 0) {
            const std::uint64_t bytes = std::uint64_t{n} * sizeof(SpanNode);
            if (bytes > 0xFFFFFFF0u) return false;
            m_nodes = NewGraphicsBlock(static_cast<std::uint32_t>(bytes));
            if (m_nodes == nullptr) return false;
        }
        m_count = n;
    }
    return true;
}

void CNodePool::Begin() {
    m_free = nullptr;
    m_fresh = 0;
    m_undo = {};
    m_base = m_count ? Nodes() : nullptr;
    if (RasterUseFormerSpans) {
        SpanNode* nodes = m_base;
        for (std::uint32_t i = 0; i < m_count; ++i)
            nodes[i].next = i + 1 < m_count ? &nodes[i + 1] : nullptr;
        m_free = m_count ? nodes : nullptr;
        m_fresh = m_count;
    }
    m_freeCount = m_count;
    m_storeIndex = 0;
    m_open = true;
}

void CNodePool::End() {
    m_undo = {};
    m_free = nullptr;
    m_fresh = m_count;
    m_freeCount = 0;
    m_open = false;
}

void CNodePool::Release() {
    End();
    FreeGraphicsBlock(m_nodes);
    FreeGraphicsBlock(m_store);
    m_nodes = m_store = nullptr;
    m_count = 0;
    m_storeIndex = 0;
}

SpanNode* CNodePool::Pop() {
    SpanNode* node = m_free;
    if (node != nullptr) {
        m_free = node->next;
        return node;
    }
    return m_base + m_fresh++;
}

SpanNode* CNodePool::TakeNode() {
    if (m_freeCount == 0) return nullptr;
    m_undo = {};
    SpanNode* node = Pop();
    --m_freeCount;
    node->next = nullptr;
    return node;
}

SpanNode* CNodePool::Cut(std::uint32_t n, std::uint32_t k, std::uint32_t m, SpanNode*& first,
                         SpanNode*& markedK, SpanNode*& markedM) {
    // A chain wholly of fresh nodes can be handed back by moving the fresh mark.
    m_undo = m_free == nullptr ? FreshCut{m_base + m_fresh, m_fresh} : FreshCut{};
    SpanNode* node = Pop();
    first = markedK = markedM = node;
    std::uint32_t i = 1;
    // The nodes given back are linked already, last given first.
    for (; i < n && m_free != nullptr; ++i) {
        node = m_free;
        m_free = node->next;
        if (i == k) markedK = node;
        if (i == m) markedM = node;
    }
    // The rest lie one after the other.
    for (; i < n; ++i) {
        SpanNode* const next = m_base + m_fresh++;
        node->next = next;
        node = next;
        if (i == k) markedK = node;
        if (i == m) markedM = node;
    }
    node->next = nullptr;
    m_freeCount -= n;
    return node;
}

bool CNodePool::TakeChain(SpanNode*& first, SpanNode*& marked, SpanNode*& last, std::uint32_t n,
                          std::uint32_t k) {
    SpanNode* unused;
    return TakeChainMarked(first, marked, unused, last, n, k, k);
}

bool CNodePool::TakeChainMarked(SpanNode*& first, SpanNode*& markedK, SpanNode*& markedM,
                                SpanNode*& last, std::uint32_t n, std::uint32_t k,
                                std::uint32_t m) {
    if (n == 0 || m_freeCount < n) return false;
    last = Cut(n, k, m, first, markedK, markedM);
    return true;
}

void CNodePool::GiveNode(SpanNode* node) {
    if (node == nullptr) return;
    node->next = m_free;
    m_free = node;
    ++m_freeCount;
}

void CNodePool::GiveChain(SpanNode* first, SpanNode* last, std::uint32_t n) {
    if (first == m_undo.first && m_fresh == m_undo.fresh + n) {
        // The last chain taken, untouched since: its nodes are fresh again, to be taken in
        // the same order.
        m_fresh = m_undo.fresh;
        m_freeCount += n;
        m_undo = {};
        return;
    }
    last->next = m_free;
    m_free = first;
    m_freeCount += n;
}

void CNodePool::GiveChain(SpanNode* first) {
    if (first == nullptr) return;
    std::uint32_t n = 1;
    SpanNode* last = first;
    while (last->next) {
        last = last->next;
        ++n;
    }
    last->next = m_free;
    m_free = first;
    m_freeCount += n;
}

std::uint32_t* CNodePool::AllocWords(std::uint32_t n) {
    if (m_store == nullptr || n > kSnapshotWords - m_storeIndex) return nullptr;
    std::uint32_t* words = reinterpret_cast<std::uint32_t*>(BlockBytes(m_store)) + m_storeIndex;
    m_storeIndex += n;
    return words;
}

// ---- the span buffer ----------------------------------------------------------------------

struct CSpanBuffer::Painter {
    FillSpanRoutine fill;
    FillMaskedSpanRoutine fillMasked;
    std::uint32_t kind;
    bool former;

    // The fillers of the kind (low four bits), or the run routines on the former path.
    static Painter For(std::uint32_t kind) {
        kind &= kSpanKindMask;
        return {RasterFillers.fill[kind], RasterFillers.fillMasked[kind], kind,
                RasterUseFormerSpans};
    }
    // Pixels xl to xr, xl <= xr.
    void Draw(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr) const {
        if (former)
            RasterDrawSpan(row, node, xl, xr, kind);
        else
            fill(row, node, xl, xr);
    }
    void DrawMasked(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr,
                    const std::uint32_t* mask) const {
        if (former)
            RasterDrawMaskedSpan(row, node, xl, xr, kind, mask);
        else
            fillMasked(row, node, xl, xr, mask);
    }
};

void* CSpanBuffer::operator new(std::size_t size) noexcept {
    return MemTryNew(size);
}

void CSpanBuffer::operator delete(void* pointer) {
    MemDelete(pointer);
}

CSpanBuffer::CSpanBuffer() {
    ++g_shared.bufferCount;
}

CSpanBuffer::~CSpanBuffer() {
    if (m_inFrame) EndFrame(false);
    FreeGraphicsBlock(m_deferredBlock);
    FreeGraphicsBlock(m_coverageBlock);
    if (--g_shared.bufferCount == 0) ReleaseShared();
}

CSpanBuffer* CSpanBuffer::Open() {
    return g_shared.open;
}

bool CSpanBuffer::PrepareBlocks(std::int32_t width, std::int32_t lines) {
    const std::uint32_t words = WordsFor(width);
    if (words > g_shared.words) g_shared.words = words;
    if (g_shared.maskBlock == nullptr || g_shared.maskWords != g_shared.words) {
        if (!MakeMaskTables(g_shared.words)) return false;
    }
    // The blocks hold the tallest surface this buffer has served, laid out for the current
    // words a line; a taller surface or more words make them anew.
    if (m_deferredBlock == nullptr || lines > m_lineCapacity || m_coverageBlock == nullptr ||
        m_coverageWords != g_shared.words) {
        const std::int32_t capacity = std::max(lines, m_lineCapacity);
        const std::uint32_t rowWords = g_shared.words + kRowHeader;
        const std::uint64_t coverageBytes =
            std::uint64_t(capacity) * (sizeof(std::uint32_t*) + rowWords * sizeof(std::uint32_t));
        const std::uint64_t deferredBytes = std::uint64_t(capacity) * sizeof(SpanNode*);
        if (coverageBytes > 0xFFFFFFF0u) return false;
        CMEM* coverage = NewGraphicsBlock(static_cast<std::uint32_t>(coverageBytes));
        CMEM* deferred = NewGraphicsBlock(static_cast<std::uint32_t>(deferredBytes));
        if (coverage == nullptr || deferred == nullptr) {
            FreeGraphicsBlock(coverage);
            FreeGraphicsBlock(deferred);
            return false;
        }
        FreeGraphicsBlock(m_coverageBlock);
        FreeGraphicsBlock(m_deferredBlock);
        m_coverageBlock = coverage;
        m_deferredBlock = deferred;
        m_lineCapacity = capacity;
        m_coverageWords = g_shared.words;
        m_heads = reinterpret_cast<SpanNode**>(BlockBytes(m_deferredBlock));
        m_rows = reinterpret_cast<std::uint32_t**>(BlockBytes(m_coverageBlock));
        auto* row = reinterpret_cast<std::uint32_t*>(m_rows + capacity);
        for (std::int32_t y = 0; y < capacity; ++y, row += rowWords)
            m_rows[y] = row;
    }
    return true;
}

bool CSpanBuffer::BeginFrame(CRawSurface& surface, std::int32_t n, std::int32_t flush) {
    if (g_shared.open) g_shared.open->EndFrame(true);
    // A texture kept from a polygon drawn outside the frame goes.
    ReleaseKeptTexture();
    const std::int32_t width = surface.lines.Width();
    const std::int32_t lines = surface.lines.Height();
    std::uint8_t** pixelRows = surface.lines.Rows();
    if (pixelRows == nullptr || width <= 0 || lines <= 0) return false;
    if (!PrepareBlocks(width, lines)) return false;
    if (!g_NodePool.Reserve(static_cast<std::uint32_t>(std::max(n, 0)))) return false;
    m_surface = &surface;
    m_width = width;
    m_lines = lines;
    m_pixelRows = pixelRows;
    flushFlag = flush;
    surface.PublishColourTables();
    const std::uint32_t rowWords = g_shared.words + kRowHeader;
    std::memset(m_rows[0], 0, std::size_t(lines) * rowWords * sizeof(std::uint32_t));
    std::fill(m_heads, m_heads + lines, nullptr);
    g_NodePool.Begin();
    m_depth = 0;
    m_origins[0] = CPoint(0, 0);
    SetOrigin(m_origins[0]);
    m_inFrame = true;
    g_shared.open = this;
    return true;
}

void CSpanBuffer::SetOrigin(CPoint point) {
    RasterOrigin.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(point.x) << 16);
    RasterOrigin.line = point.y;
}

void CSpanBuffer::PushOrigin(CPoint point) {
    // Pushes past the room are counted so that the pops match, but not stored: popping back
    // to such a level takes the deepest origin kept.
    ++m_depth;
    if (m_depth < kOriginCount) m_origins[m_depth] = point;
    if (m_inFrame) SetOrigin(point);
}

void CSpanBuffer::PopOrigin() {
    if (m_depth > 0) {
        --m_depth;
        if (m_inFrame) SetOrigin(m_origins[std::min(m_depth, kOriginCount - 1)]);
        return;
    }
    if (m_inFrame) EndFrame(true);
}

void CSpanBuffer::EndFrame(bool draw) {
    if (draw) {
        // The deferred spans are drawn with the frame's own tables, whichever surface was
        // locked last.
        if (m_surface) m_surface->PublishColourTables();
        Flush();
    }
    g_NodePool.End();
    // A texture kept for a run of polygons is held no longer than the frame.
    ReleaseKeptTexture();
    InverseColourTable = nullptr;
    AverageTable = nullptr;
    ModulateTable = nullptr;
    PixelTable = nullptr;
    RasterOrigin = {0, 0};
    m_inFrame = false;
    m_pixelRows = nullptr;
    m_depth = 0;
    if (g_shared.open == this) g_shared.open = nullptr;
}

void CSpanBuffer::Flush() {
    if (!m_inFrame) return;
    for (std::int32_t y = 0; y < m_lines; ++y) {
        SpanNode* head = m_heads[y];
        if (head == nullptr) continue;
        if (flushFlag) {
            for (SpanNode* node = head; node; node = node->next) {
                if (RasterUseFormerSpans) {
                    RasterDrawDeferredSpan(m_pixelRows[y], *node);
                    continue;
                }
                // The kind word holds the kind times 4; the ends were placed on the line.
                const std::uint32_t kind = static_cast<std::uint32_t>(node->kind >> 2);
                Painter::For(kind).DrawMasked(m_pixelRows[y], *node, node->left.x >> 16,
                                              node->right.x >> 16, node->snapshot);
            }
        }
        g_NodePool.GiveChain(head);
        m_heads[y] = nullptr;
    }
    // No snapshot is held any more.
    g_NodePool.RestartStore();
}

bool CSpanBuffer::TakeChain(SpanNode*& first, SpanNode*& marked, SpanNode*& last, std::uint32_t n,
                            std::uint32_t k) {
    if (!m_inFrame) return false;
    if (g_NodePool.TakeChain(first, marked, last, n, k)) return true;
    Flush();
    return g_NodePool.TakeChain(first, marked, last, n, k);
}

bool CSpanBuffer::TakeChainMarked(SpanNode*& first, SpanNode*& markedK, SpanNode*& markedM,
                                  SpanNode*& last, std::uint32_t n, std::uint32_t k,
                                  std::uint32_t m) {
    if (!m_inFrame) return false;
    if (g_NodePool.TakeChainMarked(first, markedK, markedM, last, n, k, m)) return true;
    Flush();
    return g_NodePool.TakeChainMarked(first, markedK, markedM, last, n, k, m);
}

bool CSpanBuffer::ReserveOpaqueByFlush(std::uint32_t n) {
    if (!m_inFrame || n == 0) return false;
    Flush();
    return g_NodePool.FreeCount() >= n;
}

void CSpanBuffer::DrawOpaqueWide(std::uint32_t* row, void* pixels, const SpanNode& node,
                                 std::int32_t xl, std::int32_t xr, FillSpanRoutine fill,
                                 FillMaskedSpanRoutine fillMasked) {
    const auto first = static_cast<std::uint32_t>(xl) / kWordBits;
    const auto last = static_cast<std::uint32_t>(xr) / kWordBits;
    if (SummaryFull(row[0], first, last)) return;
    std::uint32_t* coverage = row + kRowHeader;
    const std::uint32_t head = kAllOnes >> (static_cast<std::uint32_t>(xl) % kWordBits);
    const std::uint32_t tail = ~(0x7FFFFFFFu >> (static_cast<std::uint32_t>(xr) % kWordBits));
    const std::uint32_t wasFirst = coverage[first], wasLast = coverage[last];
    std::uint32_t overlap = (wasFirst & head) | (wasLast & tail);
    std::uint32_t rest = (~wasFirst & head) | (~wasLast & tail);
    for (std::uint32_t k = first + 1; k < last; ++k) {
        overlap |= coverage[k];
        rest |= ~coverage[k];
    }
    if (rest == 0) return; // every pixel already covered
    row[1] = 1;
    if (overlap == 0)
        fill(pixels, node, xl, xr);
    else
        fillMasked(pixels, node, xl, xr, coverage + first);
    coverage[first] = wasFirst | head;
    for (std::uint32_t k = first + 1; k < last; ++k)
        coverage[k] = kAllOnes;
    coverage[last] = wasLast | tail;
    // The summary keeps a bit for each of the first 32 words: the words between the first and
    // the last are full now, the first and the last when the span filled them.
    if (first >= kWordBits) return;
    const std::uint32_t stop = std::min(last, kWordBits);
    std::uint32_t full =
        static_cast<std::uint32_t>((0xFFFFFFFFull >> (first + 1)) & ~(0xFFFFFFFFull >> stop));
    if (coverage[first] == kAllOnes) full |= 0x80000000u >> first;
    if (last < kWordBits && coverage[last] == kAllOnes) full |= 0x80000000u >> last;
    row[0] |= full;
}

const std::uint32_t* CSpanBuffer::CoverageRow(std::int32_t line) const {
    if (!m_inFrame || line < 0 || line >= m_lines) return nullptr;
    return m_rows[line];
}

bool CSpanBuffer::CoversBox(std::int32_t top, std::int32_t bottom, std::int32_t left,
                            std::int32_t right) const {
    if (!m_inFrame) return false;
    top = std::max(top, 0);
    bottom = std::min(bottom, m_lines - 1);
    left = std::max(left, 0);
    right = std::min(right, m_width - 1);
    if (bottom < top || right < left) return true;
    const auto first = static_cast<std::uint32_t>(left) / kWordBits;
    const auto last = static_cast<std::uint32_t>(right) / kWordBits;
    std::uint32_t head = kAllOnes >> (static_cast<std::uint32_t>(left) % kWordBits);
    std::uint32_t tail = ~(0x7FFFFFFFu >> (static_cast<std::uint32_t>(right) % kWordBits));
    if (first == last) head = tail &= head;
    // The summary bits of the box's words (none when it reaches past the 32nd word), and the
    // rows one after the other in the coverage block.
    const std::uint32_t summary =
        last < kWordBits
            ? static_cast<std::uint32_t>((0xFFFFFFFFull >> first) & ~(0xFFFFFFFFull >> (last + 1)))
            : 0;
    const std::size_t stride = m_coverageWords + kRowHeader;
    const std::uint32_t* row = m_rows[top];
    if (last <= first + 1) {
        // A box of one or two words a line (a small polygon's): the lines' words ANDed together
        // four lines at a time, without a branch a line on what the coverage holds; the box is
        // covered while the AND keeps every bit of the box's part of each word.
        const std::uint32_t* coverage = row + kRowHeader;
        const auto lines = static_cast<std::size_t>(bottom - top + 1);
        const auto covered = [&](std::uint32_t heads, std::uint32_t tails) {
            return ((head & ~heads) | (tail & ~tails)) == 0;
        };
        std::uint32_t heads = kAllOnes, tails = kAllOnes;
        std::size_t k = 0;
        if (first == last) {
            // One word a line: head and tail are one mask.
            const std::uint32_t* words = coverage + first;
            for (; k + 4 <= lines; k += 4) {
                heads &= words[k * stride] & words[(k + 1) * stride] &
                         words[(k + 2) * stride] & words[(k + 3) * stride];
                if ((head & ~heads) != 0) return false;
            }
            for (; k < lines; ++k)
                heads &= words[k * stride];
            return (head & ~heads) == 0;
        }
        const std::uint32_t* firsts = coverage + first;
        const std::uint32_t* lasts = coverage + last;
        for (; k + 4 <= lines; k += 4) {
            heads &= firsts[k * stride] & firsts[(k + 1) * stride] & firsts[(k + 2) * stride] &
                     firsts[(k + 3) * stride];
            tails &= lasts[k * stride] & lasts[(k + 1) * stride] & lasts[(k + 2) * stride] &
                     lasts[(k + 3) * stride];
            if (!covered(heads, tails)) return false;
        }
        for (; k < lines; ++k) {
            heads &= firsts[k * stride];
            tails &= lasts[k * stride];
        }
        return covered(heads, tails);
    }
    for (std::int32_t line = top; line <= bottom; ++line, row += stride) {
        if (summary != 0 && (row[0] & summary) == summary) continue;
        const std::uint32_t* coverage = row + kRowHeader;
        std::uint32_t open = (head & ~coverage[first]) | (tail & ~coverage[last]);
        for (std::uint32_t k = first + 1; k < last; ++k)
            open |= ~coverage[k];
        if (open != 0) return false;
    }
    return true;
}

// The coverage bits of a placed span, word by word: the words between its first and last are
// whole. The former path reads the first and last words from the mask tables.
struct CSpanBuffer::SpanWords {
    std::uint32_t first, last;
    std::uint32_t head, tail;

    static SpanWords Of(const Placement& at, bool former) {
        if (former)
            return {at.first, at.last, g_shared.leftMasks[at.xl][at.first],
                    g_shared.rightMasks[at.xr][at.last]};
        return {at.first, at.last, kAllOnes >> (static_cast<std::uint32_t>(at.xl) % kWordBits),
                ~(0x7FFFFFFFu >> (static_cast<std::uint32_t>(at.xr) % kWordBits))};
    }
    std::uint32_t Bits(std::uint32_t k) const {
        return (k == first ? head : kAllOnes) & (k == last ? tail : kAllOnes);
    }
};

inline bool CSpanBuffer::Place(std::int32_t line, SpanNode& node, Placement& at) const {
    node.left.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(node.left.x) +
                                            static_cast<std::uint32_t>(RasterOrigin.x));
    node.right.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(node.right.x) +
                                             static_cast<std::uint32_t>(RasterOrigin.x));
    if (line < 0 || line >= m_lines) return false;
    // The renderers clip to the surface; a span reaching past it anyway is cut to it (its
    // colours and texels then spread over the part kept).
    at.xl = std::max(node.left.x >> 16, 0);
    at.xr = std::min(node.right.x >> 16, m_width - 1);
    if (at.xr < at.xl) return false;
    if (at.xl != node.left.x >> 16) node.left.x = at.xl * 65536;
    if (at.xr != node.right.x >> 16) node.right.x = at.xr * 65536;
    at.first = static_cast<std::uint32_t>(at.xl) / kWordBits;
    at.last = static_cast<std::uint32_t>(at.xr) / kWordBits;
    return true;
}

inline void CSpanBuffer::InsertOpaque(std::int32_t line, SpanNode* node, const Painter& painter) {
    Placement at;
    if (!m_inFrame || !Place(line, *node, at)) return;
    void* pixels = m_pixelRows[line];
    if (!SpanBufferActive) {
        painter.Draw(pixels, *node, at.xl, at.xr);
        return;
    }
    std::uint32_t* row = m_rows[line];
    if (SummaryFull(row[0], at.first, at.last)) return;
    const SpanWords span = SpanWords::Of(at, painter.former);
    std::uint32_t* coverage = row + kRowHeader;
    bool visible = true; // wholly
    if (row[1] != 0) {
        std::uint32_t overlap = 0, rest = 0;
        for (std::uint32_t k = at.first; k <= at.last; ++k) {
            const std::uint32_t bits = span.Bits(k);
            overlap |= bits & coverage[k];
            rest |= bits & ~coverage[k];
        }
        if (rest == 0) return; // every pixel already covered
        visible = overlap == 0;
    }
    row[1] = 1;
    if (visible) {
        painter.Draw(pixels, *node, at.xl, at.xr);
    } else {
        // Drawn through the coverage as it was, then covered.
        painter.DrawMasked(pixels, *node, at.xl, at.xr, coverage + at.first);
    }
    for (std::uint32_t k = at.first; k <= at.last; ++k)
        coverage[k] |= span.Bits(k);
    UpdateSummary(row, at.first, at.last);
}

void CSpanBuffer::InsertSpan(std::int32_t line, SpanNode* node, std::uint32_t kind) {
    InsertOpaque(line, node, Painter::For(kind));
    g_NodePool.GiveNode(node);
}

void CSpanBuffer::InsertDeferredSpan(std::int32_t line, SpanNode* node, std::uint32_t kind) {
    InsertDeferred(line, node, kind, Painter::For(kind));
}

void CSpanBuffer::InsertChain(std::int32_t topLine, SpanNode* first, std::uint32_t kind) {
    if (RasterUseFormerSpans) {
        RasterWalkEdges(*this, topLine, first, kind);
        return;
    }
    kind &= 0xFF;
    const Painter painter = Painter::For(kind);
    std::int32_t line = topLine + RasterOrigin.line;
    if (IsDeferredSpanKind(kind)) {
        const auto kindWord = static_cast<std::uint16_t>(kind * 4);
        for (SpanNode* node = first; node != nullptr; ++line) {
            // The insertion gives the node back to the pool or keeps it, either way with
            // another link.
            SpanNode* const next = node->next;
            Placement at;
            if (!m_inFrame || !Place(line, *node, at)) {
                g_NodePool.GiveNode(node);
                node = next;
                continue;
            }
            // A span of one or two coverage words in the scene (a sprite's or a small
            // polygon's) is tested and its coverage kept here; the others as one at a time.
            if (!SpanBufferActive || at.last > at.first + 1) {
                KeepDeferred(line, node, kind, painter, at);
                node = next;
                continue;
            }
            const std::uint32_t* coverage = m_rows[line] + kRowHeader;
            std::uint32_t head = kAllOnes >> (static_cast<std::uint32_t>(at.xl) % kWordBits);
            std::uint32_t tail = ~(0x7FFFFFFFu >> (static_cast<std::uint32_t>(at.xr) % kWordBits));
            if (at.first == at.last) head = tail &= head;
            const std::uint32_t wasFirst = coverage[at.first], wasLast = coverage[at.last];
            const std::uint32_t words = at.last - at.first + 1;
            std::uint32_t* snapshot = nullptr;
            if (((head & ~wasFirst) | (tail & ~wasLast)) != 0) {
                snapshot = g_NodePool.AllocWords(words);
                if (snapshot == nullptr) {
                    // The store is full: the deferred spans so far are drawn now, which
                    // empties it.
                    Flush();
                    snapshot = g_NodePool.AllocWords(words);
                }
            }
            if (snapshot == nullptr) {
                g_NodePool.GiveNode(node);
            } else {
                snapshot[0] = wasFirst;
                snapshot[words - 1] = wasLast;
                node->snapshot = snapshot;
                node->kind = kindWord;
                node->next = m_heads[line];
                m_heads[line] = node;
            }
            node = next;
        }
        return;
    }
    // Opaque spans are drawn at once: the chain goes back to the pool whole.
    SpanNode* last = first;
    std::uint32_t n = 0;
    for (SpanNode* node = first; node != nullptr; node = node->next, ++line, ++n) {
        InsertOpaque(line, node, painter);
        last = node;
    }
    if (n != 0) g_NodePool.GiveChain(first, last, n);
}

void CSpanBuffer::InsertDeferred(std::int32_t line, SpanNode* node, std::uint32_t kind,
                                 const Painter& painter) {
    Placement at;
    if (!m_inFrame || !Place(line, *node, at)) {
        g_NodePool.GiveNode(node);
        return;
    }
    KeepDeferred(line, node, kind, painter, at);
}

void CSpanBuffer::KeepDeferred(std::int32_t line, SpanNode* node, std::uint32_t kind,
                               const Painter& painter, const Placement& at) {
    void* pixels = m_pixelRows[line];
    if (!SpanBufferActive) {
        g_NodePool.GiveNode(node);
        painter.Draw(pixels, *node, at.xl, at.xr);
        return;
    }
    const std::uint32_t* row = m_rows[line];
    const std::uint32_t* coverage = row + kRowHeader;
    bool hidden = SummaryFull(row[0], at.first, at.last);
    if (!hidden) {
        const SpanWords span = SpanWords::Of(at, painter.former);
        std::uint32_t rest = 0;
        for (std::uint32_t k = at.first; k <= at.last; ++k)
            rest |= span.Bits(k) & ~coverage[k];
        hidden = rest == 0;
    }
    if (hidden) {
        g_NodePool.GiveNode(node);
        return;
    }
    const std::uint32_t words = at.last - at.first + 1;
    std::uint32_t* snapshot = g_NodePool.AllocWords(words);
    if (snapshot == nullptr) {
        // The store is full: the deferred spans so far are drawn now, which empties it.
        Flush();
        snapshot = g_NodePool.AllocWords(words);
        if (snapshot == nullptr) {
            g_NodePool.GiveNode(node);
            return;
        }
    }
    std::memcpy(snapshot, coverage + at.first, words * sizeof(std::uint32_t));
    node->snapshot = snapshot;
    node->kind = static_cast<std::uint16_t>((kind & 0xFF) * 4);
    node->next = m_heads[line];
    m_heads[line] = node;
}

// ---- the fill of uncovered pixels ---------------------------------------------------------

namespace {

// For each byte of clear bits (bit 7 the first pixel), the masks of its eight pixels in memory
// order: all ones where the bit is set, for 8-bit and for 16-bit pixels.
struct ClearMaskTable {
    std::uint8_t bytes[256][8];
    std::uint16_t pixels[256][8];

    constexpr ClearMaskTable() : bytes{}, pixels{} {
        for (std::uint32_t b = 0; b < 256; ++b) {
            for (std::uint32_t j = 0; j < 8; ++j) {
                const bool set = ((b >> (7 - j)) & 1) != 0;
                bytes[b][j] = set ? 0xFF : 0;
                pixels[b][j] = set ? 0xFFFF : 0;
            }
        }
    }
};
constexpr ClearMaskTable kClearMasks;

#if defined(__x86_64__) && defined(__GNUC__)
#define KALV_MASKED_FILL 1

// The bits of a word in the opposite order: a coverage word's first pixel (bit 31) becomes
// lane 0 of a mask.
struct ReversedBytes {
    std::uint8_t of[256] = {};
    constexpr ReversedBytes() {
        for (std::uint32_t b = 0; b < 256; ++b) {
            for (std::uint32_t j = 0; j < 8; ++j)
                of[b] |= static_cast<std::uint8_t>(((b >> j) & 1) << (7 - j));
        }
    }
};
constexpr ReversedBytes kReversed;

std::uint32_t Reversed(std::uint32_t word) {
    return std::uint32_t{kReversed.of[word & 0xFF]} << 24 |
           std::uint32_t{kReversed.of[(word >> 8) & 0xFF]} << 16 |
           std::uint32_t{kReversed.of[(word >> 16) & 0xFF]} << 8 | kReversed.of[word >> 24];
}

bool HasMaskedStores() {
    static const bool has =
        __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    return has;
}

// The pixel into the 32 pixels (of 1 or 2 bytes) from p whose lane bit is set; the others are
// not touched.
[[gnu::target("avx512f,avx512bw,avx512vl")]] void
StoreThroughMask(std::uint8_t* p, std::uint32_t lanes, std::uint32_t bytes, std::uint16_t pixel) {
    if (bytes == 1)
        _mm256_mask_storeu_epi8(p, lanes, _mm256_set1_epi8(static_cast<char>(pixel)));
    else
        _mm512_mask_storeu_epi16(p, lanes, _mm512_set1_epi16(static_cast<short>(pixel)));
}
#endif

// The pixel the fillers in use draw for the background node, and its size in bytes: 1 or 2 for
// the fillers of a bank, 0 when they are not a bank's.
struct Background {
    std::uint32_t bytes = 0;
    std::uint16_t pixel = 0;
    std::uint64_t pattern = 0; // the pixel repeated over eight bytes

    static Background OfFillers() {
        Background b;
        const FillSpanRoutine fill = RasterFillers.fill[0];
        if (fill == RasterFillerBanks[kRasterBank8].fill[0])
            b.bytes = 1;
        else if (fill == RasterFillerBanks[kRasterBank555].fill[0] ||
                 fill == RasterFillerBanks[kRasterBankPixelTable].fill[0])
            b.bytes = 2;
        std::uint16_t drawn[2] = {0, 0};
        if (b.bytes != 0) fill(drawn, RasterBackgroundNode, 0, 0);
        b.pixel = b.bytes == 1 ? *reinterpret_cast<const std::uint8_t*>(drawn) : drawn[0];
        b.pattern =
            b.bytes == 1 ? BytePattern(static_cast<std::uint8_t>(b.pixel)) : PixelPattern(b.pixel);
        return b;
    }

    // Pixels from x to end - 1, x < end. The short runs between covered pixels are written as
    // a few stores rather than through a call or a vector loop's set-up.
    void Fill(std::uint8_t* row, std::uint32_t x, std::uint32_t end) const {
        const std::size_t n = (end - x) * bytes;
        std::uint8_t* p = row + std::size_t{x} * bytes;
        if (n <= 16)
            FillSmall(p, pattern, n);
        else if (bytes == 1)
            std::memset(p, pixel, n);
        else
            std::fill(reinterpret_cast<std::uint16_t*>(p), reinterpret_cast<std::uint16_t*>(p + n),
                      pixel);
    }

    // Every pixel before width whose coverage bit is clear. Stretches of wholly clear words are
    // filled at once; a word with covered pixels is blended through its clear bits, without a
    // branch per run; the part of a last word short of 32 pixels is filled run by run.
    void FillClear(std::uint8_t* row, const std::uint32_t* mask, std::uint32_t width) const {
        constexpr std::uint32_t kNoRun = ~0u;
        std::uint32_t open = kNoRun; // where the stretch of clear words so far began
        const std::uint32_t whole = width / kWordBits * kWordBits;
        std::uint32_t base = 0;
        for (; base < whole; base += kWordBits) {
            const std::uint32_t clear = ~*mask++;
            if (clear == kAllOnes) {
                if (open == kNoRun) open = base;
                continue;
            }
            if (open != kNoRun) {
                Fill(row, open, base);
                open = kNoRun;
            }
            if (clear != 0) Blend(row, base, clear);
        }
        if (open != kNoRun) Fill(row, open, base);
        if (base == width) return;
        // The last word's bits past the width stand for no pixel of the fill.
        std::uint32_t clear = ~*mask & ~(kAllOnes >> (width - base));
        while (clear != 0) {
            const auto at = static_cast<std::uint32_t>(std::countl_zero(clear));
            const auto stop = at + static_cast<std::uint32_t>(std::countl_one(clear << at));
            Fill(row, base + at, base + stop);
            clear = stop < kWordBits ? clear & (kAllOnes >> stop) : 0;
        }
    }

    // The 32 pixels from x whose bit is set in clear (bit 31 the first) become the pixel; the
    // others are written back as they are. By one masked store where the processor has them,
    // else eight pixels at a time through the mask table.
    void Blend(std::uint8_t* row, std::uint32_t x, std::uint32_t clear) const {
        std::uint8_t* p = row + std::size_t{x} * bytes;
#if defined(KALV_MASKED_FILL)
        if (HasMaskedStores()) {
            StoreThroughMask(p, Reversed(clear), bytes, pixel);
            return;
        }
#endif
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t bits = (clear >> (24 - 8 * k)) & 0xFF;
            if (bytes == 1) {
                BlendEight(p + 8 * k, kClearMasks.bytes[bits]);
            } else {
                BlendEight(p + 16 * k, kClearMasks.pixels[bits]);
                BlendEight(p + 16 * k + 8, kClearMasks.pixels[bits] + 4);
            }
        }
    }

    // Eight bytes at p take the pattern where the mask's bytes are all ones.
    void BlendEight(std::uint8_t* p, const void* maskBytes) const {
        std::uint64_t m, pixels;
        std::memcpy(&m, maskBytes, sizeof m);
        std::memcpy(&pixels, p, sizeof pixels);
        pixels = (pixels & ~m) | (pattern & m);
        std::memcpy(p, &pixels, sizeof pixels);
    }
};

} // namespace

void RasterFlushLines(std::int32_t width, std::int32_t lines) {
    CSpanBuffer* buffer = CSpanBuffer::Open();
    if (buffer == nullptr) return;
    width = std::min(width, buffer->Width());
    lines = std::min(lines, buffer->Lines());
    if (width <= 0) return;
    const std::uint32_t fullWords = static_cast<std::uint32_t>(width) / kWordBits;
    const std::uint32_t rest = static_cast<std::uint32_t>(width) % kWordBits;
    // The fast path fills the clear runs itself with the one pixel the fillers draw.
    const Background background = RasterUseFormerSpans ? Background{} : Background::OfFillers();
    for (std::int32_t y = 0; y < lines; ++y) {
        const std::uint32_t* row = buffer->CoverageRow(y);
        // A line whose first width pixels are all covered is passed over without reading
        // its mask (0xFFC00000 in the summary for 320 pixels).
        bool covered = fullWords == 0 || SummaryFull(row[0], 0, fullWords - 1);
        if (covered && rest != 0) {
            const std::uint32_t bits = ~(kAllOnes >> rest);
            covered = (row[kRowHeader + fullWords] & bits) == bits;
        }
        if (covered) continue;
        if (background.bytes != 0)
            background.FillClear(static_cast<std::uint8_t*>(buffer->PixelRow(y)), row + kRowHeader,
                                 static_cast<std::uint32_t>(width));
        else if (RasterUseFormerSpans)
            RasterDrawMaskedSpan(buffer->PixelRow(y), RasterBackgroundNode, 0, width - 1, 0,
                                 row + kRowHeader);
        else
            RasterFillers.fillMasked[0](buffer->PixelRow(y), RasterBackgroundNode, 0, width - 1,
                                        row + kRowHeader);
    }
}
