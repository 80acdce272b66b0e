// Bounds-checked reads of a model part and the check a model passes before it is drawn.
#include "port/model_reader.h"

#include "core/output_stream.h"

#include <set>
#include <vector>

// Reads little-endian values out of a model part's bytes and walks the part's tables, naming the
// first thing that does not fit. CheckModel first proves the header and the table offsets, then
// fills in the vertex and box counts that the Checker walks compare indices with, so those counts
// must be set before Ranges and Tree run. A walk may read a count from any offset, because a read
// outside the section gives 0. An empty string means the model passed; CheckModelReported turns
// that into a bool and a line on cerr.
ModelReader::ModelReader(const void* section, std::size_t sectionBytes, std::size_t partOffset)
    : m_header(static_cast<const std::uint8_t*>(section) +
               (partOffset <= sectionBytes ? partOffset : sectionBytes)),
      m_size(partOffset <= sectionBytes ? sectionBytes - partOffset : 0) {}

std::uint16_t ModelReader::U16(std::size_t offset) const {
    if (!Holds(offset, 2)) return 0;
    return static_cast<std::uint16_t>(m_header[offset] | (m_header[offset + 1] << 8));
}

// The four bytes are tested together first, so a dword that straddles the end reads as 0 and not
// as its lower half alone.
std::uint32_t ModelReader::U32(std::size_t offset) const {
    if (!Holds(offset, 4)) return 0;
    return U16(offset) | (static_cast<std::uint32_t>(U16(offset + 2)) << 16);
}

// Each component is bounds-checked on its own, so a vector cut off by the end keeps the components
// inside and has 0 for the rest.
ShortVector ModelReader::Vector(std::size_t offset) const {
    return {static_cast<std::int16_t>(U16(offset)), static_cast<std::int16_t>(U16(offset + 2)),
            static_cast<std::int16_t>(U16(offset + 4)), static_cast<std::int16_t>(U16(offset + 6))};
}

namespace {

using namespace ModelHeader;

struct Checker {
    const ModelReader& m;
    std::uint32_t vertexCount = 0;
    std::uint32_t boxCount = 0;

    // The table holds a group count, the offset of the distances, then 8-byte groups: three normal
    // words and a fourth word with the upper bits of their plane counts.
    std::string Planes() const {
        const std::uint64_t table = m.Dword(kPlanes);
        const std::uint32_t groups = m.U32(table);
        if (!m.Holds(table + 8, 8ull * groups)) return "split-plane groups past the data";
        std::uint64_t planes = 0;
        for (std::uint32_t g = 0; g < groups; ++g) {
            const std::uint64_t at = table + 8 + 8ull * g;
            const std::uint32_t d = m.U16(at + 6);
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t word = m.U16(at + 2ull * static_cast<unsigned>(k));
                // A count has eight bits: the upper five come from the fourth word, the lower
                // three from the normal word. For k = 1, d = 0x0040 and word = 0x001B the count is
                // (2 << 3) | 3 = 19, and the normal lies at byte 0x18 of its table.
                const std::uint32_t count = (((d >> (5 * k)) & 0x1F) << 3) | (word & 7);
                if (count != 0 && !m.Holds(m.At(kNormals, word & 0xFFF8), 8))
                    return "normal offset past the normal table";
                planes += count;
            }
        }
        if (planes > kModelMaxPlanes) return "plane count " + std::to_string(planes);
        // The distances are found from the start of this table, not from the header, and take two
        // bytes per plane.
        if (!m.Holds(table + m.U32(table + 4), 2 * planes)) return "plane distances past the data";
        return {};
    }

    // The layout is a box count, one range word per box, a pair count, 8-byte pairs of a range
    // word and two box indices, and one last range word. The extra 4 bytes in the two Holds calls
    // cover the pair count and that last word.
    std::string Ranges() const {
        const std::uint64_t table = m.Dword(kRanges);
        const std::uint32_t boxes = m.U32(table);
        if (!m.Holds(table + 4, 4ull * boxes + 4)) return "vertex ranges past the data";
        const std::uint64_t pairsAt = table + 4 + 4ull * boxes;
        const std::uint32_t pairs = m.U32(pairsAt);
        if (!m.Holds(pairsAt + 4, 8ull * pairs + 4)) return "vertex ranges past the data";
        std::vector<std::uint32_t> words;
        for (std::uint32_t i = 0; i < boxes; ++i)
            words.push_back(m.U32(table + 4 + 4ull * i));
        for (std::uint32_t i = 0; i < pairs; ++i) {
            words.push_back(m.U32(pairsAt + 4 + 8ull * i));
            const std::uint32_t pair = m.U32(pairsAt + 8 + 8ull * i);
            if ((pair & 0xFFFF) >= boxCount || (pair >> 16) >= boxCount)
                return "box pair past the box table";
        }
        words.push_back(m.U32(pairsAt + 4 + 8ull * pairs));
        // The two halves of a range word must not add up to more than the vertex count: with 100
        // vertices, 0x000A005A gives 90 + 10 and passes, while 0x000B005A gives 101 and fails.
        for (const std::uint32_t w : words)
            if (w != 0 && (w & 0xFFFF) + (w >> 16) > vertexCount)
                return "vertex range past the vertex list";
        return {};
    }

