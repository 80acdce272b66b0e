// The key table of the SDL host: SDL's physical key positions to virtual keys and the scan
// codes of the PC keyboard, so that a key means the same on any layout's position.
#include "sdl_keys.h"

#include <iterator>

#include "plat/keys.h"

namespace plat::detail {

namespace {

// Virtual keys without a name in plat/keys.h.
constexpr UINT kRightShift = 0xA1;
constexpr UINT kLeftControl = 0xA2;
constexpr UINT kRightControl = 0xA3;
constexpr UINT kLeftAlt = 0xA4;
constexpr UINT kRightAlt = 0xA5;
constexpr UINT kPause = 0x13;
constexpr UINT kNumLock = 0x90;
constexpr UINT kScrollLock = 0x91;
constexpr UINT kDivide = 0x6F;

// Each row pairs an SDL position with the finished answer, so a match in the table is returned as
// it stands.
struct Entry {
    SDL_Scancode scancode;
    KeyCode key;
};

// Keys whose codes follow no run that arithmetic could produce. F11 and F12 are here because 0x57
// and 0x58 do not continue F1 to F10, which end at 0x44. The extended flag separates keys that
// share a scan code: 0x47 is keypad 7 without it and Home with it. Pause and Num Lock share 0x45
// with the flag clear, so there the virtual key alone tells them apart. The first match wins, so a
// second row for the same position would have no effect.
constexpr Entry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, {VK_ESCAPE, 0x01, false}},
    {SDL_SCANCODE_MINUS, {VK_OEM_MINUS, 0x0C, false}},
    {SDL_SCANCODE_EQUALS, {VK_OEM_PLUS, 0x0D, false}},
    {SDL_SCANCODE_BACKSPACE, {VK_BACK, 0x0E, false}},
    {SDL_SCANCODE_TAB, {VK_TAB, 0x0F, false}},
    {SDL_SCANCODE_LEFTBRACKET, {VK_OEM_4, 0x1A, false}},
    {SDL_SCANCODE_RIGHTBRACKET, {VK_OEM_6, 0x1B, false}},
    {SDL_SCANCODE_RETURN, {VK_RETURN, 0x1C, false}},
    {SDL_SCANCODE_LCTRL, {kLeftControl, 0x1D, false}},
    {SDL_SCANCODE_SEMICOLON, {VK_OEM_1, 0x27, false}},
    {SDL_SCANCODE_APOSTROPHE, {VK_OEM_7, 0x28, false}},
    {SDL_SCANCODE_GRAVE, {VK_OEM_3, 0x29, false}},
    {SDL_SCANCODE_LSHIFT, {VK_LSHIFT, 0x2A, false}},
    {SDL_SCANCODE_BACKSLASH, {VK_OEM_5, 0x2B, false}},
    {SDL_SCANCODE_COMMA, {VK_OEM_COMMA, 0x33, false}},
    {SDL_SCANCODE_PERIOD, {VK_OEM_PERIOD, 0x34, false}},
    {SDL_SCANCODE_SLASH, {VK_OEM_2, 0x35, false}},
    {SDL_SCANCODE_RSHIFT, {kRightShift, 0x36, false}},
    {SDL_SCANCODE_KP_MULTIPLY, {VK_MULTIPLY, 0x37, false}},
    {SDL_SCANCODE_LALT, {kLeftAlt, 0x38, false}},
    {SDL_SCANCODE_SPACE, {VK_SPACE, 0x39, false}},
    {SDL_SCANCODE_CAPSLOCK, {VK_CAPITAL, 0x3A, false}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {kNumLock, 0x45, false}},
    {SDL_SCANCODE_SCROLLLOCK, {kScrollLock, 0x46, false}},
    {SDL_SCANCODE_KP_7, {VK_NUMPAD0 + 7, 0x47, false}},
    {SDL_SCANCODE_KP_8, {VK_NUMPAD0 + 8, 0x48, false}},
    {SDL_SCANCODE_KP_9, {VK_NUMPAD0 + 9, 0x49, false}},
    {SDL_SCANCODE_KP_MINUS, {VK_SUBTRACT, 0x4A, false}},
    {SDL_SCANCODE_KP_4, {VK_NUMPAD0 + 4, 0x4B, false}},
    {SDL_SCANCODE_KP_5, {VK_NUMPAD0 + 5, 0x4C, false}},
    {SDL_SCANCODE_KP_6, {VK_NUMPAD0 + 6, 0x4D, false}},
    {SDL_SCANCODE_KP_PLUS, {VK_ADD, 0x4E, false}},
    {SDL_SCANCODE_KP_1, {VK_NUMPAD0 + 1, 0x4F, false}},
    {SDL_SCANCODE_KP_2, {VK_NUMPAD0 + 2, 0x50, false}},
    {SDL_SCANCODE_KP_3, {VK_NUMPAD0 + 3, 0x51, false}},
    {SDL_SCANCODE_KP_0, {VK_NUMPAD0, 0x52, false}},
    {SDL_SCANCODE_KP_PERIOD, {VK_DECIMAL, 0x53, false}},
    {SDL_SCANCODE_F11, {VK_F1 + 10, 0x57, false}},
    {SDL_SCANCODE_F12, {VK_F12, 0x58, false}},
    {SDL_SCANCODE_KP_ENTER, {VK_RETURN, 0x1C, true}},
    {SDL_SCANCODE_RCTRL, {kRightControl, 0x1D, true}},
    {SDL_SCANCODE_KP_DIVIDE, {kDivide, 0x35, true}},
    {SDL_SCANCODE_RALT, {kRightAlt, 0x38, true}},
    {SDL_SCANCODE_PAUSE, {kPause, 0x45, false}},
    {SDL_SCANCODE_HOME, {VK_HOME, 0x47, true}},
    {SDL_SCANCODE_UP, {VK_UP, 0x48, true}},
    {SDL_SCANCODE_PAGEUP, {VK_PRIOR, 0x49, true}},
    {SDL_SCANCODE_LEFT, {VK_LEFT, 0x4B, true}},
    {SDL_SCANCODE_RIGHT, {VK_RIGHT, 0x4D, true}},
    {SDL_SCANCODE_END, {VK_END, 0x4F, true}},
    {SDL_SCANCODE_DOWN, {VK_DOWN, 0x50, true}},
    {SDL_SCANCODE_PAGEDOWN, {VK_NEXT, 0x51, true}},
    {SDL_SCANCODE_INSERT, {VK_INSERT, 0x52, true}},
    {SDL_SCANCODE_DELETE, {VK_DELETE, 0x53, true}},
};

