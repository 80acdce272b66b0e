// Writers of the figures' files: ANIM.ASC, the sequence files, the limb pack and LIMBS.PCK.
#include "testkit/figure_files.h"

#include <stdexcept>

#include "world/figure_tables.h"

namespace kalv::testkit {

namespace ft = figure_tables;

namespace {

// Low byte first, whatever the host's byte order.
void FigAppend16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void FigAppend32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The check comes before the mask because the mask alone would wrap silently: 1024 would pack as
// 0. A negative value keeps its low ten bits in two's complement, so -1 becomes 0x3FF and -512
// becomes 0x200.
std::uint32_t PackedField(std::int32_t value, std::int32_t low, std::int32_t high) {
    if (value < low || value > high)
        throw std::invalid_argument("a packed field out of range: " + std::to_string(value));
    return static_cast<std::uint32_t>(value) & 0x3FFu;
}

// A table: an i16 offset per entry from the table's start, then the entries.
Bytes FigOffsetTable(const std::vector<Bytes>& entries) {
    Bytes table;
    // The first entry follows the offsets, two bytes for each entry. Entries of 3 and 5 bytes get
    // offsets 4 and 7, in a table of 12 bytes. Offsets are cut to 16 bits, so the whole table has
    // to stay small enough for them.
    std::size_t at = 2 * entries.size();
    for (const Bytes& e : entries) {
        FigAppend16(table, static_cast<std::uint16_t>(at));
        at += e.size();
    }
    for (const Bytes& e : entries)
        table.insert(table.end(), e.begin(), e.end());
    return table;
}

// Only ever grows the bytes, so callers can pad to a place that the file has already passed
// without losing data.
void FigPadTo(Bytes& bytes, std::size_t size) {
    if (bytes.size() < size) bytes.resize(size, 0);
}

// Rounds up to a whole sector; a size already on a sector boundary, zero included, stays as it is.
void FigPadToSector(Bytes& bytes) {
    FigPadTo(bytes, (bytes.size() + kModelSectorSize - 1) / kModelSectorSize * kModelSectorSize);
}

bool FigFail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

} // namespace

// x lies in bits 20 to 29, y in 10 to 19 and z in 0 to 9, with the top two bits zero: (1, 2, 3)
// packs to 1048576 + 2048 + 3 = 1050627. A component outside its range throws.
std::uint32_t PackVector10(std::int32_t x, std::int32_t y, std::int32_t z) {
    return PackedField(x, 0, 1023) << 20 | PackedField(y, 0, 1023) << 10 | PackedField(z, 0, 1023);
}

std::uint32_t PackVector10Signed(std::int32_t x, std::int32_t y, std::int32_t z) {
    return PackedField(x, -512, 511) << 20 | PackedField(y, -512, 511) << 10 |
           PackedField(z, -512, 511);
}

Bytes AnimTableWriter::Build() const {
    std::vector<Bytes> groupEntries;
    for (const AnimGroup& g : groups) {
        // An entry is the first sequence, a count byte and the members; the count holds at most
        // 255.
        Bytes e{g.firstSequence, static_cast<std::uint8_t>(g.members.size())};
        e.insert(e.end(), g.members.begin(), g.members.end());
        groupEntries.push_back(e);
    }
    std::vector<Bytes> transitionEntries;
    for (const AnimTransition& t : transitions) {
        // Raw bytes stand in for the whole entry, and the group and pairs are then ignored.
        if (!t.raw.empty()) {
            transitionEntries.push_back(t.raw);
            continue;
        }
        Bytes e{t.group, static_cast<std::uint8_t>(t.pairs.size())};
        for (const AnimPair& p : t.pairs) {
            e.push_back(p.kind);
            e.push_back(p.target);
        }
        transitionEntries.push_back(e);
    }
    const Bytes groupTable = FigOffsetTable(groupEntries);
    const Bytes transitionTable = FigOffsetTable(transitionEntries);
    // The header is 12 bytes: four zeros, then the 32-bit positions of the two tables from the
    // file's start. The group table therefore begins at 12.
    Bytes file(4, 0);
    const auto groupsAt = static_cast<std::uint32_t>(12);
    FigAppend32(file, groupsAt);
    // The transition table starts on an even byte, as the i16 offsets want.
    const auto transitionsAt = static_cast<std::uint32_t>((groupsAt + groupTable.size() + 1) & ~1u);
    // With a group table of 7 bytes the sum 19 rounds up to 20, and the padding below adds the one
    // byte between the tables.
    FigAppend32(file, transitionsAt);
    file.insert(file.end(), groupTable.begin(), groupTable.end());
    FigPadTo(file, transitionsAt);
    file.insert(file.end(), transitionTable.begin(), transitionTable.end());
    return file;
}

// The file is built as 32-bit words and turned into bytes at the end, so every position in it, and
// in the result, counts words. Word 0 points to the limb block, one word per sequence follows,
// then the limb block, then the sequences themselves.
WrittenSequences SequenceFileWriter::Build(const SequenceFileDescription& file) {
    WrittenSequences out;
    const auto count = static_cast<std::uint32_t>(file.sequences.size());
    out.limbBlock = 1 + count;
    // Zeroed up to the end of the limb block, so lengths and offsets that are not given stay 0 and
    // the sequences can simply be appended. With 3 sequences the limb block starts at word 4.
    std::vector<std::uint32_t> words(out.limbBlock + kLimbBlockWords, 0);
    words[0] = out.limbBlock;
    for (std::size_t i = 0; i < file.lengths.size(); ++i)
        words[out.limbBlock + i] = static_cast<std::uint32_t>(file.lengths[i]);
    for (std::size_t c = 0; c < file.rootOffsets.size(); ++c) {
        const auto& r = file.rootOffsets[c];
        // The root offsets follow 11 words into the limb block, after the lengths, and are stored
        // halved like the frames' roots.
        words[out.limbBlock + 11 + c] = PackVector10Signed(r[0] / 2, r[1] / 2, r[2] / 2);
    }
    for (std::uint32_t s = 0; s < count; ++s) {
        const auto& sequence = file.sequences[s];
        // A missing sequence keeps its place in the numbering with position 0, which no real
        // sequence can have because word 0 is the header.
        if (!sequence) {
            out.sequences.push_back(0);
            continue;
        }
        const auto at = static_cast<std::uint32_t>(words.size());
        words[1 + s] = at;
        out.sequences.push_back(at);
        words.push_back(static_cast<std::uint32_t>(sequence->frames.size()));
        words.push_back(sequence->hold);
        words.push_back(sequence->flags);
        for (const SequenceFrame& frame : sequence->frames) {
            for (const ChainPose& chain : frame) {
                // Roots are stored halved, so an odd one would lose its last unit and is refused.
                // After halving, the signed field accepts even values from -1024 to 1022.
                for (std::int32_t v : chain.root)
                    if (v % 2 != 0) throw std::invalid_argument("an odd root offset");
                words.push_back(
                    PackVector10Signed(chain.root[0] / 2, chain.root[1] / 2, chain.root[2] / 2));
                for (const auto& a : chain.angles) {
                    // Angles are stored in quarters, so 1024 becomes 256 and the accepted values
                    // run from 0 to 4092 in steps of 4; a negative multiple of 4 throws in the
                    // packing.
                    for (std::int32_t v : a)
                        if (v % 4 != 0) throw std::invalid_argument("an angle not a multiple of 4");
                    words.push_back(PackVector10(a[0] / 4, a[1] / 4, a[2] / 4));
                }
            }
        }
    }
    for (std::uint32_t w : words)
        FigAppend32(out.bytes, w);
    return out;
}

void LimbPackWriter::Set(int limb, const ModelDescription& model) {
    // A second model for a limb replaces the first, and a limb outside the table throws.
    m_models.at(static_cast<std::size_t>(limb)) = model;
}

std::optional<Bytes> LimbPackWriter::Build(std::string* error) const {
    Bytes file;
    for (int limb = 0; limb < ft::kLimbCount; ++limb) {
        const auto& model = m_models[static_cast<std::size_t>(limb)];
        if (!model) continue;
        // Each limb has a fixed place, given in words and turned into bytes here; a limb without a
        // model leaves its place to be filled with zeros by the next one's padding.
        const std::size_t at = 4u * static_cast<std::size_t>(ft::kBaseLimbWordOffsets[limb]);
        const Bytes bytes = ModelBytes(*model);
        // The last limb has no successor to run into, so its size is not limited here.
        if (limb + 1 < ft::kLimbCount &&
            at + bytes.size() > 4u * static_cast<std::size_t>(ft::kBaseLimbWordOffsets[limb + 1])) {
            FigFail(error, "limb " + std::to_string(limb) + "'s model of " +
                               std::to_string(bytes.size()) + " bytes does not fit before limb " +
                               std::to_string(limb + 1));
            return std::nullopt;
        }
        FigPadTo(file, at);
        file.resize(at);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    FigPadToSector(file);
    return file;
}

void CostumePackWriter::Set(int group, int choice, std::vector<ModelPart> parts) {
    // Choices are kept in call order and checked only in Build; a later entry for the same group
    // and choice is copied over the earlier one.
    m_choices.push_back({group, choice, std::move(parts)});
}

std::optional<Bytes> CostumePackWriter::Build(std::string* error) const {
    Bytes file;
    for (const Choice& c : m_choices) {
        const std::string name =
            "group " + std::to_string(c.group) + " choice " + std::to_string(c.choice);
        // The group is tested before it indexes the table for its choice count, and both before
        // the sector range is looked up.
        if (c.group < 0 || c.group >= ft::kCostumeGroupCount || c.choice < 0 ||
            c.choice >= ft::kCostumeGroups[static_cast<std::size_t>(c.group)].choiceCount) {
            FigFail(error, name + " is not in the costume groups");
            return std::nullopt;
        }
        const ft::CostumeGroup& group = ft::kCostumeGroups[static_cast<std::size_t>(c.group)];
        const ft::SectorRange range = ft::kChoiceSectorRanges[static_cast<std::size_t>(c.group)]
                                                             [static_cast<std::size_t>(c.choice)];
        if (range.count <= 0 || static_cast<int>(c.parts.size()) != group.limbCount) {
            FigFail(error, name + " has no sectors or not one part per limb");
            return std::nullopt;
        }
        Bytes model;
        const std::size_t stride = 4u * ft::kCostumePartWords;
        for (std::size_t p = 0; p < c.parts.size(); ++p) {
            // Each part is written as a model of its own, starting at a multiple of the stride.
            // All but the last must fit within it, or the resize for the next part would cut them;
            // the last is bounded by the sector check below.
            const Bytes part = ModelBytes({{c.parts[p]}});
            if (p + 1 < c.parts.size() && part.size() > stride) {
                FigFail(error, name + "'s part " + std::to_string(p) + " passes the part stride");
                return std::nullopt;
            }
            model.resize(p * stride);
            model.insert(model.end(), part.begin(), part.end());
        }
        const std::size_t at = static_cast<std::size_t>(range.first) * kModelSectorSize;
        if (model.size() > static_cast<std::size_t>(range.count) * kModelSectorSize) {
            FigFail(error, name + "'s model of " + std::to_string(model.size()) +
                               " bytes passes its sectors");
            return std::nullopt;
        }
        // The file is grown to the end of the choice's range before copying, so the copy stays
        // inside it and choices may be set in any order.
        FigPadTo(file, at + static_cast<std::size_t>(range.count) * kModelSectorSize);
        std::copy(model.begin(), model.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    }
    FigPadToSector(file);
    return file;
}

} // namespace kalv::testkit
