// The hand-held devices: one at a time, what stops them (Cancel, a maze deck, losing the item),
// the timers of rows 6 and 17, the scanner's range, the repair report, documents, the range
// texts, the meters, the devices' sounds, the saved section and the faults they guard against.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "crew/character.h"
#include "crew/conversation_block.h"
#include "crew/script_queries.h"
#include "crew/script_values.h"
#include "crew/speech_display.h"
#include "crew/understanding.h"
#include "device_world.h"
#include "port/game_random.h"
#include "port/pad_state.h"
#include "port/sections.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/save_stream.h"
#include "world/screen_effects.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace world_test {
namespace {

// Drives the device directly, a frame at a time, on the deck the world starts on. Use starts a
// device, Update runs its frame and records what was left of the pad word and what text box 0
// held, and the tests then read g_Device, those two records or the recorded sound calls.
class Devices : public DeviceWorld {
protected:
    // The game's font puts text box 0 over the whole screen, as the game's does.
    void SetUp() override {
        Start();
        DefineTextBox(0, 0, TextRect{0, 0, 320, 240});
        // The deck's beds started with the world; the devices' channels count from 1.
        SoundCalls().clear();
        sound.driver().lastChannel = 0;
    }
    // The running device's frame, outside the world's tick, with the pad's words that went
    // down at it.
    static void Update(std::uint32_t pressed = 0) {
        // The pad word is set after the frame begins and read back straight after the device has
        // run, so a change in it is the device's own doing. UpdateSpeech is not called here, so
        // the speech display does not advance between these frames.
        BeginFrame();
        g_Pad.pressed = pressed;
        UpdateDevice(g_OrderingTable + 6);
        lastPressed = g_Pad.pressed;
        // Read before EndFrame, while TextBufferIndex still names the buffer this frame laid its
        // texts in. A later read could see the other buffer.
        lastTexts = BoxTexts();
        EndFrame();
    }
    // Static like Update, which writes them. They keep their values from one test to the next, so
    // a test must call Update before it reads them.
    static inline std::uint32_t lastPressed = 0;
    static inline std::vector<std::string> lastTexts;
    // Whether text box 0 showed the text at the last frame.
    static bool Shows(const std::string& text) {
        // BoxTexts rebuilds a text from its glyphs, and spaces leave none, so the wanted text
        // loses its spaces too. The match is on a whole text item: "Out of range" is found as
        // "Outofrange", but a part of a longer line is not.
        return std::find(lastTexts.begin(), lastTexts.end(), NoSpaces(text)) != lastTexts.end();
    }
};

// The last argument of Use is the item instance, packed above the target's 12 bits, and
// DeviceInUse must give it back. Starting the detector has to run the suit's full stop first, or
// the suit's loop would play on with no device left to end it.
TEST_F(Devices, ASecondDeviceStopsTheFirstBeforeItStarts) {
    ASSERT_EQ(Use(DeviceItem::kSuit, 0, 20), 1);
    EXPECT_EQ(ActiveDevice(), DeviceItem::kSuit);
    EXPECT_EQ(DeviceInUse(), 20);
    ASSERT_EQ(Use(DeviceItem::kRadiationDetector, 0, 21), 1);
    EXPECT_EQ(ActiveDevice(), DeviceItem::kRadiationDetector);
    EXPECT_EQ(DeviceInUse(), 21);
    // The suit's sound stops (its stop ran) before the detector's starts.
    const std::vector<SoundCall> want = {{true, 36, 1}, {false, 36, 1}, {true, 23, 2}};
    EXPECT_EQ(SoundCalls(), want);
    EXPECT_FALSE(g_Device.messageShown) << "the suit's farewell goes with the new start";
    // A kind with no device starts nothing and leaves the running one alone.
    EXPECT_EQ(Use(kTool), 0);
    // The refused use returned 0 without reaching the stop of the running device, so a kind must
    // be looked up before anything is torn down.
    EXPECT_EQ(ActiveDevice(), DeviceItem::kRadiationDetector);
}

TEST_F(Devices, CancelStopsADeviceOnlyInTheWalkingStatesAndWhileTheGameRuns) {
    for (WorldState state = 0; state <= WS_PRIORITY; ++state) {
        for (const WorldHold hold : {kWorldRuns, kWorldHeldByMenu}) {
            SCOPED_TRACE(testing::Message() << "state " << state << " hold " << hold);
            // Started while the state is still WS_WALK and the world runs, so the start is the
            // same for each pair and the pair affects the frame with Cancel alone.
            Use(DeviceItem::kGoggles);
            g_WorldState = state;
            g_WorldHold = hold;
            Update(g_ControlWords.words[kCancelWord]);
            // Cancel works up to WS_MAP and in WS_READ, and then just while nothing holds the
            // world. In the other pairs the press must stay in the pad word, so that whatever else
            // listens for Cancel can still get it.
            const bool stops = hold == kWorldRuns && (state <= WS_MAP || state == WS_READ);
            EXPECT_EQ(g_Device.active, stops ? 0 : 1);
            EXPECT_EQ(lastPressed == 0, stops) << "Cancel is consumed when it stops the device";
            // Hold and state go back before the stop, because the next pass starts its device
            // under them and the fixture's teardown expects a running world.
            g_WorldHold = kWorldRuns;
            g_WorldState = WS_WALK;
            StopDevice();
        }
    }
}

TEST_F(Devices, AMazeDeckStopsTheDeviceAndTakesItsMessageAway) {
    Use(DeviceItem::kGoggles);
    Update();
    ASSERT_TRUE(Shows("You put the Goggles on"));
    ASSERT_TRUE(g_Device.messageShown);
    // The device was started on an ordinary deck, so this checks the stop made by the running
    // frame and not a refusal to start.
    g_CurrentDeck = 13;
    Update();
    g_CurrentDeck = 3;
    EXPECT_FALSE(g_Device.active);
    EXPECT_FALSE(g_Device.messageShown) << "no farewell on a maze deck";
    // Back on deck 3 a farewell would be allowed again. One more frame shows that it was dropped
    // on the maze deck and not merely held back.
    Update();
    EXPECT_FALSE(Shows("You take the Goggles off"));
    // Off the maze decks the farewell shows for 45 frames.
    Use(DeviceItem::kGoggles);
    StopDevice();
    // 44 frames leave the message up and the next one, the 45th, removes it, which fixes the exact
    // length from both sides.
    for (int frame = 0; frame < 44; ++frame)
        Update();
    EXPECT_TRUE(g_Device.messageShown);
    Update();
    EXPECT_FALSE(g_Device.messageShown);
}

TEST_F(Devices, TheDrugAndThePoisonedFoodOnlyStartTheirTimers) {
    struct Case {
        std::uint16_t kind;
        std::int32_t effect;
    } const cases[] = {{0x8D, ScreenEffect::kShortTimer}, {0x97, ScreenEffect::kLongTimer}};
    for (const Case& c : cases) {
        // The timer is made idle first, so that finding it busy afterwards can come from this use
        // alone. The stop at the end of the pass keeps it from running on into later checks.
        StopEffect(c.effect);
        EXPECT_EQ(Use(c.kind), 1);
        EXPECT_FALSE(IsEffectIdle(c.effect)) << c.kind;
        EXPECT_FALSE(g_Device.active) << "the device does not stay";
        EXPECT_EQ(DeviceInUse(), -1);
        StopEffect(c.effect);
    }
}

// The range is taken along both axes together: 1000 + 1048 = 2048 still runs, while 1000 + 1049 =
// 2049 stops, as does 2049 along one axis. A patient on another deck stops the scanner without the
// "Out of range" text, however near the coordinates are.
TEST_F(Devices, TheMedicalScannerStopsWhenItsPatientLeavesOrIsOutOfRange) {
    Character& me = g_CrewState.characters[0];
    Character& patient = g_CrewState.characters[kPartner];
    struct Case {
        const char* name;
        std::int32_t dx, dy, deck;
        bool runs, outOfRange;
    } const cases[] = {
        {"near", 1000, 1048, 3, true, false},
        {"just too far", 1000, 1049, 3, false, true},
        {"far along one axis", -2049, 0, 3, false, true},
        {"on another deck", 10, 10, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole position is copied before the offsets go in, so the patient differs from the
        // player just by what the case names.
        patient.position = me.position;
        patient.position.x = static_cast<std::int16_t>(me.position.x + c.dx);
        patient.position.y = static_cast<std::int16_t>(me.position.y + c.dy);
        patient.position.deck = static_cast<std::uint8_t>(c.deck);
        Use(DeviceItem::kMedicalScanner, kPartner);
        Update();
        EXPECT_EQ(g_Device.active, c.runs ? 1 : 0);
        EXPECT_EQ(Shows("Out of range"), c.outOfRange);
        StopDevice();
        // The stop may leave a farewell or the range text behind. It is removed here so that Shows
        // in the next case cannot find a text from this one.
        device_parts::RemoveMessage();
        // A deleted text goes from the other buffer once that was drawn.
        Update();
        Update();
    }
    // A target that is no character stops the scanner at once.
    Use(DeviceItem::kMedicalScanner, 64);
    Update();
    EXPECT_FALSE(g_Device.active);
}

// The beat is value[0], which gains 2 a frame. The frame that readies the picture already counts,
// so the first value recorded below is 4, not 2.
TEST_F(Devices, TheMedicalScannerShowsItsPatientAndBeats) {
    Character& patient = g_CrewState.characters[kPartner];
    patient.position = g_CrewState.characters[0].position;
    patient.tiredness = 200;
    Use(DeviceItem::kMedicalScanner, kPartner);
    Update();
    ASSERT_TRUE(g_Device.pictureReady);
    EXPECT_TRUE(Shows("Fatigue"));
    EXPECT_TRUE(Shows("Stamina"));
    EXPECT_TRUE(Shows("Health"));
    std::vector<std::int32_t> beats;
    for (int frame = 0; frame < 22; ++frame) {
        Update();
        beats.push_back(g_Device.value[0]);
    }
    EXPECT_EQ(beats[0], 4);
    // 4 + 18 * 2 = 40 is still allowed. The next step makes 42, which is above 40, so 38 is taken
    // off and the beat is back at 4.
    EXPECT_EQ(beats[18], 40);
    EXPECT_EQ(beats[19], 4) << "above 40 the beat wraps by 38";
    // Paused, the beat stands.
    g_WorldHold = kWorldHeldByMenu;
    Update();
    EXPECT_EQ(g_Device.value[0], beats.back());
    g_WorldHold = kWorldRuns;
    // An inactive patient's readings fall to 0.
    patient.active = 0;
    Update();
    // The zero is written into the character's own record, not just into the meter: the tiredness
    // of 200 set above is gone.
    EXPECT_EQ(patient.tiredness, 0);
    EXPECT_EQ(g_Device.value[0], beats.back()) << "no beat";
}

// The frame that readies the picture is the first of the 99 without a report: one call, then 98 in
// the loop. The hundredth brings the report, as a speech box whose slot is kept in
// g_Device.message.
TEST_F(Devices, TheRepairReportShowsOnce99FramesAfterThePictureIsReady) {
    ItemInstance& item = g_ItemInstances[30];
    item.SetKind(kTool);
    item.SetQuantity(80);
    Use(DeviceItem::kRepairKit, 30);
    Update();
    ASSERT_TRUE(g_Device.pictureReady);
    EXPECT_TRUE(Shows("Scanning Item..."));
    for (int frame = 1; frame < 99; ++frame)
        Update();
    EXPECT_FALSE(g_Device.messageShown);
    Update();
    ASSERT_TRUE(g_Device.messageShown);
    ASSERT_TRUE(g_Device.messageIsBox);
    SpeechView view;
    ASSERT_TRUE(ViewSpeech(g_Device.message, view));
    EXPECT_NE(std::string(view.whole).find("OPERATIONAL - 80%"), std::string::npos) << view.whole;
    const std::int32_t slot = g_Device.message;
    for (int frame = 0; frame < 200; ++frame)
        Update();
    // A second report would take a new speech slot or replace this one, so an unchanged slot after
    // 200 more frames shows that the report was not issued again.
    EXPECT_EQ(g_Device.message, slot) << "shown once";
    EXPECT_TRUE(item.Working()) << "the state refreshed from the condition";
}

TEST_F(Devices, TheRepairReportHasTheScreenTextsBytes) {
    // The name and cover name are set here because the expected text spells out "Tool", and the
    // table's entry could hold something else.
    g_ItemKinds[kTool].name = "Tool";
    g_ItemKinds[kTool].coverName = 0;
    ItemInstance& item = g_ItemInstances[30];
    item.SetKind(kTool);
    struct Case {
        bool working;
        std::string tail;
    } const cases[] = {
        {true, "\x04OPERATIONAL - 73%\x01\n"},
        {false, "\x02NON-FUNCTIONAL\x01\n"},
    };
    for (const Case& c : cases) {
        item.SetQuantity(73);
        // Set after the quantity, so the flag and the condition can disagree. With 73% and the
        // flag off the report must say NON-FUNCTIONAL: RepairReport goes by the flag as it finds
        // it, and the refresh from the condition is the running device's work.
        item.SetWorking(c.working);
        char report[512];
        device_report::RepairReport(report, sizeof report, 30);
        EXPECT_EQ(std::string(report),
                  "SUBJECT: Tool \n\nItem incapable of component breakdown.\nOverall item status "
                  ":\xE0\n\x1E" +
                      c.tail);
    }
    // A short buffer is cut, never overrun.
    char small[20];
    device_report::RepairReport(small, sizeof small, 30);
    // 19 characters and the terminator fill the 20 bytes: 9 for "SUBJECT: ", 5 for "Tool ", two
    // line ends and "Ite".
    EXPECT_EQ(std::string(small), "SUBJECT: Tool \n\nIte");
}

TEST_F(Devices, ADocumentWithoutASectionKeepsWaitingAndFreesModelsEveryMinute) {
    std::vector<std::int32_t> taken;
    // Takes one section at a time until Allocate returns a negative number, so the printout has
    // nowhere to load its sector. The sections are kept in the list because they must be given
    // back below.
    for (std::int32_t s = Allocate(1); s >= 0; s = Allocate(1))
        taken.push_back(s);
    Use(DeviceItem::kPrintout);
    std::vector<std::int32_t> retries;
    for (int frame = 0; frame < 121; ++frame) {
        Update();
        retries.push_back(g_Device.retry);
        ASSERT_TRUE(Shows("Getting Printout...")) << frame;
    }
    // The count starts at 60 and drops by one a frame. The 60th frame would bring it to 0 and sets
    // it to 60 again instead, so the 120th does the same.
    EXPECT_EQ(retries[0], 59);
    EXPECT_EQ(retries[58], 1);
    EXPECT_EQ(retries[59], 60) << "the models not in use freed, and a new minute";
    EXPECT_EQ(retries[119], 60);
    EXPECT_EQ(g_Device.documentSection, -1);
    for (const std::int32_t s : taken)
        DeAllocate(s);
    // With room again the printout comes.
    for (int frame = 0; frame < 5 && !g_Device.messageShown; ++frame)
        Update();
    ASSERT_TRUE(g_Device.messageShown);
    SpeechView view;
    ASSERT_TRUE(ViewSpeech(g_Device.message, view));
    EXPECT_EQ(std::string(view.whole), "maintenance");
    EXPECT_EQ(g_Device.documentSection, -1) << "the section freed once shown";
}

// The sector is filled to its last byte with no terminator, so the copy has to stop at the
// sector's size by itself. The first buffer has one byte more than the sector for the terminator;
// the 8-byte one gets 7 characters and its terminator.
TEST_F(Devices, ADocumentSectorWithoutItsEndIsShownUpToTheSectorsEnd) {
    const std::int32_t section = Allocate(1);
    ASSERT_GE(section, 0);
    std::memset(SectionAddress(section), 'x', kDocumentSectorBytes);
    g_Device.documentSection = static_cast<std::int16_t>(section);
    char text[kDocumentSectorBytes + 1];
    ASSERT_NE(device_parts::DocumentBytes(text, sizeof text), nullptr);
    EXPECT_EQ(std::string(text), std::string(kDocumentSectorBytes, 'x'));
    char small[8];
    device_parts::DocumentBytes(small, sizeof small);
    EXPECT_EQ(std::string(small), "xxxxxxx");
    // Cleared before the section is given back, so that the fixture's StopDevice finds no section
    // number that has already been freed.
    g_Device.documentSection = -1;
    DeAllocate(section);
}

// The bounds are -30, -10, 10 and 30, and they are not symmetric: the first takes -30 itself, but
// -10 still belongs to the second text and 10 and 30 to the lower of their two neighbours.
TEST(DeviceTexts, PickRangeTextChoosesByTheValuesRange) {
    struct Case {
        std::int32_t value;
        const char* text;
    } const cases[] = {{-30, "one"},  {-29, "two"}, {-10, "two"}, {-9, "three"},
                       {10, "three"}, {11, "four"}, {30, "four"}, {31, "five"}};
    for (const Case& c : cases) {
        char out[16];
        const std::int32_t n =
            PickRangeText(out, sizeof out, c.value, "one", "two", "three", "four", "five");
        EXPECT_EQ(std::string(out), c.text) << c.value;
        // The count returned includes the terminator, 4 for "one" and 6 for "three". When the text
        // is cut it is what was really written: 3 for "th" and its terminator.
        EXPECT_EQ(n, static_cast<std::int32_t>(std::string(c.text).size()) + 1) << c.value;
    }
    char tiny[3];
    EXPECT_EQ(PickRangeText(tiny, sizeof tiny, 0, "a", "b", "three", "d", "e"), 3);
    EXPECT_EQ(std::string(tiny), "th");
}

// The new shown value is returned by DrawMeter and is the caller's to keep. Noise from -16 to 15
// is added to the target before the quarter step, so 0 towards 200 lands between 46 and 53, and
// 250 towards 300 passes 256 and is cut to it.
TEST_F(Devices, TheMeterMovesAQuarterOfTheWayAndIsClamped) {
    struct Case {
        std::int32_t target, shown, max;
        bool paused;
    } const cases[] = {
        {200, 0, 256, false}, {0, 200, 256, false}, {300, 250, 256, false},
        {-40, 5, 256, false}, {200, 0, 256, true},  {100, 400, 256, true},
    };
    for (const Case& c : cases) {
        g_WorldHold = c.paused ? kWorldHeldByMenu : kWorldRuns;
        // Seeded twice with the same number: the first draw tells the test the noise, the second
        // seeding makes DrawMeter draw the same one. DrawMeter must therefore take its noise as
        // its first random number.
        SeedGameRand(77);
        const std::int32_t noise = static_cast<std::int32_t>(GameRand() & 31) - 16;
        SeedGameRand(77);
        BeginFrame();
        const std::int32_t got =
            DrawMeter(g_OrderingTable + 6, c.target, c.shown, {c.max, 0, 0, 50, 15, 5, 2, false});
        EndFrame();
        // The shift rounds down, so a falling meter moves by at least 1 while it is above its
        // goal: a gap of -1 gives -1, where a division would give 0 and leave it stuck. A paused
        // meter does not move but is still clamped, 400 to 256.
        const std::int32_t moved =
            c.paused ? c.shown : c.shown + ((c.target + noise - c.shown) >> 2);
        EXPECT_EQ(got, std::clamp(moved, 0, c.max)) << c.target << " " << c.shown;
    }
    g_WorldHold = kWorldRuns;
}

// The quads of a meter in drawing order: their left and right top colours.
struct MeterQuad {
    std::int16_t x0, x1;
    std::array<std::uint8_t, 3> left, right;
    bool operator==(const MeterQuad&) const = default;
};
// Follows the links of one ordering table entry from its head and stops at the first primitive
// that is not a four-colour quad. It must run before EndFrame, while the frame's primitives are
// still in place.
std::vector<MeterQuad> MeterQuads(OTagCell cell) {
    std::vector<MeterQuad> out;
    for (PrimHeader* p = cell; p != nullptr; p = p->next) {
        if ((p->code & PrimCode::kTypeMask) != PrimCode::kPolyG4) break;
        const auto* q = reinterpret_cast<const PrimPolyG4*>(p);
        out.push_back(
            {q->x0, q->x1, {q->head.r, q->head.g, q->head.b}, {q->c1.r, q->c1.g, q->c1.b}});
    }
    return out;
}

// A plain meter starts red at the left and reaches green through yellow; an inverted one swaps the
// two ends. The first quad of each list is the grey backing, 2 pixels to the left of the meter's
// x.
TEST_F(Devices, TheMetersColoursRunFromGreenOrRedThroughYellow) {
    g_WorldHold = kWorldHeldByMenu; // the shown value stays as given
    struct Case {
        std::int32_t shown;
        bool inverted;
        std::vector<MeterQuad> quads;
    } const cases[] = {
        // A quarter full: one part, its right colour half way (v = 12 * 255 / 25).
        {64, false, {{-2, 48, {100, 100, 100}, {50, 50, 50}}, {0, 12, {255, 0, 0}, {255, 122, 0}}}},
        {64, true, {{-2, 48, {100, 100, 100}, {50, 50, 50}}, {0, 12, {0, 255, 0}, {122, 255, 0}}}},
        // Three quarters: the second part from the middle, w = 12 * 255 / 25.
        {192,
         false,
         {{-2, 48, {100, 100, 100}, {50, 50, 50}},
          {25, 37, {255, 255, 0}, {133, 255, 0}},
          {0, 25, {255, 0, 0}, {255, 255, 0}}}},
        {192,
         true,
         {{-2, 48, {100, 100, 100}, {50, 50, 50}},
          {25, 37, {255, 255, 0}, {255, 133, 0}},
          {0, 25, {0, 255, 0}, {255, 255, 0}}}},
    };
    for (const Case& c : cases) {
        BeginFrame();
        DrawMeter(g_OrderingTable + 6, 0, c.shown, {256, 0, 0, 50, 15, 5, 2, c.inverted});
        // The meter is given entry 6 and its quads are found in entry 7, the one after it.
        EXPECT_EQ(MeterQuads(g_OrderingTable[7]), c.quads) << c.shown << " " << c.inverted;
        EndFrame();
    }
    g_WorldHold = kWorldRuns;
}

TEST_F(Devices, EachSoundLoopsWhileItsDeviceRunsAndFollowsTheAmbience) {
    struct Case {
        std::uint16_t kind;
        std::int32_t sound, sample;
    } const cases[] = {{DeviceItem::kSuit, 0, 36},
                       {DeviceItem::kRadiationDetector, 1, 23},
                       {DeviceItem::kMedicalScanner, 2, 24}};
    // The partner stands on the player's spot, so the scanner has a patient in range. The other
    // two kinds are given the same target for the sake of one loop.
    g_CrewState.characters[kPartner].position = g_CrewState.characters[0].position;
    ASSERT_EQ(g_AmbiencePlaying, 1) << "the deck's ambience plays";
    const std::vector<SoundRequest>& plays = sound.driver().plays;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        SoundCalls().clear();
        Use(c.kind, kPartner);
        const std::int32_t channel = g_DeviceSoundChannels[c.sound];
        ASSERT_GT(channel, 0);
        ASSERT_FALSE(plays.empty());
        EXPECT_EQ(plays.back().loop, 1) << "the device's sound loops";
        // Cleared so that the search below can find just the restart and not the first play of the
        // same sample. The reference taken above still sees the list.
        sound.driver().plays.clear();
        // The ambience stops it with the beds (the channel kept) and starts it again.
        StopAmbience();
        EXPECT_EQ(g_DeviceSoundChannels[c.sound], channel) << "the channel is kept";
        StartAmbience();
        const std::int32_t again = g_DeviceSoundChannels[c.sound];
        const auto restart = std::find_if(plays.begin(), plays.end(), [&](const SoundRequest& r) {
            return r.sample == kSampleBankFirst + static_cast<ResourceId>(c.sample);
        });
        ASSERT_NE(restart, plays.end());
        EXPECT_EQ(restart->loop, 1) << "it loops again";
        StopDevice();
        // The device's stop has to end the channel given at the restart, not the first one. If
        // StartAmbience did not store the new channel, the last call would name the old one and
        // the loop would go on playing.
        const std::vector<SoundCall> want = {{true, c.sample, channel},
                                             {false, c.sample, channel},
                                             {true, c.sample, again},
                                             {false, c.sample, again}};
        EXPECT_EQ(sound.driver().CallsOf(c.sample), want);
        EXPECT_EQ(g_DeviceSoundChannels[c.sound], 0);
        // Stopped, the ambience brings nothing back.
        StopAmbience();
        SoundCalls().clear();
        StartAmbience();
        EXPECT_TRUE(sound.driver().CallsOf(c.sample).empty());
    }
}

// The section is exactly 48 bytes; a field added to it would move the cursor and fail here. Bytes
// 6 and 7 hold the kind and 8 and 9 the instance, low byte first.
std::array<std::uint8_t, 48> SaveDevice() {
    std::array<std::uint8_t, 48> bytes{};
    g_SaveStream.Open(bytes.data(), bytes.size());
    SaveDeviceState();
    EXPECT_EQ(g_SaveStream.Cursor(), 48u);
    return bytes;
}

// Takes the bytes by value, so the stream gets writable storage while the caller's saved copy
// stays unchanged for the comparison after the load. The length can be given shorter than the
// array to stand for a cut section.
bool LoadDevice(std::array<std::uint8_t, 48> bytes, std::uint32_t length = 48) {
    g_SaveStream.Open(bytes.data(), length);
    return LoadDeviceState();
}

TEST_F(Devices, TheSavedSectionRoundTripsAndALoadStartsTheDeviceAgain) {
    Use(DeviceItem::kRadiationDetector, 0, 77);
    Update();
    ASSERT_TRUE(g_Device.pictureReady);
    const std::array<std::uint8_t, 48> saved = SaveDevice();
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[6] | saved[7] << 8, DeviceItem::kRadiationDetector);
    EXPECT_EQ(saved[8] | saved[9] << 8, 77);
    StopDevice();
    EXPECT_FALSE(IsSpriteSheetResident(180));
    SoundCalls().clear();
    ASSERT_TRUE(LoadDevice(saved));
    EXPECT_EQ(DeviceInUse(), 77);
    EXPECT_TRUE(IsSpriteSheetResident(180)) << "the picture comes back";
    ASSERT_EQ(SoundCalls().size(), 1u);
    EXPECT_EQ(SoundCalls()[0].sample, 23) << "and its sound";
    // The saved bytes were taken after one frame, with the picture ready. The loaded device gets
    // one frame too before it is saved again, so that both are at the same point.
    Update();
    EXPECT_EQ(SaveDevice(), saved);
    // A short section is refused.
    EXPECT_FALSE(LoadDevice(saved, 40));
}

