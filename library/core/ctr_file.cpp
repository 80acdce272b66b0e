// CTR resource files: opening, the header and magic checks, and reading the directory, the
// child table and the name chunk, each checked against its chunk before use.
#include "core/ctr_file.h"

#include <cstring>

#include "core/file_system.h"
#include "core/output_stream.h"

// Opens a CTR resource file and turns its header, directory and child table into checked,
// native-order memory. A constructor calls Open, which reads the 32-byte header, lets CheckMagic
// settle the byte order, and hands over to ReadDirectory. The name chunk stays on disk until
// EntryName first needs it. Text tables are swapped to native order before they are checked, and
// the name lookups rely on that check. Failures come back as return values and end up in m_failed,
// while trimming, child notices and resource deletion go through the current host.
CResourceFileHost* g_pResourceFileHost = nullptr;
std::uint32_t g_CtrFileSerial = 0xFFFFFFFF;
std::uint16_t g_CtrOpenFiles = 0;

// ---- the host's defaults: a file without a resource manager --------------------------------

void CResourceFileHost::TrimOpenFiles(std::uint32_t, std::int32_t) {}
const char* CResourceFileHost::SearchPath() {
    return nullptr;
}
void CResourceFileHost::SetSearchPath(const char*) {}
void CResourceFileHost::OnChildOpened(CResourceFile&) {}
void CResourceFileHost::Deliver(CMEM*) {}
std::int32_t CResourceFileHost::IsReferenced(CMEM*) {
    return 0;
}
std::int32_t CResourceFileHost::IsLoading(CMEM*) {
    return 0;
}
void CResourceFileHost::DeleteResource(CMEM*) {}

// Looks the pointer up on each call, so a host installed later takes effect at once and callers
// need no null test.
CResourceFileHost& CResourceFileHost::Current() {
    static CResourceFileHost standalone;
    return g_pResourceFileHost ? *g_pResourceFileHost : standalone;
}

namespace {

// Builds the value byte by byte, so p needs no alignment. The bytes 31 52 54 43 give 0x43545231
// little-endian and 0x31525443 big-endian.
std::uint32_t Read32(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                           (std::uint32_t{p[2]} << 8) | p[3]
                     : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
                           (std::uint32_t{p[1]} << 8) | p[0];
}

std::uint16_t Read16(const std::uint8_t* p, bool bigEndian) {
    return static_cast<std::uint16_t>(bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
}

void Write32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Whether a table of count 32-bit offsets after a 32-bit count, in a payload of size bytes,
// points only at zero-terminated texts inside the payload (offsets from the count field).
bool TextTableFits(const std::uint8_t* payload, std::uint32_t size, std::uint32_t count) {
    // The sum is done in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
    // pass.
    if (std::uint64_t{count} * 4 + 4 > size) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = Read32(payload + 4 + 4 * i, false);
        // The offset is tested first, so size - offset cannot wrap. Finding a zero byte in the
        // rest means the text can be used as a C string.
        if (offset >= size || std::memchr(payload + offset, 0, size - offset) == nullptr)
            return false;
    }
    return true;
}

// Converts a big-endian text table (count and offsets) to native order in place.
void SwapTextTable(std::uint8_t* payload, std::uint32_t size) {
    if (size < 4) return;
    const std::uint32_t count = Read32(payload, true);
    Write32(payload, count);
    // The count is not checked yet, so the loop also stops at the payload's end: with size 12 at
    // most two offsets are swapped, whatever the count says. TextTableFits judges the table
    // afterwards.
    for (std::uint64_t i = 0; i < count && 8 + 4 * i <= size; ++i) {
        Write32(payload + 4 + 4 * i, Read32(payload + 4 + 4 * i, true));
    }
}

} // namespace

void CCtrStream::OnReadDone(std::uint32_t status, std::uint32_t count, std::uintptr_t user) {
    m_owner.OnReadDone(status, count, user);
}

// ---- construction --------------------------------------------------------------------------