// The letter rows of the PC keyboard, in scan-code order.
constexpr char kTopRow[] = "QWERTYUIOP";   // 0x10 on
constexpr char kMiddleRow[] = "ASDFGHJKL"; // 0x1E on
constexpr char kBottomRow[] = "ZXCVBNM";   // 0x2C on

// Adds the letter's index in its row to the row's first code: 'S' is at index 1 of the middle row,
// so 0x1E + 1 gives 0x1F. The three rows together hold A to Z, so 0 comes back just for a
// character that is not an upper-case letter.
UINT LetterScanCode(char letter) {
    struct Row {
        const char* keys;
        UINT first;
    };
    // Each row carries its own start because the codes jump between rows: P ends the top row at
    // 0x19, while A starts at 0x1E.
    for (Row row : {Row{kTopRow, 0x10}, Row{kMiddleRow, 0x1E}, Row{kBottomRow, 0x2C}}) {
        for (UINT i = 0; row.keys[i]; ++i) {
            if (row.keys[i] == letter) return row.first + i;
        }
    }
    return 0;
}

} // namespace

KeyCode KeyOfScancode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        // SDL numbers the letters alphabetically, and a letter's virtual key is its upper-case
        // ASCII code. C gives 0x43 and, from index 2 of the bottom row, scan code 0x2E.
        char letter = static_cast<char>('A' + (scancode - SDL_SCANCODE_A));
        return {static_cast<UINT>(letter), LetterScanCode(letter), false};
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        // SDL orders 1 to 9, then 0, as the keyboard's top row does (scan codes 2 to 11).
        auto offset = static_cast<UINT>(scancode - SDL_SCANCODE_1);
        // Offset 9 is the zero key and needs its own case, since '1' + 9 would be ':'. Its scan
        // code still follows the run: 0x02 + 9 = 0x0B.
        UINT digit = offset == 9 ? '0' : '1' + offset;
        return {digit, 0x02 + offset, false};
    }
    // The run stops at F10 (0x3B + 9 = 0x44); later function keys have to come from the table.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        auto offset = static_cast<UINT>(scancode - SDL_SCANCODE_F1);
        return {VK_F1 + offset, 0x3B + offset, false};
    }
    for (const Entry& entry : kKeys) {
        if (entry.scancode == scancode) return entry.key;
    }
    // The default KeyCode has virtual key 0, which callers can test to recognise an unknown key.
    return {};
}

} // namespace plat::detail
