// The span buffer, the software rasteriser's hidden-surface store, and the node pool its spans
// come from.
//
// Every span of a frame goes through the buffer of the frame's top surface. While the active
// flag is set (the 3D scene), it keeps a coverage bit per pixel of every line: an opaque span
// draws only the pixels no earlier span covered and covers them, and a deferred span
// (semi-transparent, or of a kind with bit 2) keeps a copy of the coverage under it and is
// drawn over the finished opaque picture when the frame ends. With the flag clear, every span
// is drawn at once, in the order it comes. Main thread only; one frame is open at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/point_rect.h"
#include "graphics/span_dispatch.h"

class CMEM;
class CRawSurface;

// The words of a coverage row before its mask: the summary (bit 31 - k set when mask word k is
// all ones) and the touched word (0 until a span of the frame reaches the line).
constexpr std::uint32_t kCoverageHeaderWords = 2;

// Hidden-surface removal works only while this is 1. The scene renderer sets it around the
// scene's draw loop and clears it after.
extern std::int32_t SpanBufferActive;

// Fills with colour 0 every pixel from x = 0 to width - 1 of frame lines 0 to lines - 1 that
// no span has covered this frame; the coverage stays as it is. Both counts are cut to the
// frame's surface. Nothing happens outside a frame.
void RasterFlushLines(std::int32_t width, std::int32_t lines);

// The fixed pool of span nodes with its free list, and the store of coverage snapshots.
class CNodePool {
public:
    // The store's room: 0x20000 bytes of 32-bit words.
    static constexpr std::uint32_t kSnapshotWords = 0x20000 / sizeof(std::uint32_t);

    // Makes a pool of n nodes when the count differs (and the store, once); false when the
    // memory cannot be had, which leaves no pool.
    bool Reserve(std::uint32_t n);
    // Every node is free, to be taken in address order, and the store is empty. The nodes are
    // linked as they are taken (the former path links them all here).
    void Begin();
    // The free list is void until the next Begin.
    void End();
    // Frees the nodes and the store.
    void Release();

    // One node, or null when none is free.
    SpanNode* TakeNode();
    // n nodes, linked in order, the last one's next null: first, the one at position k (the
    // first when k lies beyond the chain) and the last. False, taking nothing, when fewer
    // than n are free.
    bool TakeChain(SpanNode*& first, SpanNode*& marked, SpanNode*& last, std::uint32_t n,
                   std::uint32_t k);
    // The same with the nodes at positions k and m.
    bool TakeChainMarked(SpanNode*& first, SpanNode*& markedK, SpanNode*& markedM, SpanNode*& last,
                         std::uint32_t n, std::uint32_t k, std::uint32_t m);
    // Give nodes back; null is ignored.
    void GiveNode(SpanNode* node);
    void GiveChain(SpanNode* first);
    // A chain of n nodes from first to last, linked.
    void GiveChain(SpanNode* first, SpanNode* last, std::uint32_t n);

    // n words of the snapshot store, or null when it has not that many left.
    std::uint32_t* AllocWords(std::uint32_t n);
    // The store is empty again (no snapshot is in use).
    void RestartStore() { m_storeIndex = 0; }

    std::uint32_t Count() const { return m_count; }
    std::uint32_t FreeCount() const { return m_freeCount; }
    bool IsOpen() const { return m_open; }

private:
    SpanNode* Nodes() const;
    // The next free node: the last one given back, else the first never taken this frame.
    SpanNode* Pop();
    // Takes n (at least one, at most the free count) nodes from the head, noting the first and
    // the nodes at the given positions; answers the last.
    SpanNode* Cut(std::uint32_t n, std::uint32_t k, std::uint32_t m, SpanNode*& first,
                  SpanNode*& markedK, SpanNode*& markedM);

    CMEM* m_nodes = nullptr;
    std::uint32_t m_count = 0;
    // The nodes given back, last first, and after them those from m_fresh on.
    SpanNode* m_free = nullptr;
    SpanNode* m_base = nullptr;
    std::uint32_t m_fresh = 0;
    // The last chain cut from fresh nodes alone: its first node and the fresh mark before it.
    struct FreshCut {
        SpanNode* first = nullptr;
        std::uint32_t fresh = 0;
    };
    FreshCut m_undo;
    std::uint32_t m_freeCount = 0;
    CMEM* m_store = nullptr;
    std::uint32_t m_storeIndex = 0;
    bool m_open = false;
};

