// Figure files for the world's tests, written by the test kit and offered as the numbered files
// of the figures, with sections memory, frames, draw slots and the model cache made for the
// test.
//
// Groups (first sequence; groups listed): 0 walk (0; 2), 1 walk (1; 2), 2 stand (2; 0, 5),
// 3 work (7; 2), 4 turning (9; none), 5 lying (5; 2), 6 facing the cell's point (9; 2).
// Sequences (group: pairs {kind, target}; T = terminal, followed by):
//   0 walk      0: {4, 6}              7 work     3: {4, 12}
//   1 walk      1: {4, 6}              8 gesture  T 2
//   2 stand     2: {1, 3} {1, 4} {0, 8} {4, 10} {4, 11}
//   3 idle      T 2                    9 turning  4: none
//   4 idle      T 2                   10 to walk  T 0
//   5 lying     5: {4, 6}             11 to work  T 7
//   6 to stand  T 2                   12 to stand T 2
// MALE.SQS has all 13: sequence s has s % 3 + 2 frames held s % 2 frames; flags: 0 and 1 may
// step, 7 and 9 may turn. Its frame f of sequence s puts chain c's root at
// (2 (s + 1), 2 c, 2 f) and gives limb k the angles (4 (s + k), 8 c, 4 f).
// FEMALE.SQS has its own walk (0, 1: roots at (-2 (s + 1), ...)) and borrows the rest.
// DROID.SQS has its own 2 (flag bit 2: positions from MALE.SQS, angles 0) and borrows the rest.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/coord_frame.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/render_list.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "testkit/figure_files.h"
#include "testkit/sound_bank.h"
#include "world/figure.h"
#include "world/figure_data.h"
#include "world/figure_tables.h"