CResourceFile::CResourceFile(const char* path) {
    m_failed = Open(path) ? 0 : 1;
    if (!m_failed && m_childCount > 0) {
        // The trailing () makes every slot null, so the destructor can delete all of them whether
        // or not a child was opened.
        m_children.reset(new CResourceFile*[m_childCount]());
    }
}

CResourceFile::CResourceFile(std::uint32_t n, const char* name) {
    // Set before Open, because ReadDirectory stamps this index into each entry. Child 0 gets 1, as
    // 0 means the root.
    m_fileIndex = static_cast<std::uint16_t>(n + 1);
    m_failed = Open(name) ? 0 : 1;
    if (!m_failed) CResourceFileHost::Current().OnChildOpened(*this);
}

CResourceFile::~CResourceFile() {
    if (m_stream.IsOpen()) {
        m_stream.Close();
        --g_CtrOpenFiles;
    }
    if (m_children) {
        for (std::uint32_t i = 0; i < m_childCount; ++i)
            delete m_children[i];
    }
    // Every resource still attached goes with its file.
    for (std::uint16_t i = m_loadedHead; i != kNoEntry && i < m_entryCount;) {
        CTRDirEntry& entry = m_entries[i];
        // Kept before the links are cleared, since the walk could not continue from the entry
        // afterwards.
        const std::uint16_t next = entry.next;
        CMEM* resource = entry.resource;
        entry.prev = entry.next = kNoEntry;
        // The entry lets go of its resource before the host deletes it, so it never points at a
        // deleted one.
        entry.resource = nullptr;
        if (resource) CResourceFileHost::Current().DeleteResource(resource);
        i = next;
    }
}

// Leaves m_fileIndex alone, because a child's constructor sets it before Open calls this.
void CResourceFile::Reset() {
    m_header = {};
    m_entries.reset();
    m_childTable.reset();
    m_childTableSize = 0;
    m_entryCount = m_openEntryCount = m_childCount = 0;
    m_dirWord = 0;
    m_cursor = 1;
    m_loadedHead = kNoEntry;
    m_dataStart = 0;
    m_names.reset();
    m_namesSize = 0;
    m_namesRefused = 0;
    m_bigEndian = 0;
}

// ---- opening -------------------------------------------------------------------------------

bool CResourceFile::Refuse(const char* what) {
    // Answers false so that a failing check can report and return in one statement. The message is
    // dropped when there is no cerr.
    if (cerr) *cerr << "CTR file " << m_shortName << " " << what << "\n";
    return false;
}

std::int32_t CResourceFile::Open(const char* path) {
    Reset();
    m_serial = g_CtrFileSerial;
    m_path = path ? path : "";
    const char* name = m_path.c_str();
    // The short name is what follows the last backslash, or the last colon when there is no
    // backslash: both "D:\DATA\A.CTR" and "D:A.CTR" give "A.CTR".
    if (const char* slash = std::strrchr(name, '\\')) {
        name = slash + 1;
    } else if (const char* colon = std::strrchr(name, ':')) {
        name = colon + 1;
    }
    std::strncpy(m_shortName, name, kShortNameSize - 1);
    // strncpy writes no terminator when the name has 15 characters or more, so longer names are
    // cut to 15 and ended here.
    m_shortName[kShortNameSize - 1] = 0;

    OpenStream(false);
    ++g_CtrOpenFiles;

    std::uint8_t raw[kCtrHeaderSize];
    m_stream.Seek(0, kSeekFromStart);
    if (m_stream.Read(raw, kCtrHeaderSize) < kCtrHeaderSize) {
        if (cerr) *cerr << "CTR is not big enough!!\n";
        return 0;
    }
    // Must come before the other fields are read: it sets m_bigEndian, which decides how they are
    // decoded.
    if (!CheckMagic(Read32(raw, false))) return 0;
    const bool be = m_bigEndian != 0;
    m_header.magic = Read32(raw, be);
    m_header.word4 = Read32(raw + 4, be);
    m_header.dirSize = Read32(raw + 8, be);
    m_header.childSize = Read32(raw + 12, be);
    m_header.nameSize = Read32(raw + 16, be);
    m_header.word20 = Read32(raw + 20, be);
    m_header.entryCount = Read16(raw + 24, be);
    m_header.childCount = Read16(raw + 26, be);
    m_header.word28 = Read16(raw + 28, be);
    m_header.word30 = Read16(raw + 30, false);
    return ReadDirectory() ? 1 : 0;
}

