// The program's "Sound" subsystem started for one graphics test (the films' audio, the display
// drivers' binding of DirectSound to their window), and stopped after it with its driver.
#pragma once

#include <string>

#include "core/options.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "sound/sound_selector.h"

namespace graphics_test {

class SoundStarted {
public:
    SoundStarted() {
        for (CListNode* n = SubSystemManager().List().head; n; n = n->next) {
            auto* s = static_cast<CSubSystemInit*>(n);
            if (std::string(s->name) == "Sound") m_sound = s;
        }
        if (m_sound) m_sound->Initialise(m_messages, m_options);
    }
    ~SoundStarted() { Stop(); }
    SoundStarted(const SoundStarted&) = delete;
    SoundStarted& operator=(const SoundStarted&) = delete;

    // The driver goes, then the subsystem stops (once).
    void Stop() {
        if (g_pSoundSelector) g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0);
        if (m_sound) m_sound->Quit(m_messages);
        m_sound = nullptr;
    }

private:
    CSubSystemInit* m_sound = nullptr;
    char m_area[kStreamBufferSize] = {};
    COutputStreamBuf m_buffer{m_area, kStreamBufferSize, nullptr};
    COutputStream m_messages{&m_buffer};
    COptionStore m_options;
};

} // namespace graphics_test
