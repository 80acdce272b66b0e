// The key player: a POLL hook that counts the program's frames and plays the script's keys.
#include "support/key_player.h"

#include "plat/testing/windows.h"

namespace kalv::test {

namespace pt = plat::testing;

KeyPlayer::KeyPlayer(pt::VirtualClock& clock, plat::DWORD stepPerPoll,
                     std::function<std::uint32_t()> frameMark)
    : m_clock(clock), m_frameMark(std::move(frameMark)) {
    m_clock.SetStepPerPoll(stepPerPoll);
    // The hook holds this object's address, so the destructor clears it before the members go.
    pt::SetPollHook([this] { Poll(); });
}

KeyPlayer::~KeyPlayer() {
    pt::SetPollHook({});
    m_clock.SetStepPerPoll(0);
    // No key stays down after the test.
    for (std::size_t i = 0; i < m_script.size(); ++i)
        if (m_down[i] && !m_up[i])
            pt::KeyUp(m_script[i].key.virtualKey, m_script[i].key.scanCode,
                      m_script[i].key.extended);
}

void KeyPlayer::Play(std::vector<KeyPress> script) {
    m_script = std::move(script);
    m_down.assign(m_script.size(), false);
    m_up.assign(m_script.size(), false);
    // The current mark is the baseline, so the first change after it makes frame 0.
    m_lastMark = m_frameMark();
    m_frame = -1;
}

bool KeyPlayer::Done() const {
    // An empty script counts as done at once.
    for (const bool up : m_up)
        if (!up) return false;
    return true;
}

void KeyPlayer::Poll() {
    const std::uint32_t mark = m_frameMark();
    // Many polls can fall within one frame, and only a changed mark counts, as one frame however
    // far it jumped.
    if (mark == m_lastMark) return;
    m_lastMark = mark;
    ++m_frame;
    for (std::size_t i = 0; i < m_script.size(); ++i) {
        const KeyPress& press = m_script[i];
        if (!m_down[i] && m_frame >= press.frame && press.move) {
            pt::MoveCursor(press.x, press.y);
            // A move has no release, so both flags are set now; otherwise a later frame would send
            // a key up for it.
            m_down[i] = m_up[i] = true;
        } else if (!m_down[i] && m_frame >= press.frame) {
            pt::KeyDown(press.key.virtualKey, press.key.scanCode, press.key.extended);
            m_down[i] = true;
        } else if (m_down[i] && !m_up[i] && m_frame >= press.frame + press.frames) {
            // A press at frame 5 with frames 3 is released at frame 8; the else keeps press and
            // release in separate frames even when frames is 0.
            pt::KeyUp(press.key.virtualKey, press.key.scanCode, press.key.extended);
            m_up[i] = true;
        }
    }
    if (m_onFrame) m_onFrame(m_frame);
}

} // namespace kalv::test
