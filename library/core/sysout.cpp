// The system output fan-out, the file, console and debugger sinks, and the "Debug Window"
// subsystem that attaches the sinks the options ask for and starts the debug window thread.
#include "core/sysout.h"

#include <atomic>
#include <mutex>

#include "core/assertion.h"
#include "core/debug_window.h"
#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/subsystem.h"
#include "core/text_window.h"
#include "plat/console.h"
#include "plat/crt.h"
#include "plat/kernel.h"
#include "plat/window.h"

// Hands text written to one of four channels to the sinks in a shared list. A call on CSysOut, or
// a stream buffer that holds a channel object, ends in Fan, which checks the channel's flag, takes
// the list lock and calls the matching member function on one sink after another. Sinks join
// through Attach and leave through Detach. The subsystem at the end makes three sinks at INIT,
// attaches those the options ask for and, with "debugwin", starts a window thread whose end QUIT
// waits for.
CFileSink* g_pFileSink = nullptr;
CConsoleSink* g_pConsoleSink = nullptr;
CDebuggerSink* g_pDebuggerSink = nullptr;

namespace {

std::atomic<std::int32_t> g_enabled[4] = {1, 1, 1, 1};
CHandleList g_sinks;

// The sink list is walked by the thread that writes a stream (the main thread or the file
// thread) and changed by another (the debug window's thread): one lock guards both.
std::recursive_mutex& SinkMutex() {
    // Built on first use, so it is ready even for a call made before main. It is recursive: a sink
    // whose write leads back into the fan-out on the same thread does not block itself.
    static std::recursive_mutex mutex;
    return mutex;
}

using SinkWrite = void (COutputSink::*)(const char*);

// The flag is read before the lock, so a channel that is off costs no locking. The lock is held
// across the sinks' own writes; once RemoveSink has returned, no other thread is still inside the
// removed sink.
void Fan(int channel, SinkWrite write, const char* text) {
    if (!g_enabled[channel].load()) return;
    std::lock_guard lock(SinkMutex());
    CMEM* handle = g_sinks.head;
    while (handle) {
        auto* sink = static_cast<COutputSink*>(handle->Lock());
        (sink->*write)(text);
        // The next handle is read while this one is still locked, because the sink pointer is only
        // used between Lock and Unlock.
        CMEM* following = sink->next;
        handle->Unlock();
        handle = following;
    }
}

class CChannel : public CStreamSink {
public:
    CChannel(int channel, SinkWrite write) : m_channel(channel), m_write(write) {}
    void Write(const char* text) override { Fan(m_channel, m_write, text); }

private:
    int m_channel;
    SinkWrite m_write;
};

// The order must match ChannelId, since both the Write functions and Channel index this table by
// it.
CChannel g_channels[4] = {
    {CSysOut::kDebug, &COutputSink::WriteDebug},
    {CSysOut::kStream, &COutputSink::WriteStream},
    {CSysOut::kError, &COutputSink::WriteError},
    {CSysOut::kOut, &COutputSink::WriteOut},
};

} // namespace

// ---- the fan-out --------------------------------------------------------------------------

void CSysOut::WriteDebug(const char* text) {
    g_channels[kDebug].Write(text);
}
void CSysOut::WriteStream(const char* text) {
    g_channels[kStream].Write(text);
}
void CSysOut::WriteError(const char* text) {
    g_channels[kError].Write(text);
}
void CSysOut::WriteOut(const char* text) {
    g_channels[kOut].Write(text);
}

void CSysOut::Configure(const COptionStore& options) {
    // Preset to 1 so that the stream channel stays on when the switch is not given.
    std::int32_t sysout = 1;
    options.GetSwitch("sysout", sysout);
    g_enabled[kDebug] = 1;
    g_enabled[kStream] = sysout;
    g_enabled[kError] = 1;
    g_enabled[kOut] = 1;
}

// Clears only the flags: the sinks stay attached, and a write already past the check in Fan still
// finishes.
void CSysOut::DisableAll() {
    for (auto& e : g_enabled)
        e = 0;
}

bool CSysOut::IsEnabled(int channel) {
    return channel >= 0 && channel < 4 && g_enabled[channel];
}

void CSysOut::AddSink(COutputSink* sink) {
    std::lock_guard lock(SinkMutex());
    g_sinks.InsertNode(sink, nullptr);
}

void CSysOut::RemoveSink(COutputSink* sink) {
    std::lock_guard lock(SinkMutex());
    g_sinks.RemoveNode(sink);
}

CStreamSink* CSysOut::Channel(int channel) {
    return channel >= 0 && channel < 4 ? &g_channels[channel] : nullptr;
}

// ---- sinks --------------------------------------------------------------------------------

void COutputSink::Attach() {
    if (attached) return;
    CSysOut::AddSink(this);
    attached = 1;
}

// Does nothing for a sink that never joined, so destructors call it unconditionally. The concrete
// classes call it in their own destructors, while their Write still exists for a writer on another
// thread.
void COutputSink::Detach() {
    if (!attached) return;
    attached = 0;
    CSysOut::RemoveSink(this);
}

// Closing the file after each text flushes it, so what was written before a crash is already out
// of the program's buffers.
void CFileSink::Write(const char* text) {
    if (fileName == nullptr) return;
    plat::CrtFile* file = plat::fopen(fileName, "a");
    if (file == nullptr) return; // skipped for this line
    plat::fputs(text, file);
    plat::fclose(file);
}

