// The emulated pad as the processors' input handlers drive it: each of the 16 bound actions
// has one pad bit, set in the raw pad word while its key is down.
#pragma once

#include <cstdint>

// The pad bit of each action, in the order of the key-binding table.
extern const std::uint16_t kActionPadBits[16];

// The action the library key code is bound to, or -1.
std::int32_t FindKeyBinding(std::uint32_t keyCode);
// Sets or clears the raw pad bit of the key's action; false when the key is not bound.
bool PressBoundKey(std::uint32_t keyCode);
bool ReleaseBoundKey(std::uint32_t keyCode);
// Clears the raw and the pressed pad words, as a view does when it becomes active.
void ClearPadWords();

// A key down remembered as the last one, with its action's pad bit set: 1 when it is bound
// (consumed), else 0.
int RememberKeyDown(std::uint32_t keyCode);
// A key up forgets the last key down when it is that key.
void ForgetKeyDown(std::uint32_t keyCode);

// The library key code of the last key that went down and is still down (0 none), which the
// intro, the ending and the front end share.
extern std::uint32_t g_LastKeyDown;
