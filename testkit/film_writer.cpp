// The film writer: block data of frames, LZSS packing, Huffman codes and the chunks.
#include "testkit/film_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace kalv::testkit {

namespace {

// Turns planes of sample values into block data, packs it with LZSS, codes symbols with a Huffman
// tree and joins the results as tagged chunks. A frame goes through FilmBlockData, then LzssPack,
// and Lzss() lays the three resulting streams behind a header. BitWriter serves both the LZSS
// flags and the Huffman codes, so the two share one bit order. FilmWriter keeps finished chunks in
// call order without checking that order, and Build only concatenates them.
constexpr std::uint32_t kWindow = 2048;
constexpr std::uint32_t kBlock = 8;

void Append(Bytes& to, const Bytes& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// n is the length of the data just appended, not of the whole buffer, so padding depends on the
// stream alone: 5 bytes get three zeros wherever they start.
void Pad(Bytes& to, std::size_t n) {
    while (n % 4 != 0) {
        to.push_back(0);
        ++n;
    }
}

// A padded stream: its length, its bytes, zeros to a multiple of 4.
void Stream(Bytes& to, const Bytes& data) {
    Append(to, LE32(static_cast<std::uint32_t>(data.size())));
    Append(to, data);
    Pad(to, data.size());
}

Bytes Id(std::uint32_t code) {
    return LE32(code);
}

// The blocks of one plane: values, then selectors.
void PlaneBlocks(const Bytes& plane, std::uint32_t width, std::uint32_t height, Bytes& header,
                 Bytes& selectors) {
    if (plane.size() < std::size_t{width} * height) {
        throw std::invalid_argument("a plane is smaller than its frame");
    }
    // Only whole blocks are written: samples right of or below the last full 8 x 8 block are
    // dropped, so a plane 20 wide yields two blocks per row.
    for (std::uint32_t by = 0; by + kBlock <= height; by += kBlock) {
        for (std::uint32_t bx = 0; bx + kBlock <= width; bx += kBlock) {
            std::vector<std::uint8_t> values;
            for (std::uint32_t y = 0; y < kBlock; ++y) {
                for (std::uint32_t x = 0; x < kBlock; ++x) {
                    const std::uint8_t v = plane[(by + y) * width + bx + x];
                    if (v > 63) throw std::invalid_argument("a block value is above 63");
                    if (std::find(values.begin(), values.end(), v) == values.end()) {
                        values.push_back(v);
                    }
                }
            }
            if (values.size() > 4) throw std::invalid_argument("a block has more than 4 values");
            // Unused slots repeat the first value. The index lookup below finds the first match,
            // so selectors never point at these copies.
            while (values.size() < 4)
                values.push_back(values[0]);
            // Four 6-bit values fill three bytes, first value in the top bits, which is why values
            // above 63 are refused. Values 1, 2, 3, 4 become 0x04, 0x20, 0xC4.
            header.push_back(static_cast<std::uint8_t>(values[0] << 2 | values[1] >> 4));
            header.push_back(static_cast<std::uint8_t>((values[1] & 15) << 4 | values[2] >> 2));
            header.push_back(static_cast<std::uint8_t>((values[2] & 3) << 6 | values[3]));
            const auto index = [&](std::uint32_t x, std::uint32_t y) {
                const std::uint8_t v = plane[(by + y) * width + bx + x];
                return static_cast<std::uint8_t>(std::find(values.begin(), values.end(), v) -
                                                 values.begin());
            };
            // One selector byte covers a 2 x 2 group, two bits per sample, from the top left in
            // the highest bits to the bottom right in the lowest. Indices 0, 1 over 2, 3 give
            // 0x1B.
            for (std::uint32_t qy = 0; qy < kBlock; qy += 2) {
                for (std::uint32_t qx = 0; qx < kBlock; qx += 2) {
                    selectors.push_back(
                        static_cast<std::uint8_t>(index(qx + 1, qy + 1) | index(qx, qy + 1) << 2 |
                                                  index(qx + 1, qy) << 4 | index(qx, qy) << 6));
                }
            }
        }
    }
}

class BitWriter {
public:
    // Fills each byte from its top bit. A new byte is appended only when a bit needs it, so eight
    // bits leave no empty byte behind; the bits 0, 0, 1 give 0x20.
    void Put(bool bit) {
        if (m_bits == 0) bytes.push_back(0);
        if (bit) bytes.back() = static_cast<std::uint8_t>(bytes.back() | (0x80 >> m_bits));
        m_bits = (m_bits + 1) % 8;
    }
    Bytes bytes;

private:
    int m_bits = 0;
};

} // namespace

// Halves the change and centres it on 32, so that -64, 0 and 62 become 0, 32 and 63, the full
// range of a block value.
std::uint8_t DeltaValue(int change) {
    if (change % 2 != 0 || change < -64 || change > 62) {
        throw std::invalid_argument("a delta change must be even, -64 to 62");
    }
    return static_cast<std::uint8_t>(change / 2 + 32);
}

FilmPlaneSizes PlaneSizes(std::uint16_t width, std::uint16_t height, std::uint32_t flags) {
    FilmPlaneSizes s;
    s.lumaWidth = (flags & 2) ? width / 2u : width;
    s.lumaHeight = height;
    s.colourWidth = (flags & 1) ? width : width / 2u;
    s.colourHeight = (flags & 1) ? height : height / 2u;
    return s;
}

// Headers and selectors are gathered apart because all headers of Y, U and V come before the first
// selector. A 16 x 16 frame with flags 0 has 4 + 1 + 1 blocks: 18 header bytes, then 96 selector
// bytes, with selectorOffset 18. The offset must be taken before the selectors are appended to
// header.
Bytes FilmBlockData(const FilmFrame& frame, std::uint32_t& selectorOffset) {
    const FilmPlaneSizes s = PlaneSizes(frame.width, frame.height, frame.flags);
    Bytes header, selectors;
    PlaneBlocks(frame.y, s.lumaWidth, s.lumaHeight, header, selectors);
    PlaneBlocks(frame.u, s.colourWidth, s.colourHeight, header, selectors);
    PlaneBlocks(frame.v, s.colourWidth, s.colourHeight, header, selectors);
    selectorOffset = static_cast<std::uint32_t>(header.size());
    Append(header, selectors);
    return header;
}

// The first byte is a literal without a flag; after it, each step puts one flag, 1 for a code and
// 0 for a literal. Candidates are found by their first two bytes, since a shorter match is never
// coded. For three equal bytes the only match is offset 0 with length 2, which would read as the
// end code, so all three become literals and the flags are 0, 0, 1.
LzssPacked LzssPack(const Bytes& data) {
    if (data.empty()) throw std::invalid_argument("LZSS data needs a first byte");
    LzssPacked out;
    BitWriter flags;
    out.literals.push_back(data[0]);
    // The most recent positions of each pair of bytes, newest last.
    std::map<std::uint32_t, std::vector<std::uint32_t>> seen;
    const auto pairAt = [&](std::size_t i) {
        return std::uint32_t{data[i]} << 8 | (i + 1 < data.size() ? data[i + 1] : 0x100u);
    };
    const auto remember = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            seen[pairAt(i)].push_back(static_cast<std::uint32_t>(i));
    };
    remember(0, 1);
    std::size_t pos = 1;
    while (pos < data.size()) {
        // Offsets count from the start of the 2048-byte window that holds pos, not from pos
        // itself, so the same earlier byte gets another offset once pos enters the next window.
        const std::uint32_t p = static_cast<std::uint32_t>(pos % kWindow);
        const std::int64_t base = static_cast<std::int64_t>(pos - p);
        std::uint32_t bestLength = 0;
        std::int32_t bestRaw = 0;
        const auto& candidates = seen[pairAt(pos)];
        int looked = 0;
        for (auto it = candidates.rbegin(); it != candidates.rend() && looked < 64;
             ++it, ++looked) {
            const std::int64_t offset = std::int64_t{*it} - base;
            // Candidates run from newest to oldest, so once one is too far back the rest are too.
            // -2048 is also the lowest offset the code's signed 12-bit field can hold.
            if (offset < -static_cast<std::int64_t>(kWindow)) break;
            std::uint32_t length = 0;
            // The match may run past pos into the bytes it is itself producing, which lets one
            // code cover a run. The cap is 17 because length - 2 has to fit in four bits.
            while (length < 17 && pos + length < data.size() &&
                   data[*it + length] == data[pos + length])
                ++length;
            // A reference into the previous window is written in its forward form when it can
            // be: not below the current position, it is taken as 2048 bytes back.
            std::int32_t raw = static_cast<std::int32_t>(offset);
            // At pos 2050, p is 2: a match at byte 5 has offset -2043 and is written as 5. One at
            // byte 1 would become 1, which is below p, so it stays -2047.
            if (offset < 0 && offset + kWindow >= p)
                raw = static_cast<std::int32_t>(offset + kWindow);
            // Code 0 ends the data.
            if (raw == 0 && length == 2) continue;
            // The strict comparison keeps the nearest of equally long matches.
            if (length >= 2 && length > bestLength) {
                bestLength = length;
                bestRaw = raw;
            }
        }
        if (bestLength >= 2) {
            flags.Put(true);
            const auto code = static_cast<std::uint16_t>(
                (static_cast<std::uint32_t>(bestRaw) << 4) | (bestLength - 2));
            Append(out.codes, LE16(code));
        } else {
            flags.Put(false);
            out.literals.push_back(data[pos]);
            bestLength = 1;
        }
        // Positions inside a match are recorded too, so later matches can start there. This
        // happens after the search, so a position never finds itself.
        remember(pos, pos + bestLength);
        pos += bestLength;
    }
    flags.Put(true);
    Append(out.codes, LE16(0));
    out.flags = flags.bytes;
    return out;
}

