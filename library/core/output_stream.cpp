// Formatted output streams, their buffers, and the "OutputStream" subsystem that makes the
// four global streams.
#include "core/output_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/handle_string.h"
#include "core/subsystem.h"
#include "core/sysout.h"

// Turns texts, characters and numbers into characters in a fixed line buffer, which passes them to
// its sink at a line feed, when it is full or on Flush. Integers are first converted to digits and
// then laid out by PutPadded according to the stream's width, fill and flags. The stream's Put
// methods and Flush hold its mutex while they work; the buffer has no lock of its own. The four
// globals are null until the subsystem's _Initialise has run and again after _Quit, so users have
// to check them as DebugPrintf does.
COutputStream* cdebug = nullptr;
COutputStream* cstrm = nullptr;
COutputStream* cerr = nullptr;
COutputStream* cout = nullptr;

// ---- stream buffer ------------------------------------------------------------------------

COutputStreamBuf::COutputStreamBuf(char* buffer, std::uint32_t bufferSize, CStreamSink* streamSink) {
    bufferStart = buffer;
    size = bufferSize;
    writePointer = buffer;
    count = 0;
    tabWidth = 8;
    sink = streamSink;
    if (buffer && bufferSize) std::memset(buffer, 0, bufferSize);
}

int COutputStreamBuf::Flush() {
    if (sink && bufferStart && bufferStart[0] != 0) sink->Write(bufferStart);
    writePointer = bufferStart;
    count = 0;
    if (bufferStart && size) std::memset(bufferStart, 0, size);
    return 0;
}

void COutputStreamBuf::Store(char c) {
    // A character needs one place for itself and one for the terminator. Because the buffer is
    // flushed as soon as count reaches size - 1, both are free on each entry: with size 4 the
    // third character triggers the flush.
    if (size < 2) return;
    *writePointer++ = c;
    *writePointer = 0;
    ++count;
    // At most size - 1 characters are held; without a sink the text held so far is lost.
    if (count == size - 1) Flush();
}

void COutputStreamBuf::PutChar(char c) {
    switch (c) {
    case '\b':
        if (count >= 2) {
            --writePointer;
            *writePointer = 0;
            --count;
        }
        break;
    case '\t':
        // Pads to the next multiple of tabWidth with at least one space: five from count 3, eight
        // from count 8. If Store flushes on the way, count falls to 0 and the loop ends. A
        // tabWidth of 0 gives one space and avoids the division.
        do {
            Store(' ');
        } while (tabWidth != 0 && count % tabWidth != 0);
        break;
    case '\n':
        Store('\n');
        // If the line feed itself filled the buffer, Store has flushed already and this call finds
        // nothing to write.
        if (sink) Flush();
        break;
    default:
        Store(c);
        break;
    }
}

void COutputStreamBuf::PutText(const char* text) {
    while (*text) PutChar(*text++);
}

// ---- numbers to text ----------------------------------------------------------------------

