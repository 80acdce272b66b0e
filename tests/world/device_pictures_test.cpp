// The hand-held devices' screens as the world's tick draws them over the whole screen, in both
// pixel modes, with the demo's device pictures and lettering: the clock, the medical scanner,
// the radiation detector both ways, the temporal tracker, the tachyon and repair reports, a
// printout, and a picture whose sheet has no width.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/speech_display.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/screen_text.h"
#include "support/demo_pictures.h"
#include "support/hud_pictures.h"
#include "testkit/demo/demo_set.h"
#include "testkit/documents.h"
#include "testkit/resource_data.h"
#include "world/devices.h"
#include "world/game_clock.h"
#include "world/item_kind_names.h"
#include "world/items.h"
#include "world/player_motion.h"
#include "world/world_driver.h"

namespace world_test {
namespace {

namespace tk = kalv::testkit;

constexpr std::int32_t kDeviceEntry = 6;
constexpr std::uint32_t kSeed = 1997;
constexpr std::int32_t kPatient = 5;
constexpr std::int32_t kTracked = 17;
constexpr std::int32_t kRepaired = 300;
constexpr std::uint16_t kRepairedKind = 30; // "Docking Control Panel"
// A picture row whose sheet (201) has no width.
constexpr std::uint16_t kFlatPicture = 0xC4;
constexpr int kFlatSheet = 201;

// The sheets: the demo's device pictures, and one of no size.
std::map<int, tk::CtrEntry> Sheets() {
    std::map<int, tk::CtrEntry> sheets = kalv::test::DemoSheets({tk::demo::AddDevices});
    sheets[kFlatSheet] = {"FLAT", ResourceType::kTexture, tk::TextureData(0, 0, nullptr),
                          tk::TextureHeader(0, 0, 0, 0)};
    return sheets;
}

// Sector 1 is the printout's.
tk::Bytes Documents() {
    return tk::WriteDocuments(
        {"", "CARGO MANIFEST\n\nWater ice: 40 t\nOxygen: 12 t\nSpares: 3 crates\n\nChecked by "
             "the quartermaster."});
}

class DevicePictures : public kalv::test::HudPictures {
protected:
    DevicePictures()
        : HudPictures({kalv::test::DemoLettering(), {{kDocumentFile, Documents()}}, Sheets()}) {
        DefineTextBox(0, 0, TextRect{0, 0, 320, 240});
        for (std::int32_t c = 0; c < kCharacterCount; ++c)
            ClearCharacter(g_CrewState.characters[c], c);
        g_PlayerCharacter = &g_CrewState.characters[0];
        g_PlayerCharacter->active = 1;
        g_PlayerCharacter->position.Set(4500, 500, 4, 4);
        g_CurrentDeck = 4;
        g_CurrentCell = 4;
        g_PlayerHeading = 0;
        Character& patient = g_CrewState.characters[kPatient];
        patient.active = 1;
        patient.position.Set(4600, 600, 4, 4);
        patient.title = "Dr.";
        patient.firstName = "Mira";
        patient.surname = "Okafor";
        patient.tiredness = 60;
        patient.resistance = 190;
        patient.vitality = 140;
        // One deck up and to the left.
        Character& tracked = g_CrewState.characters[kTracked];
        tracked.active = 1;
        tracked.position.Set(7500, 500, 9, 3);
        g_ItemInstances[kRepaired] = ItemInstance();
        g_ItemInstances[kRepaired].SetKind(kRepairedKind);
        g_ItemInstances[kRepaired].SetQuantity(62);
        // The kinds' own names, whatever a test before changed.
        for (std::int32_t k = 0; k < kItemKindCount; ++k)
            g_ItemKinds[k].name = kItemKindNames[k];
        g_GameClock.hours = 9;
        g_GameClock.minutes = 5;
        g_Device = DeviceState();
        InitSpeech();
    }
    ~DevicePictures() override {
        StopDevice();
        device_parts::RemoveMessage();
        g_Device = DeviceState();
        for (std::int32_t& c : g_DeviceSoundChannels)
            c = 0;
        ReleaseSpeech();
        g_ItemInstances[kRepaired] = ItemInstance();
        g_CurrentDeck = 0;
        g_CurrentCell = 0;
    }

    // The player uses the kind on the target.
    static void Use(std::uint16_t kind, std::int32_t target = 0) {
        ItemInstance request;
        request.words[0] = kind;
        request.words[2] = static_cast<std::uint32_t>(target & 0xFFF);
        ASSERT_EQ(UseDevice(request), 1) << kind;
    }
    // Frames of the world's tick: the speech display's texts, then the device.
    void Ticks(std::int32_t n) {
        Frames(
            n,
            [](OTagCell*) {
                UpdateSpeech(g_OrderingTable + kTextEntry);
                UpdateDevice(g_OrderingTable + kDeviceEntry);
            },
            false);
    }
    ::testing::AssertionResult Matches(const std::string& name) {
        return HudPictures::Matches("device_" + name);
    }
};

// Each device's screen once it is up: the clock, the scanner over its patient, the tracker
// with character 17 one deck up and to the left, the reports typed out and a printout.
TEST_P(DevicePictures, EachDevicesScreenOnceItIsUp) {
    const struct {
        const char* name;
        std::uint16_t kind;
        std::int32_t target, frames;
    } cases[] = {
        {"clock_0905", DeviceItem::kClock, 0, 60},
        {"medical_scanner", DeviceItem::kMedicalScanner, kPatient, 30},
        {"temporal_tracker", DeviceItem::kTemporalTracker, 0, 30},
        {"tachyon_report", DeviceItem::kTachyonTracer, 0, 700},
        {"repair_report", DeviceItem::kRepairKit, kRepaired, 300},
        {"printout", DeviceItem::kPrintout, 0, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The meters' noise drawn afresh for each.
        SeedGameRand(kSeed);
        Use(c.kind, c.target);
        Ticks(c.frames);
        ASSERT_EQ(ActiveDevice(), c.kind);
        EXPECT_TRUE(Matches(c.name));
    }
}

TEST_P(DevicePictures, TheRadiationDetectorGreenThenRed) {
    Use(DeviceItem::kRadiationDetector);
    Ticks(10);
    EXPECT_TRUE(Matches("radiation_green"));
    // The room's Location marked for radiation, as the detector read it on coming in.
    g_Device.value[1] = 1;
    Ticks(1);
    EXPECT_TRUE(Matches("radiation_red"));
}

TEST_P(DevicePictures, APictureOfNoWidthDrawsNothing) {
    Use(kFlatPicture);
    Ticks(10);
    ASSERT_EQ(ActiveDevice(), kFlatPicture);
    // Placed as a picture 256 wide and high would be, centred.
    EXPECT_EQ(g_Device.pictureX, 32);
    EXPECT_EQ(g_Device.pictureY, -8);
    EXPECT_TRUE(Matches("picture_no_width"));
}

INSTANTIATE_TEST_SUITE_P(BothModes, DevicePictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
} // namespace world_test
