// One of the program's own subsystems (by its name), started for a test and stopped after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/options.h"
#include "core/output_stream.h"
#include "core/subsystem.h"

namespace kalv::test {

class ProgramSubsystem {
public:
    // required: a name missing from the program's list fails the test; otherwise nothing
    // starts.
    explicit ProgramSubsystem(const char* name, bool required = true) {
        for (CListNode* n = SubSystemManager().List().head; n; n = n->next) {
            auto* s = static_cast<CSubSystemInit*>(n);
            if (std::string(s->name) == name) m_subsystem = s;
        }
        if (required) {
            EXPECT_NE(m_subsystem, nullptr) << name;
        }
        if (m_subsystem) m_subsystem->Initialise(m_messages, m_options);
    }
    ~ProgramSubsystem() { Stop(); }
    ProgramSubsystem(const ProgramSubsystem&) = delete;
    ProgramSubsystem& operator=(const ProgramSubsystem&) = delete;
    CSubSystemInit* Object() const { return m_subsystem; }

    // The subsystem quits; once.
    void Stop() {
        if (m_subsystem) m_subsystem->Quit(m_messages);
        m_subsystem = nullptr;
    }

private:
    CSubSystemInit* m_subsystem = nullptr;
    char m_area[kStreamBufferSize] = {};
    COutputStreamBuf m_buffer{m_area, kStreamBufferSize, nullptr};
    COutputStream m_messages{&m_buffer};
    COptionStore m_options;
};

} // namespace kalv::test