void CFileSink::Erase() {
    if (fileName) plat::remove(fileName);
}

void CConsoleSink::Write(const char* text) {
    plat::ConsoleWrite(text);
}
void CDebuggerSink::Write(const char* text) {
    plat::OutputDebugStringA(text);
}

// ---- the "Debug Window" subsystem ---------------------------------------------------------

namespace {

const char kDebugFileName[] = "debug.out";

class CDebugWindowInit : public CSubSystemInit {
public:
    // Both keys are 20. As QUIT runs in reverse init-key order, subsystems with a higher init key
    // quit while these sinks still take text.
    CDebugWindowInit() : CSubSystemInit("Debug Window", 20, 20) {}

    int _Initialise(COutputStream& messages, COptionStore& options) override {
        m_threadRunning = 0;
        std::int32_t on = 0;

        g_pFileSink = new CFileSink(kDebugFileName);
        if (options.GetSwitch("debugfile", on) && on) g_pFileSink->Attach();
        // Reset before each lookup so that one switch's value cannot carry over to the next.
        on = 0;
        if (options.GetSwitch("newdebugfile", on) && on) {
            // Erased before attaching, so the file starts empty; Attach changes nothing if
            // "debugfile" has already attached the sink.
            g_pFileSink->Erase();
            g_pFileSink->Attach();
        }

        on = 0;
        g_pConsoleSink = new CConsoleSink;
        if (options.GetSwitch("debugconsole", on) && on) g_pConsoleSink->Attach();

        on = 0;
        g_pDebuggerSink = new CDebuggerSink;
        if (options.GetSwitch("debugmsdev", on) && on) g_pDebuggerSink->Attach();

        on = 0;
        options.GetSwitch("debugwin", on);
        if (!on) return 1;

        // The three events reset themselves after releasing one wait and start unsignalled. They
        // exist before the thread does, because it is handed the address of this handshake.
        m_handshake.ready = plat::CreateEventA(nullptr, 0, 0, "Debug Window Ready Event");
        m_handshake.start = plat::CreateEventA(nullptr, 0, 0, "Debug Window Start Event");
        m_handshake.end = plat::CreateEventA(nullptr, 0, 0, "Debug Window End Event");
        m_thread = plat::CreateThread(nullptr, 0, DebugWindowThread, &m_handshake, 0, nullptr);
        if (!m_thread) {
            messages << "Unable to start 'Debug Message loop' thread\n";
            ReportAssertion("FALSE", "INITDBG", 175);
        }
        plat::SetThreadPriority(m_thread, plat::THREAD_PRIORITY_ABOVE_NORMAL);
        // INIT signals the thread and then blocks until the start event comes back.
        plat::SetEvent(m_handshake.ready);
        plat::WaitForSingleObject(m_handshake.start, plat::INFINITE);

        std::int32_t nowait = 0;
        options.GetSwitch("nowait", nowait);
        m_nowait = nowait;
        m_threadRunning = 1;
        return 1;
    }

    // Without "nowait" this waits until the user has closed the debug window.
    int _Quit(COutputStream&) override {
        // Deleting a sink detaches it, so these leave the fan-out before the wait for the window
        // begins.
        delete g_pDebuggerSink;
        g_pDebuggerSink = nullptr;
        delete g_pFileSink;
        g_pFileSink = nullptr;
        delete g_pConsoleSink;
        g_pConsoleSink = nullptr;
        if (m_threadRunning) {
            // A window the user closed already is gone, and the message goes nowhere.
            if (m_nowait) plat::SendMessageA(m_handshake.window, plat::WM_DESTROY, 0, 0);
            plat::WaitForSingleObject(m_handshake.end, plat::INFINITE);
            // The window procedure clears this pointer on WM_DESTROY, just before it deletes the
            // window object.
            while (g_pDebugWindow.load() != nullptr)
                plat::SwitchToThread();
            // The thread has only its return left; no thread of the library outlives QUIT.
            plat::WaitForSingleObject(m_thread, plat::INFINITE);
            for (plat::HANDLE handle :
                 {m_thread, m_handshake.ready, m_handshake.start, m_handshake.end}) {
                plat::CloseHandle(handle);
            }
            m_thread = nullptr;
            m_handshake = {};
            m_threadRunning = 0;
        }
        return 1;
    }

    int _Abort(COutputStream& messages) override {
        // Forces the "nowait" path, so an abort does not wait for the user to close the window.
        m_nowait = 1;
        return _Quit(messages);
    }

    void _Help(COutputStream& stream) override {
        stream << "\nDebug Window Command Line Options\n"
               << "\t/+debugwin\t: outputs all debug messages to debug window\n"
               << "\t/+debugfile\t: sends all debug messages to file " << kDebugFileName << "\n"
               << "\t/+debugmsdev\t: outputs all debug messages to msdev's output window\n"
               << "\t/+nowait\t: debug window does not wait for user to close it\n";
    }

private:
    DebugWindowHandshake m_handshake;
    plat::HANDLE m_thread = nullptr;
    std::int32_t m_nowait = 0;
    std::int32_t m_threadRunning = 0;
};

// Its constructor registers the subsystem before main runs.
CDebugWindowInit g_DebugWindowInit;

} // namespace
