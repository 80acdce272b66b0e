// The configuration record: the slider mapping, the defaults, the record's bytes in the scratch
// area and the hand-over from the front end to the game.
#include <gtest/gtest.h>

#include <cstring>

#include "port/scratch_area.h"
#include "shell/game_config.h"
#include "shell/shell_settings.h"

namespace {

// Drives the configuration routines through the globals and scratch memory they share.
// WriteConfigRecord turns the slider globals into values and stores them as a 116-byte record
// headed by a magic word. TakeFrontEndSettings consumes that record, applies its values to the
// game's globals and keeps a copy, which ReturnSettingsToFrontEnd later puts back.
// ReadConfigRecord goes the other way, from stored values to slider positions. A record must
// therefore be written before it can be taken, and taken before it can be returned.
class GameConfigTest : public ::testing::Test {
protected:
    // The globals outlive a test, so what an earlier one left must be cleared; zeroing the scratch
    // words also removes the magic of any old record. g_UseSavedSettings starts at 1 because the
    // loaded-game test has to see it fall to 0.
    void SetUp() override {
        std::memset(g_ScratchWords, 0, sizeof g_ScratchWords);
        std::memset(g_GameConfigCopy, 0, sizeof g_GameConfigCopy);
        g_ConfigLoaded = 0;
        g_VolumeEnv = g_VolumeSFX = g_VolumeXA = 0;
        g_DiffSim = g_DiffDisease = g_DiffRespect = 0;
        g_SpeechConfirm = 0;
        g_RearSound = 1;
        g_LoadMarker = 0;
        g_GameLoadFlags = 0;
        g_UseSavedSettings = 1;
    }

