// LibFormScope: runs a test in one of the library's two forms and puts the previous one back.
#pragma once

#include "core/subsystem.h"

namespace kalv::test {

class LibFormScope {
public:
    explicit LibFormScope(LibForm form) : m_previous(g_LibFormSetting.form) {
        g_LibFormSetting.form = form;
    }
    ~LibFormScope() { g_LibFormSetting.form = m_previous; }
    LibFormScope(const LibFormScope&) = delete;
    LibFormScope& operator=(const LibFormScope&) = delete;

private:
    LibForm m_previous;
};

inline const char* FormName(LibForm form) {
    return form == LibForm::kSetup ? "set-up form" : "game's form";
}

} // namespace kalv::test
