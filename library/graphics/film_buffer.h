// CFilmBuffer: a block of library memory that the film code grows as a film needs it. The
// block never moves while it is held, so its address holds until it grows or is freed.
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/graphics_memory.h"

class CFilmBuffer {
public:
    CFilmBuffer() = default;
    ~CFilmBuffer() { Free(); }
    CFilmBuffer(const CFilmBuffer&) = delete;
    CFilmBuffer& operator=(const CFilmBuffer&) = delete;

    // At least n bytes. A block that grows is replaced, so its contents are not kept; with
    // clear set the whole block is zero afterwards. False when memory is short (the buffer is
    // then empty).
    bool Reserve(std::uint32_t n, bool clear = false) {
        if (m_block == nullptr || n > m_capacity) {
            Free();
            m_block = NewGraphicsBlock(n ? n : 1);
            if (m_block == nullptr) return false;
            m_capacity = n;
            clear = true;
        }
        if (clear) std::memset(BlockBytes(m_block), 0, m_capacity);
        return true;
    }
    void Free() {
        FreeGraphicsBlock(m_block);
        m_block = nullptr;
        m_capacity = 0;
    }
    std::uint8_t* Data() const { return BlockBytes(m_block); }
    std::uint32_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_block == nullptr; }

private:
    CMEM* m_block = nullptr;
    std::uint32_t m_capacity = 0;
};