    // Byte 908 is word 227 of g_ScratchWords (227 * 4), so the tests can check the record's magic
    // through either view.
    static const std::uint8_t* Record() { return ScratchBytes() + 908; }
};

// The expected values follow lo + (slider + 900) * (hi - lo) / 1800 with the fraction dropped:
// -129 over 0..7 gives 771 * 7 / 1800 = 2.998, hence 2. Sliders outside -900..900 end at the
// nearer limit, as 1000 does at 100.
TEST_F(GameConfigTest, SliderMappingAtTheEndsAndTheMiddle) {
    struct Case {
        std::int32_t slider, lo, hi, value;
    } const cases[] = {
        {-900, 0, 4096, 0},
        {900, 0, 4096, 4096},
        {0, 0, 32767, 16383},
        {-900, 10000, 100000, 10000},
        {900, 10000, 100000, 100000},
        {-129, 0, 7, 2},
        {-882, 0, 10000, 100},
        {-360, 0, 10, 3},
        {-846, 0, 100, 3},
        {-901, 0, 100, 0},
        {1000, 0, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderToValue(c.slider, c.lo, c.hi), c.value)
            << c.slider << " over " << c.lo << ".." << c.hi;
}

TEST_F(GameConfigTest, ValueToSliderTruncatesAndStaysOnTheSlider) {
    struct Case {
        std::int32_t value, lo, hi, slider;
    } const cases[] = {
        {4096, 0, 4096, 900},
        {100, 0, 10000, -882},
        {3, 0, 7, -129},
        {2, 0, 7, -386},
        {3, 0, 100, -846},
        {10000, 10000, 100000, -900},
        {0, 0, 10, -900},
        // A damaged record's values do not leave the slider's range or overflow.
        {0x7FFFFFFF, 0, 7, 900},
        {-0x7FFFFFFF - 1, 10000, 100000, -900},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueToSlider(c.value, c.lo, c.hi), c.slider)
            << c.value << " over " << c.lo << ".." << c.hi;
}

TEST_F(GameConfigTest, DefaultsWrittenOutGiveTheGoldenRecordAndLeaveTheControlsAlone) {
    std::uint8_t* const record = ScratchBytes() + 908;
    // Bytes 4 to 51 hold the controls, which WriteConfigRecord must leave as they are. Filling
    // each with its own index makes an overwritten or shifted byte show up.
    for (int i = 4; i < 52; ++i)
        record[i] = static_cast<std::uint8_t>(i);
    SetConfigDefaults();
    EXPECT_EQ(WriteConfigRecord(), record);

    std::uint8_t golden[116] = {0xA2, 0x5C, 0xDE, 0x3A};
    for (int i = 4; i < 52; ++i)
        golden[i] = static_cast<std::uint8_t>(i);
    const std::uint8_t tail[] = {
        0x00, 0x10, 0, 0, 0x00, 0x10, 0, 0, 0xFF, 0x7F, 0, 0, // volumes 4096, 4096, 32767
        1,    0,    0, 0, 0,    0,    0, 0,                   // rear sound, speech confirmation
        64,   0,    0, 0, 64,   0,    0, 0, 64,   0,    0, 0, // difficulties at slider 0
        100,  0,    0, 0, 2,    0,    0, 0, 3,    0,    0, 0, // decay, skill base, skill effect
        0,    0,    0, 0, 0,    0,    0, 0,                   // tuning 4 and 5
        0x10, 0x27, 0, 0, 3,    0,    0, 0,                   // tuning 6 and 7
        0,    0,    0, 0,                                     // load marker
    };
    // The magic's 4 bytes, 48 bytes of controls and these 64 make up the 116 that are compared.
    static_assert(sizeof tail == 64);
    std::memcpy(golden + 52, tail, sizeof tail);
    EXPECT_EQ(0, std::memcmp(record, golden, sizeof golden));
    EXPECT_EQ(g_ScratchWords[227], kGameConfigMagic);
}

TEST_F(GameConfigTest, DefaultsSetTheVolumesOnlyWhileConfigWasNotLoaded) {
    for (const std::int32_t loaded : {0, 1}) {
        g_ConfigLoaded = loaded;
        // None of the three positions is 900, so a volume replaced by its default can be told from
        // one that was kept.
        g_VolumeEnv = -100;
        g_VolumeSFX = 200;
        g_VolumeXA = -300;
        SetConfigDefaults();
        EXPECT_EQ(g_VolumeEnv, loaded ? -100 : 900);
        EXPECT_EQ(g_VolumeSFX, loaded ? 200 : 900);
        EXPECT_EQ(g_VolumeXA, loaded ? -300 : 900);
        EXPECT_EQ(g_ConfigLoaded, 1);
    }
}

// Slider 900 becomes 128 and -900 becomes 0, the ends of a range whose middle, 64, is the default
// record's difficulty.
TEST_F(GameConfigTest, TheGameTakesTheRecordOnceAndAppliesIt) {
    SetConfigDefaults();
    g_DiffDisease = 900;
    g_DiffRespect = -900;
    g_SpeechConfirm = 1;
    g_RearSound = 0;
    WriteConfigRecord();

    EXPECT_EQ(TakeFrontEndSettings(), Record());
    // Clearing the magic in the scratch area is what makes the record good for one take only; the
    // copy checked below keeps its magic.
    EXPECT_EQ(g_ScratchWords[227], 0u);
    EXPECT_EQ(g_MachineDecay, 100);
    EXPECT_EQ(g_MachineSkillBase, 2);
    EXPECT_EQ(g_MachineSkillEffect, 3);
    EXPECT_EQ(g_DiseaseSpread, 128);
    EXPECT_EQ(g_PlayerRespect, 0);
    EXPECT_EQ(g_SpeechBubbleConfirm, 1);
    EXPECT_EQ(g_RearSoundFlag, 0);
    EXPECT_EQ(g_UseSavedSettings, 1);
    EXPECT_EQ(ReadGameConfig(g_GameConfigCopy).magic, kGameConfigMagic);

    // A second world start without the front end finds no record.
    EXPECT_EQ(TakeFrontEndSettings(), nullptr);
}

// Flag value 2 makes the take drop g_UseSavedSettings to 0; with flags of 0, as in the test
// before, it stays 1.
TEST_F(GameConfigTest, ALoadedGameStopsTakingSavedSettings) {
    WriteConfigRecord();
    g_GameLoadFlags = 2;
    TakeFrontEndSettings();
    EXPECT_EQ(g_UseSavedSettings, 0);
}

// Both directions drop the fraction, so a round trip can lose one: the stored 2 reads back as
// slider -386, and 514 * 7 / 1800 = 1.998 is then written as 1. Code that reads and rewrites a
// record must not expect the same values.
TEST_F(GameConfigTest, ReadingBackChangesFieldsWhoseRangeDoesNotDivideEvenly) {
    SetConfigDefaults();
    WriteConfigRecord();
    ReadConfigRecord(Record());
    EXPECT_EQ(g_TuningSliders[1], -386);
    WriteConfigRecord();
    EXPECT_EQ(ReadGameConfig(Record()).tuning[1], 1);
}

// SetUp left zeros where the magic belongs, so both readers must return without changing a global.
// 123 and 55 are marks that would be lost if either went on.
TEST_F(GameConfigTest, ARecordWithoutTheMagicIsIgnored) {
    g_VolumeEnv = 123;
    ReadConfigRecord(Record());
    EXPECT_EQ(g_VolumeEnv, 123);
    g_MachineDecay = 55;
    ApplySettings(Record());
    EXPECT_EQ(g_MachineDecay, 55);
}

TEST_F(GameConfigTest, TheWayBackPutsTheGamesCopyAndTheMarker) {
    SetConfigDefaults();
    WriteConfigRecord();
    TakeFrontEndSettings();
    // Spoiling the whole scratch record first proves that the bytes found afterwards come from
    // g_GameConfigCopy.
    std::memset(ScratchBytes() + 908, 0xEE, 116);
    ReturnSettingsToFrontEnd();
    // Word 226 is the marker just before the record, at byte 904, so the fill above did not touch
    // it.
    EXPECT_EQ(g_ScratchWords[226], kGameConfigMagic);
    EXPECT_EQ(0, std::memcmp(Record(), g_GameConfigCopy, 116));
    EXPECT_EQ(g_ScratchWords[227], kGameConfigMagic);
}

} // namespace
