// Formatted output streams over fixed character buffers, and the four global streams
// cdebug, cstrm, cerr and cout that hand every finished line to the system output.
#pragma once

#include <cstdint>
#include <mutex>

class CHandleString;

// Where a stream buffer hands its text: a channel of the system output fan-out.
class CStreamSink {
public:
    virtual ~CStreamSink() = default;
    virtual void Write(const char* text) = 0;
};

class CStreamBuf {
public:
    virtual ~CStreamBuf() = default;
    virtual int Flush() = 0;
    virtual void PutChar(char c) = 0;
    virtual void PutText(const char* text) = 0;

    char* bufferStart = nullptr;
    std::uint32_t size = 0;
    char* writePointer = nullptr;
    std::uint32_t count = 0;
    std::uint32_t tabWidth = 8;
    CStreamSink* sink = nullptr;
};

// A stream buffer over the caller's character array; it never allocates. With a sink it
// hands its text on at every newline; without one it is a string stream.
class COutputStreamBuf : public CStreamBuf {
public:
    COutputStreamBuf(char* buffer, std::uint32_t bufferSize, CStreamSink* streamSink);
    int Flush() override;
    void PutChar(char c) override;
    void PutText(const char* text) override;

private:
    void Store(char c);
};

// Format state of a stream.
class CStreamFormat {
public:
    static constexpr std::uint32_t kLeft = 0x2;
    static constexpr std::uint32_t kRight = 0x4;
    static constexpr std::uint32_t kDec = 0x10;
    static constexpr std::uint32_t kOct = 0x20;
    static constexpr std::uint32_t kHex = 0x40;
    static constexpr std::uint32_t kBin = 0x8000;

    virtual ~CStreamFormat() = default;

    std::uint32_t flags = kRight | kDec;
    char fill = ' ';
    std::int32_t width = 0;
    std::uint32_t radix = 10;
    CStreamBuf* streamBuf = nullptr;
};

class COutputStream : public virtual CStreamFormat {
public:
    COutputStream() = default;
    explicit COutputStream(CStreamBuf* buffer) { streamBuf = buffer; }
    void SetStreamBuf(CStreamBuf* buffer) { streamBuf = buffer; }

    COutputStream& PutString(const char* text);
    COutputStream& PutChar(char c);
    COutputStream& PutInt(std::int32_t value);
    COutputStream& PutLong(std::int32_t value) { return PutInt(value); }
    COutputStream& PutUInt(std::uint32_t value);
    COutputStream& PutULong(std::uint32_t value) { return PutUInt(value); }
    COutputStream& PutFloat(float value);
    COutputStream& PutPointer(const void* pointer);
    COutputStream& Flush();
    COutputStream& PutHandleString(const CHandleString& string);

    COutputStream& PutHex(std::uint32_t value);
    COutputStream& PutHex2(std::uint32_t value);
    COutputStream& PutHex3(std::uint32_t value);
    COutputStream& PutHex4(std::uint32_t value);
    COutputStream& PutHex6(std::uint32_t value);
    COutputStream& PutHex8(std::uint32_t value);
    COutputStream& PutBin(std::uint32_t value);
    COutputStream& PutBin8(std::uint32_t value);
    COutputStream& PutBin16(std::uint32_t value);
    COutputStream& PutBin24(std::uint32_t value);
    COutputStream& PutBin32(std::uint32_t value);
    COutputStream& PutDec4(std::uint32_t value);
    COutputStream& PutDec8(std::uint32_t value);

    COutputStream& PutFourCC(std::uint32_t code);
    COutputStream& PutResourceId(std::uint32_t id);
    COutputStream& PutColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // Insertions in the usual form.
    COutputStream& operator<<(const char* text) { return PutString(text); }
    COutputStream& operator<<(char c) { return PutChar(c); }
    COutputStream& operator<<(std::int32_t value) { return PutInt(value); }
    COutputStream& operator<<(std::uint32_t value) { return PutUInt(value); }
    COutputStream& operator<<(float value) { return PutFloat(value); }
    COutputStream& operator<<(const void* pointer) { return PutPointer(pointer); }
    COutputStream& operator<<(const CHandleString& string) { return PutHandleString(string); }

    // The stream's lock: taken around every insertion, so that a stream written from the
    // main thread and the file thread never tears its buffers.
    std::recursive_mutex& Mutex() { return m_mutex; }

private:
    COutputStream& PutFixed(std::uint32_t value, char fillChar, std::int32_t fieldWidth,
                            std::uint32_t base);
    void PutPadded(const char* digits);

    char m_number[33] = {};
    char m_field[259] = {};
    const char* m_last = nullptr;
    std::recursive_mutex m_mutex;
};

// Number to text in base 2 to 16, lower-case digits, no leading zeros.
char* UIntToText(std::uint32_t value, char* buffer, std::uint32_t base);
// A negative value gets "-" and the digits of its magnitude.
char* IntToText(std::int32_t value, char* buffer, std::uint32_t base);

// Formats into a bounded buffer and writes ">>" and the text to cout. Answers 0.
int DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The four global streams; null before the "OutputStream" subsystem starts and after it quits.
extern COutputStream* cdebug;
extern COutputStream* cstrm;
extern COutputStream* cerr;
extern COutputStream* cout;

// Size of each global stream's line buffer.
constexpr std::uint32_t kStreamBufferSize = 1024;
