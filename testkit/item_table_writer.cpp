// The item and Location tables of a new game, and the item models' pack.
#include "testkit/item_table_writer.h"

#include <stdexcept>
#include <string>

#include "world/item_model_table.h"

namespace kalv::testkit {

// Packs the item and Location tables and the item models' pack into bytes. The two table writers
// append fixed-size records in array order, so an entry's index alone gives its position; the pack
// writer instead puts each model at the sectors the item model table fixes for its number and
// leaves zeros between.
Bytes ItemTableWriter::Build() const {
    Bytes out;
    for (const ItemKindRecord& k : kinds) {
        const std::uint8_t record[20] = {
            k.number,    k.flags,     k.secondGeneric, k.firstGeneric, k.model,
            k.groupByte, k.itemClass, k.skill,         k.defaultBits,  k.spareA[0],
            k.spareA[1], k.spareA[2], k.value,         k.weight,       k.coverName,
            k.useFlag,   k.known,     k.spareB[0],     k.spareB[1],    k.spareB[2]};
        out.insert(out.end(), std::begin(record), std::end(record));
    }
    for (const ItemInstanceRecord& i : instances) {
        // Bits 0-15 kind, 16 held, 17 set from condition 50 up, 18-24 condition, 25-30 default
        // bits. Kind 188, held, at condition 60 gives 0x00F300BC.
        const std::uint32_t word0 =
            i.kind | std::uint32_t{i.held} << 16 | std::uint32_t{i.condition >= 50} << 17 |
            std::uint32_t{i.condition & 0x7Fu} << 18 | std::uint32_t{i.defaultBits & 0x3Fu} << 25;
        // Bits 0-11 holder, 12 in use, 14-19 user; bit 13 stays clear. Wider values are cut by the
        // masks.
        const std::uint32_t word1 = (i.holder & 0xFFFu) | std::uint32_t{i.inUse} << 12 |
                                    std::uint32_t{i.user & 0x3Fu} << 14;
        // The cast to 16 bits keeps a negative x from spreading its sign over y: x = -1, y = 2
        // gives 0x0002FFFF.
        const std::uint32_t word2 =
            static_cast<std::uint16_t>(i.x) | std::uint32_t{static_cast<std::uint16_t>(i.y)} << 16;
        for (const std::uint32_t w : {word0, word1, word2}) {
            const Bytes b = LE32(w);
            out.insert(out.end(), b.begin(), b.end());
        }
    }
    return out;
}

Bytes LocationTableWriter::Build() const {
    Bytes out;
    for (const LocationRecord& l : locations) {
        for (const std::uint16_t w :
             {static_cast<std::uint16_t>(l.deck), l.cell, static_cast<std::uint16_t>(l.place)}) {
            const Bytes b = LE16(w);
            out.insert(out.end(), b.begin(), b.end());
        }
        out.insert(out.end(), l.bytes.begin(), l.bytes.end());
        out.push_back(l.flags);
        out.insert(out.end(), l.more.begin(), l.more.end());
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

Bytes ObjectsPackWriter::Build() const {
    namespace imt = item_model_table;
    Bytes out;
    for (const auto& [number, model] : models) {
        // A number outside the table gets a count of 0, which the check below refuses.
        const imt::Sectors at = number >= 0 && number < imt::kFirstEmitterModel
                                    ? imt::kModelSectors[static_cast<std::size_t>(number)]
                                    : imt::Sectors{0, 0};
        const Bytes bytes = ModelBytes(model);
        if (at.count == 0 || bytes.size() > std::size_t{at.count} * kModelSectorSize)
            throw std::logic_error("item model " + std::to_string(number) +
                                   " does not fit its sectors");
        const std::size_t begin = std::size_t{at.first} * kModelSectorSize;
        const std::size_t end = begin + std::size_t{at.count} * kModelSectorSize;
        // Only ever grows the pack: a model with lower sectors may come after one with higher
        // sectors and must not cut it off.
        if (out.size() < end) out.resize(end, 0);
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(begin));
    }
    return out;
}

} // namespace kalv::testkit
