// A sink of the system output fan-out that keeps what each channel received.
#pragma once

#include <string>

#include "core/sysout.h"

namespace kalv::test {

class CaptureSink : public COutputSink {
public:
    ~CaptureSink() override { Detach(); }
    void WriteDebug(const char* text) override { debug += text; }
    void WriteStream(const char* text) override { stream += text; }
    void WriteOut(const char* text) override { out += text; }
    void WriteError(const char* text) override { error += text; }

    std::string debug, stream, out, error;
};

} // namespace kalv::test