// The one pool. It holds no destructor: the last span buffer gives its memory back.
extern CNodePool g_NodePool;

// One per top surface; children of other surfaces draw through their top surface's buffer at
// their position (PushOrigin).
class CSpanBuffer final : public CSpanInserter {
public:
    // In library memory; a span buffer that cannot be had is null.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer);

    // Origins a frame can hold: its own and three nested children.
    static constexpr std::int32_t kOriginCount = 4;

    CSpanBuffer();
    ~CSpanBuffer();
    CSpanBuffer(const CSpanBuffer&) = delete;
    CSpanBuffer& operator=(const CSpanBuffer&) = delete;

    // Starts a frame of the surface, whose pixels are locked: a pool of n nodes, cleared
    // coverage, origin (0, 0), the surface's rows and colour tables published. flush says
    // whether a flush draws the deferred spans (1 for a child of the screen) or only drops
    // them. A frame still open (this buffer's or another's) is ended first. False when the
    // memory cannot be had or the surface has no rows: then nothing is drawn until the next
    // frame.
    bool BeginFrame(CRawSurface& surface, std::int32_t n, std::int32_t flush);
    // A child surface's frame inside the open one: its position in the frame becomes the
    // drawing origin.
    void PushOrigin(CPoint point);
    // Back to the origin before the last push; without a push it ends the frame: the deferred
    // spans are drawn and the published rows and tables withdrawn.
    void PopOrigin();
    // Draws every deferred span over its snapshot (when the flush flag allows) and gives its
    // node back.
    void Flush();

    // A polygon's chain of n nodes from the pool (see CNodePool). While the pool is short the
    // deferred spans are drawn early and their nodes taken; false when even then there are
    // not n nodes.
    bool TakeChain(SpanNode*& first, SpanNode*& marked, SpanNode*& last, std::uint32_t n,
                   std::uint32_t k);
    bool TakeChainMarked(SpanNode*& first, SpanNode*& markedK, SpanNode*& markedM, SpanNode*& last,
                         std::uint32_t n, std::uint32_t k, std::uint32_t m);

    // The insertions RasterWalkEdges makes: line is a frame line, the node's x ends are
    // relative to the drawing origin.
    void InsertSpan(std::int32_t line, SpanNode* node, std::uint32_t kind) override;
    void InsertDeferredSpan(std::int32_t line, SpanNode* node, std::uint32_t kind) override;
    // What RasterWalkEdges does with this buffer, the span routines chosen once for the chain.
    void InsertChain(std::int32_t topLine, SpanNode* first, std::uint32_t kind);

    // Whether the spans of a polygon of the kind are drawn as its edges are walked (see
    // COpaqueSpans) instead of through a node chain: the opaque kinds, unless the former path
    // is in use.
    static bool DrawsWithoutChain(std::uint32_t kind) {
        return !RasterUseFormerSpans && !IsDeferredSpanKind(kind & 0xFF);
    }
    // Whether an opaque polygon of n lines is drawn: as with a chain, the pool must have n
    // nodes free, the deferred spans being drawn early when it has not; false when even then
    // it has not, or outside a frame. No node is taken: the spans are drawn at once.
    bool ReserveOpaque(std::uint32_t n) {
        return (m_inFrame && n != 0 && g_NodePool.FreeCount() >= n) || ReserveOpaqueByFlush(n);
    }

