// Read access to a model part in place in its section. Table offsets stay offsets in the
// data (the part's header counts them from itself); every view is bounded by the end of the
// section, so a damaged file can make a view empty but never reach past the section.
// CheckModel walks everything the renderer will walk and answers what is wrong, once, so
// that a model that passes can be trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "port/fixed_math.h"

// Header dwords.
namespace ModelHeader {
constexpr int kVertices = 1;
constexpr int kVertexCount = 2;
constexpr int kNormals = 3;
constexpr int kPolygons = 5;
constexpr int kBsp = 7;
constexpr int kPlanes = 8;
constexpr int kBoxes = 9;
constexpr int kRanges = 10;
constexpr int kTextures = 13;
constexpr int kPick = 14;
constexpr int kNeedsPrimitiveSpace = 17;
constexpr int kSortGroup = 18;
constexpr int kNextPart = 19;
constexpr std::size_t kSize = 80;
} // namespace ModelHeader

// What the renderer's buffers hold.
constexpr std::uint32_t kModelMaxVertices = 2048;
constexpr std::uint32_t kModelMaxBoxes = 256;
constexpr std::uint32_t kModelMaxPlanes = 2048;
constexpr std::uint32_t kModelPolygonBytes = 76;

class ModelReader {
public:
    // A part whose header lies `partOffset` bytes into a section of `sectionBytes` bytes.
    ModelReader(const void* section, std::size_t sectionBytes, std::size_t partOffset);

    // Whether the header itself lies inside the section.
    bool HasHeader() const { return m_size >= ModelHeader::kSize; }
    std::uint32_t Dword(int index) const { return U32(4 * static_cast<std::size_t>(index)); }
    // Bytes from the header to the end of the section.
    std::size_t Size() const { return m_size; }
    // Whether `bytes` bytes at `offset` (from the header) lie inside the section.
    bool Holds(std::uint64_t offset, std::uint64_t bytes) const {
        return offset <= m_size && bytes <= m_size - offset;
    }
    // Little-endian reads at a byte offset from the header; 0 outside the section.
    std::uint16_t U16(std::size_t offset) const;
    std::uint32_t U32(std::size_t offset) const;
    ShortVector Vector(std::size_t offset) const;

    // Offset of table `dword` plus `bytes` inside it, from the header.
    std::uint64_t At(int dword, std::uint64_t bytes = 0) const { return Dword(dword) + bytes; }
    ShortVector VertexAt(std::uint32_t index) const {
        return Vector(At(ModelHeader::kVertices, 8ull * index));
    }
    const std::uint8_t* Header() const { return m_header; }

private:
    const std::uint8_t* m_header;
    std::size_t m_size;
};

// Empty when the part can be drawn safely; otherwise what is wrong with it.
std::string CheckModel(const ModelReader& model);

// CheckModel for the model of (file, first sector, sector count); a damaged one writes
// "Model [file:sector:count] damaged: <what> (models.cpp)" on cerr. Answers whether it passed.
bool CheckModelReported(const ModelReader& model, int file, int sector, int count);
