// The program's "Sound" subsystem started for one test and stopped after it, its driver first.
#pragma once

#include <string>

#include "core/options.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "sound/sound_selector.h"

namespace kalv::test {

class SoundSubsystem {
public:
    SoundSubsystem() {
        for (CListNode* n = SubSystemManager().List().head; n; n = n->next) {
            auto* s = static_cast<CSubSystemInit*>(n);
            if (std::string(s->name) == "Sound") m_sound = s;
        }
        if (m_sound) m_sound->Initialise(m_messages, m_options);
    }
    ~SoundSubsystem() { Stop(); }
    SoundSubsystem(const SoundSubsystem&) = delete;
    SoundSubsystem& operator=(const SoundSubsystem&) = delete;
    CSubSystemInit* Object() const { return m_sound; }

    // The driver goes (before the window it may be bound to), then the subsystem stops; once.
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

} // namespace kalv::test
