// The CTR file writer.
#include "testkit/ctr_writer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kalv::testkit {

namespace {

// Six 32-bit and four 16-bit fields, as Build writes them: 24 + 8 = 32. The offsets rest on these
// three sizes, so a field added there must be counted here.
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kChunkHeaderSize = 8;
// 24 bytes of fixed fields and the 16 bytes of the type header.
constexpr std::uint32_t kEntrySize = 40;

// A growing buffer that applies the byte order to U16 and U32 only. Raw and Text copy bytes as
// they are, so their content must already be in its final order.
class Out {
public:
    explicit Out(ByteOrder order) : m_big(order == ByteOrder::kBig) {}
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint16_t v) {
        if (m_big) {
            U8(static_cast<std::uint8_t>(v >> 8));
            U8(static_cast<std::uint8_t>(v));
        } else {
            U8(static_cast<std::uint8_t>(v));
            U8(static_cast<std::uint8_t>(v >> 8));
        }
    }
    void U32(std::uint32_t v) {
        // Big-endian order starts with the shift by 24, little-endian order with the shift by 0.
        for (int i = 0; i < 4; ++i)
            U8(static_cast<std::uint8_t>(v >> (m_big ? 24 - 8 * i : 8 * i)));
    }
    void Raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    void Raw(const std::uint8_t* b, std::size_t n) { bytes.insert(bytes.end(), b, b + n); }
    void Text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        U8(0);
    }
    Bytes bytes;

private:
    bool m_big;
};

// A text table: count, one offset per text (from the count field), the texts.
Bytes TextTable(const std::vector<std::string>& texts, ByteOrder order) {
    Out table(order);
    table.U32(static_cast<std::uint32_t>(texts.size()));
    // The first text starts after the count and the offsets. For "A" and "BC" that is 4 + 4 * 2 =
    // 12, and the second starts at 14, as each text takes one more byte for its terminating zero.
    std::uint32_t offset = 4 + 4 * static_cast<std::uint32_t>(texts.size());
    for (const auto& t : texts) {
        table.U32(offset);
        offset += static_cast<std::uint32_t>(t.size()) + 1;
    }
    for (const auto& t : texts)
        table.Text(t);
    return table.bytes;
}

