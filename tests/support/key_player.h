// Plays frame-stamped key presses and cursor moves into a program run in the test's process: a
// POLL hook on the virtual clock counts the program's frames by a mark it gives (a counter that
// changes once a frame) and presses and releases each key, or moves the cursor, at its frame
// through the platform's test input.
//
//     kalv::test::KeyPlayer player(clock, 10, [] { return g_FrameTimer.passStart; });
//     player.Play({{5, kInventoryKey}, {40, kEscapeKey, 3}});
//     ... run the program; player.Frame() counts its frames since Play.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "plat/testing/clock.h"
#include "plat/types.h"

namespace kalv::test {

// A key as the keyboard gives it: virtual key, scan code, extended.
struct PlayedKey {
    plat::UINT virtualKey = 0;
    plat::UINT scanCode = 0;
    bool extended = false;
};

// Down at the frame (counted from Play), up `frames` frames later; or, with `move`, the cursor
// moved to the screen point (x, y) at the frame.
struct KeyPress {
    int frame = 0;
    PlayedKey key;
    int frames = 1;
    bool move = false;
    int x = 0, y = 0;
};

class KeyPlayer {
public:
    // The clock moves on by the step at every POLL while the player is installed.
    KeyPlayer(plat::testing::VirtualClock& clock, plat::DWORD stepPerPoll,
              std::function<std::uint32_t()> frameMark);
    ~KeyPlayer();
    KeyPlayer(const KeyPlayer&) = delete;
    KeyPlayer& operator=(const KeyPlayer&) = delete;

    // Starts the script; its frames count from the next frame on.
    void Play(std::vector<KeyPress> script);
    // Called at the start of each frame with its number (after the keys of that frame went in).
    void OnFrame(std::function<void(int frame)> call) { m_onFrame = std::move(call); }
    int Frame() const { return m_frame; }
    // Every key was pressed and released.
    bool Done() const;

private:
    void Poll();

    plat::testing::VirtualClock& m_clock;
    std::function<std::uint32_t()> m_frameMark;
    std::function<void(int)> m_onFrame;
    std::vector<KeyPress> m_script;
    std::vector<bool> m_down;
    std::vector<bool> m_up;
    std::uint32_t m_lastMark = 0;
    int m_frame = -1;
};

} // namespace kalv::test
