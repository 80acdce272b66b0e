// Resource ids and resource types: the 32-bit name of every resource (file index and entry
// number) and the table of four-character type codes.
#pragma once

#include <cstdint>

// Bits 0 to 15: the entry number within its file, 1-based. Bits 16 to 23: the file index,
// 0 the root CTR file and n + 1 child file n. Bits 24 to 31 are not part of the id. The id 0
// ends id lists.
using ResourceId = std::uint32_t;

constexpr std::uint32_t ResourceEntry(ResourceId id) {
    return id & 0xFFFF;
}
constexpr std::uint32_t ResourceFileIndex(ResourceId id) {
    return (id >> 16) & 0xFF;
}
constexpr ResourceId MakeResourceId(std::uint32_t fileIndex, std::uint32_t entry) {
    return ((fileIndex & 0xFF) << 16) | (entry & 0xFFFF);
}
// The id with the bits that are not part of it cleared.
constexpr ResourceId MaskResourceId(ResourceId id) {
    return id & 0x00FFFFFF;
}

// A four-character code as a 32-bit constant, the first character in the high byte.
constexpr std::uint32_t FourCC(const char (&code)[5]) {
    return (std::uint32_t{static_cast<std::uint8_t>(code[0])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(code[1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(code[2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(code[3])};
}

// Resource type numbers.
namespace ResourceType {
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kInt = 1;
constexpr std::uint32_t kString = 2;
constexpr std::uint32_t kBool = 3;
constexpr std::uint32_t kImage = 4;
constexpr std::uint32_t kPalette = 5;
constexpr std::uint32_t kColour = 6;
constexpr std::uint32_t kList = 7;
constexpr std::uint32_t kResource = 8;
constexpr std::uint32_t kZrle = 9;
constexpr std::uint32_t kBitmap = 10;
constexpr std::uint32_t kPatch = 11;
constexpr std::uint32_t kEffect = 12;
constexpr std::uint32_t kTune = 13;
constexpr std::uint32_t kBinary = 14;
constexpr std::uint32_t kTexture = 15;
constexpr std::uint32_t kClut = 16;
constexpr std::uint32_t kFrame = 17;
constexpr std::uint32_t kMovie = 18;
constexpr std::uint32_t kFunctionBlock = 19;
constexpr std::uint32_t kFunction = 20;
constexpr std::uint32_t kCtrFile = 21;
constexpr std::uint32_t kDirectory = 22;
constexpr std::uint32_t kFrameList = 23; // a "LIST" of pointer frames
constexpr std::uint32_t kFont = 24;      // a "LIST" of glyphs
constexpr std::uint32_t kAny = 25;       // matches every entry when iterating a directory
constexpr std::uint32_t kCount = 26;
} // namespace ResourceType

// The code of each type number. Types whose codes are equal match in every type test (7, 23
// and 24 are all "LIST"); they differ only in the class the factory makes.
extern const std::uint32_t g_ResourceTypeCodes[ResourceType::kCount];

// The code of a type number; 0 for a number outside the table.
std::uint32_t ResourceTypeCode(std::uint32_t type);
// Whether the two type numbers have the same code.
bool SameResourceType(std::uint32_t a, std::uint32_t b);
