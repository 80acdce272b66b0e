// Writers of the figures' files, so that each test and the demo build the figures they need:
// the animation table ANIM.ASC, the sequence files MALE.SQS, FEMALE.SQS and DROID.SQS with the
// packers of their 10-bit fields, the limb pack of the 15 base limb models at their fixed word
// offsets, and LIMBS.PCK with the costume choices' models at their sector ranges.
//
//     AnimTableWriter anim;
//     anim.groups = {{0, {0}}, {1, {1}}, {2, {2}}};
//     anim.transitions = {{0, {}}, {1, {}}, {2, {{1, 3}}}, AnimTransition::Terminal(2)};
//     Bytes file = anim.Build();
//
// All values are little-endian. ANIM.ASC: four unread bytes, the u32 offsets of the group table
// and the transition table, each table an i16 offset table (from the table's start) and then
// its entries. A sequence file: the word offset of its limb block, one word offset per sequence
// (0: the sequence is borrowed), the limb block (11 words of limb lengths, then the five
// packed root offsets of borrowed sequences), then the sequences.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testkit/ctr_writer.h"
#include "testkit/model_writer.h"

namespace kalv::testkit {

// The inverses of UnpackVector10 (three fields 0..1023) and UnpackVector10Signed (three fields
// -512..511): x in bits 20-29, y in 10-19, z in 0-9. A value outside its range throws.
std::uint32_t PackVector10(std::int32_t x, std::int32_t y, std::int32_t z);
std::uint32_t PackVector10Signed(std::int32_t x, std::int32_t y, std::int32_t z);

// ---- ANIM.ASC ----

struct AnimGroup {
    std::uint8_t firstSequence = 0;
    std::vector<std::uint8_t> members; // the group numbers the group lists
};
struct AnimPair {
    std::uint8_t kind = 0; // 0, 1 one-shot entry; 1 random idle; 4 transition
    std::uint8_t target = 0;
};
struct AnimTransition {
    AnimTransition(std::uint8_t g, std::vector<AnimPair> p) : group(g), pairs(std::move(p)) {}
    // A terminal entry {255, following, following}: the sequence that follows it stands in
    // both bytes after the mark.
    static AnimTransition Terminal(std::uint8_t following) {
        return Raw({255, following, following});
    }
    // These bytes as the entry (for damaged entries).
    static AnimTransition Raw(std::vector<std::uint8_t> bytes) {
        AnimTransition t(0, {});
        t.raw = std::move(bytes);
        return t;
    }

    std::uint8_t group = 0; // 255: a terminal sequence
    std::vector<AnimPair> pairs;
    std::vector<std::uint8_t> raw; // written instead when not empty
};
class AnimTableWriter {
public:
    std::vector<AnimGroup> groups;           // by animation group
    std::vector<AnimTransition> transitions; // by sequence
    Bytes Build() const;
};

// ---- Sequence files ----

// One chain in one frame: the chain root's position (even, -1024..1022 on each axis) and the
// angles of its three limbs (multiples of 4, 0..4092).
struct ChainPose {
    std::array<std::int32_t, 3> root{};
    std::array<std::array<std::int32_t, 3>, 3> angles{};
};
using SequenceFrame = std::array<ChainPose, 5>;
struct SequenceDescription {
    std::uint8_t hold = 0;
    std::uint32_t flags = 0; // bit 0 may step, bit 1 may turn, bit 2 positions from MALE.SQS
    std::vector<SequenceFrame> frames;
};
struct SequenceFileDescription {
    // Limb lengths by chain x 2 + limb (the length of limb 0 and of limb 1 of each chain).
    std::array<std::int32_t, 10> lengths{};
    // The root offsets added to borrowed sequences, by chain (even, -1024..1022).
    std::array<std::array<std::int32_t, 3>, 5> rootOffsets{};
    // By sequence; none: borrowed from MALE.SQS (offset 0).
    std::vector<std::optional<SequenceDescription>> sequences;
};
// Where each sequence landed, in words from the file's start (0: borrowed).
struct WrittenSequences {
    Bytes bytes;
    std::uint32_t limbBlock = 0;
    std::vector<std::uint32_t> sequences;
};
class SequenceFileWriter {
public:
    static constexpr std::uint32_t kLimbBlockWords = 16;
    static WrittenSequences Build(const SequenceFileDescription& file);
};

// ---- Limb models ----

// The limb pack: each of the 15 base limb models at its fixed word offset. Build fails (with
// the reason) when a model does not fit before the next one's offset.
class LimbPackWriter {
public:
    void Set(int limb, const ModelDescription& model);
    std::optional<Bytes> Build(std::string* error = nullptr) const;

private:
    std::array<std::optional<ModelDescription>, 15> m_models;
};

// LIMBS.PCK: a costume choice's model in its group's sector range: one model for a one-limb
// group, else one part per limb of the group in its order, each part at the next multiple of
// the part stride. The parts are requested together at those offsets, so none names a next
// part (dword 19 is 0): the model cache would give a named one a second node. Build fails when
// a choice has no range, the wrong part count or does not fit its range.
class CostumePackWriter {
public:
    void Set(int group, int choice, std::vector<ModelPart> parts);
    std::optional<Bytes> Build(std::string* error = nullptr) const;

private:
    struct Choice {
        int group;
        int choice;
        std::vector<ModelPart> parts;
    };
    std::vector<Choice> m_choices;
};

} // namespace kalv::testkit