// The load itself still succeeds, since the section has its full length; it is the device that is
// given up. The frame at the end checks that the running code copes with that state.
TEST_F(Devices, ALoadedKindWithoutARowLeavesTheDeviceInactive) {
    Use(DeviceItem::kGoggles);
    std::array<std::uint8_t, 48> bytes = SaveDevice();
    bytes[6] = 0x8C; // a kind no row has
    ASSERT_TRUE(LoadDevice(bytes));
    EXPECT_FALSE(g_Device.active);
    EXPECT_EQ(ActiveDevice(), -1);
    Update();
}

TEST_F(Devices, ScriptsSeeTheRunningDevicesKind) {
    EXPECT_EQ(ActiveDeviceKind(), kNoItemValue);
    Use(DeviceItem::kGoggles);
    EXPECT_EQ(ActiveDeviceKind(), Tagged(VK_ITEMKIND, DeviceItem::kGoggles));
    StopDevice();
    EXPECT_EQ(ActiveDeviceKind(), kNoItemValue);
}

// A device belongs to one item instance. The checks are that a move of that instance stops it,
// that a move of another does not, and that a handover by command ends it as a direct move does.
TEST_F(Devices, TheItemLeavingThePlayerStopsItsDevice) {
    // Dropped through the item moves.
    Use(DeviceItem::kGoggles, 0, kToolHeld);
    ASSERT_EQ(MoveItemInstance(kToolHeld, 7, 3, 1, 0, 0), 1);
    EXPECT_FALSE(g_Device.active);
    // Another instance moving leaves it running.
    Use(DeviceItem::kGoggles, 0, kDetectorHeld);
    ASSERT_EQ(MoveItemInstance(kToolHeld, 0, 3, 0, 0, 0), 1);
    EXPECT_TRUE(g_Device.active);
    StopDevice();
    // Handed over by a command: the player gives the partner the item the device shows.
    ASSERT_EQ(MoveItemInstance(kToolHeld, 0, 0, 0, 0, 0), 1);
    Use(DeviceItem::kGoggles, 0, kToolHeld);
    Sentence command;
    command.sentenceClass = SentenceClass::kCommand;
    command.verb = 60;
    command.speaker = 0;
    command.listener = kPartner;
    // The command names the item by its kind, while the device remembers an instance. The device
    // stops because the instance chosen for that kind is the one it was started from.
    command.objects[0] = kTool;
    UnderstandCommand(g_CrewState.characters[kPartner], command, 0);
    EXPECT_EQ(g_ItemInstances[kToolHeld].Holder(), kPartner);
    EXPECT_FALSE(g_Device.active);
}

