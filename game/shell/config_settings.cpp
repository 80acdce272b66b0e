// The player's settings in the registry's "Config" key below the product key, and the
// settings variables themselves.
#include "shell/config_settings.h"

#include <algorithm>
#include <cstring>

#include "core/registry.h"
#include "graphics/graphics_device.h"
#include "shell/shell_settings.h"

const std::int32_t kInitialKeyBindings[kKeyBindingCount] = {1,  2,  3,  4,  76,  106, 7,  13,
                                                            93, 20, 83, 82, 102, 103, 23, 12};
std::int32_t g_KeyBindings[kKeyBindingCount] = {1,  2,  3,  4,  76,  106, 7,  13,
                                                93, 20, 83, 82, 102, 103, 23, 12};
std::int32_t g_VolumeXA = 900;
std::int32_t g_VolumeSFX = 900;
std::int32_t g_VolumeEnv = 0;
std::int32_t g_DiffSim = 0;
std::int32_t g_DiffDisease = 0;
std::int32_t g_DiffRespect = 0;
std::int32_t g_SpeechConfirm = 0;
std::int32_t g_FilmsEnabled = 1;
std::int32_t g_ZoomShift = 0;
std::int32_t g_ConfigZoom = 0;
std::int32_t g_ConfigLoaded = 0;

const char* const kKeyBindingNames[kKeyBindingCount] = {"Forwards/Up",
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

namespace {

constexpr const char* kConfigKey = "Config";

// The library's key codes run from 1 to 129; the key-name table has an entry for each.
constexpr std::int32_t kFirstKeyCode = 1;
constexpr std::int32_t kLastKeyCode = 129;

// Reads a Config value; only a REG_DWORD of four bytes counts, anything else (text, a
// value of another size) is as unreadable as a missing one.
bool ReadNumber(const char* name, std::int32_t& number) {
    alignas(4) unsigned char buffer[CRegistry::kPathSize];
    plat::DWORD type = 0;
    plat::DWORD length = 0;
    if (!g_pRegistry->GetSubValue(kConfigKey, name, buffer, &type, &length)) return false;
    if (type != plat::REG_DWORD || length != 4) return false;
    std::uint32_t value = 0;
    std::memcpy(&value, buffer, 4);
    number = static_cast<std::int32_t>(value);
    return true;
}

// A slider read from Config is kept within the sliders' range, so that the volumes and
// levels made from it stay within theirs.
bool ReadSlider(const char* name, std::int32_t& slider) {
    std::int32_t value = 0;
    if (!ReadNumber(name, value)) return false;
    slider = std::clamp(value, kSliderMin, kSliderMax);
    return true;
}

bool ReadAll() {
    // A key code outside the library's codes would index the key names out of their table:
    // that binding keeps its initial code.
    for (int i = 0; i < kKeyBindingCount; ++i) {
        std::int32_t code = 0;
        if (!ReadNumber(kKeyBindingNames[i], code)) return false;
        g_KeyBindings[i] =
            code >= kFirstKeyCode && code <= kLastKeyCode ? code : kInitialKeyBindings[i];
    }
    const struct {
        const char* name;
        std::int32_t* slider;
    } sliders[] = {{"VolumeXA", &g_VolumeXA},       {"VolumeEnv", &g_VolumeEnv},
                   {"VolumeSFX", &g_VolumeSFX},     {"DiffSim", &g_DiffSim},
                   {"DiffRespect", &g_DiffRespect}, {"DiffDisease", &g_DiffDisease}};
    for (const auto& s : sliders) {
        if (!ReadSlider(s.name, *s.slider)) return false;
    }
    // Only zoom 1 and zoom 2 exist.
    std::int32_t zoom = 0;
    if (!ReadNumber("Zoom", zoom)) return false;
    g_ConfigZoom = zoom == 1 ? 1 : 0;
    return true;
}

void Write(const char* name, std::int32_t value) {
    g_pRegistry->SetSubInt(kConfigKey, name, static_cast<std::uint32_t>(value));
}

} // namespace

void LoadConfigSettings() {
    if (g_pRegistry == nullptr) return;
    if (ReadAll()) g_ConfigLoaded = 1;
}

void SaveConfigSettings() {
    if (g_pRegistry == nullptr) return;
    // Failures to write are ignored: the next run reads what is there.
    g_pRegistry->CreateSubKey(kConfigKey);
    for (int i = 0; i < kKeyBindingCount; ++i)
        Write(kKeyBindingNames[i], g_KeyBindings[i]);
    Write("VolumeXA", g_VolumeXA);
    Write("VolumeSFX", g_VolumeSFX);
    Write("VolumeEnv", g_VolumeEnv);
    Write("DiffSim", g_DiffSim);
    Write("DiffDisease", g_DiffDisease);
    Write("DiffRespect", g_DiffRespect);
    Write("MiscSBConf", g_SpeechConfirm);
    Write("Movies", g_FilmsEnabled);
    // With a full-screen driver the zoom means nothing: the stored one stays.
    if (g_pGraphicsDevice != nullptr && g_pGraphicsDevice->type == DriverType::kCds) {
        Write("Zoom", g_ZoomShift);
    }
}
