// Processors, the game's top-level modes (intro films, front end, game, ending), their views,
// and the processor switch that replaces the current processor in a fixed order.
#pragma once

#include <cstdint>

#include "core/memory_handle.h"
#include "core/message.h"
#include "core/message_queue.h"
#include "core/point_rect.h"

class CBaseWindow;

// An object inside a movable library block, kept as the block's handle and the object's offset
// in it; an object outside library memory is kept by its address.
class CHeldObject {
public:
    CHeldObject() = default;
    // The object's block must be locked while this is made.
    explicit CHeldObject(void* object);

    bool Empty() const { return m_handle == nullptr && m_address == nullptr; }
    CMEM* Handle() const { return m_handle; }
    bool operator==(const CHeldObject& other) const = default;

    // Raises the block's lock count for one scope and answers the object's address.
    template <typename T> class Lock {
    public:
        explicit Lock(const CHeldObject& held) : m_lock(held.m_handle) {
            m_object = held.m_handle
                           ? reinterpret_cast<T*>(m_lock.get<std::uint8_t>() + held.m_offset)
                           : static_cast<T*>(held.m_address);
        }
        T* get() const { return m_object; }
        T* operator->() const { return m_object; }

    private:
        CMemLock m_lock;
        T* m_object = nullptr;
    };

private:
    CMEM* m_handle = nullptr;
    std::uint32_t m_offset = 0;
    void* m_address = nullptr;
};

using ProcessorId = std::int32_t;
constexpr ProcessorId PROC_NONE = -1;
constexpr ProcessorId PROC_INTRO = 0;
constexpr ProcessorId PROC_FRONTEND = 1;
constexpr ProcessorId PROC_GAME = 2;
constexpr ProcessorId PROC_QUIT = 3;
constexpr ProcessorId PROC_ENDING = 4;

// What a processor draws its frames through. A view is a member of its processor and goes
// with it.
class CView {
public:
    CView() = default;
    virtual ~CView() = default;

    virtual void Activate();
    virtual void Deactivate();
    virtual void Hook1() {}
    virtual void Hook2() {}
    // Draws one frame into the library window; the argument is the window's refresh argument.
    virtual void Render(CBaseWindow& /*window*/, const CRect& /*argument*/) {}
    // The game window's events: open, close, after close, maximise, minimise, restore.
    virtual void WindowHook1() {}
    virtual void WindowHook2() {}
    virtual void WindowHook3() {}
    virtual void WindowHook4() {}
    virtual void WindowHook5() {}
    virtual void WindowHook6() {}
    // Becomes, or stops being, the game window's view.
    virtual void Attach();
    virtual void Detach();

    std::int32_t active = 0;
    std::int32_t inactive = 0;
    std::int32_t reserved = 0;
};

// A top-level mode: takes input from the Master Input Queue, runs one frame per main-loop pass
// and names the processor that follows it. Processors always live in library memory (the
// switch keeps them behind their handle, unlocked between calls), so their members must be
// plain data that may move with the block.
class CProcessor : public CMessageHandler {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CProcessor() = default;
    ~CProcessor() override = default;

    // Counts the message as consumed or ignored by what ProcessMsg answers.
    int HandleMessage(CMessage& message) override;

    // The key-up of L or Q asks the program to end; every other message passes.
    virtual int ProcessMsg(CMessage& message);
    virtual void Start();
    virtual void Stop();
    // 1 to stay; 0 to hand over to the next processor.
    virtual std::int32_t Process() { return 1; }
    virtual void Activate();
    virtual void Deactivate();
    // The hot-area list operations (shell/hot_areas.h); processors without hot areas answer 0.
    // A game area carries the value and data its callback gets and the key of its owner; a
    // front-end area a value and the item id its callback gets.
    virtual std::int32_t AddGameArea(const CRect& /*rect*/, std::int32_t /*value*/,
                                     std::uint32_t /*data*/, std::uintptr_t /*owner*/) {
        return 0;
    }
    virtual std::int32_t AddFrontendArea(const CRect& /*rect*/, std::int32_t /*value*/,
                                         std::uint8_t /*item*/) {
        return 0;
    }
    virtual std::int32_t RemoveArea(std::int32_t /*index*/) { return 0; }
    virtual std::int32_t RemoveAreaFor(std::uintptr_t /*owner*/) { return 0; }
    virtual std::int32_t ClearAreas() { return 0; }

    std::int32_t active = 0;
    std::int32_t stopped = 0;
    std::int32_t quit = 0;
    ProcessorId next = PROC_NONE;
    std::uint32_t consumedCount = 0; // the ignored ones are the handler's messageCount
};

// Makes the processor of one id; the switch's table holds one maker per id.
using ProcessorMaker = CProcessor* (*)();
// Sets the maker of an id in 0..4 (null: none); each processor's own file registers its own.
// Answers the maker it replaced.
ProcessorMaker SetProcessorMaker(ProcessorId id, ProcessorMaker maker);

// Owns the current processor and replaces it in a fixed order.
class CProcessorSwitch {
public:
    CProcessorSwitch() = default;
    // A processor still current at the end goes through the switch to none.
    ~CProcessorSwitch();
    CProcessorSwitch(const CProcessorSwitch&) = delete;
    CProcessorSwitch& operator=(const CProcessorSwitch&) = delete;

    // Stop, Deactivate and delete the current processor, then create, Start and Activate the
    // new one. The current id does nothing; an id outside -1..4 is refused with a line on cerr.
    void Switch(ProcessorId id);

    ProcessorId Current() const { return m_current; }
    bool HasProcessor() const { return !m_processor.Empty(); }
    CMEM* ProcessorHandle() const { return m_processor.Handle(); }

    // Calls the function on the current processor with its block locked for the call; does
    // nothing without one.
    template <typename F> void WithProcessor(F&& function) const {
        if (m_processor.Empty()) return;
        CHeldObject::Lock<CProcessor> lock(m_processor);
        function(*lock.get());
    }

private:
    void Create(ProcessorId id);

    ProcessorId m_current = PROC_NONE;
    CHeldObject m_processor;
};

extern CProcessorSwitch g_ProcessorSwitch;
