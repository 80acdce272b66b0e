// The resource types the resource-class target makes from raw bytes, chosen by the first byte
// of its input (shared with the seed writer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/resource_id.h"

namespace kalv::fuzz {

constexpr std::uint32_t kFuzzedTypes[] = {
    ResourceType::kInt,     ResourceType::kString, ResourceType::kBool,   ResourceType::kImage,
    ResourceType::kPalette, ResourceType::kColour, ResourceType::kList,   ResourceType::kZrle,
    ResourceType::kBitmap,  ResourceType::kEffect, ResourceType::kBinary, ResourceType::kTexture,
    ResourceType::kClut,    ResourceType::kFrame,  ResourceType::kMovie,  ResourceType::kFrameList,
    ResourceType::kFont,
};
constexpr std::size_t kFuzzedTypeCount = sizeof kFuzzedTypes / sizeof kFuzzedTypes[0];
// Bit 7 of the selector: no graphics or sound driver takes the resources.
constexpr std::uint8_t kWithoutDrivers = 0x80;

// The selector byte of a type (with drivers).
constexpr std::uint8_t SelectorOf(std::uint32_t type) {
    for (std::size_t i = 0; i < kFuzzedTypeCount; ++i)
        if (kFuzzedTypes[i] == type) return static_cast<std::uint8_t>(i);
    return 0;
}

} // namespace kalv::fuzz