namespace {

const char kDigits[] = "0123456789abcdef";

// Collects the digits from the lowest up and then turns them round: 26 in base 16 yields 'a', then
// '1', and so "1a". In base 2 the caller's buffer needs room for up to 64 digits and the
// terminator. A base outside 2 to 16 counts as 10.
char* UInt64ToText(std::uint64_t value, char* buffer, std::uint32_t base) {
    if (base < 2 || base > 16) base = 10;
    char reversed[65];
    int n = 0;
    do {
        reversed[n++] = kDigits[value % base];
        value /= base;
    } while (value != 0);
    for (int i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
    buffer[n] = 0;
    return buffer;
}

// The largest field the stream's field buffer holds.
constexpr std::int32_t kMaxFieldWidth = 258;

} // namespace

char* UIntToText(std::uint32_t value, char* buffer, std::uint32_t base) {
    return UInt64ToText(value, buffer, base);
}

// A negative number is written as a minus and its magnitude in any base, so -1 in base 16 is "-1".
char* IntToText(std::int32_t value, char* buffer, std::uint32_t base) {
    if (value < 0) {
        buffer[0] = '-';
        // The magnitude in unsigned arithmetic, so that the most negative value prints.
        UInt64ToText(0u - static_cast<std::uint32_t>(value), buffer + 1, base);
        return buffer;
    }
    return UInt64ToText(static_cast<std::uint32_t>(value), buffer, base);
}

// ---- the stream ---------------------------------------------------------------------------

void COutputStream::PutPadded(const char* digits) {
    if (streamBuf == nullptr) return;
    std::int32_t w = width > kMaxFieldWidth ? kMaxFieldWidth : width;
    if (w <= 0) {
        m_last = digits;
        streamBuf->PutText(digits);
        return;
    }
    const bool negative = digits[0] == '-';
    const char* magnitude = negative ? digits + 1 : digits;
    std::int32_t length = static_cast<std::int32_t>(std::strlen(magnitude));
    std::memset(m_field, fill, static_cast<std::size_t>(w));
    m_field[w] = 0;
    // The sign keeps the first place; the digits end where the field ends, and only their
    // last characters are kept when they are more than the field holds.
    const std::int32_t room = negative ? w - 1 : w;
    // With width 3, "12345" becomes "345" and "-12345" becomes "-45". A shorter number is padded
    // behind its sign: "-42" with width 5 and fill '0' gives "-0042".
    if (length > room) {
        magnitude += length - room;
        length = room;
    }
    if (flags & kLeft) {
        std::int32_t at = 0;
        if (negative) m_field[at++] = '-';
        std::memcpy(m_field + at, magnitude, static_cast<std::size_t>(length));
    } else {
        if (negative) m_field[0] = '-';
        std::memcpy(m_field + w - length, magnitude, static_cast<std::size_t>(length));
    }
    m_last = m_field;
    streamBuf->PutText(m_field);
}

COutputStream& COutputStream::PutString(const char* text) {
    std::lock_guard lock(m_mutex);
    if (streamBuf) streamBuf->PutText(text ? text : "(null)");
    return *this;
}

COutputStream& COutputStream::PutHandleString(const CHandleString& string) {
    std::lock_guard lock(m_mutex);
    const CHandleString::TextLock text(string);
    if (streamBuf) streamBuf->PutText(text.Text());
    return *this;
}

COutputStream& COutputStream::PutChar(char c) {
    std::lock_guard lock(m_mutex);
    if (streamBuf) streamBuf->PutChar(c);
    return *this;
}

COutputStream& COutputStream::PutInt(std::int32_t value) {
    std::lock_guard lock(m_mutex);
    PutPadded(IntToText(value, m_number, radix));
    return *this;
}

COutputStream& COutputStream::PutUInt(std::uint32_t value) {
    std::lock_guard lock(m_mutex);
    PutPadded(UIntToText(value, m_number, radix));
    return *this;
}

COutputStream& COutputStream::PutFloat(float value) {
    std::lock_guard lock(m_mutex);
    char text[64];
    // The longest finite float takes a sign, 39 digits, the point and six decimals, 47 characters
    // in all, so it fits. Width, fill and radix play no part here.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    if (streamBuf) streamBuf->PutText(text);
    return *this;
}

COutputStream& COutputStream::PutPointer(const void* pointer) {
    std::lock_guard lock(m_mutex);
    if (pointer == nullptr) {
        if (streamBuf) streamBuf->PutText("(null)");
        return *this;
    }
    char digits[70] = "0x";
    UInt64ToText(reinterpret_cast<std::uintptr_t>(pointer), digits + 2, 16);
    PutPadded(digits);
    return *this;
}

COutputStream& COutputStream::Flush() {
    std::lock_guard lock(m_mutex);
    if (streamBuf) streamBuf->Flush();
    return *this;
}

COutputStream& COutputStream::PutFixed(std::uint32_t value, char fillChar, std::int32_t fieldWidth,
                                       std::uint32_t base) {
    std::lock_guard lock(m_mutex);
    // The settings are swapped for this one number and put back before the lock is released, so
    // other threads calling the stream's methods don't work with them. kLeft stays as the stream
    // has it.
    const char savedFill = fill;
    const std::int32_t savedWidth = width;
    const std::uint32_t savedFlags = flags;
    const std::uint32_t savedRadix = radix;
    fill = fillChar;
    width = fieldWidth;
    radix = base;
    flags = (flags & ~(kDec | kOct | kHex | kBin)) |
            (base == 16 ? kHex : base == 2 ? kBin : base == 8 ? kOct : kDec);
    PutPadded(UIntToText(value, m_number, radix));
    fill = savedFill;
    width = savedWidth;
    flags = savedFlags;
    radix = savedRadix;
    return *this;
}

COutputStream& COutputStream::PutHex(std::uint32_t v) { return PutFixed(v, fill, width, 16); }
// The fixed width also cuts: 0x5 gives "05", but 0x1A5 gives "a5".
COutputStream& COutputStream::PutHex2(std::uint32_t v) { return PutFixed(v, '0', 2, 16); }
COutputStream& COutputStream::PutHex3(std::uint32_t v) { return PutFixed(v, '0', 3, 16); }
COutputStream& COutputStream::PutHex4(std::uint32_t v) { return PutFixed(v, '0', 4, 16); }
COutputStream& COutputStream::PutHex6(std::uint32_t v) { return PutFixed(v, '0', 6, 16); }
COutputStream& COutputStream::PutHex8(std::uint32_t v) { return PutFixed(v, '0', 8, 16); }
COutputStream& COutputStream::PutBin(std::uint32_t v) { return PutFixed(v, fill, width, 2); }
COutputStream& COutputStream::PutBin8(std::uint32_t v) { return PutFixed(v, '0', 8, 2); }
COutputStream& COutputStream::PutBin16(std::uint32_t v) { return PutFixed(v, '0', 16, 2); }
COutputStream& COutputStream::PutBin24(std::uint32_t v) { return PutFixed(v, '0', 24, 2); }
COutputStream& COutputStream::PutBin32(std::uint32_t v) { return PutFixed(v, '0', 32, 2); }
COutputStream& COutputStream::PutDec4(std::uint32_t v) { return PutFixed(v, '0', 4, 10); }
COutputStream& COutputStream::PutDec8(std::uint32_t v) { return PutFixed(v, '0', 8, 10); }

COutputStream& COutputStream::PutFourCC(std::uint32_t code) {
    std::lock_guard lock(m_mutex);
    // Highest byte first: 0x41424344 prints "ABCD". PutChar locks m_mutex again while it is held
    // here, so the mutex has to be recursive.
    for (int shift = 24; shift >= 0; shift -= 8) PutChar(static_cast<char>((code >> shift) & 0xFF));
    return *this;
}

COutputStream& COutputStream::PutResourceId(std::uint32_t id) {
    std::lock_guard lock(m_mutex);
    PutString("[");
    // The top eight bits are masked off: 0x80120034 prints as "[0012:0034]".
    PutHex4((id >> 16) & 0xFF);
    PutString(":");
    PutHex4(id & 0xFFFF);
    return PutString("]");
}

COutputStream& COutputStream::PutColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::lock_guard lock(m_mutex);
    PutString("< R: ");
    PutHex2(red);
    PutString(", G: ");
    PutHex2(green);
    PutString(", B: ");
    PutHex2(blue);
    return PutString(" >");
}

