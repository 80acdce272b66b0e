// The front end's screens on the demo data set as a person sees them: the screen texts that are
// written anew every frame are on every frame, the load panel's rows show over its dark panel,
// and the turning backdrop keeps clear of every item and text of every screen at any angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "menu/star_field.h"
#include "port/coord_frame.h"
#include "port/models.h"
#include "port/render_list.h"
#include "shell/frontend/screens.h"
#include "shell/save_panel.h"
#include "support/save_files.h"
#include "testkit/demo/demo_data.h"

namespace {

class FrontendLayout : public frontend_test::StartedFrontend {};

// The texts of box 0 that the frame just built draws: those with glyphs of their own in its
// buffer (the frame's end turned to the other buffer).
struct DrawnTexts {
    int items = 0;
    int glyphs = 0;
};
DrawnTexts TextsOfTheLastFrame() {
    const std::int32_t built = TextBufferIndex() ^ 1;
    DrawnTexts drawn;
    for (std::int32_t i = 0; i < kTextItemCount; ++i) {
        const TextItem* t = TextItemAt(i);
        if (t == nullptr || t->glyphCount == 0 || t->box != 0 || t->chain[built] < 0) continue;
        ++drawn.items;
        drawn.glyphs += t->glyphCount;
    }
    return drawn;
}

// The controls screen writes some fifty texts of some five hundred glyphs every frame, more
// than the text system could hold twice: each frame must show all of them.
TEST_F(FrontendLayout, TheControlsTextsShowOnEveryFrame) {
    BuildControlsScreen();
    Settle();
    const DrawnTexts first = TextsOfTheLastFrame();
    EXPECT_GE(first.items, 2 * kKeyBindingCount + 1) << "every line's name and key, and the label";
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        FrontendFrame();
        const DrawnTexts drawn = TextsOfTheLastFrame();
        EXPECT_EQ(drawn.items, first.items);
        EXPECT_EQ(drawn.glyphs, first.glyphs);
    }
}

// The rows are written by the view's panel step; the screen's own per-frame texts must not take
// them away, and the dark panel lies behind them only while the panel is open.
TEST_F(FrontendLayout, TheLoadScreenShowsItsRowsOverTheDarkPanel) {
    demo_test::SavedGamesFolder saves(world.drive.drives);
    kalv::test::WriteSaveFile(saves.Path(),
                              {1, "DECK TWO", kGameSaveValue, kalv::test::CountingData(300, 7)});
    EXPECT_EQ(g_DarkPanel, 0);
    BuildLoadScreen();
    ASSERT_NE(SavePanel(), nullptr);
    EXPECT_EQ(g_DarkPanel, 1);
    int shownFrames = 0;
    for (int frame = 0; frame < 3 * kTransitionDone && shownFrames < 10; ++frame) {
        FrontendFrame();
        if (g_Frontend.panelShown && shownFrames++ > 0) {
            EXPECT_EQ(TextsOfTheLastFrame().items, kSavePanelRows) << "frame " << frame;
        }
        if (g_Frontend.panelShown) DrawSavePanelOverlay(); // the view's panel step
        g_MenuScene.hotAreasPending = 0;
    }
    EXPECT_EQ(shownFrames, 10);
    SavePanelAreaEvent(kAreaRightDown, 0);
    FrontendFrame();
    EXPECT_EQ(SavePanel(), nullptr);
    EXPECT_EQ(g_DarkPanel, 0) << "the main menu clears it";
    FrontendFrame();
    EXPECT_EQ(TextsOfTheLastFrame().items, 0) << "the rows went with the panel";
}

// ---- the backdrop ----

