// The saved game's byte stream over the save buffer.
#include "world/save_stream.h"

#include <cstring>

// Keeps one bounded buffer behind the saved game's field writes and reads. The public writers,
// readers and padding calls ask Take for their bytes, so the length check, the cursor's step and
// the error sit in one place. Open must come first: the default stream has length 0 and refuses a
// field of one byte or more.
SaveStream g_SaveStream;

namespace {

// The outer mask turns a full 4 into 0: offset 5 gives 3, offset 8 gives 0.
constexpr std::uint32_t PaddingTo4(std::uint32_t offset) {
    return (4 - (offset & 3)) & 3;
}

} // namespace

void SaveStream::Open(std::uint8_t* base, std::uint32_t length) {
    m_base = base;
    // A null base gets length 0, so a later field fails in Take instead of reaching the pointer.
    m_length = base ? length : 0;
    m_cursor = 0;
    m_failed = false;
}

void SaveStream::Seek(std::uint32_t offset) {
    if (m_failed) return;
    if (offset > m_length)
        m_failed = true;
    else
        m_cursor = offset;
}

std::uint8_t* SaveStream::Take(std::uint32_t count) {
    // The cursor stays at or below the length, so the subtraction cannot wrap, whereas cursor plus
    // a huge count could.
    if (m_failed || count > m_length - m_cursor) {
        m_failed = true;
        return nullptr;
    }
    std::uint8_t* at = m_base + m_cursor;
    m_cursor += count;
    return at;
}

void SaveStream::WriteU8(std::uint8_t value) {
    if (std::uint8_t* at = Take(1)) at[0] = value;
}

void SaveStream::WriteU16(std::uint16_t value) {
    if (std::uint8_t* at = Take(2)) {
        at[0] = static_cast<std::uint8_t>(value);
        at[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

void SaveStream::WriteU32(std::uint32_t value) {
    if (std::uint8_t* at = Take(4))
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void SaveStream::WriteBytes(const void* bytes, std::uint32_t count) {
    if (std::uint8_t* at = Take(count); at && count) std::memcpy(at, bytes, count);
}

void SaveStream::Align4() {
    const std::uint32_t count = PaddingTo4(m_cursor);
    if (std::uint8_t* at = Take(count); at && count) std::memset(at, 0, count);
}

std::uint8_t SaveStream::ReadU8() {
    const std::uint8_t* at = Take(1);
    return at ? at[0] : 0;
}

std::uint16_t SaveStream::ReadU16() {
    const std::uint8_t* at = Take(2);
    return at ? static_cast<std::uint16_t>(at[0] | at[1] << 8) : 0;
}

// The highest byte goes in first: bytes 01 02 00 00 give 0x0201.
std::uint32_t SaveStream::ReadU32() {
    const std::uint8_t* at = Take(4);
    if (!at) return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

bool SaveStream::ReadBytes(void* out, std::uint32_t count) {
    const std::uint8_t* at = Take(count);
    if (!at) return false;
    if (count) std::memcpy(out, at, count);
    return true;
}

void SaveStream::SkipAlign4() {
    Take(PaddingTo4(m_cursor));
}