    bool InFrame() const { return m_inFrame; }
    CRawSurface* Surface() const { return m_surface; }
    std::int32_t Depth() const { return m_depth; }
    // The coverage row of a frame line: summary word, touched word, then the mask words
    // (pixel x is bit 31 - x mod 32 of mask word x / 32). Null outside the frame's lines.
    const std::uint32_t* CoverageRow(std::int32_t line) const;
    // Whether no pixel of frame lines top to bottom, x from left to right, both cut to the
    // frame, is left uncovered: then no opaque span inside that box draws anything. An empty
    // box is covered; outside a frame nothing is.
    bool CoversBox(std::int32_t top, std::int32_t bottom, std::int32_t left,
                   std::int32_t right) const;
    // The frame's pixel row of a line (valid lines only) and the frame's size.
    std::uint8_t* PixelRow(std::int32_t line) const { return m_pixelRows[line]; }
    std::int32_t Width() const { return m_width; }
    std::int32_t Lines() const { return m_lines; }

    // The buffer whose frame is open, or null.
    static CSpanBuffer* Open();

    // Cleared while the off-screen page is drawn, so that the frame ended for it drops its
    // deferred spans instead of drawing them.
    std::int32_t flushFlag = 1;

private:
    // Where a span lies on its line, after the origin and the cut to the surface.
    struct Placement {
        std::int32_t xl;
        std::int32_t xr;
        std::uint32_t first; // mask words
        std::uint32_t last;
    };
    bool Place(std::int32_t line, SpanNode& node, Placement& at) const;
    struct SpanWords;
    // The routines that draw the spans of one kind.
    struct Painter;
    // Draws and covers the node's span; the node stays the caller's.
    void InsertOpaque(std::int32_t line, SpanNode* node, const Painter& painter);
    void InsertDeferred(std::int32_t line, SpanNode* node, std::uint32_t kind,
                        const Painter& painter);
    // The same for a node placed on its line.
    void KeepDeferred(std::int32_t line, SpanNode* node, std::uint32_t kind, const Painter& painter,
                      const Placement& at);
    // The opaque insertion of a span reaching over more than two coverage words.
    // ReserveOpaque when the pool is short: the deferred spans are drawn early.
    bool ReserveOpaqueByFlush(std::uint32_t n);
    void DrawOpaqueWide(std::uint32_t* row, void* pixels, const SpanNode& node, std::int32_t xl,
                        std::int32_t xr, FillSpanRoutine fill, FillMaskedSpanRoutine fillMasked);
    friend class COpaqueSpans;
    bool PrepareBlocks(std::int32_t width, std::int32_t lines);
    void EndFrame(bool draw);
    void SetOrigin(CPoint point);

    CMEM* m_deferredBlock = nullptr;
    CMEM* m_coverageBlock = nullptr;
    std::int32_t m_lines = 0;
    std::int32_t m_width = 0;
    CRawSurface* m_surface = nullptr;
    CPoint m_origins[kOriginCount];
    std::int32_t m_depth = 0;

    // Room the blocks were made for.
    std::int32_t m_lineCapacity = 0;
    std::uint32_t m_coverageWords = 0;
    SpanNode** m_heads = nullptr;
    std::uint32_t** m_rows = nullptr;
    std::uint8_t** m_pixelRows = nullptr;
    bool m_inFrame = false;
};

// The opaque spans of one polygon on the fast path, drawn one by one as the renderer walks the
// polygon's edges, with no node taken: each span is cut to the frame, tested against the
// coverage of its line (one or two words for a span of up to 33 pixels), drawn whole or through the
// coverage by the fillers of the kind, and covered. The pixels are those the chain's insertion
// draws for the same ends.
class COpaqueSpans {
public:
    // topLine: the polygon's first line, relative to the drawing origin.
    COpaqueSpans(CSpanBuffer& buffer, std::uint32_t kind, std::int32_t topLine)
        : m_buffer(buffer), m_fill(RasterFillers.fill[kind & kSpanKindMask]),
          m_fillMasked(RasterFillers.fillMasked[kind & kSpanKindMask]),
          m_pixelRows(buffer.m_pixelRows), m_rows(buffer.m_rows),
          m_originX(static_cast<std::uint32_t>(RasterOrigin.x)),
          m_topLine(topLine + RasterOrigin.line), m_lines(buffer.m_lines), m_width(buffer.m_width),
          m_active(SpanBufferActive != 0) {}