LzssChunk LzssFrameChunk(const FilmFrame& frame) {
    LzssChunk chunk;
    chunk.flags = frame.flags;
    chunk.capacity = frame.capacity;
    const Bytes data = FilmBlockData(frame, chunk.selectorOffset);
    chunk.unpackedSize = static_cast<std::uint32_t>(data.size());
    // A frame without a whole block has no data, which LzssPack refuses; its three streams stay
    // empty, without even the end code.
    chunk.streams = data.empty() ? LzssPacked{} : LzssPack(data);
    return chunk;
}

// ---- Huffman codes -----------------------------------------------------------------------------

FilmHuffmanCode::FilmHuffmanCode(std::vector<std::uint16_t> symbols)
    : m_symbols(std::move(symbols)) {
    if (m_symbols.empty()) throw std::invalid_argument("a Huffman code needs a symbol");
    m_codes.resize(m_symbols.size());
    // Breadth first: each internal node gets its pair of children at the end of the tree.
    struct Pending {
        std::uint32_t index;
        std::size_t first, count;
        std::vector<bool> path;
    };
    m_tree.push_back(0);
    std::vector<Pending> queue{{0, 0, m_symbols.size(), {}}};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        // A copy, because push_back below may reallocate the queue and leave a reference dangling.
        const Pending node = queue[q];
        const std::uint32_t pair = static_cast<std::uint32_t>(m_tree.size());
        m_tree.push_back(0);
        m_tree.push_back(0);
        // A node's word holds the distance to its pair of children above two leaf marks, 2 for the
        // left and 1 for the right. Symbols a, b, c give the tree 6, a, 7, b, c and the codes 0,
        // 10 and 11.
        std::uint16_t word = static_cast<std::uint16_t>((pair - node.index) << 2);
        // A single symbol sits on both sides.
        const std::size_t leftCount = node.count == 1 ? 1 : node.count / 2;
        const std::size_t starts[2] = {node.first,
                                       node.count == 1 ? node.first : node.first + leftCount};
        const std::size_t counts[2] = {leftCount, node.count == 1 ? 1 : node.count - leftCount};
        for (int side = 0; side < 2; ++side) {
            std::vector<bool> path = node.path;
            path.push_back(side == 1);
            if (counts[side] == 1) {
                word = static_cast<std::uint16_t>(word | (side == 0 ? 2 : 1));
                m_tree[pair + side] = m_symbols[starts[side]];
                // A lone symbol is met on both sides; the first path stays, so its code is a
                // single 0 bit.
                if (m_codes[starts[side]].empty()) m_codes[starts[side]] = path;
            } else {
                queue.push_back({pair + side, starts[side], counts[side], path});
            }
        }
        m_tree[node.index] = word;
    }
}

