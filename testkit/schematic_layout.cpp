// The writer of SCEMATIC.PSX: the header words, then each table in header order.
#include "testkit/schematic_layout.h"

#include <stdexcept>

namespace kalv::testkit {

namespace {

// Eight table offsets and seven further words, so the tables begin at byte 60.
constexpr std::uint32_t kHeaderWords = 15;

void Put16(Bytes& b, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    b.push_back(static_cast<std::uint8_t>(u));
    b.push_back(static_cast<std::uint8_t>(u >> 8));
}

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutItems(Bytes& b, const std::vector<SchematicItem>& items) {
    for (const SchematicItem& i : items) {
        Put16(b, i.x);
        Put16(b, i.y);
        Put32(b, static_cast<std::uint32_t>(i.number));
    }
}

} // namespace

// Builds the tables in a separate body first, because the header in front needs their offsets.
// Nothing is padded: a table5 or table6 whose length is not a multiple of 4 shifts the tables
// behind it off alignment.
Bytes WriteSchematicLayout(const SchematicLayout& l) {
    Bytes body;
    std::uint32_t offsets[8] = {};
    std::uint32_t segments = 0;
    // Adds the 60 header bytes, so offsets count from the file start although the body is still
    // separate.
    const auto here = [&] { return static_cast<std::uint32_t>(4 * kHeaderWords + body.size()); };
    offsets[0] = here();
    PutItems(body, l.boxes);
    offsets[1] = here();
    for (const SchematicPipe& p : l.pipes) {
        if (p.xs.size() != p.ys.size() || p.xs.size() > 5)
            throw std::invalid_argument("a pipe has at most 5 points, each with x and y");
        // Each pipe takes a fixed 24 bytes: five x values, five y values, then the count telling
        // how many are used. Unused slots are 0.
        for (std::size_t k = 0; k < 5; ++k)
            Put16(body, k < p.xs.size() ? p.xs[k] : 0);
        for (std::size_t k = 0; k < 5; ++k)
            Put16(body, k < p.ys.size() ? p.ys[k] : 0);
        Put32(body, static_cast<std::uint32_t>(p.xs.size()));
        // Three points make two segments; the empty case is split off because 0 - 1 would wrap
        // around.
        segments += p.xs.empty() ? 0 : static_cast<std::uint32_t>(p.xs.size() - 1);
    }
    offsets[2] = here();
    PutItems(body, l.markers);
    offsets[3] = here();
    PutItems(body, l.nodes);
    offsets[4] = here();
    // Entry i belongs to pipe i, so both loops must run in the same order.
    for (const SchematicPipe& p : l.pipes)
        Put32(body, static_cast<std::uint32_t>(p.source));
    offsets[5] = here();
    body.insert(body.end(), l.table5.begin(), l.table5.end());
    offsets[6] = here();
    body.insert(body.end(), l.table6.begin(), l.table6.end());
    offsets[7] = here();
    for (const SchematicLabel& label : l.labels) {
        Put16(body, label.x);
        Put16(body, label.y);
        Put16(body, label.k);
    }
    Bytes out;
    for (std::uint32_t o : offsets)
        Put32(out, o);
    Put32(out, static_cast<std::uint32_t>(l.boxes.size()));
    Put32(out, static_cast<std::uint32_t>(l.pipes.size()));
    Put32(out, static_cast<std::uint32_t>(l.markers.size()));
    Put32(out, l.segmentCapacity != 0 ? l.segmentCapacity : segments);
    Put32(out, static_cast<std::uint32_t>(l.nodes.size()));
    Put32(out, 0);
    Put32(out, l.labelWord);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::uint32_t SchematicHeaderWord(const Bytes& file, std::uint32_t k) {
    const std::size_t at = 4 * static_cast<std::size_t>(k);
    // The top byte is widened to unsigned before its shift, so a value of 0x80 or more never
    // reaches the sign bit of an int. Reading past the end throws, through at().
    return static_cast<std::uint32_t>(file.at(at) | file.at(at + 1) << 8 | file.at(at + 2) << 16) |
           static_cast<std::uint32_t>(file.at(at + 3)) << 24;
}

// Takes a byte offset, unlike SchematicHeaderWord, which takes a word index: header word 8 is at
// byte 32.
void PutSchematicWord(Bytes& file, std::uint32_t at, std::uint32_t value) {
    for (std::uint32_t i = 0; i < 4; ++i)
        file.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace kalv::testkit
