// Blocks of library memory for the graphics library.
#include "graphics/graphics_memory.h"

#include <cstring>

#include "core/memory_broker.h"
#include "core/memory_handle.h"

CMEM* NewGraphicsBlock(std::uint32_t bytes) {
    // Without a broker there is no handle to keep, so such memory is not taken.
    if (g_pMemBroker == nullptr) return nullptr;
    void* memory = MemTryNew(bytes ? bytes : 1);
    if (memory == nullptr) return nullptr;
    CMEM* block = CMemBroker::HandleOf(memory);
    if (block == nullptr) MemDelete(memory);
    return block;
}

CMEM* NewClearedGraphicsBlock(std::uint32_t bytes) {
    CMEM* block = NewGraphicsBlock(bytes);
    if (block) std::memset(block->Address(), 0, bytes);
    return block;
}

void FreeGraphicsBlock(CMEM* block) {
    if (block) MemDelete(block->Address());
}

std::uint8_t* BlockBytes(CMEM* block) {
    return block ? static_cast<std::uint8_t*>(block->Address()) : nullptr;
}
