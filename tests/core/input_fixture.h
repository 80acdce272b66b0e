// What the input suites share: a library heap with a Master Input Queue and dispatcher of
// the test's own, a handler that logs what it sees, and a capture of the error stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/input_init.h"
#include "core/message_queue.h"
#include "core/output_stream.h"
#include "support/library_heap.h"

namespace kalv::test {

inline CMessage Message(std::uint16_t type, std::uint32_t time, std::uint32_t param,
                        std::uint32_t channel = 0) {
    CMessage m;
    m.type = type;
    m.time = time;
    m.param = param;
    m.channel = channel;
    return m;
}

// Appends "name:type/param " for every message it is offered; consumes when its reaction
// (or, without one, its consume flag) says so.
class LogHandler : public CMessageHandler {
public:
    LogHandler(std::string handlerName, std::string& handlerLog)
        : name(std::move(handlerName)), log(handlerLog) {}
    int HandleMessage(CMessage& message) override {
        CMessageHandler::HandleMessage(message);
        log +=
            name + ":" + std::to_string(message.type) + "/" + std::to_string(message.param) + " ";
        return react ? react(message) : consume;
    }

    std::string name;
    std::string& log;
    int consume = 0;
    std::function<int(CMessage&)> react;
};

// Points cerr at a string for one scope.
class ErrorText {
public:
    ErrorText() : m_buf(m_area, sizeof m_area, nullptr), m_stream(&m_buf), m_saved(cerr) {
        cerr = &m_stream;
    }
    ~ErrorText() { cerr = m_saved; }
    ErrorText(const ErrorText&) = delete;
    ErrorText& operator=(const ErrorText&) = delete;
    std::string Text() const { return m_area; }

private:
    char m_area[512];
    COutputStreamBuf m_buf;
    COutputStream m_stream;
    COutputStream* m_saved;
};

// The library's memory and the Master Input Queue with its dispatcher, as the "Input"
// subsystem makes them, without starting the library.
class InputTest : public ::testing::Test {
protected:
    InputTest() {
        g_pMasterInputQueue = master =
            new CInputQueue(kMasterInputQueueCapacity, "Master Input Queue.");
        g_pInputDispatcher = dispatcher = new CInputDispatcher(master);
    }
    ~InputTest() override {
        g_pInputDispatcher = nullptr;
        delete dispatcher;
        g_pMasterInputQueue = nullptr;
        delete master;
    }

    // Posts into the Master Input Queue and dispatches, as one POLL of the "Input" subsystem.
    void PostAndProcess(CMessage message) {
        master->Post(message);
        master->ProcessAll();
    }

    LibraryHeap heap;
    CInputQueue* master;
    CInputDispatcher* dispatcher;
    std::string log;
};

} // namespace kalv::test