Bytes FilmHuffmanCode::Encode(const std::vector<std::uint16_t>& symbols) const {
    BitWriter bits;
    for (std::uint16_t s : symbols) {
        const auto it = std::find(m_symbols.begin(), m_symbols.end(), s);
        if (it == m_symbols.end()) throw std::invalid_argument("a symbol outside the code");
        for (bool bit : m_codes[static_cast<std::size_t>(it - m_symbols.begin())])
            bits.Put(bit);
    }
    return bits.bytes;
}

// ---- the chunks --------------------------------------------------------------------------------

FilmWriter::FilmWriter(const MovieSpec& spec) : m_spec(spec) {}

FilmWriter& FilmWriter::Add(const Bytes& chunk) {
    m_chunks.push_back(chunk);
    return *this;
}

FilmWriter& FilmWriter::Movie() {
    return Movie(m_spec);
}

// Writes the given header into the film only: Spec() and Header() still report the constructor's
// spec, so a test can make the two disagree.
FilmWriter& FilmWriter::Movie(const MovieSpec& spec) {
    Bytes c = Id(Code("MOVI"));
    const TypeHeader h = MovieHeader(spec);
    c.insert(c.end(), h.begin(), h.end());
    return Add(c);
}

FilmWriter& FilmWriter::Huffman(const std::vector<std::uint16_t>& tree, std::uint16_t root) {
    Bytes c = Id(Code("HUFF"));
    // The length covers the root index and the words but not itself: a tree of 5 words gives 12.
    Append(c, LE32(static_cast<std::uint32_t>(2 + 2 * tree.size())));
    Append(c, LE16(root));
    for (std::uint16_t w : tree)
        Append(c, LE16(w));
    return Add(c);
}

