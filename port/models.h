// The model cache: model nodes handed out by (file number, first sector, sector count),
// shared between identical requests, kept after release for reuse until memory runs short,
// loaded into sections at the end of each frame, relocated and checked once, with their
// texture lists resident. A node is named by its index; the later parts of a multi-part model
// hang from the first part's next-part chain.
//
// A part's data stays in its section as written: its table offsets are not turned into
// addresses. The node keeps the section and the part's offset and a cached address of the
// part's header, refreshed when the section shows the moved bit; ModelReader resolves the
// tables from there, bounded by the section.
#pragma once

#include <cstdint>
#include <optional>

#include "port/model_reader.h"

constexpr int kModelNodeCount = 255;
// The node answered when no node can be had; nothing is ever written into it.
constexpr int kModelGuardNode = 255;

// Bits of a node's flags.
namespace ModelFlag {
constexpr std::uint8_t kReady = 0x01;        // relocated and checked
constexpr std::uint8_t kNotRelocated = 0x02; // a part not yet relocated
constexpr std::uint8_t kDrawable = 0x04;     // drawable although not ready
constexpr std::uint8_t kReleased = 0x08;     // kept for reuse
constexpr std::uint8_t kMultiPart = 0x10;    // one part of a multi-part request
constexpr std::uint8_t kMarked = 0x20;       // marked by MarkModelsUsingTexture
constexpr std::uint8_t kQueued = 0x40;       // waiting for a section
constexpr std::uint8_t kDamaged = 0x80;      // failed its check: never drawn
} // namespace ModelFlag

struct ModelNode {
    // The part's header in its section (null until loaded); refreshed when the section moves.
    const std::uint8_t* data = nullptr;
    std::int16_t sectors = 0;     // the sector count asked for (0 = the whole file)
    std::int16_t section = -1;    // the section once loaded
    std::int32_t partOffset = 0;  // of this part's header in the section, in 32-bit words
    std::int16_t firstSector = 0; // in the file; -1 for models made from data in a section
    std::int16_t alias = -1;      // a node drawn instead while this one is not ready; the world's
    std::uint8_t file = 0;        // the numbered-data file
    std::uint8_t userValue = 0;   // the caller's tag
    std::uint8_t spare = 0;
    std::uint8_t flags = 0;
    std::int16_t next = -1; // links in one of the five lists (-1 none)
    std::int16_t previous = -1;
    std::int16_t nextPart = -1; // the following part of the same model (-1 for the last)
};

// Node 0..255 (255 is the guard node).
ModelNode& ModelNodeAt(int index);

// A reader of the node's part when it may be drawn: ready or marked drawable, and not damaged.
// Empty otherwise, and for indices outside 0..254.
std::optional<ModelReader> DrawableModel(int index);