struct Rect {
    int left, top, right, bottom;
    std::string what;
    bool Meets(const Rect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// The screen rectangle of points given in a frame's axes; false when one lies at or behind the
// near plane while another lies before it (such a box would cover any part of the screen).
bool ScreenRectOf(const CoordFrame* frame, const std::vector<LongVector>& points, Rect& out) {
    constexpr std::int32_t kNear = 16;
    out = {1 << 20, 1 << 20, -(1 << 20), -(1 << 20), ""};
    int before = 0, behind = 0;
    for (LongVector point : points) {
        ScreenPlace place;
        ProjectFramePoint(frame, place, point);
        if (point.z <= kNear) {
            ++behind;
            continue;
        }
        ++before;
        out.left = std::min<int>(out.left, place.x);
        out.right = std::max<int>(out.right, place.x + 1);
        out.top = std::min<int>(out.top, place.y);
        out.bottom = std::max<int>(out.bottom, place.y + 1);
    }
    if (before == 0) out = {0, 0, 0, 0, ""};
    return before == 0 || behind == 0;
}

std::vector<LongVector> Corners(std::int32_t cx, std::int32_t cy, std::int32_t cz, std::int32_t hx,
                                std::int32_t hy, std::int32_t hz) {
    std::vector<LongVector> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(
            {cx + (i & 1 ? hx : -hx), cy + (i & 2 ? hy : -hy), cz + (i & 4 ? hz : -hz)});
    return corners;
}

// What the backdrop must leave alone: every text of box 0, and every item that is drawn after it
// (the scene keeps the pixels of what it draws first, nearest first by the frames' depth).
std::vector<Rect> Protected(const CoordFrame* backdrop) {
    std::vector<Rect> rects;
    for (std::int32_t i = 0; i < kTextItemCount; ++i) {
        const TextItem* t = TextItemAt(i);
        if (t == nullptr || t->glyphCount == 0 || t->box != 0) continue;
        rects.push_back({t->x, t->y, t->x + t->width, t->y + 9, "a text"});
    }
    const std::int32_t depth = backdrop->world.translation.z;
    const MenuTables& tables = g_MenuTables;
    for (std::int32_t i = 0; i < tables.count; ++i) {
        const MenuItem& item = tables.current[i];
        if (item.frame == nullptr || item.frame->world.translation.z < depth) continue;
        Rect rect;
        const std::string what = "item " + std::to_string(i);
        if (item.kind == kMenuSlider) {
            // The bar, its marker anywhere along it and the rail under its label.
            if (ScreenRectOf(item.frame, Corners(0, 0, 0, 930, 100, 30), rect))
                rects.push_back({rect.left, rect.top, rect.right, rect.bottom, what});
            continue;
        }
        const CRect r = MenuItemScreenRect(i);
        rects.push_back({r.x, r.y, r.x + r.width, r.y + r.height, what});
    }
    if (SavePanel() && g_Frontend.panelShown) {
        SavePanel()->AddHotAreas(
            [](const CRect& r, std::int32_t item, void* context) {
                static_cast<std::vector<Rect>*>(context)->push_back(
                    {r.x, r.y, r.x + r.width, r.y + r.height,
                     "panel area " + std::to_string(item)});
            },
            &rects);
    }
    return rects;
}

// Turns the backdrop through a whole turn and answers what it covers on the screen as it stands.
std::vector<std::string> WhatTheBackdropCovers() {
    CoordFrame* backdrop = g_MenuScene.backdrop;
    const TransformMatrix kept = backdrop->local;
    ResolveFrameTree();
    const std::vector<Rect> guarded = Protected(backdrop);
    std::vector<std::string> covered;
    for (std::int32_t angle = 0; angle < 4096; angle += 16) {
        backdrop->local = TransformMatrix{};
        SetIdentityMatrix(backdrop->local.rotation);
        backdrop->local.translation = kept.translation;
        RotateFrameY(backdrop, angle);
        ResolveFrameTree();
        for (const kalv::testkit::DemoBox& b : kalv::testkit::DemoBackdropBoxes()) {
            Rect rect;
            const bool bounded =
                ScreenRectOf(backdrop, Corners(b.cx, b.cy, b.cz, b.hx, b.hy, b.hz), rect);
            for (const Rect& g : guarded) {
                if (!bounded || rect.Meets(g))
                    covered.push_back(g.what + " at angle " + std::to_string(angle));
            }
        }
    }
    backdrop->local = kept;
    ResolveFrameTree();
    return covered;
}

TEST_F(FrontendLayout, TheBackdropCoversNoItemAndNoTextOfAnyScreen) {
    demo_test::SavedGamesFolder saves(world.drive.drives);
    struct Screen {
        const char* name;
        void (*build)();
    } const screens[] = {
        {"main menu", BuildMainMenu},
        {"main menu without sound",
         [] {
             g_SoundAvailable = 0;
             BuildMainMenu();
         }},
        {"sound", BuildSoundOptions},
        {"game", BuildGameOptions},
        {"display", BuildDisplayOptions},
        {"quit", BuildQuitConfirm},
        {"controls", BuildControlsScreen},
        {"load", BuildLoadScreen},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        g_SoundAvailable = 1;
        BuildMainMenu();
        Settle();
        s.build();
        Settle();
        if (g_Frontend.panelShown) DrawSavePanelOverlay();
        const std::vector<std::string> covered = WhatTheBackdropCovers();
        EXPECT_TRUE(covered.empty()) << covered.size() << " times, first " << covered.front();
        if (g_Frontend.loadPanelOpen) {
            SavePanelAreaEvent(kAreaRightDown, 0);
            FrontendFrame();
        }
    }
}

} // namespace
