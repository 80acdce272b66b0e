// A subsystem of the program's own manager, polled by every POLL, that runs a function: a test
// sees what a wait loop does between its polls, or ends the wait from there.
#pragma once

#include <functional>
#include <utility>

#include "core/subsystem.h"

namespace kalv::test {

class PollHook : public CSubSystemInit {
public:
    // Made while a test's own manager is current (builtInto), it registered there and moves to
    // the program's manager; otherwise it registered with the program's manager itself.
    explicit PollHook(std::function<void()> onPoll, CSubSystemManager* builtInto = nullptr)
        : CSubSystemInit("Test poll hook", 1, 1), m_onPoll(std::move(onPoll)) {
        if (builtInto) {
            builtInto->Remove(this);
            SubSystemManager().Add(this);
        }
    }
    ~PollHook() override { SubSystemManager().Remove(this); }
    int _Poll() override {
        if (m_onPoll) m_onPoll();
        return 0;
    }

private:
    std::function<void()> m_onPoll;
};

} // namespace kalv::test
