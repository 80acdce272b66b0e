// Helpers of the file and resource-file tests: the library's four global streams captured
// line by line (safe to read while the file thread writes), and a host folder mapped as a
// drive.
#pragma once

#include <mutex>
#include <string>

#include "core/output_stream.h"
#include "plat/testing/files.h"
#include "support/child_process.h"

namespace kalv::test {

class LockedTextSink : public CStreamSink {
public:
    void Write(const char* text) override {
        std::lock_guard lock(m_mutex);
        m_text += text;
    }
    std::string Text() {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_text.clear();
    }

private:
    std::mutex m_mutex;
    std::string m_text;
};

// While an object lives, cdebug, cstrm, cerr and cout write into its sinks.
class LibraryStreams {
public:
    LibraryStreams() {
        COutputStream** globals[] = {&cdebug, &cstrm, &cerr, &cout};
        for (int i = 0; i < 4; ++i) {
            m_saved[i] = *globals[i];
            *globals[i] = &m_streams[i];
        }
    }
    ~LibraryStreams() {
        COutputStream** globals[] = {&cdebug, &cstrm, &cerr, &cout};
        for (int i = 0; i < 4; ++i)
            *globals[i] = m_saved[i];
    }
    LibraryStreams(const LibraryStreams&) = delete;
    LibraryStreams& operator=(const LibraryStreams&) = delete;

    LockedTextSink debug, stream, error, out;

private:
    char m_areas[4][kStreamBufferSize] = {};
    COutputStreamBuf m_buffers[4] = {{m_areas[0], kStreamBufferSize, &debug},
                                     {m_areas[1], kStreamBufferSize, &stream},
                                     {m_areas[2], kStreamBufferSize, &error},
                                     {m_areas[3], kStreamBufferSize, &out}};
    COutputStream m_streams[4] = {COutputStream(&m_buffers[0]), COutputStream(&m_buffers[1]),
                                  COutputStream(&m_buffers[2]), COutputStream(&m_buffers[3])};
    COutputStream* m_saved[4] = {};
};

// A temporary folder mapped as drive C: (and nothing else) for one test.
class TestDriveC {
public:
    TestDriveC() { drives.Map('C', folder.Path()); }
    TempFolder folder;
    plat::testing::TestDrives drives;
};

} // namespace kalv::test
