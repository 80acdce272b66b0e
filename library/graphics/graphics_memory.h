// Blocks of library memory for the graphics library's tables, buffers and lists: each is taken
// once and stays in place until it is freed, so its handle's address holds for its whole life.
#pragma once

#include <cstdint>

class CMEM;

// A block of bytes (contents not cleared) and its handle; null when memory is short.
CMEM* NewGraphicsBlock(std::uint32_t bytes);
// The same block cleared to zero.
CMEM* NewClearedGraphicsBlock(std::uint32_t bytes);
// Gives a block back; null is ignored.
void FreeGraphicsBlock(CMEM* block);
// The block's bytes (null for no block).
std::uint8_t* BlockBytes(CMEM* block);
