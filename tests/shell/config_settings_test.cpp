// The player's settings in the registry's "Config" key: what a load keeps when values are
// missing or bad, what a save writes and in which order, and a round trip through the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/registry.h"
#include "graphics/graphics_device.h"
#include "plat/registry.h"
#include "plat/testing/registry.h"
#include "shell/config_settings.h"
#include "shell/shell_settings.h"
#include "support/child_process.h"
#include "support/library_heap.h"

namespace {

// Must equal the root key and product name set in the fixture, followed by "\Config"; otherwise
// the helpers below would change a key that the load does not read.
constexpr char kConfigPath[] = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor\\Config";

// The position in this list is the index in g_KeyBindings: "Left" is 2 and "Right" is 3. The save
// test also takes the expected writing order from it.
const char* const kBindingNames[kKeyBindingCount] = {"Forwards/Up",
                                                     "Backwards/Down",
                                                     "Left",
                                                     "Right",
                                                     "OK/Talk",
                                                     "Access/Open",
                                                     "Cursor",
                                                     "Inventory",
                                                     "Cancel/Confirm speech",
                                                     "Pause",
                                                     "Look Down",
                                                     "Look Up",
                                                     "Step Left / Prev. room",
                                                     "Step Right / Next room",
                                                     "Frown (Sad)",
                                                     "Smile (Happy)"};

// A registry object that also notes every number it writes, in order.
class RecordingRegistry : public CWin32Registry {
public:
    // Notes the name and then passes the call on, so the value still reaches the store and can be
    // loaded again. The name is noted even if the write fails.
    int SetDword(KeyRecord& record, const char* subKey, const char* valueName,
                 std::uint32_t value) override {
        written.push_back(valueName);
        return CWin32Registry::SetDword(record, subKey, valueName, value);
    }
    // Grows with each write over the object's life, so a test that compares one save clears it
    // first.
    std::vector<std::string> written;
};

// Creates the key if it is not there yet and opens it otherwise, so it works before the first save
// as well. For a text, size must count the closing zero.
void PutValue(const char* name, plat::DWORD type, const void* data, plat::DWORD size) {
    plat::HKEY key{};
    ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, kConfigPath, 0, "", 0,
                                    plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    ASSERT_EQ(plat::RegSetValueExA(key, name, 0, type, static_cast<const plat::BYTE*>(data), size),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
}

// The four bytes are stored as they stand, so a negative number such as -900 keeps its bit pattern
// and comes back signed.
void PutNumber(const char* name, std::int32_t number) {
    PutValue(name, plat::REG_DWORD, &number, 4);
}

// Opens the key without creating it, so the value must have been saved before; a missing key or
// value fails the test.
void DeleteValue(const char* name) {
    plat::HKEY key{};
    ASSERT_EQ(
        plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, kConfigPath, 0, plat::KEY_ALL_ACCESS, &key),
        plat::ERROR_SUCCESS);
    ASSERT_EQ(plat::RegDeleteValueA(key, name), plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
}

// The settings as a run starts with them.
void ResetSettings() {
    // Changes just the variables and leaves the store alone. Tests rely on that: they save, reset,
    // then load, and whatever differs from these values came from the store.
    std::copy(std::begin(kInitialKeyBindings), std::end(kInitialKeyBindings), g_KeyBindings);
    g_VolumeXA = 900;
    g_VolumeSFX = 900;
    g_VolumeEnv = 0;
    g_DiffSim = g_DiffDisease = g_DiffRespect = 0;
    g_SpeechConfirm = 0;
    g_FilmsEnabled = 1;
    g_ZoomShift = 0;
    g_ConfigZoom = 0;
    g_ConfigLoaded = 0;
}

std::vector<std::int32_t> Bindings() {
    return {std::begin(g_KeyBindings), std::end(g_KeyBindings)};
}
std::vector<std::int32_t> InitialBindings() {
    return {std::begin(kInitialKeyBindings), std::end(kInitialKeyBindings)};
}

// The store in a fresh folder, the product key made as at start-up, the windowed driver as
// the display's, and the settings as a run starts with them (again when the test ends).
class ConfigSettings : public ::testing::Test {
protected:
    // The initialiser list takes the old name, root, registry and device before the body replaces
    // them, so the destructor can put them back.
    ConfigSettings()
        : m_product(CRegistry::GetProductName()), m_root(CRegistry::GetRootKey()),
          m_savedRegistry(g_pRegistry), m_savedDevice(g_pGraphicsDevice) {
        // Name and root come first, so that they are in place when the product key is written.
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
        registry = std::make_unique<RecordingRegistry>();
        registry->WriteProductKey();
        g_pRegistry = registry.get();
        // The driver type with which a save also writes "Zoom"; tests change it on this same
        // object, which g_pGraphicsDevice points to.
        device.type = DriverType::kCds;
        g_pGraphicsDevice = &device;
        ResetSettings();
    }
    // The global pointers are put back before the registry object is destroyed, so they do not
    // point at a dead object. The data folder, a member, outlives this body.
    ~ConfigSettings() override {
        ResetSettings();
        g_pGraphicsDevice = m_savedDevice;
        g_pRegistry = m_savedRegistry;
        registry.reset();
        CRegistry::SetProductName(m_product);
        CRegistry::SetRootKey(m_root);
    }

    // Settings unlike the initial ones in every value, saved, then the initial ones back.
    void SaveDistinctSettings() {
        // The codes 30 to 45 lie within the accepted 1 to 129, and the numbers below within -900
        // to 900, so a load gives them back unchanged.
        for (int i = 0; i < kKeyBindingCount; ++i)
            g_KeyBindings[i] = 30 + i;
        g_VolumeXA = -100;
        g_VolumeSFX = -200;
        g_VolumeEnv = 300;
        g_DiffSim = 400;
        g_DiffDisease = -500;
        g_DiffRespect = 600;
        g_ZoomShift = 1;
        SaveConfigSettings();
        ResetSettings();
    }

    // The order of these members matters: the data folder takes its path from the temporary
    // folder, so it is built after it and goes before it.
    kalv::test::LibraryHeap heap;
    kalv::test::TempFolder folder;
    plat::testing::DataFolder data{folder.Path()};
    std::unique_ptr<RecordingRegistry> registry;
    CGraphicsDevice device;

private:
    const char* m_product;
    const char* m_root;
    CRegistry* m_savedRegistry;
    CGraphicsDevice* m_savedDevice;
};

TEST_F(ConfigSettings, AFirstRunKeepsEveryDefaultAndIsNotLoaded) {
    // With no settings saved the first value is already missing, so the load stops at once and
    // leaves the flag at 0.
    LoadConfigSettings();
    EXPECT_EQ(Bindings(), InitialBindings());
    EXPECT_EQ(g_VolumeXA, 900);
    EXPECT_EQ(g_VolumeSFX, 900);
    EXPECT_EQ(g_VolumeEnv, 0);
    EXPECT_EQ(g_DiffSim, 0);
    EXPECT_EQ(g_ConfigZoom, 0);
    EXPECT_EQ(g_FilmsEnabled, 1);
    EXPECT_EQ(g_ConfigLoaded, 0);
}

TEST_F(ConfigSettings, EverySavedValueComesBackAndTheLoadIsComplete) {
    SaveDistinctSettings();
    LoadConfigSettings();
    std::vector<std::int32_t> rebound;
    for (int i = 0; i < kKeyBindingCount; ++i)
        rebound.push_back(30 + i);
    EXPECT_EQ(Bindings(), rebound) << "a rebound key survives a restart";
    EXPECT_EQ(g_VolumeXA, -100);
    EXPECT_EQ(g_VolumeSFX, -200);
    EXPECT_EQ(g_VolumeEnv, 300);
    EXPECT_EQ(g_DiffSim, 400);
    EXPECT_EQ(g_DiffDisease, -500);
    EXPECT_EQ(g_DiffRespect, 600);
    // The save takes the zoom from g_ZoomShift, but the load puts it in g_ConfigZoom.
    EXPECT_EQ(g_ConfigZoom, 1);
    EXPECT_EQ(g_ZoomShift, 0) << "the start applies the Config zoom, the load does not";
    EXPECT_EQ(g_ConfigLoaded, 1);
}

// The first value that cannot be read ends the load: what was read before it stays, it and
// the values after it keep what they held.
TEST_F(ConfigSettings, AMissingValueEndsTheLoadThere) {
    SaveDistinctSettings();
    DeleteValue("DiffSim");
    LoadConfigSettings();
    EXPECT_EQ(g_VolumeXA, -100);
    EXPECT_EQ(g_VolumeEnv, 300);
    EXPECT_EQ(g_VolumeSFX, -200);
    // The store still holds -500 and 600 for the two settings after this one; the zeros come from
    // the reset and show that the load had stopped.
    EXPECT_EQ(g_DiffSim, 0);
    EXPECT_EQ(g_DiffRespect, 0);
    EXPECT_EQ(g_DiffDisease, 0);
    EXPECT_EQ(g_ConfigZoom, 0);
    EXPECT_EQ(g_ConfigLoaded, 0) << "so the front end puts the volumes back at 900";

    // "DiffSim" is still missing, but "Right" is read earlier, so the load now ends at index 3 and
    // just the codes 30, 31 and 32 at indices 0 to 2 arrive.
    ResetSettings();
    DeleteValue("Right");
    LoadConfigSettings();
    std::vector<std::int32_t> expected = InitialBindings();
    expected[0] = 30;
    expected[1] = 31;
    expected[2] = 32;
    EXPECT_EQ(Bindings(), expected) << "the bindings before the missing one are read";
    EXPECT_EQ(g_VolumeXA, 900) << "nothing after a missing binding is read";
    EXPECT_EQ(g_ConfigLoaded, 0);
}

// Values that another program or a damaged store left behind.
TEST_F(ConfigSettings, BadValuesAreCheckedBeforeUse) {
    // The store keeps text and numbers only; a text of three letters is four bytes long, as a
    // number is, so the type decides.
    const struct Case {
        const char* name;
        const char* text;
    } cases[] = {{"VolumeXA", "900"}, {"Zoom", "1"}, {"Pause", "abc"}};
    // Each round saves all values anew, which replaces the text left by the round before, so a
    // single value is bad at a time.
    for (const Case& c : cases) {
        SaveDistinctSettings();
        // One more than the length, for the closing zero: "900" takes 4 bytes and "1" takes 2.
        PutValue(c.name, plat::REG_SZ, c.text, static_cast<plat::DWORD>(std::strlen(c.text) + 1));
        LoadConfigSettings();
        EXPECT_EQ(g_ConfigLoaded, 0) << c.name << " counts as unreadable";
        if (std::strcmp(c.name, "VolumeXA") == 0) {
            EXPECT_EQ(g_VolumeXA, 900) << "an unreadable value keeps what the setting held";
            // The store holds 300 for this volume, so 0 means that it was not reached.
            EXPECT_EQ(g_VolumeEnv, 0) << "and ends the load";
        }
        ResetSettings();
    }

    // Three rules for a number that is readable but out of range: volumes and difficulties go to
    // the nearest limit (5000 becomes 900), a key code outside 1 to 129 becomes that binding's
    // initial code, and a zoom other than 0 or 1 becomes 0.
    const struct {
        const char* name;
        std::int32_t stored;
        std::int32_t* setting;
        std::int32_t expected;
    } numbers[] = {
        {"DiffSim", 5000, &g_DiffSim, 900},
        {"DiffSim", -5000, &g_DiffSim, -900},
        {"VolumeEnv", 901, &g_VolumeEnv, 900},
        {"VolumeXA", -900, &g_VolumeXA, -900},
        {"Left", 200, &g_KeyBindings[2], 3}, // past the last key code: the initial code
        {"Left", 0, &g_KeyBindings[2], 3},   // before the first
        {"Left", -1, &g_KeyBindings[2], 3},
        {"Left", 129, &g_KeyBindings[2], 129}, // the last key code is a key
        {"Left", 1, &g_KeyBindings[2], 1},
        {"Zoom", 7, &g_ConfigZoom, 0},
        {"Zoom", -1, &g_ConfigZoom, 0},
        {"Zoom", 1, &g_ConfigZoom, 1},
    };
    for (const auto& n : numbers) {
        // A full set has to be stored first; with one value alone the load would end at the first
        // missing one and the flag would stay 0.
        SaveDistinctSettings();
        PutNumber(n.name, n.stored);
        LoadConfigSettings();
        EXPECT_EQ(*n.setting, n.expected) << n.name << " stored as " << n.stored;
        EXPECT_EQ(g_ConfigLoaded, 1) << "a checked value still counts as read";
        ResetSettings();
    }
}

TEST_F(ConfigSettings, ASaveWritesTheValuesInOrderAndTheZoomOnlyWithTheWindowedDriver) {
    // 16 bindings and 8 further values make 24 names; with the windowed driver "Zoom" follows as
    // the 25th.
    std::vector<std::string> order(std::begin(kBindingNames), std::end(kBindingNames));
    for (const char* name : {"VolumeXA", "VolumeSFX", "VolumeEnv", "DiffSim", "DiffDisease",
                             "DiffRespect", "MiscSBConf", "Movies"})
        order.push_back(name);
    std::vector<std::string> withZoom = order;
    withZoom.push_back("Zoom");
    // The rows point to the two lists above, which are complete by now and outlive the table.
    const struct {
        std::int32_t driver;
        const std::vector<std::string>* written;
    } cases[] = {
        {DriverType::kCds, &withZoom},
        {DriverType::kModeX, &order},
        {DriverType::kDirectDrawFull640, &order},
        {DriverType::kDirect3DFull640, &order},
    };
    for (const auto& c : cases) {
        device.type = c.driver;
        // The same registry object serves all four drivers, so without this the names of the
        // earlier saves would stand in front.
        registry->written.clear();
        SaveConfigSettings();
        EXPECT_EQ(registry->written, *c.written) << "driver type " << c.driver;
    }
}

TEST_F(ConfigSettings, QuittingWithAFullScreenDriverKeepsTheStoredZoom) {
    g_ZoomShift = 1;
    SaveConfigSettings();
    // From here a save leaves "Zoom" out, so the 1 stored above survives although g_ZoomShift is
    // now 0.
    device.type = DriverType::kModeX;
    g_ZoomShift = 0;
    g_SpeechConfirm = 1;
    g_FilmsEnabled = 0;
    SaveConfigSettings();
    // The store now holds 1 for the speech flag and 0 for the films, the opposite of these reset
    // values, so a load that read them would show in the last two checks.
    ResetSettings();
    LoadConfigSettings();
    EXPECT_EQ(g_ConfigZoom, 1);
    EXPECT_EQ(g_ConfigLoaded, 1);
    EXPECT_EQ(g_SpeechConfirm, 0) << "the speech-bubble flag is written, never read back";
    EXPECT_EQ(g_FilmsEnabled, 1) << "and so are the films";
}

TEST_F(ConfigSettings, WithoutARegistryNothingHappens) {
    g_pRegistry = nullptr;
    SaveConfigSettings();
    LoadConfigSettings();
    EXPECT_EQ(g_ConfigLoaded, 0);
    // With the registry back, a load that still finds no settings shows that the save without one
    // left the store untouched.
    g_pRegistry = registry.get();
    LoadConfigSettings();
    EXPECT_EQ(g_ConfigLoaded, 0) << "nothing was written";
}

} // namespace