std::uint32_t CodeText(const char* code) {
    return (std::uint32_t{static_cast<std::uint8_t>(code[0])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(code[1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(code[2])} << 8) |
           static_cast<std::uint8_t>(code[3]);
}

} // namespace

// The array reference accepts only literals of exactly four characters and their terminator, so a
// code of the wrong length does not compile.
std::uint32_t Code(const char (&code)[5]) {
    return CodeText(code);
}

CtrWriter& CtrWriter::SetByteOrder(ByteOrder order) {
    m_order = order;
    return *this;
}

CtrWriter& CtrWriter::SetVersion(char version) {
    m_version = version;
    return *this;
}

std::uint16_t CtrWriter::Add(const CtrEntry& entry) {
    m_entries.push_back(entry);
    // The size after the push is the entry number, so the first entry is 1. AutorunData relies on
    // this to match resource ids.
    return static_cast<std::uint16_t>(m_entries.size());
}

std::uint16_t CtrWriter::Add(const std::string& name, std::uint8_t type, const Bytes& data,
                             const TypeHeader& header) {
    return Add(CtrEntry{name, type, data, header});
}

CtrWriter& CtrWriter::AddChild(const std::string& fileName) {
    m_children.push_back(fileName);
    return *this;
}

Bytes CtrWriter::Build(CtrLayout* layout) const {
    static const char* const kTypeCodes[] = {"NONE", "INT ", "STRG", "BOOL", "IMAG", "PAL ", "COL ",
                                             "LIST", "RES ", "ZRLE", "BTMP", "PTCH", "EFF ", "TUNE",
                                             "BIN ", "TXTR", "CLUT", "FRAM", "MOVI", "FUNB", "FUNC",
                                             "CTR1", "DIRC", "LIST", "LIST", "ANY "};
    const auto count = static_cast<std::uint32_t>(m_entries.size());
    std::vector<std::string> names;
    for (const auto& e : m_entries)
        names.push_back(e.name);
    // The tables are built first because their sizes decide where everything after them starts.
    // The offsets are then worked out in one pass and the bytes written in a second, and both
    // passes must keep the same order of chunks.
    const Bytes childTable = TextTable(m_children, m_order);
    const Bytes nameTable = TextTable(names, m_order);
    // Includes the 4-byte count in front of the entries, but not the chunk's own header.
    const std::uint32_t dirSize = 4 + count * kEntrySize;
    const auto childSize = static_cast<std::uint32_t>(childTable.size());
    const auto nameSize = static_cast<std::uint32_t>(nameTable.size());

    CtrLayout where;
    where.directory = kHeaderSize;
    where.entries = where.directory + kChunkHeaderSize + 4;
    where.childTable = where.directory + kChunkHeaderSize + dirSize;
    where.names = where.childTable + kChunkHeaderSize + childSize;
    std::uint32_t offset = where.names + kChunkHeaderSize + nameSize;
    for (const auto& e : m_entries) {
        where.chunks.push_back(offset);
        // An entry's offset points to its chunk header, not to its data. With 4 bytes of data in
        // the first entry, the second starts 12 bytes later. Nothing is padded for alignment.
        offset += kChunkHeaderSize + static_cast<std::uint32_t>(e.data.size());
    }
    where.size = offset;

    Out out(m_order);
    // The magic: "CTR" and the version as a constant whose first character is the high
    // byte, stored in the file's order.
    out.U32((Code("CTR1") & 0xFFFFFF00) | static_cast<std::uint8_t>(m_version));
    out.U32(where.size);
    out.U32(dirSize);
    out.U32(childSize);
    out.U32(nameSize);
    out.U32(0);
    out.U16(static_cast<std::uint16_t>(count));
    out.U16(static_cast<std::uint16_t>(m_children.size()));
    out.U16(0);
    out.U16(0);

    out.U32(Code("DIRC"));
    out.U32(dirSize);
    out.U32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const CtrEntry& e = m_entries[i];
        out.U32(where.chunks[i]);
        out.U32(static_cast<std::uint32_t>(e.data.size()));
        // The name table is built in entry order, so entry i uses name i. Entries with equal names
        // each have their own copy of the text.
        out.U16(static_cast<std::uint16_t>(i)); // name index
        out.U16(static_cast<std::uint16_t>(i)); // position
        out.U8(e.type);
        out.U8(0);
        out.U16(0);      // file index (the reader's)
        out.U16(0xFFFF); // chain links (the reader's)
        out.U16(0xFFFF);
        out.U32(0); // resource handle (the reader's)
        // Copied unswapped, even in a big-endian file, so the caller decides the byte order of the
        // type header.
        out.Raw(e.header.data(), e.header.size());
    }
    out.U32(Code("CHLD"));
    out.U32(childSize);
    out.Raw(childTable);
    out.U32(Code("NAME"));
    out.U32(nameSize);
    out.Raw(nameTable);
    for (const auto& e : m_entries) {
        // A type beyond the table gets code 0 instead of reading past its end, which lets an entry
        // of an unknown type be written.
        out.U32(e.type < std::size(kTypeCodes) ? CodeText(kTypeCodes[e.type]) : 0);
        out.U32(static_cast<std::uint32_t>(e.data.size()));
        out.Raw(e.data);
    }
    // Filled in last, and only when the caller asked for it; null is allowed.
    if (layout) *layout = where;
    return out.bytes;
}

void CtrWriter::Save(const std::string& hostPath, CtrLayout* layout) const {
    SaveBytes(hostPath, Build(layout));
}

Bytes LE16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

Bytes LE32(std::uint32_t value) {
    Bytes b(4);
    PutLE32(b, 0, value);
    return b;
}

// at() throws std::out_of_range when the offset lies past the end. The buffer is patched in place
// and never grows.
void PutLE16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void PutLE32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

TypeHeader HeaderWords(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) {
    // Four words fill the 16 bytes of the type header. They are little-endian whatever byte order
    // the file has.
    Bytes b(16);
    PutLE32(b, 0, w0);
    PutLE32(b, 4, w1);
    PutLE32(b, 8, w2);
    PutLE32(b, 12, w3);
    TypeHeader h;
    std::copy(b.begin(), b.end(), h.begin());
    return h;
}

Bytes ListData(const std::vector<ListElement>& elements) {
    Out out(ByteOrder::kLittle);
    // All element descriptors come first and then all the data, in the same order. No offsets are
    // stored, so an element's data is found by adding up the sizes before it.
    for (const auto& e : elements) {
        out.U32(e.code);
        out.U32(static_cast<std::uint32_t>(e.data.size()));
        out.Raw(e.header.data(), e.header.size());
    }
    for (const auto& e : elements)
        out.Raw(e.data);
    return out.bytes;
}

TypeHeader ListHeader(const std::vector<ListElement>& elements) {
    std::uint32_t dataSize = 0;
    for (const auto& e : elements)
        dataSize += static_cast<std::uint32_t>(e.data.size());
    const auto count = static_cast<std::uint32_t>(elements.size());
    // A descriptor in ListData takes 24 bytes: code, size and the 16-byte header. Four elements
    // give 96. An empty list gives zero for the count and both sizes.
    return HeaderWords(count, count * 24, dataSize);
}

void SaveBytes(const std::string& hostPath, const Bytes& bytes) {
    std::ofstream out(hostPath, std::ios::binary);
    // Unlike CopyListWriter::Save, which returns false, a file that cannot be opened throws here.
    if (!out) throw std::runtime_error("cannot write " + hostPath);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace kalv::testkit
