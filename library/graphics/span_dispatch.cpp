// Span dispatch and the coverage-mask walk.
#include "graphics/span_dispatch.h"

#include <algorithm>
#include <bit>

namespace {

// Alternates draw runs over clear coverage bits and skip runs over set ones for count
// pixels from xl. Within a word the run length comes from the leading bits that match, so
// whole words of 0 or of all ones go 32 pixels at a time.
void WalkMask(const SpanRoutineBank& bank, std::uint32_t kind, std::int32_t xl, std::uint32_t count,
              const std::uint32_t* mask) {
    // Positions count from the most significant bit of the first word.
    std::uint32_t position = static_cast<std::uint32_t>(xl) & 31;
    const std::uint32_t end = position + count;
    while (position < end) {
        const bool covered = ((mask[position >> 5] << (position & 31)) & 0x80000000u) != 0;
        const std::uint32_t flip = covered ? 0xFFFFFFFFu : 0;
        std::uint32_t runEnd = position;
        while (runEnd < end) {
            const std::uint32_t offset = runEnd & 31;
            const std::uint32_t alike = std::min<std::uint32_t>(
                static_cast<std::uint32_t>(std::countl_zero((mask[runEnd >> 5] ^ flip) << offset)),
                32 - offset);
            runEnd += alike;
            if (alike < 32 - offset) break;
        }
        const std::uint32_t run = std::min(runEnd, end) - position;
        if (covered)
            bank.skipRun[kind](run);
        else
            bank.drawRun[kind](run);
        position += run;
    }
}

} // namespace

void RasterSelectBank(std::int32_t mode, std::uint16_t mask) {
    if (mode == 0) {
        RasterDispatch = RasterBanks[kRasterBank8];
    } else if (mode == 2) {
        BlendMask = mask;
        RasterDispatch = RasterBanks[kRasterBankPixelTable];
    } else {
        RasterDispatch = RasterBanks[kRasterBank555];
    }
}

void RasterDrawSpan(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr,
                    std::uint32_t kind) {
    if (xr < xl) return;
    kind &= kSpanKindMask;
    if (RasterDispatch.beginSpan[kind](row, node, xl, xr - xl))
        RasterDispatch.drawRun[kind](static_cast<std::uint32_t>(xr - xl) + 1);
}

void RasterDrawMaskedSpan(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr,
                          std::uint32_t kind, const std::uint32_t* mask) {
    if (xr < xl) return;
    kind &= kSpanKindMask;
    if (RasterDispatch.beginSpan[kind](row, node, xl, xr - xl))
        WalkMask(RasterDispatch, kind, xl, static_cast<std::uint32_t>(xr - xl) + 1, mask);
}

void RasterDrawDeferredSpan(void* row, const SpanNode& node) {
    RasterDrawMaskedSpan(row, node, node.left.x >> 16, node.right.x >> 16,
                         static_cast<std::uint32_t>(node.kind >> 2), node.snapshot);
}

const SpanNode RasterBackgroundNode = {};

void RasterWalkEdges(CSpanInserter& inserter, std::int32_t topLine, SpanNode* first,
                     std::uint32_t kind) {
    kind &= 0xFF;
    const bool deferred = IsDeferredSpanKind(kind);
    std::int32_t line = topLine + RasterOrigin.line;
    for (SpanNode* node = first; node != nullptr; ++line) {
        // The insertion may give the node back to the pool, which reuses its link.
        SpanNode* const next = node->next;
        if (deferred)
            inserter.InsertDeferredSpan(line, node, kind);
        else
            inserter.InsertSpan(line, node, kind);
        node = next;
    }
}