    // The offset counts 4-byte words from the polygon table. The corner count lies at byte 64 and
    // the 2-byte indices start at 68, so four corners end at 76, exactly the size of a record.
    std::string Polygon(std::uint32_t wordOffset) const {
        const std::uint64_t at = m.At(kPolygons, 4ull * wordOffset);
        if (!m.Holds(at, kModelPolygonBytes)) return "polygon past the polygon table";
        const std::uint32_t corners = m.U16(at + 64);
        if (corners != 3 && corners != 4)
            return "polygon with " + std::to_string(corners) + " vertices";
        for (std::uint32_t i = 0; i < corners; ++i)
            if (m.U16(at + 68 + 2 * i) >= vertexCount)
                return "polygon vertex index past the vertices";
        return {};
    }

    // The groups at `at`; `at` moves past them.
    std::string Groups(std::uint64_t& at, std::uint32_t count) const {
        for (std::uint32_t g = 0; g < count; ++g) {
            if (!m.Holds(at, 4)) return "BSP tree past the data";
            // Only the low byte of a group's first word is the box index; the upper byte is
            // ignored here.
            if ((m.U16(at) & 0xFF) >= boxCount) return "polygon group box past the box table";
            const std::uint32_t entries = m.U16(at + 2);
            if (!m.Holds(at + 4, 4ull * entries)) return "BSP tree past the data";
            for (std::uint32_t e = 0; e < entries; ++e) {
                const std::uint64_t entry = at + 4 + 4ull * e;
                if (m.U16(entry) >= kModelMaxPlanes) return "plane number past the planes";
                if (auto bad = Polygon(m.U16(entry + 2)); !bad.empty()) return bad;
            }
            // A group is 4 bytes plus 4 per entry, so three entries move `at` on by 16. Tree
            // relies on this to find what follows the groups.
            at += 4 + 4ull * entries;
        }
        return {};
    }

    // Every node once; a child lies after its node, so the walk ends.
    std::string Tree() const {
        const std::uint64_t tree = m.Dword(kBsp);
        std::vector<std::uint32_t> pending = {0};
        std::set<std::uint32_t> seen;
        while (!pending.empty()) {
            const std::uint32_t node = pending.back();
            pending.pop_back();
            // Two nodes may name the same child; its groups are then walked only once.
            if (!seen.insert(node).second) continue;
            std::uint64_t at = tree + 4ull * node;
            if (!m.Holds(at, 8)) return "BSP tree past the data";
            if (m.U16(at) >= kModelMaxPlanes) return "plane number past the planes";
            for (int side = 1; side <= 2; ++side) {
                const std::uint32_t child = m.U16(at + 2ull * static_cast<unsigned>(side));
                // Children are word offsets from the start of the tree. The root lies at 0, so 0
                // can stand for no child.
                if (child == 0) continue;
                if (child <= node) return "BSP child before its node";
                pending.push_back(child);
            }
            // The 8-byte node holds the plane, two children and the first group count. Behind the
            // first groups comes a 4-byte word whose upper half counts the second groups, so that
            // count can be found only after the first groups are walked.
            const std::uint32_t first = m.U16(at + 6);
            at += 8;
            if (auto bad = Groups(at, first); !bad.empty()) return bad;
            if (!m.Holds(at, 4)) return "BSP tree past the data";
            const std::uint32_t second = m.U16(at + 2);
            at += 4;
            if (auto bad = Groups(at, second); !bad.empty()) return bad;
        }
        return {};
    }
};

} // namespace

std::string CheckModel(const ModelReader& m) {
    if (!m.HasHeader()) return "header past the section";
    // Each table must have room for at least its first dword, since the counts read below come
    // from there.
    for (const int dword :
         {kVertices, kNormals, kPolygons, kBsp, kPlanes, kBoxes, kRanges, kTextures})
        if (!m.Holds(m.Dword(dword), 4))
            return "table offset past the section (dword " + std::to_string(dword) + ")";
    Checker c{m};
    c.vertexCount = m.Dword(kVertexCount);
    if (c.vertexCount > kModelMaxVertices) return "vertex count " + std::to_string(c.vertexCount);
    if (!m.Holds(m.Dword(kVertices), 8ull * c.vertexCount)) return "vertex list past the data";
    c.boxCount = m.U32(m.Dword(kBoxes));
    if (c.boxCount > kModelMaxBoxes) return "box count " + std::to_string(c.boxCount);
    if (!m.Holds(m.Dword(kBoxes) + 4, 12ull * c.boxCount)) return "box table past the data";
    // All three walks run before the loop looks at the first result, so none of them may rely on
    // an earlier one having passed.
    for (auto bad : {c.Planes(), c.Ranges(), c.Tree()})
        if (!bad.empty()) return bad;
    // The ids start behind the count, and one more dword after the last id must lie inside the
    // section too.
    const std::uint32_t textures = m.U32(m.Dword(kTextures));
    if (!m.Holds(m.Dword(kTextures) + 4, 4ull * textures + 4)) return "texture list past the data";
    return {};
}

bool CheckModelReported(const ModelReader& model, int file, int sector, int count) {
    const std::string what = CheckModel(model);
    if (what.empty()) return true;
    if (cerr != nullptr)
        *cerr << "Model [" << file << ":" << sector << ":" << count << "] damaged: " << what.c_str()
              << " (models.cpp)\n";
    return false;
}
