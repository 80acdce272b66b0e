// Huffman-coded film frames.
#include "graphics/film_huffman.h"

// Walks a tree bit by bit to a leaf, splits the leaf's symbol into up to two sample values with
// repeat counts, and appends them to the planes. The bit position and the output position both
// carry over from symbol to symbol, so one bad symbol shifts everything after it.
FilmSymbolRun FilmSymbolSamples(std::uint16_t s) {
    FilmSymbolRun run;
    run.a = static_cast<std::uint8_t>(((s >> 6) & 63) << 2);
    run.b = static_cast<std::uint8_t>((s & 63) << 2);
    if (s & 0x8000) {
        run.aCount = ((s >> 12) & 7) + 1u;
        run.bCount = 1;
    } else {
        run.aCount = 1;
        run.bCount = (s & 0x7000) == 0 ? 1 : 0;
    }
    return run;
}

const char* DecodeHuffmanFrame(const FilmHuffmanTree& tree, const std::uint8_t* coded,
                               std::uint32_t codedBytes, std::uint32_t symbols, bool delta,
                               std::uint8_t* planes, std::uint32_t planeBytes,
                               std::uint32_t& used) {
    used = 0;
    std::uint8_t byte = 0;
    // An empty mask makes the first step fetch a byte; later the mask carries unused bits into the
    // next symbol.
    std::uint8_t mask = 0;
    std::uint32_t out = 0;
    const auto put = [&](std::uint8_t value, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i, ++out) {
            // Doubling and wrapping lets a sample lower the old value: 4 adds 8, while 252 adds
            // 504, which is -8 modulo 256.
            planes[out] = delta ? static_cast<std::uint8_t>(planes[out] + 2 * value) : value;
        }
    };
    for (std::uint32_t n = 0; n < symbols; ++n) {
        std::uint32_t node = tree.root;
        std::uint16_t symbol;
        for (;;) {
            if (node >= tree.count) return "a tree index lies outside the tree";
            if (mask == 0) {
                if (used >= codedBytes) return "the coded bytes ran out";
                byte = coded[used++];
                mask = 0x80;
            }
            const std::uint32_t bit = (byte & mask) ? 1 : 0;
            mask >>= 1;
            const std::uint16_t word = tree.words[node];
            // Word 13 at node 5 has distance 3 and low bits 01: a 0 bit moves on to node 8, a 1
            // bit ends at leaf 9.
            const std::uint32_t child = node + (word >> 2) + bit;
            if (child >= tree.count) return "a tree index lies outside the tree";
            if (word & (bit ? 1 : 2)) {
                symbol = tree.words[child];
                break;
            }
            node = child;
        }
        const FilmSymbolRun run = FilmSymbolSamples(symbol);
        // Checked before either put, so out stays within planeBytes and this subtraction cannot
        // wrap.
        if (run.aCount + run.bCount > planeBytes - out)
            return "the symbols write beyond the planes";
        put(run.a, run.aCount);
        put(run.b, run.bCount);
    }
    return nullptr;
}
