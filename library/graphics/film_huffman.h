// Huffman-coded film frames. A HUFF chunk carries a tree of 16-bit words; a VIDE frame is a
// run of coded bits whose symbols each write one to nine samples, in order, from the start of
// the plane buffer.
//
// A node word holds in bits 2 to 15 the distance from the node to its pair of children (child
// 0 at node + distance, child 1 right after it); bit 1 set marks child 0 as a leaf, bit 0 child
// 1. A leaf word is the symbol. Bits are taken most significant first, 1 going to child 1.
#pragma once

#include <cstdint>

struct FilmHuffmanTree {
    const std::uint16_t* words = nullptr;
    std::uint32_t count = 0;
    std::uint32_t root = 0;
};

// The samples of a symbol s, with a = ((s >> 6) & 63) << 2 and b = (s & 63) << 2: with bit 15
// set, a ((s >> 12) & 7) + 1 times and then b; otherwise a, and b too when bits 12 to 14 are
// clear.
struct FilmSymbolRun {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint32_t aCount = 0;
    std::uint32_t bCount = 0;
};
FilmSymbolRun FilmSymbolSamples(std::uint16_t symbol);

// Decodes `symbols` symbols from the coded bytes into planes[0, planeBytes): a key frame
// writes the samples, a delta frame adds twice each sample to what is there (8-bit
// wrap-around). Answers null, or what is wrong: a tree index outside the tree, coded bytes
// that run out, or symbols that would write beyond the planes. `used` receives the coded bytes
// taken.
const char* DecodeHuffmanFrame(const FilmHuffmanTree& tree, const std::uint8_t* coded,
                               std::uint32_t codedBytes, std::uint32_t symbols, bool delta,
                               std::uint8_t* planes, std::uint32_t planeBytes, std::uint32_t& used);
