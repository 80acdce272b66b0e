// The station map over MAPDATA.FUK written by the test kit: the intro and the growth to full
// size with its sounds, the turn towards a place, stepping through the places, the markers of
// the places in front of the camera, choosing a place, folding the map back to the page before
// or to the frame, the push-back from under the map, and damaged or missing places.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "port/coord_frame.h"
#include "port/models.h"
#include "port/render_list.h"
#include "terminal_world.h"
#include "testkit/model_writer.h"
#include "testkit/station_maps.h"
#include "world/locations.h"
#include "world/player_actions.h"
#include "world/player_motion.h"
#include "world/station_map.h"

namespace world_test {
namespace {

// The map of deck 3 is map 10; cell 75 puts it at (-9296, 6657).
constexpr std::int32_t kMap = 10;
constexpr std::int32_t kMapCell = 75;
constexpr std::int32_t kMapX = -9296;
constexpr std::int32_t kMapZ = 6657;
// The OK key's control word.
constexpr std::int32_t kMapOkWord = 10;

// Three places on map 10: Locations 1 (page 17), 2 (page 18) and 3 (page 19).
tk::StationMapsDescription ThreePlaces() {
    tk::StationMapsDescription d;
    d.maps[kMap].points = {
        {0, 1000, 1, 0, 0, 0}, {-300, 200, 2, 100, 40, 0}, {300, 0, 3, 0, 0, 80}};
    return d;
}

// The index page 0 links to page 3, which names map 10; the places' pages 17..19.
tk::HypertextDescription MapPages() {
    tk::HypertextDescription d = IndexPages();
    d.pages[3].stationMap = kMap;
    d.pages[17].text = "Visitors";
    d.pages[18].text = "Second place";
    d.pages[19].text = "Third place";
    return d;
}

tk::Bytes MapModel() {
    tk::ModelFileWriter file;
    std::array<tk::BoxFace, 6> faces{};
    for (auto& f : faces)
        f = {90, 160, 90, 0};
    file.Add({{tk::BoxModel(200, faces)}});
    return file.Build();
}

class StationMapTest : public ::testing::Test {
protected:
    void Start(const tk::StationMapsDescription& maps = ThreePlaces(), bool withData = true) {
        std::vector<std::pair<std::int32_t, tk::Bytes>> more = {
            {kFirstMapModelFile + kMap, MapModel()}};
        if (withData) more.push_back({kMapDataFile, tk::WriteStationMaps(maps)});
        // A case before leaves its world first.
        if (w) {
            SetHudMode(HUD_NONE);
            FreePrimitiveBuffers();
            w.reset();
        }
        w = std::make_unique<TerminalWorld>(tk::WriteHypertextFile(MapPages()), false,
                                            tk::WriteSchematicLayout({}), 0x100000, more);
        ResetFrames();
        ResetRenderList();
        ResetModelCache();
        AllocPrimitiveBuffers(8);
        // Text box 0 is the whole screen, as the world's start defines it.
        DefineTextBox(0, 1, {0, 0, 320, 240});
        g_CurrentCell = kMapCell;
        g_CameraX = kMapX;
        g_CameraY = kMapZ - 2000;
        g_PlayerMotion = PlayerMotion();
        g_StationMap = StationMap();
        framesBefore = FramesInUse();
    }
    ~StationMapTest() override {
        SetHudMode(HUD_NONE);
        w.reset();
        FreePrimitiveBuffers();
        g_CurrentCell = 0;
        g_CameraX = g_CameraY = 0;
        g_PlayerMotion = PlayerMotion();
        g_StationMap = StationMap();
        g_MapLoaded = 0;
    }
    // The terminal open at the index, then the map page: the map's first frame has run.
    void OpenMapPage() {
        TerminalWorld::Open();
        FollowPageLink(2);
        for (std::int32_t f = 0; f < 10 && CurrentHudMode() != HUD_MAP; ++f)
            TerminalWorld::Frame();
        ASSERT_EQ(CurrentHudMode(), HUD_MAP);
        ASSERT_EQ(g_MapNumber, kMap);
        // The mode's first frame loads the map and runs its first frame.
        Frame();
    }
    // One frame of the HUD into a fresh entry, with the control word's key gone down (-1 none);
    // answers the flat lines drawn, as {x0, y0, green}.
    struct Line {
        std::int32_t x0, y0, x1, y1;
        bool green;
    };
    static std::vector<Line> Frame(std::int32_t word = -1) {
        ResolveFrameTree();
        g_Pad.held = g_Pad.pressed = word < 0 ? 0u : g_ControlWords.words[word];
        OTagCell entry = nullptr;
        UpdateHud(&entry);
        UpdateSpeech(nullptr);
        nameX = nameY = -1;
        for (std::int32_t item = 0; item < kTextItemCount; ++item)
            if (const TextItem* t = TextItemAt(item);
                t != nullptr && t->glyphCount > 0 && t->box == 0 && t->colour == 11) {
                nameX = t->x;
                nameY = t->y;
            }
        // The texts go to a table of their own, so that the ones made for one frame are freed.
        OTagCell texts[kTextBoxCount] = {};
        AddTextToOTag(g_WorldTextContext, texts, 0, nullptr, 0);
        g_Pad = PadWords();
        std::vector<Line> lines;
        for (const PrimHeader* p = entry; p != nullptr; p = p->next) {
            if ((p->code & PrimCode::kTypeMask) != PrimCode::kLineF2) continue;
            const auto* l = reinterpret_cast<const PrimLineF2*>(p);
            lines.push_back({l->x0, l->y0, l->x1, l->y1, l->g == 255});
        }
        return lines;
    }
    static void FullSize() {
        for (std::int32_t f = 0; f < 60 && g_StationMap.scaleX < kMapFullScale; ++f)
            Frame();
        ASSERT_EQ(g_StationMap.scaleX, kMapFullScale);
    }
    static std::int32_t FramesInUse() {
        std::int32_t n = 0;
        for (int i = 0; i < kFramePoolSize; ++i)
            n += FrameAt(i)->inUse;
        return n;
    }