namespace world_test {

namespace tk = kalv::testkit;
namespace ft = figure_tables;

constexpr int kTestSequences = 13;

inline tk::AnimTableWriter TestAnimTable() {
    tk::AnimTableWriter anim;
    anim.groups = {{0, {2}}, {1, {2}}, {2, {0, 5}}, {7, {2}}, {9, {}}, {5, {2}}, {9, {2}}};
    using T = tk::AnimTransition;
    anim.transitions = {
        {0, {{4, 6}}},  {1, {{4, 6}}},  {2, {{1, 3}, {1, 4}, {0, 8}, {4, 10}, {4, 11}}},
        T::Terminal(2), T::Terminal(2), {5, {{4, 6}}},
        T::Terminal(2), {3, {{4, 12}}}, T::Terminal(2),
        {4, {}},        T::Terminal(0), T::Terminal(7),
        T::Terminal(2),
    };
    return anim;
}

inline tk::SequenceDescription TestSequence(int s, int rootSign, bool ownAngles = true) {
    tk::SequenceDescription d;
    d.hold = static_cast<std::uint8_t>(s % 2);
    d.flags = s < 2 ? 1u : (s == 7 || s == 9) ? 2u : 0u;
    for (int f = 0; f < s % 3 + 2; ++f) {
        tk::SequenceFrame frame;
        for (int c = 0; c < 5; ++c) {
            frame[static_cast<std::size_t>(c)].root = {rootSign * 2 * (s + 1), 2 * c, 2 * f};
            for (int k = 0; k < 3; ++k)
                frame[static_cast<std::size_t>(c)].angles[static_cast<std::size_t>(k)] =
                    ownAngles ? std::array<std::int32_t, 3>{4 * (s + k), 8 * c, 4 * f}
                              : std::array<std::int32_t, 3>{};
        }
        d.frames.push_back(frame);
    }
    return d;
}

inline tk::SequenceFileDescription TestBody(int body) {
    tk::SequenceFileDescription file;
    for (int i = 0; i < 10; ++i)
        file.lengths[static_cast<std::size_t>(i)] = 10 * (body + 1) + i;
    for (int c = 0; c < 5; ++c)
        file.rootOffsets[static_cast<std::size_t>(c)] = {100 * (body + 1), 0, 2 * c};
    file.sequences.resize(kTestSequences);
    for (int s = 0; s < kTestSequences; ++s) {
        if (body == 0) file.sequences[static_cast<std::size_t>(s)] = TestSequence(s, 1);
        if (body == 1 && s < 2) file.sequences[static_cast<std::size_t>(s)] = TestSequence(s, -1);
        if (body == 2 && s == 2) {
            tk::SequenceDescription d = TestSequence(s, 0, false);
            d.flags |= 4;
            file.sequences[static_cast<std::size_t>(s)] = d;
        }
    }
    return file;
}

// A limb model: a box of half size 8 + limb, in the colour.
inline tk::ModelDescription TestLimbModel(int limb) {
    return {{tk::BoxModel(static_cast<std::int16_t>(8 + limb), {})}};
}

inline tk::Bytes TestLimbPack() {
    tk::LimbPackWriter pack;
    for (int l = 0; l < ft::kLimbCount; ++l)
        pack.Set(l, TestLimbModel(l));
    std::string error;
    auto bytes = pack.Build(&error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(tk::Bytes{});
}

inline tk::Bytes TestCostumePack() {
    tk::CostumePackWriter pack;
    for (int g = 0; g < ft::kCostumeGroupCount; ++g)
        for (int c = 0; c < 2; ++c) {
            const ft::CostumeGroup& group = ft::kCostumeGroups[static_cast<std::size_t>(g)];
            std::vector<tk::ModelPart> parts;
            for (int p = 0; p < group.limbCount; ++p)
                parts.push_back(tk::BoxModel(static_cast<std::int16_t>(4 + c), {}));
            pack.Set(g, c, parts);
        }
    std::string error;
    auto bytes = pack.Build(&error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(tk::Bytes{});
}

// The figures' files in this order, and their numbers.
inline std::vector<tk::Bytes> TestFigureFiles() {
    return {TestAnimTable().Build(),
            tk::SequenceFileWriter::Build(TestBody(0)).bytes,
            tk::SequenceFileWriter::Build(TestBody(1)).bytes,
            tk::SequenceFileWriter::Build(TestBody(2)).bytes,
            TestLimbPack(),
            TestCostumePack()};
}
constexpr std::int32_t kFigureFileNumbers[] = {ft::kAnimTableFile,      ft::kMaleSequenceFile,
                                               ft::kFemaleSequenceFile, ft::kDroidSequenceFile,
                                               ft::kLimbPackFile,       ft::kCostumePackFile};

// The files as child 0's entries.
class FigureWorld {
public:
    FigureWorld() {
        entries = TestFigureFiles();
        ResetFrames();
        ResetRenderList();
        ResetModelCache();
    }
    ~FigureWorld() {
        FreeFigureData();
        ResetModelCache();
    }
    FigureWorld(const FigureWorld&) = delete;
    FigureWorld& operator=(const FigureWorld&) = delete;

    // Offers the entries (an empty one names no resource) and loads the figures' files as a new
    // game does.
    void Load() {
        files.Child(0, entries);
        std::vector<ResourceId> ids(ft::kDroidSequenceFile + 1, 0);
        for (std::size_t e = 0; e < entries.size(); ++e)
            if (!entries[e].empty())
                ids[static_cast<std::size_t>(kFigureFileNumbers[e])] =
                    MakeResourceId(1, static_cast<std::uint16_t>(e + 1));
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        ResetFigureDefaults();
        LoadFigureSequences();
        LoadLimbModels();
    }
    std::string Errors() { return files.Errors(); }

    std::vector<tk::Bytes> entries;
    port_test::AsyncSwitch sync{false};
    // The root also names the child file of the world's sample bank, for the footsteps.
    port_test::NumberedFiles files{kalv::testkit::kSoundBankChild + 1};
    port_test::SectionsMemory sections;
};

} // namespace world_test
