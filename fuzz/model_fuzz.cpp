// A model read in place from any section bytes: the check walks every table, range, polygon
// and BSP node the renderer will walk, part after part along the chain, and never reads
// outside the section whatever the offsets and counts say.
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/model_reader.h"

namespace {

// Parts of one model followed through dword 19; a chain longer than this is damaged anyway.
constexpr int kMostParts = 64;

} // namespace

// Input: the part offset as two little-endian bytes, then the section's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // An allocation of exactly the section's size, so that a read past it is caught.
    const std::vector<std::uint8_t> section(data + 2, data + size);
    std::size_t offset = static_cast<std::size_t>(data[0] | (data[1] << 8));
    if (offset > section.size()) offset = section.size();
    const std::size_t modelStart = offset;
    for (int part = 0; part < kMostParts; ++part) {
        const ModelReader model(section.data(), section.size(), offset);
        if (!CheckModel(model).empty() || !model.HasHeader()) break;
        const std::uint32_t next = model.Dword(ModelHeader::kNextPart);
        if (next == 0) break;
        const std::uint64_t at = modelStart + 4ull * next;
        if (at <= offset || at > section.size()) break;
        offset = static_cast<std::size_t>(at);
    }
    return 0;
}
