// A writer of CTR resource files, so that each test builds exactly the file it needs: the
// 32-byte header in either byte order and any version, the directory, the child-file table,
// the entry names, typed entries with their 16-byte type headers, and list data.
//
// Layout written: header (32 bytes), directory chunk, child chunk, name chunk, then one chunk
// per entry in the order added (8-byte chunk header, then the data). Entry n (1-based) is
// directory entry n - 1, whose name index and position are n - 1.
//
//     kalv::testkit::CtrWriter root;
//     root.AddChild("ROOMS.CTR");
//     const auto id = root.Add("LOGO", ResourceType::kZrle, {1, 2, 3}, header);
//     root.Save(folder.File("RAZIZIV.CTR"));
//
// Codes (the magic, chunk identifiers, list sub-header codes) are 32-bit constants whose first
// character is the high byte, stored as values in the file's order: in a little-endian file
// "CTR1" is the bytes 1, R, T, C and "ZRLE" the bytes E, L, R, Z.
//
// Faults are made on the built bytes: Build fills a CtrLayout with the offset of every part,
// and PutLE16/PutLE32 or a resize change the bytes there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalv::testkit {

using Bytes = std::vector<std::uint8_t>;
using TypeHeader = std::array<std::uint8_t, 16>;

enum class ByteOrder { kLittle, kBig };

// Offsets of the header's fields.
namespace CtrHeaderField {
constexpr std::size_t kMagic = 0;
constexpr std::size_t kDirSize = 8;
constexpr std::size_t kChildSize = 12;
constexpr std::size_t kNameSize = 16;
constexpr std::size_t kEntryCount = 24;
constexpr std::size_t kChildCount = 26;
} // namespace CtrHeaderField

// A four-character code, first character in the high byte ("ZRLE" -> 0x5A524C45).
std::uint32_t Code(const char (&code)[5]);

struct CtrEntry {
    std::string name;
    std::uint8_t type = 14; // the resource type number (14: binary)
    Bytes data;
    TypeHeader header{}; // the entry's type-specific header, stored as given
};

// Where Build put each part (file offsets).
struct CtrLayout {
    std::uint32_t directory = 0;       // the directory chunk's header
    std::uint32_t entries = 0;         // directory entry 0 (40 bytes each)
    std::uint32_t childTable = 0;      // the child chunk's header
    std::uint32_t names = 0;           // the name chunk's header: the data start
    std::vector<std::uint32_t> chunks; // each entry's chunk header; its data is 8 bytes on
    std::uint32_t size = 0;
};

class CtrWriter {
public:
    // Multi-byte values of the header, the directory and the tables in this order (the data
    // and the type headers are stored as given). Little-endian by default.
    CtrWriter& SetByteOrder(ByteOrder order);
    // The version character of the magic ('1' by default).
    CtrWriter& SetVersion(char version);
    // Adds an entry; answers its entry number (1 for the first).
    std::uint16_t Add(const CtrEntry& entry);
    std::uint16_t Add(const std::string& name, std::uint8_t type, const Bytes& data,
                      const TypeHeader& header = {});
    // Adds a child file name to the child table; child n is file index n + 1 in ids.
    CtrWriter& AddChild(const std::string& fileName);

    Bytes Build(CtrLayout* layout = nullptr) const;
    // Writes the file to a host path.
    void Save(const std::string& hostPath, CtrLayout* layout = nullptr) const;

private:
    ByteOrder m_order = ByteOrder::kLittle;
    char m_version = '1';
    std::vector<CtrEntry> m_entries;
    std::vector<std::string> m_children;
};

// Little-endian values, for data and type headers.
Bytes LE16(std::uint16_t value);
Bytes LE32(std::uint32_t value);
void PutLE16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutLE32(Bytes& bytes, std::size_t offset, std::uint32_t value);
// A type header from little-endian 32-bit words (at offsets 0, 4, 8, 12).
TypeHeader HeaderWords(std::uint32_t w0, std::uint32_t w1 = 0, std::uint32_t w2 = 0,
                       std::uint32_t w3 = 0);

// List data ("LIST" entries): per element a 24-byte sub-header (code, size, type header; the
// code and size little-endian), then every element's data in the same order.
struct ListElement {
    std::uint32_t code = 0;
    Bytes data;
    TypeHeader header{};
};
Bytes ListData(const std::vector<ListElement>& elements);
// The list's own type header: sub-chunk count, table-part size, element-part size.
TypeHeader ListHeader(const std::vector<ListElement>& elements);

// Writes bytes to a host path.
void SaveBytes(const std::string& hostPath, const Bytes& bytes);

} // namespace kalv::testkit