std::int32_t CResourceFile::CheckMagic(std::uint32_t magic) {
    if (magic == kCtrMagic) return 1;
    // The low byte of the magic is the version character, so "CTR2" matches in the upper three
    // bytes and is reported as a wrong version, not as an invalid file.
    if ((magic & 0xFFFFFF00) == (kCtrMagic & 0xFFFFFF00)) {
        if (cerr) {
            *cerr << "CTR file " << m_shortName << " has wrong version no.\n";
            *cerr << "Expecting CTR version " << kCtrVersion << " but " << m_shortName
                  << " is version " << static_cast<char>(magic & 0xFF) << "\n";
        }
        return 0;
    }
    // A big-endian file stores the magic's bytes in reverse, so the little-endian read yields the
    // swapped value. Only the current version is recognised this way; another one falls through to
    // "invalid".
    if (magic == Swap32(kCtrMagic)) {
        m_bigEndian = 1;
        if (cstrm) {
            *cstrm << "Warning: CTR file " << m_shortName
                   << " big-endian - can only access directory structures\n";
        }
        return 1;
    }
    if (cerr) *cerr << "CTR file " << m_shortName << " invalid\n";
    return 0;
}

bool CResourceFile::ReadDirectory() {
    const bool be = m_bigEndian != 0;
    const std::uint64_t dirSize = m_header.dirSize;
    const std::uint64_t childSize = m_header.childSize;
    // Two chunks, each an 8-byte header and its payload, summed in 64 bits so large sizes cannot
    // wrap. A directory of 404 bytes and a child table of 20 give a block of 440, and the name
    // chunk then starts at 472.
    const std::uint64_t blockSize = dirSize + kCtrChunkHeaderSize + childSize + kCtrChunkHeaderSize;
    const std::uint64_t dataStart = blockSize + kCtrHeaderSize;
    // A block that the file cannot hold is refused before anything is allocated for it.
    if (dataStart + kCtrChunkHeaderSize + m_header.nameSize > m_stream.GetLength()) {
        return Refuse("is truncated");
    }
    m_dataStart = static_cast<std::uint32_t>(dataStart);
    m_entryCount = m_openEntryCount = m_header.entryCount;
    m_childCount = m_header.childCount;

    // Called before this file's entries are allocated, so the host can make room for them first.
    CResourceFileHost::Current().TrimOpenFiles(m_entryCount, 0);

    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[blockSize]);
    m_stream.Seek(kCtrHeaderSize, kSeekFromStart);
    if (m_stream.Status() != FileStatus::kOk ||
        m_stream.Read(block.get(), static_cast<std::uint32_t>(blockSize)) < blockSize) {
        return Refuse("is truncated");
    }

    // The directory: a 32-bit word, then the entries.
    const std::uint8_t* dir = block.get() + kCtrChunkHeaderSize;
    // Ten entries need 4 + 10 * 40 = 404 bytes. Without this check the loop below could read
    // beyond the directory.
    if (dirSize < 4 + std::uint64_t{m_entryCount} * kCtrDirEntrySize) {
        return Refuse("has a directory too small for its entries");
    }
    m_dirWord = static_cast<std::uint16_t>(Read32(dir, be));
    m_entries.reset(new CTRDirEntry[m_entryCount]);
    for (std::uint32_t i = 0; i < m_entryCount; ++i) {
        const std::uint8_t* e = dir + 4 + i * kCtrDirEntrySize;
        CTRDirEntry& entry = m_entries[i];
        entry.offset = Read32(e, be);
        entry.size = Read32(e + 4, be);
        entry.nameIndex = Read16(e + 8, be);
        entry.position = Read16(e + 10, be);
        entry.type = e[12];
        entry.spare = e[13];
        entry.fileIndex = m_fileIndex;
        // Copied as raw bytes, so in a big-endian file the type header keeps the file's byte
        // order, unlike the fields above.
        std::memcpy(entry.typeHeader, e + 24, kCtrTypeHeaderSize);
    }

    // The child table: count, offsets, names; kept whole for the children's names.
    m_childTableSize = static_cast<std::uint32_t>(childSize);
    m_childTable.reset(new std::uint8_t[childSize + 1]);
    std::memcpy(m_childTable.get(),
                block.get() + kCtrChunkHeaderSize + dirSize + kCtrChunkHeaderSize, childSize);
    // Has to precede the check, because TextTableFits and ChildName read the table little-endian.
    if (be) SwapTextTable(m_childTable.get(), m_childTableSize);
    // Checks as many offsets as the header's child count, the same bound ChildName uses, so the
    // table's own count does not matter here.
    if (m_childCount > 0 && !TextTableFits(m_childTable.get(), m_childTableSize, m_childCount)) {
        return Refuse("has a child table that points outside it");
    }
    return true;
}