FilmWriter& FilmWriter::Video(const Bytes& coded, std::uint32_t symbols) {
    Bytes c = Id(Code("VIDE"));
    Append(c, LE32(static_cast<std::uint32_t>(coded.size())));
    Append(c, LE32(symbols));
    Append(c, LE32(0));
    Append(c, coded);
    return Add(c);
}

FilmWriter& FilmWriter::Video(const FilmHuffmanCode& code,
                              const std::vector<std::uint16_t>& symbols) {
    // The symbol count travels with the bytes because the zero bits filling the last byte could
    // otherwise be read as further codes.
    return Video(code.Encode(symbols), static_cast<std::uint32_t>(symbols.size()));
}

FilmWriter& FilmWriter::Lzss(const LzssChunk& chunk) {
    // The body is built first because the chunk's length counts all of it, from this zero to the
    // last stream's padding.
    Bytes body = LE32(0);
    Append(body, LE32(chunk.flags));
    Append(body, LE16(chunk.capacity));
    Append(body, LE16(chunk.blockSize));
    Append(body, LE32(chunk.unpackedSize));
    Append(body, LE32(chunk.selectorOffset));
    Stream(body, chunk.streams.literals);
    Stream(body, chunk.streams.codes);
    Stream(body, chunk.streams.flags);
    Bytes c = Id(Code("LZSS"));
    Append(c, LE32(static_cast<std::uint32_t>(body.size())));
    Append(c, body);
    return Add(c);
}

FilmWriter& FilmWriter::Audio(const Bytes& data) {
    Bytes c = Id(Code("AUDI"));
    Stream(c, data);
    return Add(c);
}

FilmWriter& FilmWriter::Palette(const Bytes& data) {
    Bytes c = Id(Code("MPAL"));
    Stream(c, data);
    return Add(c);
}

FilmWriter& FilmWriter::End() {
    return Add(Id(Code("END ")));
}

FilmWriter& FilmWriter::Chunk(std::uint32_t code, const Bytes& payload) {
    Bytes c = Id(code);
    Append(c, LE32(static_cast<std::uint32_t>(payload.size())));
    Append(c, payload);
    return Add(c);
}

FilmWriter& FilmWriter::Raw(const Bytes& bytes) {
    return Add(bytes);
}

// Leaves the chunks in place, so it can be called again after more are added; a reused layout is
// cleared first.
Bytes FilmWriter::Build(FilmLayout* layout) const {
    Bytes out;
    if (layout) layout->chunks.clear();
    for (const Bytes& c : m_chunks) {
        if (layout) layout->chunks.push_back(static_cast<std::uint32_t>(out.size()));
        Append(out, c);
    }
    return out;
}

} // namespace kalv::testkit
