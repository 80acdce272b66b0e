// The saved game's byte stream: a base, a cursor and a length over the save buffer, with
// little-endian writes and reads whose error flag sticks once a field would pass the length.
#pragma once

#include <cstdint>

// Every saved section is written through the stream and read back through it, field by field.
// A field that would pass the length is neither written nor read: the error flag is set and
// stays set, and from then on nothing more is written or read (reads answer 0), so that a
// stream cut short never holds a later field at a wrong place.
class SaveStream {
public:
    // Over `length` bytes from `base`: the cursor at the base and the error clear.
    void Open(std::uint8_t* base, std::uint32_t length);
    std::uint8_t* Base() const { return m_base; }
    std::uint32_t Length() const { return m_length; }
    // The cursor, counted in bytes from the base.
    std::uint32_t Cursor() const { return m_cursor; }
    // Puts the cursor at an offset from the base; an offset past the length sets the error.
    void Seek(std::uint32_t offset);
    bool Failed() const { return m_failed; }

    void WriteU8(std::uint8_t value);
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    void WriteBytes(const void* bytes, std::uint32_t count);
    // Zeros up to the next multiple of 4 from the base.
    void Align4();

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    // Copies `count` bytes out; false (and `out` untouched) when they are not all there.
    bool ReadBytes(void* out, std::uint32_t count);
    // Steps over the padding up to the next multiple of 4 from the base.
    void SkipAlign4();

private:
    // The address of the next `count` bytes, the cursor moved past them; null (and the error
    // set) when they would pass the length or the stream has failed.
    std::uint8_t* Take(std::uint32_t count);

    std::uint8_t* m_base = nullptr;
    std::uint32_t m_length = 0;
    std::uint32_t m_cursor = 0;
    bool m_failed = false;
};

// The one stream of the saved game: over the save buffer while a game is written or read.
extern SaveStream g_SaveStream;
