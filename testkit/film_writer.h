// A writer of films (the data of MOVI resources), so that each test builds exactly the film it
// needs: the header chunk, Huffman trees and Huffman-coded frames, frames of 8 x 8 blocks
// packed with LZSS, audio blocks (PCM, or IMA ADPCM from AdpcmData), palettes, the end marker
// and chunks of any other id, in the order the test adds them.
//
//     kalv::testkit::FilmWriter film({.hasVideo = 1, .keyInterval = 1, .width = 16, .height = 16});
//     film.Movie().Frame(KeyFrame).Audio(samples).End();
//     ctr.Add("FILM", 18, film.Build(), film.Header());
//
// Layout: every chunk starts with its id, a 32-bit value whose high byte is the name's first
// letter, stored little-endian (so "MOVI" is the bytes I, V, O, M). MOVI carries the 16-byte
// header; HUFF a u32 length (2 + the tree's bytes), the u16 root index and the tree's words;
// VIDE the coded byte count, the symbol count, a u32 0 and the coded bytes; LZSS a u32 length
// (of what follows it), a u32 0, the 16-byte frame header and the three streams; AUDI and MPAL
// a u32 length and the bytes; END nothing; other ids a u32 length and the bytes. Streams, AUDI
// and MPAL data are padded with zeros to a multiple of 4. All values are little-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit {

// A frame of 8 x 8 blocks. Each plane holds one value (0 to 63) per sample, row by row, for
// the plane's size: Y is width x height (half width with flag 2), U and V half width and half
// height (full size with flag 1). A block may use at most four values. A key frame (flag 4
// clear) shows the values; a delta frame (flag 4 set) adds (value - 32) x 2 to each sample.
struct FilmFrame {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t flags = 0;
    Bytes y, u, v;
    std::uint16_t capacity = 0; // the frame header's pointer-array capacity
};
// The block value that changes a sample by `change` (even, -64 to 62) in a delta frame.
std::uint8_t DeltaValue(int change);
// The sizes of a frame's planes: {Y width, Y height, U/V width, U/V height}.
struct FilmPlaneSizes {
    std::uint32_t lumaWidth, lumaHeight, colourWidth, colourHeight;
};
FilmPlaneSizes PlaneSizes(std::uint16_t width, std::uint16_t height, std::uint32_t flags);

// The unpacked data of a frame: three value bytes for each block of Y, U and V (raster order),
// then 16 selector bytes for each; selectorOffset is where the selectors start.
Bytes FilmBlockData(const FilmFrame& frame, std::uint32_t& selectorOffset);

// LZSS streams.
struct LzssPacked {
    Bytes literals;
    Bytes codes;
    Bytes flags;
};
// Packs data (at least one byte) greedily through the 2048-byte window, preferring the
// forward form of references into the previous window, and ends it with the code 0.
LzssPacked LzssPack(const Bytes& data);

// An LZSS chunk's fields.
struct LzssChunk {
    std::uint32_t flags = 0;
    std::uint16_t capacity = 0;
    std::uint16_t blockSize = 8;
    std::uint32_t unpackedSize = 0;
    std::uint32_t selectorOffset = 0;
    LzssPacked streams;
};
// The chunk Frame() writes for a frame.
LzssChunk LzssFrameChunk(const FilmFrame& frame);

// A Huffman code over a set of symbols: a balanced tree, its words with the root at index 0.
class FilmHuffmanCode {
public:
    explicit FilmHuffmanCode(std::vector<std::uint16_t> symbols);
    const std::vector<std::uint16_t>& Tree() const { return m_tree; }
    std::uint16_t Root() const { return 0; }
    // The symbols' codes, most significant bit first, the last byte filled with zero bits.
    Bytes Encode(const std::vector<std::uint16_t>& symbols) const;

private:
    std::vector<std::uint16_t> m_symbols;
    std::vector<std::vector<bool>> m_codes;
    std::vector<std::uint16_t> m_tree;
};

// Where Build put each chunk (the offset of its id).
struct FilmLayout {
    std::vector<std::uint32_t> chunks;
};

class FilmWriter {
public:
    explicit FilmWriter(const MovieSpec& spec = {});
    const MovieSpec& Spec() const { return m_spec; }
    // The MOVI resource's type header: the writer's header.
    TypeHeader Header() const { return MovieHeader(m_spec); }

    FilmWriter& Movie();
    FilmWriter& Movie(const MovieSpec& spec);
    FilmWriter& Huffman(const std::vector<std::uint16_t>& tree, std::uint16_t root);
    FilmWriter& Huffman(const FilmHuffmanCode& code) { return Huffman(code.Tree(), code.Root()); }
    FilmWriter& Video(const Bytes& coded, std::uint32_t symbols);
    FilmWriter& Video(const FilmHuffmanCode& code, const std::vector<std::uint16_t>& symbols);
    FilmWriter& Lzss(const LzssChunk& chunk);
    FilmWriter& Frame(const FilmFrame& frame) { return Lzss(LzssFrameChunk(frame)); }
    FilmWriter& Audio(const Bytes& data);
    FilmWriter& Palette(const Bytes& data);
    FilmWriter& End();
    // A chunk of any id: its u32 length and the bytes, no padding.
    FilmWriter& Chunk(std::uint32_t code, const Bytes& payload);
    // Bytes as they are.
    FilmWriter& Raw(const Bytes& bytes);

    Bytes Build(FilmLayout* layout = nullptr) const;

private:
    FilmWriter& Add(const Bytes& chunk);

    MovieSpec m_spec;
    std::vector<Bytes> m_chunks;
};

} // namespace kalv::testkit
