// The system output fan-out: four channels (debug, stream, error, out) that hand every line
// of the global streams to the attached sinks, and the sinks themselves.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/output_stream.h"

class COptionStore;

// A sink of the fan-out. Concrete sinks detach themselves when destroyed.
class COutputSink : public CHandleNode {
public:
    ~COutputSink() override = default;

    virtual void WriteDebug(const char* text) = 0;
    virtual void WriteStream(const char* text) = 0;
    virtual void WriteOut(const char* text) = 0;
    virtual void WriteError(const char* text) = 0;
    // Joins the fan-out once; a second call does nothing.
    virtual void Attach();
    virtual void Detach();

    std::int32_t attached = 0;
};

class CSysOut {
public:
    enum ChannelId { kDebug = 0, kStream = 1, kError = 2, kOut = 3 };

    static void WriteDebug(const char* text);
    static void WriteStream(const char* text);
    static void WriteError(const char* text);
    static void WriteOut(const char* text);

    // Channels 0, 2 and 3 on; channel 1 follows the switch "sysout" (default on).
    static void Configure(const COptionStore& options);
    static void DisableAll();
    static bool IsEnabled(int channel);

    static void AddSink(COutputSink* sink);
    static void RemoveSink(COutputSink* sink);

    // The channel a stream buffer holds as its sink.
    static CStreamSink* Channel(int channel);
};

// Appends every line to a file, opening and closing it each time.
class CFileSink : public COutputSink {
public:
    explicit CFileSink(const char* name) : fileName(name) {}
    ~CFileSink() override { Detach(); }
    void WriteDebug(const char* text) override { Append(text); }
    void WriteStream(const char* text) override { Append(text); }
    void WriteOut(const char* text) override { Append(text); }
    void WriteError(const char* text) override { Append(text); }
    // Deletes the file.
    void Erase();

    const char* fileName;

private:
    void Append(const char* text);
};

// Writes every line to the console.
class CConsoleSink : public COutputSink {
public:
    ~CConsoleSink() override { Detach(); }
    void WriteDebug(const char* text) override { Write(text); }
    void WriteStream(const char* text) override { Write(text); }
    void WriteOut(const char* text) override { Write(text); }
    void WriteError(const char* text) override { Write(text); }

private:
    static void Write(const char* text);
};

// Passes every line to the debugger's output window.
class CDebuggerSink : public COutputSink {
public:
    ~CDebuggerSink() override { Detach(); }
    void WriteDebug(const char* text) override { Write(text); }
    void WriteStream(const char* text) override { Write(text); }
    void WriteOut(const char* text) override { Write(text); }
    void WriteError(const char* text) override { Write(text); }

private:
    static void Write(const char* text);
};

// The sinks the "Debug Window" subsystem made; null outside its INIT and QUIT.
extern CFileSink* g_pFileSink;
extern CConsoleSink* g_pConsoleSink;
extern CDebuggerSink* g_pDebuggerSink;