// ---- DebugPrintf --------------------------------------------------------------------------

int DebugPrintf(const char* format, ...) {
    // A bounded buffer of 256 bytes: longer texts are cut at 255 characters.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // While cout is null the text is dropped. No line feed is added, so a text without one waits
    // in the line buffer for a later line feed, a full buffer or a Flush.
    if (cout) *cout << ">>" << text;
    return 0;
}

// ---- the "OutputStream" subsystem ---------------------------------------------------------

namespace {

class COutputStreamInit : public CSubSystemInit {
public:
    COutputStreamInit() : CSubSystemInit("OutputStream", 30, 30) {}

    // Index i ties together a name, a sink channel, a buffer and a global, so the arrays must keep
    // the same order. The names carry their own separators and read "cdebug, cstrm, cerr, cout" in
    // the messages.
    int _Initialise(COutputStream& messages, COptionStore&) override {
        static const char* const names[] = {"cdebug", ", cstrm", ", cerr", ", cout"};
        COutputStream** globals[] = {&cdebug, &cstrm, &cerr, &cout};
        // Each stream has a line buffer of its own, so that a line left unfinished on one
        // stream is never overwritten or torn by another.
        for (int i = 0; i < 4; ++i) {
            m_buffers[i] = new COutputStreamBuf(m_areas[i], kStreamBufferSize, CSysOut::Channel(i));
            messages << names[i];
        }
        for (int i = 0; i < 4; ++i) *globals[i] = new COutputStream(m_buffers[i]);
        return 1;
    }

    // Each global is cleared before its stream is deleted, so that it doesn't point to a deleted
    // stream. The buffers go last, because the streams were built on them.
    int _Quit(COutputStream&) override {
        COutputStream** globals[] = {&cout, &cerr, &cstrm, &cdebug};
        for (COutputStream** stream : globals) {
            COutputStream* s = *stream;
            *stream = nullptr;
            delete s;
        }
        for (auto*& buffer : m_buffers) {
            delete buffer;
            buffer = nullptr;
        }
        return 1;
    }

private:
    // Lies inside a static object, so this memory outlasts the buffers that _Quit deletes.
    char m_areas[4][kStreamBufferSize] = {};
    COutputStreamBuf* m_buffers[4] = {};
};

COutputStreamInit g_OutputStreamInit;

} // namespace