TEST_F(Devices, TheTrackerMeasuresFarDecksWithoutWrapping) {
    // 65535 across and 400 down: the squares' sum passes 2^32 by a little, which in 32 bits
    // would read as a distance of 170.
    Character& me = g_CrewState.characters[0];
    Character& tracked = g_CrewState.characters[17];
    me.position.x = -32768;
    me.position.y = 0;
    // Copied first so that both are on the same deck, then the two coordinates are set. The gap is
    // 65535, the widest that two 16-bit coordinates can have.
    tracked.position = me.position;
    tracked.position.x = 32767;
    tracked.position.y = 400;
    Use(DeviceItem::kTemporalTracker);
    // Far beyond the meter's reach: the lowest reading, never a short distance.
    g_WorldHold = kWorldHeldByMenu;
    // Starts the needle well above the bound, so that it has to come down. The first frame is run
    // with the world held, which readies the picture before the meter may move.
    g_Device.value[0] = 50;
    Update();
    ASSERT_TRUE(g_Device.pictureReady);
    g_WorldHold = kWorldRuns;
    for (int frame = 0; frame < 40; ++frame)
        Update();
    // The needle settles on the lowest reading, 2, give or take the meter's noise of at most 15.
    // Closing a quarter of the gap a frame, 40 frames are ample to come down from 50.
    EXPECT_LE(g_Device.value[0], 2 + 16);
}

} // namespace
} // namespace world_test
