// The demo's faces of the player beside the sentence menus, in the order the game draws them for
// its expressions: from a frown to a smile, and never an angry brow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crew/talk_menus.h"
#include "testkit/demo/demo_set.h"

namespace demo_test {
namespace {

namespace tk = kalv::testkit;

constexpr int kSize = 32;

struct Texel {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The face sheet's texels, row by row; empty when the set has no such sheet.
std::vector<Texel> FaceTexels(const tk::demo::DemoSet& set, std::int32_t sheet) {
    const std::string name = "FACE" + std::to_string(sheet);
    for (const auto& [child, entries] : set.Files())
        for (const auto& [number, entry] : entries) {
            if (entry.name != name || entry.data.size() != 3u * kSize * kSize) continue;
            std::vector<Texel> texels(kSize * kSize);
            for (std::size_t i = 0; i < texels.size(); ++i)
                texels[i] = {entry.data[3 * i], entry.data[3 * i + 1], entry.data[3 * i + 2]};
            return texels;
        }
    return {};
}

// The topmost row of column x from row `from` up to row `below` whose texel the test takes, or
// -1.
template <typename Is>
int TopRow(const std::vector<Texel>& texels, int x, int from, int below, Is is) {
    for (int y = from; y < below; ++y)
        if (is(texels[static_cast<std::size_t>(y * kSize + x)])) return y;
    return -1;
}

// The mouth is red, the brows and the eyes dark brown. The mouth's middle (column 16) lower than
// its corner (column 10) is a smile; a brow's inner end (column 13) lower than its outer end
// (column 8) is an angry one.
TEST(DemoFaces, RunFromAFrownToASmileWithoutAnAngryBrow) {
    tk::demo::DemoSet set;
    tk::demo::AddFaces(set);
    const auto mouth = [](const Texel& t) { return t.r > 120 && t.g < 60 && t.b < 60; };
    const auto dark = [](const Texel& t) { return t.r < 60 && t.g < 60 && t.b < 60; };
    // The brows lie between the face's top edge (inside the dark background) and the eyes.
    constexpr int kBrowsTop = 5, kEyesTop = 12;
    std::vector<int> bends;
    for (const std::int32_t sheet : kFaceSheets) {
        SCOPED_TRACE(sheet);
        const std::vector<Texel> face = FaceTexels(set, sheet);
        ASSERT_FALSE(face.empty());
        const int middle = TopRow(face, 16, 0, kSize, mouth),
                  corner = TopRow(face, 10, 0, kSize, mouth);
        ASSERT_GE(middle, 0);
        ASSERT_GE(corner, 0);
        bends.push_back(middle - corner);
        const int outer = TopRow(face, 8, kBrowsTop, kEyesTop, dark);
        const int inner = TopRow(face, 13, kBrowsTop, kEyesTop, dark);
        ASSERT_GE(outer, 0);
        ASSERT_GE(inner, 0);
        EXPECT_LE(inner, outer) << "an angry brow";
    }
    EXPECT_LT(bends.front(), 0) << "the saddest face frowns";
    EXPECT_EQ(bends[bends.size() / 2], 0) << "the face at the start is straight";
    EXPECT_GT(bends.back(), 0) << "the happiest face smiles";
    for (std::size_t i = 1; i < bends.size(); ++i)
        EXPECT_GE(bends[i], bends[i - 1]) << "face " << i << " sadder than the one before";
}

} // namespace
} // namespace demo_test
