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
    explicit ProgramSubsystem(const char* name) {
        for (CListNode* n = SubSystemManager().List().head; n; n = n->next) {
            auto* s = static_cast<CSubSystemInit*>(n);
            if (std::string(s->name) == name) m_subsystem = s;
        }
        EXPECT_NE(m_subsystem, nullptr) << name;
        if (m_subsystem) m_subsystem->Initialise(m_messages, m_options);
    }
    ~ProgramSubsystem() {
        if (m_subsystem) m_subsystem->Quit(m_messages);
    }
    ProgramSubsystem(const ProgramSubsystem&) = delete;
    ProgramSubsystem& operator=(const ProgramSubsystem&) = delete;

private:
    CSubSystemInit* m_subsystem = nullptr;
    char m_area[kStreamBufferSize] = {};
    COutputStreamBuf m_buffer{m_area, kStreamBufferSize, nullptr};
    COutputStream m_messages{&m_buffer};
    COptionStore m_options;
};

} // namespace kalv::test
