// The input dispatcher with its input sources, the library-wide Master Input Queue and
// dispatcher, and the "Input" subsystem that makes them and dispatches the queue every POLL.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/message_queue.h"
#include "core/subsystem.h"

// Bits of the dispatcher's mode word.
constexpr std::uint32_t kInputTranslatedKeys = 0x1; // the key translator runs
constexpr std::uint32_t kInputModeBit1 = 0x2;       // read by the pointer when it draws
constexpr std::uint32_t kInputModeBit2 = 0x4;       // read by the pointer when it draws

// A producer of input that the dispatcher polls.
class CInputSource : public CHandleNode {
public:
    virtual int HasInput() = 0;
    virtual void PostInput(CMessageQueue& queue) = 0;
    // Answers its argument unchanged.
    virtual std::uint32_t PassThrough(std::uint32_t value) { return value; }
};

class CInputDispatcher {
public:
    explicit CInputDispatcher(CMessageQueue* queue) : m_queue(queue) {}

    // The source goes to the head of the list. 0 when it is not in library memory.
    int AddSource(CInputSource* source);
    int RemoveSource(CInputSource* source);
    // Lets every source that has input post it; 0 when no source is attached.
    int Update();

    std::uint32_t SourceCount() const { return m_count; }
    CMessageQueue* Queue() const { return m_queue; }

    std::uint32_t mode = 0;

private:
    CHandleList m_sources;
    std::uint32_t m_count = 0;
    CMessageQueue* m_queue;
};

// The Master Input Queue and its dispatcher; null outside the "Input" subsystem's life.
extern CInputQueue* g_pMasterInputQueue;
extern CInputDispatcher* g_pInputDispatcher;

constexpr std::uint32_t kMasterInputQueueCapacity = 10;

// True while the key translator runs: emulated buttons and key moves then do nothing.
inline bool TranslatedKeys() {
    return g_pInputDispatcher && (g_pInputDispatcher->mode & kInputTranslatedKeys) != 0;
}

class CInputInit : public CSubSystemInit {
public:
    CInputInit() : CSubSystemInit("Input", 60, 140) {}

    int _Initialise(COutputStream& messages, COptionStore& options) override;
    int _Quit(COutputStream& messages) override;
    int _Poll() override;
};
