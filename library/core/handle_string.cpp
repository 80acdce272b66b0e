// Handle strings: every operation locks the text block for as long as it touches it, grows
// to exactly the size needed, and frees a replaced block only after the new one is written.
#include "core/handle_string.h"

#include <algorithm>
#include <cstring>

#include "core/assertion.h"
#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/string_functions.h"

namespace {

std::uint64_t Length(const char* text) { return text ? std::strlen(text) : 0; }

} // namespace

// ---- blocks -------------------------------------------------------------------------------

CHandleString::Block CHandleString::NewBlock(std::uint64_t bytes) {
    bytes = std::max<std::uint64_t>(bytes, 1);
    if (bytes > 0xFFFFFFFFu) ReportAssertion("fEnoughMemory", "CTMEM", 40);
    Block block;
    block.bytes = static_cast<std::uint32_t>(bytes);
    // operator new's memory comes locked once; its handle is found from the header in front
    // and the count brought to 0, so that the block may move while the string is idle.
    void* memory = MemNew(bytes);
    block.handle = g_pMemBroker ? g_pMemBroker->HandleFromHeader(memory) : nullptr;
    if (block.handle) {
        block.handle->Unlock();
    } else {
        block.fixed = static_cast<char*>(memory);
    }
    return block;
}

void CHandleString::FreeBlock(const Block& block) {
    if (block.handle) {
        // Locked again for operator delete, which lowers the count once and frees.
        MemDelete(block.handle->Lock());
    } else {
        MemDelete(block.fixed);
    }
}

char* CHandleString::LockBlock(const Block& block) {
    return block.handle ? static_cast<char*>(block.handle->Lock()) : block.fixed;
}

void CHandleString::UnlockBlock(const Block& block) {
    if (block.handle) block.handle->Unlock();
}

CHandleString::TextLock::TextLock(const CHandleString& string)
    : m_handle(string.m_block.handle), m_text(LockBlock(string.m_block)) {}

CHandleString::TextLock::~TextLock() {
    if (m_handle) m_handle->Unlock();
}

// ---- construction -------------------------------------------------------------------------

CHandleString::CHandleString() : CHandleString(std::uint32_t{1}) {}

CHandleString::CHandleString(const char* text) {
    const std::uint64_t length = Length(text);
    m_block = NewBlock(length + 1);
    m_capacity = m_block.bytes;
    char* t = LockBlock(m_block);
    if (length) std::memcpy(t, text, length);
    t[length] = 0;
    UnlockBlock(m_block);
}

CHandleString::CHandleString(const CHandleString& other) : m_capacity(other.m_capacity) {
    const TextLock source(other);
    const std::uint64_t length = Length(source.Text());
    // A capacity word set below the text's length still gets a block the text fits in.
    m_block = NewBlock(std::max<std::uint64_t>(m_capacity, length + 1));
    char* t = LockBlock(m_block);
    std::memcpy(t, source.Text(), length + 1);
    UnlockBlock(m_block);
}

CHandleString::CHandleString(char c) : m_capacity(2) {
    m_block = NewBlock(2);
    char* t = LockBlock(m_block);
    t[0] = c;
    t[1] = 0;
    UnlockBlock(m_block);
}

CHandleString::CHandleString(signed char c) : CHandleString(static_cast<char>(c)) {}
CHandleString::CHandleString(unsigned char c) : CHandleString(static_cast<char>(c)) {}

CHandleString::CHandleString(std::uint32_t capacity) : m_capacity(capacity) {
    // Room for the terminator even with a capacity of 0.
    m_block = NewBlock(capacity);
    char* t = LockBlock(m_block);
    t[0] = 0;
    UnlockBlock(m_block);
}

CHandleString::~CHandleString() { FreeBlock(m_block); }

// ---- assignment and appending -------------------------------------------------------------

