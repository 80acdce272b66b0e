// A model read in place from any section bytes. First the check alone, over a copy of exactly
// the section's size so that a read past it is caught: it walks every table, range, polygon
// and BSP node the renderer will walk, part after part along the chain. Then through the model
// cache: the bytes are added as a loaded section, so that every part of the chain gets a node
// and is relocated and checked at once; each part the cache lets be drawn is measured, and
// the model is released and freed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/model_reader.h"
#include "port/models.h"
#include "port/sections.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"

namespace {

// Parts of one model followed through dword 19; a chain longer than this is damaged anyway.
constexpr int kMostParts = 64;
constexpr std::size_t kSectionsMemory = 0x200000;

void CheckChain(const std::vector<std::uint8_t>& section, std::size_t offset) {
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
}

void ThroughTheCache(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    kalv::test::LibraryHeap heap{0x400000, 1024};
    kalv::test::LibraryStreams streams;
    SetupMM(static_cast<std::int32_t>(kSectionsMemory));
    const std::int32_t section =
        Allocate(static_cast<std::int32_t>(bytes.size() / kSectorSize + 1));
    if (section >= 0) {
        auto* data = static_cast<std::uint8_t*>(SectionAddress(section));
        std::memset(data, 0,
                    static_cast<std::size_t>(g_SectionRecords[section].sectors) * kSectorSize);
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        SetSectionFlags(section, SectionFlag::kLoaded);
        ResetModelCache();
        const std::int32_t node = AddLoadedModel(section, static_cast<std::int32_t>(offset / 4), 0);
        for (int part = node; part >= 0; part = ModelNodeAt(part).nextPart) {
            std::int16_t extent[2];
            if (DrawableModel(part)) ModelNodeExtent(part, extent);
        }
        ReleaseModel(node);
        FreeAllReleasedModels();
        ResetModelCache();
    }
    ResetBuffer();
}

} // namespace

// Input: the part offset as two little-endian bytes, then the section's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size - 2 > kSectionsMemory / 2) return 0;
    // An allocation of exactly the section's size, so that a read past it is caught.
    const std::vector<std::uint8_t> section(data + 2, data + size);
    std::size_t offset = static_cast<std::size_t>(data[0] | (data[1] << 8));
    if (offset > section.size()) offset = section.size();
    CheckChain(section, offset);
    ThroughTheCache(section, offset);
    return 0;
}
