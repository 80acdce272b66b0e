// Blocks of the game data and the saved game addressed by byte position: one field's position,
// width and place in its record, and the check that a map of them covers its block.
#pragma once

#include <cstdint>
#include <span>

// One field of a block as the game data and the saved game address it: its byte position in
// the block, its width in bytes (1, 2 or 4), and where it lies in the record (kNoField for a
// pointer that lives only in memory).
struct BlockField {
    std::uint16_t position = 0;
    std::uint8_t width = 0;
    std::uint16_t offset = 0;
};
constexpr std::uint16_t kNoField = 0xFFFF;

// Whether the fields follow each other without gaps from position 0 to the block's size.
constexpr bool CoversBlock(std::span<const BlockField> fields, std::int32_t size) {
    std::int32_t next = 0;
    for (const BlockField& f : fields) {
        if (f.position != next) return false;
        next += f.width;
    }
    return next == size;
}
