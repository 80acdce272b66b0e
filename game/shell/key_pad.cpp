// The emulated pad's bits from the key bindings.
#include "shell/key_pad.h"

#include "port/pad_words.h"
#include "shell/shell_settings.h"

// Turns key codes into bits of the emulated pad's words. A key's position in the binding table
// selects its pad bit. The last key down is remembered even when it is bound to nothing.
const std::uint16_t kActionPadBits[kKeyBindingCount] = {
    0x1000, 0x4000, 0x8000, 0x2000, 0x40,  0x8, 0x20, 0x10,
    0x80,   0x800,  0x200,  0x400,  0x100, 0x2, 0x4,  0x1,
};

std::uint32_t g_LastKeyDown = 0;

std::int32_t FindKeyBinding(std::uint32_t keyCode) {
    for (std::int32_t i = 0; i < kKeyBindingCount; ++i)
        if (static_cast<std::uint32_t>(g_KeyBindings[i]) == keyCode) return i;
    return -1;
}

bool PressBoundKey(std::uint32_t keyCode) {
    const std::int32_t action = FindKeyBinding(keyCode);
    if (action < 0) return false;
    const std::uint32_t bit = kActionPadBits[action];
    // A key the system repeats while it is held goes down only once.
    if (!(g_Pad.raw & bit)) g_Pad.wentDown |= bit;
    // Must follow the test above, which needs the state before this press.
    g_Pad.raw |= bit;
    return true;
}

bool ReleaseBoundKey(std::uint32_t keyCode) {
    const std::int32_t action = FindKeyBinding(keyCode);
    if (action < 0) return false;
    // The bit in wentDown stays, so a quick release does not erase the press.
    g_Pad.raw &= ~std::uint32_t{kActionPadBits[action]};
    return true;
}

void ClearPadWords() {
    g_Pad.raw = 0;
    g_Pad.pressed = 0;
    g_Pad.wentDown = 0;
}

int RememberKeyDown(std::uint32_t keyCode) {
    g_LastKeyDown = keyCode;
    return PressBoundKey(keyCode) ? 1 : 0;
}

void ForgetKeyDown(std::uint32_t keyCode) {
    if (keyCode == g_LastKeyDown) g_LastKeyDown = 0;
}