CHandleString::Block CHandleString::AssignLocked(const char* text) {
    const std::uint64_t length = Length(text);
    const std::uint64_t need = length + 1;
    if (need <= m_capacity && need <= m_block.bytes) {
        char* t = LockBlock(m_block);
        if (length) std::memmove(t, text, length); // the text may be a part of this one
        t[length] = 0;
        UnlockBlock(m_block);
        return {};
    }
    const Block fresh = NewBlock(need);
    char* t = LockBlock(fresh);
    if (length) std::memcpy(t, text, length);
    t[length] = 0;
    UnlockBlock(fresh);
    const Block old = m_block;
    m_block = fresh;
    m_capacity = fresh.bytes;
    return old;
}

CHandleString::Block CHandleString::AppendLocked(const char* text) {
    char* own = LockBlock(m_block);
    const std::uint64_t ownLength = std::strlen(own);
    const std::uint64_t addLength = Length(text);
    const std::uint64_t need = ownLength + addLength + 1;
    if (need <= m_capacity && need <= m_block.bytes) {
        if (addLength) std::memmove(own + ownLength, text, addLength);
        own[need - 1] = 0;
        UnlockBlock(m_block);
        return {};
    }
    // The old block stays locked (and alive) while the new one is written: the text
    // appended may be its own.
    const Block fresh = NewBlock(need);
    char* t = LockBlock(fresh);
    std::memcpy(t, own, ownLength);
    if (addLength) std::memcpy(t + ownLength, text, addLength);
    t[need - 1] = 0;
    UnlockBlock(fresh);
    UnlockBlock(m_block);
    const Block old = m_block;
    m_block = fresh;
    m_capacity = fresh.bytes;
    return old;
}

CHandleString& CHandleString::Assign(const CHandleString& other) {
    Block old;
    {
        const TextLock source(other);
        const std::uint64_t length = Length(source.Text());
        // Always a new block, allocated and written before the old one goes (the other may
        // be this string).
        const Block fresh = NewBlock(std::max<std::uint64_t>(other.m_capacity, length + 1));
        char* t = LockBlock(fresh);
        std::memcpy(t, source.Text(), length + 1);
        UnlockBlock(fresh);
        old = m_block;
        m_block = fresh;
        m_capacity = other.m_capacity;
    }
    FreeBlock(old);
    return *this;
}

CHandleString& CHandleString::Assign(const char* text) {
    const Block old = AssignLocked(text);
    FreeBlock(old);
    return *this;
}

CHandleString& CHandleString::Append(const CHandleString& other) {
    Block old;
    {
        const TextLock source(other);
        old = AppendLocked(source.Text());
    }
    FreeBlock(old);
    return *this;
}

CHandleString& CHandleString::Append(const char* text) {
    const Block old = AppendLocked(text);
    FreeBlock(old);
    return *this;
}

// ---- case ---------------------------------------------------------------------------------

void CHandleString::Fold(bool upper) {
    char* t = LockBlock(m_block);
    if (upper) {
        ToUpperText(t);
    } else {
        ToLowerText(t);
    }
    UnlockBlock(m_block);
}

void CHandleString::ToUpper(CHandleString& out) {
    Fold(true);
    out.Assign(*this);
}

void CHandleString::ToLower(CHandleString& out) {
    Fold(false);
    out.Assign(*this);
}

// ---- comparisons and concatenation --------------------------------------------------------

namespace {

std::strong_ordering CompareTexts(const char* a, const char* b) {
    return CompareBytes(a ? a : "", b ? b : "") <=> 0;
}

} // namespace

bool operator==(const CHandleString& a, const CHandleString& b) { return (a <=> b) == 0; }
bool operator==(const CHandleString& a, const char* b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const CHandleString& a, const CHandleString& b) {
    const CHandleString::TextLock ta(a);
    const CHandleString::TextLock tb(b);
    return CompareTexts(ta.Text(), tb.Text());
}

std::strong_ordering operator<=>(const CHandleString& a, const char* b) {
    const CHandleString::TextLock ta(a);
    return CompareTexts(ta.Text(), b);
}

CHandleString operator+(const CHandleString& a, const CHandleString& b) {
    CHandleString result(a);
    result.Append(b);
    return result;
}

CHandleString operator+(const CHandleString& a, const char* b) {
    CHandleString result(a);
    result.Append(b);
    return result;
}

CHandleString operator+(const char* a, const CHandleString& b) {
    CHandleString result(a);
    result.Append(b);
    return result;
}