bool CResourceFile::LoadNames() {
    if (m_names) return true;
    if (m_namesRefused) return false;
    // Assumes refusal up front, so each failing return below leaves it set and later calls give up
    // without reading or reporting again. Success clears it at the end.
    m_namesRefused = 1;
    const std::uint64_t size = std::uint64_t{kCtrChunkHeaderSize} + m_header.nameSize;
    if (size > m_stream.GetLength()) return Refuse("has a name chunk past its end");
    std::unique_ptr<std::uint8_t[]> names(new std::uint8_t[size]);
    // The stream may have been closed since the directory was read.
    if (!m_stream.IsOpen()) Reopen();
    m_stream.Seek(static_cast<std::int32_t>(m_dataStart), kSeekFromStart);
    if (m_stream.Status() != FileStatus::kOk ||
        m_stream.Read(names.get(), static_cast<std::uint32_t>(size)) < size) {
        return Refuse("has a short name chunk");
    }
    std::uint8_t* payload = names.get() + kCtrChunkHeaderSize;
    if (m_bigEndian) SwapTextTable(payload, m_header.nameSize);
    // The size test comes first because the count itself takes 4 bytes. Here the count comes from
    // the table, and EntryName later bounds its index by that same number.
    if (m_header.nameSize < 4 ||
        !TextTableFits(payload, m_header.nameSize, Read32(payload, false))) {
        return Refuse("has a name table that points outside it");
    }
    // Handed over only after all checks, so a non-null m_names means a usable table.
    m_names = std::move(names);
    m_namesSize = static_cast<std::uint32_t>(size);
    m_namesRefused = 0;
    return true;
}

// The text lies inside m_names, so the pointer holds only until the file is opened again or
// destroyed.
const char* CResourceFile::EntryName(const CTRDirEntry& entry) {
    if (!LoadNames()) return nullptr;
    const std::uint8_t* payload = m_names.get() + kCtrChunkHeaderSize;
    if (entry.nameIndex >= Read32(payload, false)) return nullptr;
    // Offsets count from the payload's start, where the count is. Name index 2 has its offset at
    // payload + 12.
    return reinterpret_cast<const char*>(payload +
                                         Read32(payload + 4 + 4 * entry.nameIndex, false));
}

// Answers null for a number outside the child table; otherwise the text belongs to this object and
// must not be freed.
const char* CResourceFile::ChildName(std::uint32_t n) const {
    if (n >= m_childCount || !m_childTable) return nullptr;
    return reinterpret_cast<const char*>(m_childTable.get() +
                                         Read32(m_childTable.get() + 4 + 4 * n, false));
}
