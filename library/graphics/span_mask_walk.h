// The walk of a span through a coverage mask: the runs of clear bits drawn, those of set bits
// passed over, shared by the run routines' dispatch and the whole-span fillers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

// Alternates draw runs over clear coverage bits and skip runs over set ones for count pixels
// from xl; mask points at the word that holds pixel xl, and pixel x is bit 31 - (x mod 32) of
// its word. Within a word the run length comes from the leading bits that match, so whole
// words of 0 or of all ones go 32 pixels at a time.
template <class Draw, class Skip>
void WalkCoverage(std::int32_t xl, std::uint32_t count, const std::uint32_t* mask, Draw&& draw,
                  Skip&& skip) {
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
            skip(run);
        else
            draw(run);
        position += run;
    }
}