    // The span of the polygon's line i (from 0); its x ends are relative to the drawing origin.
    void Draw(std::uint32_t i, const SpanNode& node) const {
        DrawWith(
            i, node.left.x, node.right.x,
            [this, &node](void* pixels, std::int32_t xl, std::int32_t xr) {
                m_fill(pixels, node, xl, xr);
            },
            [&node]() -> const SpanNode& { return node; });
    }

    // The same from the span's x ends (16.16), a span drawn whole by fill(pixels, xl, xr)
    // instead of the kind's filler (which it must match pixel for pixel), so that a caller that
    // knows the kind and the bank draws it inline; node() gives the span's node where the
    // fillers draw it (through the coverage, or over more than two coverage words).
    template <class Fill, class Node>
    [[gnu::always_inline]] void DrawWith(std::uint32_t i, std::int32_t leftX, std::int32_t rightX,
                                         const Fill& fill, const Node& node) const {
        DrawWith(
            i, leftX, rightX, fill,
            [this, &node](void* pixels, std::int32_t xl, std::int32_t xr,
                          const std::uint32_t* mask) { m_fillMasked(pixels, node(), xl, xr, mask); },
            node);
    }

    // Covers a span's bits head of its first coverage word (that held wasFirst) and tail of its
    // last (the same word, or the next), and marks each word now full in the line's summary,
    // which keeps a bit for each of the first 32 words.
    [[gnu::always_inline]] static void Cover(std::uint32_t* row, std::uint32_t first,
                                             std::uint32_t last, std::uint32_t head,
                                             std::uint32_t tail, std::uint32_t wasFirst) {
        std::uint32_t* coverage = row + kCoverageHeaderWords;
        coverage[first] = wasFirst | head;
        coverage[last] |= tail;
        if (coverage[first] == 0xFFFFFFFFu && first < 32) row[0] |= 0x80000000u >> first;
        if (coverage[last] == 0xFFFFFFFFu && last < 32) row[0] |= 0x80000000u >> last;
    }

    // The same, a span of up to two coverage words that the coverage partly hides drawn by
    // fillMasked(pixels, xl, xr, mask) instead of the kind's filler through the mask (mask at
    // the coverage word of pixel xl, as the fillers take it).
    template <class Fill, class FillMasked, class Node>
    [[gnu::always_inline]] void DrawWith(std::uint32_t i, std::int32_t leftX, std::int32_t rightX,
                                         const Fill& fill, const FillMasked& fillMasked,
                                         const Node& node) const {
        const std::int32_t line = m_topLine + static_cast<std::int32_t>(i);
        if (line < 0 || line >= m_lines) return;
        // A span reaching past the frame is cut to it (its colours and texels then spread over
        // the part kept).
        const std::int32_t xl = std::max(Moved(leftX), 0);
        const std::int32_t xr = std::min(Moved(rightX), m_width - 1);
        if (xr < xl) return;
        void* pixels = m_pixelRows[line];
        if (!m_active) {
            fill(pixels, xl, xr);
            return;
        }
        std::uint32_t* row = m_rows[line];
        const auto first = static_cast<std::uint32_t>(xl) / 32;
        const auto last = static_cast<std::uint32_t>(xr) / 32;
        if (last > first + 1) {
            m_buffer.DrawOpaqueWide(row, pixels, node(), xl, xr, m_fill, m_fillMasked);
            return;
        }
        // The span's bits in its first word and in its last (the same word, or the next).
        std::uint32_t head = 0xFFFFFFFFu >> (static_cast<std::uint32_t>(xl) % 32);
        std::uint32_t tail = ~(0x7FFFFFFFu >> (static_cast<std::uint32_t>(xr) % 32));
        if (first == last) head = tail &= head;
        std::uint32_t* coverage = row + kCoverageHeaderWords;
        const std::uint32_t wasFirst = coverage[first], wasLast = coverage[last];
        if (((head & ~wasFirst) | (tail & ~wasLast)) == 0) return; // every pixel covered
        row[1] = 1;
        if (((head & wasFirst) | (tail & wasLast)) == 0)
            fill(pixels, xl, xr);
        else
            fillMasked(pixels, xl, xr, coverage + first);
        Cover(row, first, last, head, tail, wasFirst);
    }

