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

// A sink that treats the four channels alike: every line goes to one Write.
class CPlainSink : public COutputSink {
public:
    void WriteDebug(const char* text) override { Write(text); }
    void WriteStream(const char* text) override { Write(text); }
    void WriteOut(const char* text) override { Write(text); }
    void WriteError(const char* text) override { Write(text); }

protected:
    virtual void Write(const char* text) = 0;
};

// Appends every line to a file, opening and closing it each time.
class CFileSink : public CPlainSink {
public:
    explicit CFileSink(const char* name) : fileName(name) {}
    ~CFileSink() override { Detach(); }
    // Deletes the file.
    void Erase();

    const char* fileName;

protected:
    void Write(const char* text) override;
};

// Writes every line to the console.
class CConsoleSink : public CPlainSink {
public:
    ~CConsoleSink() override { Detach(); }

protected:
    void Write(const char* text) override;
};

// Passes every line to the debugger's output window.
class CDebuggerSink : public CPlainSink {
public:
    ~CDebuggerSink() override { Detach(); }

protected:
    void Write(const char* text) override;
};

// The sinks the "Debug Window" subsystem made; null outside its INIT and QUIT.
extern CFileSink* g_pFileSink;
extern CConsoleSink* g_pConsoleSink;
extern CDebuggerSink* g_pDebuggerSink;