    std::unique_ptr<TerminalWorld> w;
    std::int32_t framesBefore = 0;
    // Where the last frame wrote the selected place's name (x -1: no name).
    static inline std::int32_t nameX = -1, nameY = -1;
};

TEST_F(StationMapTest, TwentyEightIntroFramesThenTwentyFourOfGrowth) {
    // Places whose views need no turn: the matrix shows the scales alone.
    tk::StationMapsDescription d = ThreePlaces();
    for (tk::StationMapPoint& p : d.maps[kMap].points)
        p.yaw = p.angleX = p.angleZ = 0;
    Start(d);
    OpenMapPage();
    EXPECT_EQ(g_WorldState, WS_MAP);
    EXPECT_EQ(g_HudCapture, 1);
    const CoordFrame* frame = g_StationMap.frame;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->local.translation, (LongVector{kMapX, kMapHeight, kMapZ}));
    std::int32_t unfoldAt = -1, humAt = -1;
    for (std::int32_t f = 2; f <= 53; ++f) {
        std::vector<SoundRequest>& plays = w->sound.driver().plays;
        plays.clear();
        Frame();
        SCOPED_TRACE(f);
        for (const SoundRequest& r : plays) {
            if (r.sample != kSampleBankFirst + static_cast<ResourceId>(kMapUnfoldSample))
                continue;
            EXPECT_EQ(r.left, kMapUnfoldVolume * 15) << "at the effect volume 2048";
            EXPECT_EQ(unfoldAt, -1) << "once";
            unfoldAt = f;
        }
        if (g_StationMap.soundOn && humAt == -1) humAt = f;
        const std::int32_t expected = f < 8 ? 0 : f <= 28 ? 2 : std::min(f - 26, kMapFullScale);
        EXPECT_EQ(g_StationMap.scaleX, expected);
        EXPECT_EQ(g_StationMap.scaleY, expected);
        EXPECT_EQ(g_StationMap.scaleZ, expected);
        const RotationMatrix& r = frame->local.rotation;
        if (f < 8) {
            for (const auto& row : r.m)
                for (const std::int16_t v : row)
                    EXPECT_EQ(v, 25);
        } else if (f >= 52) {
            // Full size: the rotation alone.
            EXPECT_NEAR(r.m[0][0], kFixedOne, 1);
            EXPECT_NEAR(r.m[1][1], kFixedOne, 1);
            EXPECT_NEAR(r.m[2][2], kFixedOne, 1);
        } else {
            EXPECT_NEAR(r.m[1][1], kFixedOne * expected / kMapFullScale, 1);
        }
    }
    EXPECT_EQ(unfoldAt, kMapUnfoldFrame);
    EXPECT_EQ(humAt, 53) << "the hum starts on the frame after the map reached full size";
}

TEST(StationMapTurn, TurnTowardsTakesTheShorterWayAndLandsExactly) {
    const struct {
        std::int32_t current, target, next;
        bool turning;
    } cases[] = {
        {0, 100, 15, true},  {100, 0, 85, true},    {0, 4000, 4081, true}, {4000, 10, 4015, true},
        {4090, 5, 5, true},  {5, 4090, 4090, true}, {0, 15, 15, true},     {20, 5, 5, true},
        {0, 2048, 15, true}, {2048, 0, 2063, true}, {0, 2049, 4081, true}, {300, 300, 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " to " + std::to_string(c.target));
        std::int32_t turning = 0;
        EXPECT_EQ(TurnTowards(c.current, c.target, turning), c.next);
        EXPECT_EQ(turning != 0, c.turning);
    }
    // Turned every frame, an angle reaches its target and stays there.
    std::int32_t a = 4000, turning = 1, steps = 0;
    while (turning) {
        turning = 0;
        a = TurnTowards(a, 200, turning);
        ++steps;
    }
    EXPECT_EQ(a, 200);
    EXPECT_EQ(steps, (296 + 14) / 15 + 1);
}

TEST_F(StationMapTest, StepKeysWalkThePlacesAndOnePointKeepsTheSelection) {
    const struct {
        const char* name;
        std::int32_t points;
        std::vector<std::int32_t> keys;
        std::vector<std::int32_t> selected;
    } cases[] = {
        {"three places",
         3,
         {kStepRightWord, kStepRightWord, kStepLeftWord, kStepLeftWord, kStepLeftWord},
         {2, 0, 2, 1, 0}},
        {"one place", 1, {kStepRightWord, kStepLeftWord, kStepLeftWord}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tk::StationMapsDescription d = ThreePlaces();
        d.maps[kMap].points.resize(static_cast<std::size_t>(c.points));
        Start(d);
        OpenMapPage();
        Frame();
        EXPECT_EQ(g_StationMap.selected, c.points > 1 ? 1 : 0);
        for (std::size_t k = 0; k < c.keys.size(); ++k) {
            Frame(c.keys[k]);
            EXPECT_EQ(g_StationMap.selected, c.selected[k]) << "key " << k;
        }
    }
}

TEST_F(StationMapTest, MarkersShowThePlacesInFrontAndTheSelectedOnesName) {
    // Place 2 lies 8000 behind the map, behind the camera 2000 in front of it.
    tk::StationMapsDescription d = ThreePlaces();
    d.maps[kMap].points[2].z = -8000;
    Start(d);
    // The camera looks from 2000 before the map along +z, level with it.
    SetFramePosition(CameraFrame(), kMapX, kMapHeight, kMapZ - 2000);
    OpenMapPage();
    for (std::int32_t f = 2; f <= 52; ++f)
        EXPECT_TRUE(Frame().empty()) << "no markers until full size, frame " << f;
    EXPECT_EQ(nameX, -1);
    std::vector<Line> lines = Frame();
    ASSERT_EQ(lines.size(), 4u) << "two plus signs: the place behind the camera has none";
    std::int32_t green = 0;
    for (const Line& l : lines) {
        green += l.green ? 1 : 0;
        EXPECT_EQ(std::abs(l.x1 - l.x0) + std::abs(l.y1 - l.y0), 4) << "5 pixels";
    }
    EXPECT_EQ(green, 2) << "the selected place's sign is green";
    // The selected place's name 5 right of its sign's middle and 5 above it.
    for (const Line& l : lines)
        if (l.green && l.y0 == l.y1) {
            EXPECT_EQ(nameX, l.x0 + 2 + 5);
            EXPECT_EQ(nameY, l.y0 - 5);
        }
    // The place behind can still be chosen: it has no sign, and no sign is green.
    Frame(kStepRightWord);
    lines = Frame();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(g_StationMap.selected, 2);
    for (const Line& l : lines)
        EXPECT_FALSE(l.green);
}

TEST_F(StationMapTest, OkChoosesThePlaceWhosePageShowsWhileTheMapStays) {
    Start();
    // The player stands beside the map: choosing turns it to face him.
    g_CameraX = kMapX + 2000;
    g_CameraY = kMapZ;
    OpenMapPage();
    FullSize();
    const std::int32_t frees = g_MapFrees;
    Frame(kMapOkWord);
    EXPECT_NE(g_StationMap.turning, 0) << "it turns to face the player";
    // Place 1 is Location 2: page 18, shown together with the map.
    for (std::int32_t f = 0; f < 6; ++f)
        Frame();
    EXPECT_EQ(TerminalWorld::Shown(), "Second place");
    EXPECT_EQ(CurrentHudMode(), HUD_MAP);
    EXPECT_EQ(g_MapFrees, frees) << "the map stayed up";
    EXPECT_EQ(g_StationMap.scaleX, kMapFullScale);
    // Choosing it again pushes nothing.
    const std::int32_t position = TerminalWorld::Window().historyPosition;
    Frame(kMapOkWord);
    Frame();
    EXPECT_EQ(CurrentHudMode(), HUD_MAP);
    EXPECT_EQ(TerminalWorld::Window().historyPosition, position);
}

TEST_F(StationMapTest, CancelWhileAChosenPlacesPageLoadsTakesTheMapAlong) {
    Start();
    OpenMapPage();
    FullSize();
    Frame(kMapOkWord);
    ASSERT_EQ(CurrentHudMode(), HUD_TERMINAL) << "the place's page is asked for";
    Frame(kCancelWord);
    EXPECT_EQ(CurrentHudMode(), HUD_FRAME);
    EXPECT_EQ(g_TerminalWindow, -1);
    EXPECT_EQ(g_MapLoaded, 0);
    EXPECT_EQ(g_TerminalMapFlag, 0);
    EXPECT_EQ(FramesInUse(), framesBefore) << "the map's frame is given back";
    EXPECT_EQ(g_StationMap.section, -1);
}

TEST_F(StationMapTest, AMapLeftAcrossANewGamesSetUpFreesOnlyWhatIsStillItsOwn) {
    Start();
    OpenMapPage();
    FullSize();
    const std::int32_t mapSlot = g_StationMap.slot, mapNode = g_StationMap.node;
    // A new game's set-up empties the render list and the model cache; the new game takes the
    // slot and the node again for its own things before it leaves the map's mode.
    ResetRenderList();
    ResetModelCache();
    const std::int32_t slot = AddDrawSlot(FrameAt(kCameraFrameIndex), 0);
    const std::int32_t node = RequestModel(kFirstMapModelFile + 3, 0, 0, 0);
    ASSERT_EQ(slot, mapSlot);
    ASSERT_EQ(node, mapNode);
    SetHudMode(HUD_FRAME);
    EXPECT_EQ(g_MapLoaded, 0);
    EXPECT_EQ(g_DrawSlots[slot].active, 1) << "the new game's slot stays";
    EXPECT_EQ(ModelNodeList(node), ModelList::kQueued) << "and its model";
    EXPECT_EQ(FramesInUse(), framesBefore) << "the map's own frame is given back";
    FreeDrawSlot(slot);
    ReleaseModel(node);
}

TEST_F(StationMapTest, FoldingReturnsToThePageBeforeOrToTheFrame) {
    const struct {
        std::int32_t key;
        std::int32_t mode;
        const char* shown;
        std::int32_t window;
    } cases[] = {{kInventoryWord, HUD_TERMINAL, "Index Schematic Power Reactor", 0},
                 {kCancelWord, HUD_FRAME, "", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Start();
        OpenMapPage();
        FullSize();
        Frame(c.key);
        EXPECT_EQ(g_StationMap.phase, MapPhase::kClosing);
        // X falls to 2 while Y first grows, then Y falls by 7 to 0.
        std::int32_t folding = 1;
        while (CurrentHudMode() == HUD_MAP && folding < 60) {
            EXPECT_LE(g_StationMap.scaleY, 26 + 2 * 23);
            Frame();
            ++folding;
        }
        // 24 frames take X down to 2 (Y up to 72, then 65), ten more take Y from 65 to 0.
        EXPECT_EQ(folding, 34);
        EXPECT_EQ(CurrentHudMode(), c.mode);
        TerminalWorld::Frames(3);
        EXPECT_EQ(TerminalWorld::Shown(), c.shown);
        EXPECT_EQ(g_TerminalWindow, c.window);
        EXPECT_EQ(g_MapLoaded, 0);
        EXPECT_EQ(g_StationMap.frame, nullptr);
        EXPECT_EQ(FramesInUse(), framesBefore) << "the map's frame is given back";
        EXPECT_EQ(g_StationMap.section, -1) << "and its places' section";
    }
}

TEST_F(StationMapTest, ThePlayerIsPushedBackUntil300Away) {
    Start();
    g_CameraX = kMapX + 100;
    g_CameraY = kMapZ + 100;
    OpenMapPage();
    g_PlayerMotion.keys = 0;
    Frame();
    EXPECT_NE(g_PlayerMotion.keys & MoveKey::kBackwards, 0u) << "within 300";
    g_PlayerMotion.keys = 0;
    g_CameraX = kMapX + 212;
    g_CameraY = kMapZ + 212; // 299.8 away
    Frame();
    EXPECT_NE(g_PlayerMotion.keys & MoveKey::kBackwards, 0u);
    g_PlayerMotion.keys = 0;
    g_CameraX = kMapX + 300;
    g_CameraY = kMapZ;
    Frame();
    EXPECT_EQ(g_PlayerMotion.keys & MoveKey::kBackwards, 0u) << "300 away";
    EXPECT_TRUE(g_StationMap.pushedBack);
    // Once done, coming near again pushes no more.
    g_CameraX = kMapX;
    g_CameraY = kMapZ;
    Frame();
    EXPECT_EQ(g_PlayerMotion.keys & MoveKey::kBackwards, 0u);
}

TEST_F(StationMapTest, DamagedOrMissingPlacesShowNothingAndTheKeysStillFold) {
    const struct {
        const char* name;
        bool withData;
        std::int32_t count; // written for map 4 (-1 the points' number)
        const char* error;
    } cases[] = {
        {"no MAPDATA.FUK", false, -1, "StationMap : MAPDATA.FUK (file 143) cannot be loaded"},
        {"a map of 0 points", true, 0, "StationMap : MAPDATA.FUK (file 143) is damaged"},
        {"a map of 28 points", true, 28, "StationMap : MAPDATA.FUK (file 143) is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tk::StationMapsDescription d = ThreePlaces();
        d.maps[4].countOverride = c.count;
        Start(d, c.withData);
        OpenMapPage();
        for (std::int32_t f = 0; f < 60; ++f)
            EXPECT_TRUE(Frame().empty());
        EXPECT_EQ(g_StationMap.scaleX, 0);
        for (const auto& row : g_StationMap.frame->local.rotation.m)
            for (const std::int16_t v : row)
                EXPECT_EQ(v, 0) << "nothing shows";
        const std::string errors = w->Errors();
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        EXPECT_EQ(errors.find(c.error), errors.rfind(c.error)) << "told once";
        Frame(kCancelWord);
        EXPECT_EQ(CurrentHudMode(), HUD_FRAME);
        EXPECT_EQ(g_TerminalWindow, -1);
    }
}

TEST_F(StationMapTest, TheNextOpeningReadsThePlacesAgain) {
    Start();
    OpenMapPage();
    FullSize();
    const std::int32_t section = g_StationMap.section;
    ASSERT_GE(section, 0);
    Frame(kInventoryWord);
    while (CurrentHudMode() == HUD_MAP)
        Frame();
    EXPECT_EQ(g_StationMap.section, -1);
    EXPECT_EQ(GetSectionFlags(section) & SectionFlag::kAllocated, 0);
    // The index again, the map page again: the places are read anew and the map unfolds.
    TerminalWorld::Frames(3);
    FollowPageLink(2);
    for (std::int32_t f = 0; f < 10 && CurrentHudMode() != HUD_MAP; ++f)
        TerminalWorld::Frame();
    ASSERT_EQ(CurrentHudMode(), HUD_MAP);
    FullSize();
    EXPECT_GE(g_StationMap.section, 0);
    EXPECT_EQ(MapPointCount(), 3);
}

} // namespace
} // namespace world_test
