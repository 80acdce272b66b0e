// Handle strings: the library's string class, whose text lives in a movable block of the
// main heap that is locked only while an operation touches it.
#pragma once

#include <compare>
#include <cstdint>

class CMEM;

class CHandleString {
public:
    // Capacity 1, empty text.
    CHandleString();
    // Capacity length + 1, a copy of the text (null reads as empty).
    CHandleString(const char* text);
    // The other's capacity and a copy of its text.
    CHandleString(const CHandleString& other);
    // Capacity 2: the character and the terminator.
    explicit CHandleString(char c);
    explicit CHandleString(signed char c);
    explicit CHandleString(unsigned char c);
    // That capacity, empty text.
    explicit CHandleString(std::uint32_t capacity);
    ~CHandleString();

    CHandleString& operator=(const CHandleString& other) { return Assign(other); }
    CHandleString& operator=(const char* text) { return Assign(text); }

    // Always into a new block of the other's capacity, which the string then takes.
    CHandleString& Assign(const CHandleString& other);
    // Reuses the block when the text fits, else a new block of exactly length + 1.
    CHandleString& Assign(const char* text);
    // A new block of exactly the combined length + 1 when the text does not fit.
    CHandleString& Append(const CHandleString& other);
    CHandleString& Append(const char* text);

    // Change the text's letters in place, then store a copy of the string in out.
    void ToUpper(CHandleString& out);
    void ToLower(CHandleString& out);

    std::uint32_t GetCapacity() const { return m_capacity; }
    // Overwrites the capacity word. The block stays as it is: a text that does not fit the
    // block itself still gets a new one.
    void SetCapacity(std::uint32_t value) { m_capacity = value; }

    // The text, readable for the life of this object: the block's lock is raised meanwhile.
    class TextLock {
    public:
        explicit TextLock(const CHandleString& string);
        ~TextLock();
        TextLock(const TextLock&) = delete;
        TextLock& operator=(const TextLock&) = delete;
        const char* Text() const { return m_text; }

    private:
        CMEM* m_handle;
        const char* m_text;
    };

    // Byte-wise as unsigned bytes; a text that ends first is the smaller.
    friend bool operator==(const CHandleString& a, const CHandleString& b);
    friend bool operator==(const CHandleString& a, const char* b);
    friend std::strong_ordering operator<=>(const CHandleString& a, const CHandleString& b);
    friend std::strong_ordering operator<=>(const CHandleString& a, const char* b);

private:
    // A text block: through its handle, or (memory taken before the heap existed, which has
    // no handle) at a fixed address. bytes is what the block holds, whatever the capacity says.
    struct Block {
        CMEM* handle = nullptr;
        char* fixed = nullptr;
        std::uint32_t bytes = 0;
    };

    static Block NewBlock(std::uint64_t bytes);
    static void FreeBlock(const Block& block);
    static char* LockBlock(const Block& block);
    static void UnlockBlock(const Block& block);

    // These leave the replaced block, if any, to the caller to free once no lock on the
    // source text (which may be this string's own) is held any more.
    Block AssignLocked(const char* text);
    Block AppendLocked(const char* text);
    void Fold(bool upper);

    Block m_block;
    std::uint32_t m_capacity = 0;
};

CHandleString operator+(const CHandleString& a, const CHandleString& b);
CHandleString operator+(const CHandleString& a, const char* b);
CHandleString operator+(const char* a, const CHandleString& b);
