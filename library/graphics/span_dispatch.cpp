// Span dispatch and the coverage-mask walk.
#include "graphics/span_dispatch.h"

#include "graphics/span_mask_walk.h"

namespace {

// Passes skipped runs on as well as drawn ones, since the run routines get only a length and must
// keep their place in the span themselves. It indexes the bank by kind unchecked, so callers mask
// kind and call beginSpan first.
void WalkMask(const SpanRoutineBank& bank, std::uint32_t kind, std::int32_t xl, std::uint32_t count,
              const std::uint32_t* mask) {
    WalkCoverage(
        xl, count, mask, [&](std::uint32_t run) { bank.drawRun[kind](run); },
        [&](std::uint32_t run) { bank.skipRun[kind](run); });
}

} // namespace

bool RasterUseFormerSpans = false;
bool RasterUseSpanVectors = true;
RasterBank RasterBankInUse = kRasterBank8;

void RasterSelectBank(std::int32_t mode, std::uint16_t mask) {
    RasterBank bank = kRasterBank555;
    if (mode == 0) {
        bank = kRasterBank8;
    } else if (mode == 2) {
        // Written in mode 2 only; the other modes ignore mask and leave the earlier BlendMask
        // standing.
        BlendMask = mask;
        bank = kRasterBankPixelTable;
    }
    // These three change together, so the run routines, the fillers and RasterBankInUse describe
    // the same bank.
    RasterDispatch = RasterBanks[bank];
    RasterFillers = RasterFillerBanks[bank];
    RasterBankInUse = bank;
}

void RasterDrawSpan(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr,
                    std::uint32_t kind) {
    // Without this, xl 5 and xr 3 would make the unsigned count below 0xFFFFFFFF.
    if (xr < xl) return;
    kind &= kSpanKindMask;
    // beginSpan takes the steps between the end pixels, drawRun the pixels: 10 to 13 gives 3 and
    // 4. A false answer ends the span without a run.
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
    // The shift drops the 16 fraction bits of each end, so 0x000A8000 becomes pixel 10.
    RasterDrawMaskedSpan(row, node, node.left.x >> 16, node.right.x >> 16,
                         static_cast<std::uint32_t>(node.kind >> 2), node.snapshot);
}

const SpanNode RasterBackgroundNode = {};

void RasterWalkEdges(CSpanInserter& inserter, std::int32_t topLine, SpanNode* first,
                     std::uint32_t kind) {
    kind &= 0xFF;
    // Decided once, as the whole chain shares one kind.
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