    // DrawWith for a span of at most 32 pixels (its x ends at most 31 pixels apart) whose painter
    // stores only the pixels the coverage leaves clear: paint(pixels, xl, count, open) draws the
    // count pixels from xl (the span cut to the frame) whose bits are set in open, pixel
    // xl + p at bit 31 - p. The span is covered as DrawWith covers it.
    template <class Paint>
    [[gnu::always_inline]] void DrawOpen(std::uint32_t i, std::int32_t leftX, std::int32_t rightX,
                                         const Paint& paint) const {
        const std::int32_t line = m_topLine + static_cast<std::int32_t>(i);
        if (line < 0 || line >= m_lines) return;
        const std::int32_t xl = std::max(Moved(leftX), 0);
        const std::int32_t xr = std::min(Moved(rightX), m_width - 1);
        if (xr < xl) return;
        const auto count = static_cast<std::uint32_t>(xr - xl) + 1;
        void* pixels = m_pixelRows[line];
        if (!m_active) {
            paint(pixels, xl, count, 0xFFFFFFFFu << (32 - count));
            return;
        }
        std::uint32_t* row = m_rows[line];
        const auto offset = static_cast<std::uint32_t>(xl) % 32;
        const auto first = static_cast<std::uint32_t>(xl) / 32;
        const auto last = static_cast<std::uint32_t>(xr) / 32;
        std::uint32_t head = 0xFFFFFFFFu >> offset;
        std::uint32_t tail = ~(0x7FFFFFFFu >> (static_cast<std::uint32_t>(xr) % 32));
        if (first == last) head = tail &= head;
        std::uint32_t* coverage = row + kCoverageHeaderWords;
        const std::uint32_t wasFirst = coverage[first], wasLast = coverage[last];
        const std::uint32_t openFirst = head & ~wasFirst;
        const std::uint32_t openLast = first == last ? 0 : tail & ~wasLast;
        if ((openFirst | openLast) == 0) return; // every pixel covered
        row[1] = 1;
        const std::uint64_t open = (std::uint64_t{openFirst} << 32 | openLast) << offset;
        paint(pixels, xl, count, static_cast<std::uint32_t>(open >> 32));
        Cover(row, first, last, head, tail, wasFirst);
    }

    // Whether the spans of a polygon of n lines whose ends lie between the whole pixels left and
    // right (relative to the drawing origin) can go straight to the rows through DrawDirect: the
    // span buffer is off and every line and pixel lies inside the frame.
    bool Direct(std::uint32_t n, std::int32_t left, std::int32_t right) const {
        const std::int32_t xl =
            Moved(static_cast<std::int32_t>(static_cast<std::uint32_t>(left) << 16));
        const std::int32_t xr =
            Moved(static_cast<std::int32_t>(static_cast<std::uint32_t>(right) << 16));
        return !m_active && m_topLine >= 0 && static_cast<std::int64_t>(m_topLine) + n <= m_lines &&
               xl >= 0 && xr < m_width && xl <= xr;
    }
    // DrawWith for such a polygon: the span drawn whole, as DrawWith would draw it.
    template <class Fill>
    [[gnu::always_inline]] void DrawDirect(std::uint32_t i, std::int32_t leftX, std::int32_t rightX,
                                           const Fill& fill) const {
        const std::int32_t xl = Moved(leftX), xr = Moved(rightX);
        if (xr >= xl) fill(m_pixelRows[m_topLine + static_cast<std::int32_t>(i)], xl, xr);
    }

private:
    std::int32_t Moved(std::int32_t x) const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + m_originX) >> 16;
    }

    CSpanBuffer& m_buffer;
    FillSpanRoutine m_fill;
    FillMaskedSpanRoutine m_fillMasked;
    // The frame's rows and size, copied so that a caller's copy of these spans keeps them in
    // registers across the pixel stores.
    std::uint8_t** m_pixelRows;
    std::uint32_t** m_rows;
    std::uint32_t m_originX;
    std::int32_t m_topLine;
    std::int32_t m_lines;
    std::int32_t m_width;
    bool m_active;
};
