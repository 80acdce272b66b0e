// The demo's screens that show the HUD's page (a lift station's panel on the hub's wall, a room's
// wall screen) show the whole HUD area, 256 x 128 texels, across their face: a panel text at the
// area's left, such as the deck name the lift panel centres at x 63, stays on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/demo/demo_deck_models.h"

namespace demo_test {
namespace {

namespace tk = kalv::testkit;
namespace demo = kalv::testkit::demo;

struct TexelSpan {
    int u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};

// The texels spanned by each face of the model that shows the page: textured, without a texture.
std::vector<TexelSpan> PageFaceSpans(const tk::ModelDescription& model) {
    std::vector<TexelSpan> spans;
    for (const tk::ModelPart& part : model.parts)
        for (const tk::ModelPolygon& p : part.polygons) {
            if (p.texture != 0 || (p.mode & 8) == 0) continue;
            TexelSpan s{p.corners[0].u, p.corners[0].u, p.corners[0].v, p.corners[0].v};
            for (const tk::ModelPolygonVertex& c : p.corners) {
                s.u0 = std::min<int>(s.u0, c.u), s.u1 = std::max<int>(s.u1, c.u);
                s.v0 = std::min<int>(s.v0, c.v), s.v1 = std::max<int>(s.v1, c.v);
            }
            spans.push_back(s);
        }
    return spans;
}

struct ScreenCase {
    const char* name;
    tk::ModelDescription model;
};

TEST(DemoScreenFaces, EachScreenShowsTheWholeHudArea) {
    // A room with a lift panel on its west wall, seen from the room (the east station's panel),
    // and one on its east wall (the west station's); and a wall screen block.
    const tk::DeckCell room = tk::ConvexRooms({tk::RectangleRoom(1000, -1000, 3000, 1000)})[0];
    const tk::DeckCell westRoom = tk::ConvexRooms({tk::RectangleRoom(-3000, -1000, -1000, 1000)})[0];
    const std::vector<ScreenCase> cases = {
        {"panel on a west wall",
         demo::RoomModel(room, {}, {}, {}, {}, {{{940, 920}, {940, 480}, 350, 750}})},
        {"panel on an east wall",
         demo::RoomModel(westRoom, {}, {}, {}, {}, {{{-940, 480}, {-940, 920}, 350, 750}})},
        {"wall screen", demo::SceneryBlocks({{0, 300, 0, 20, 400, 400, {40, 40, 40}, 0, true}})},
    };
    for (const ScreenCase& c : cases) {
        const std::vector<TexelSpan> spans = PageFaceSpans(c.model);
        ASSERT_EQ(spans.size(), 1u) << c.name;
        EXPECT_EQ(spans[0].u0, 0) << c.name;
        EXPECT_EQ(spans[0].u1, 255) << c.name;
        EXPECT_EQ(spans[0].v0, 0) << c.name;
        EXPECT_EQ(spans[0].v1, 127) << c.name;
    }
}

} // namespace
} // namespace demo_test
