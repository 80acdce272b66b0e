// CTR resource files: directory iteration, ids to files and entries, the loaded chains, entry
// reads and the child files of the root.
#include "core/ctr_file.h"

#include "core/file_system.h"
#include "core/output_stream.h"

// ---- ids to files and entries --------------------------------------------------------------

CResourceFile* CResourceFile::FileOf(ResourceId id, bool open) {
    // Child numbers in an id start at 1, so file index 3 is found in m_children[2]. An id carrying
    // this object's own index answers this object, child or root.
    const std::uint32_t index = ResourceFileIndex(id);
    if (index == m_fileIndex) return this;
    // Only the root knows its children; a child's own child table is never used.
    if (!m_children || index == 0 || index - 1 >= m_childCount) return nullptr;
    // A child that is already open is kept as it is. Without open, or when the index names a child
    // not opened yet, the slot's null goes back to the caller.
    if (open) OpenChild(index - 1);
    return m_children[index - 1];
}

// Entry numbers in an id also start at 1: entry 5 is m_entries[4], and 0 names no entry. The
// answer points into the file's own table, so it dies with that file object.
CTRDirEntry* CResourceFile::EntryOf(ResourceId id, bool open) {
    CResourceFile* file = FileOf(id, open);
    const std::uint32_t entry = ResourceEntry(id);
    if (file == nullptr || entry == 0 || entry > file->m_entryCount) return nullptr;
    return &file->m_entries[entry - 1];
}

// ---- iteration -----------------------------------------------------------------------------

std::int32_t CResourceFile::FirstEntry(CTRDirEntry& destination, std::uint32_t type) {
    // The cursor holds the 1-based number of the next entry to look at. There is one per file, so
    // a second iteration started on the same object moves the first one too.
    m_cursor = 1;
    return NextEntry(destination, type);
}

std::int32_t CResourceFile::NextEntry(CTRDirEntry& destination, std::uint32_t type) {
    while (m_cursor <= m_entryCount) {
        CTRDirEntry& entry = m_entries[m_cursor - 1];
        // Stepping on before the test lets the next call resume behind a match. Once the end is
        // reached, further calls answer 0 and leave destination untouched until FirstEntry resets
        // the cursor.
        ++m_cursor;
        if (type == ResourceType::kAny || entry.type == type) {
            // The table's entry is stamped before it is copied, because UnlinkEntry rebuilds the
            // id from the copy's fileIndex and position.
            entry.fileIndex = m_fileIndex;
            destination = entry;
            return 1;
        }
    }
    return 0;
}

// ---- the loaded chains ---------------------------------------------------------------------

CMEM* CResourceFile::FindLoaded(ResourceId id) {
    // Looking up does not open a child, so an id in a closed child file simply counts as not
    // loaded.
    CTRDirEntry* entry = EntryOf(id, false);
    return entry ? entry->resource : nullptr;
}

// The chain is doubly linked through 16-bit table indexes, with kNoEntry at both ends. With 3 at
// the head, linking 5 sets 5.next to 3, 3.prev to 5 and the head to 5.
void CResourceFile::Link(std::uint32_t index, CMEM* resource) {
    CTRDirEntry& entry = m_entries[index];
    // An entry attached again is moved to the head, never linked twice (which would make the
    // chain a loop).
    if (entry.resource != nullptr) Unlink(index);
    entry.prev = kNoEntry;
    entry.next = m_loadedHead;
    if (m_loadedHead != kNoEntry) m_entries[m_loadedHead].prev = static_cast<std::uint16_t>(index);
    entry.resource = resource;
    m_loadedHead = static_cast<std::uint16_t>(index);
    // The global counter runs down with each link, and the file keeps the value its latest link
    // produced.
    m_serial = --g_CtrFileSerial;
}

void CResourceFile::Unlink(std::uint32_t index) {
    CTRDirEntry& entry = m_entries[index];
    // A null resource marks an entry outside the chain. Its prev is kNoEntry after an unlink,
    // which the code below would take for the head, and the real chain would be lost.
    if (entry.resource == nullptr) return;
    if (entry.prev != kNoEntry) {
        m_entries[entry.prev].next = entry.next;
    } else {
        m_loadedHead = entry.next;
    }
    if (entry.next != kNoEntry) m_entries[entry.next].prev = entry.prev;
    entry.prev = entry.next = kNoEntry;
    entry.resource = nullptr;
}

std::int32_t CResourceFile::AttachEntry(CTRDirEntry& destination, ResourceId id, CMEM* resource) {
    CTRDirEntry* entry = EntryOf(id, true);
    if (entry == nullptr) return 0;
    // EntryOf has just opened the file if that was needed, so this lookup finds it without
    // opening.
    CResourceFile* file = FileOf(id, false);
    entry->fileIndex = file->m_fileIndex;
    // The copy is taken before Link, so destination shows the resource and chain links from before
    // this attachment.
    destination = *entry;
    if (resource) file->Link(ResourceEntry(id) - 1, resource);
    return 1;
}

void CResourceFile::UnlinkEntry(const CTRDirEntry& entry) {
    // position counts from 0 and ids from 1, hence the added one: position 4 becomes entry number
    // 5.
    UnlinkId(MakeResourceId(entry.fileIndex, entry.position + 1u));
}

void CResourceFile::UnlinkId(ResourceId id) {
    // An id that names no entry, or one in a child that is not open, is ignored; this check also
    // guarantees that the next line has a file to work on.
    if (EntryOf(id, false) == nullptr) return;
    FileOf(id, false)->Unlink(ResourceEntry(id) - 1);
}

// The walk covers this file's own chain and stops at the first hit; entries loaded from child
// files are not looked at.
std::int32_t CResourceFile::AnyReferenced() {
    for (std::uint16_t i = m_loadedHead; i != kNoEntry; i = m_entries[i].next) {
        if (CResourceFileHost::Current().IsReferenced(m_entries[i].resource)) return 1;
    }
    return 0;
}

std::int32_t CResourceFile::AnyLoading() {
    for (std::uint16_t i = m_loadedHead; i != kNoEntry; i = m_entries[i].next) {
        if (CResourceFileHost::Current().IsLoading(m_entries[i].resource)) return 1;
    }
    return 0;
}

// ---- reading -------------------------------------------------------------------------------

std::uint32_t CResourceFile::Read(void* buffer, std::uint32_t count, std::uint32_t offset,
                                  ResourceId id) {
    CResourceFile* file = FileOf(id, true);
    if (file == nullptr) return 0;
    // CloseChildStream may have closed the stream while the directory stayed in memory. Reopen can
    // prompt the user, and ends the program if the user gives up.
    if (!file->m_stream.IsOpen()) file->Reopen();
    file->m_stream.Seek(static_cast<std::int32_t>(offset), kSeekFromStart);
    // A failed seek answers 0 bytes, the same as an id without a file, so the caller cannot tell
    // the two apart.
    if (file->m_stream.Status() != FileStatus::kOk) return 0;
    return file->m_stream.Read(buffer, count);
}

std::uint32_t CResourceFile::ReadAsync(void* buffer, std::uint32_t count, std::uint32_t offset,
                                       ResourceId id, CMEM* resource) {
    CResourceFile* file = FileOf(id, true);
    if (file == nullptr) return 0;
    if (!file->m_stream.IsOpen()) file->Reopen();
    // The resource pointer travels with the request as its user value, and OnReadDone turns it
    // back into the CMEM to deliver. Both buffer and resource must therefore outlive the request.
    return file->m_stream.QueueRead(buffer, count, 0, offset,
                                    reinterpret_cast<std::uintptr_t>(resource));
}

void CResourceFile::OnReadDone(std::uint32_t, std::uint32_t, std::uintptr_t user) {
    CResourceFileHost::Current().Deliver(reinterpret_cast<CMEM*>(user));
}

// ---- children ------------------------------------------------------------------------------

std::int32_t CResourceFile::OpenChild(std::uint32_t n) {
    if (!m_children || n >= m_childCount) return 0;
    if (m_children[n] == nullptr) {
        auto* child = new CResourceFile(n, ChildName(n));
        // CloseChild subtracts the same count, so the total covers just the children now open.
        // Opening an open child again answers 1 and adds nothing.
        m_openEntryCount += child->m_entryCount;
        m_children[n] = child;
    }
    return 1;
}

void CResourceFile::CloseChild(std::uint32_t n) {
    if (!m_children || n >= m_childCount || m_children[n] == nullptr) return;
    // The count has to be read before the delete. Entry pointers got from this child, through
    // EntryOf or ChildDirectory, are invalid afterwards.
    m_openEntryCount -= m_children[n]->m_entryCount;
    delete m_children[n];
    m_children[n] = nullptr;
}

// Closes the file but keeps the child object, its directory and its loaded chain. The next read
// reopens it, and Reopen raises g_CtrOpenFiles again to match the decrement here.
std::int32_t CResourceFile::CloseChildStream(std::uint32_t n) {
    CResourceFile* child = Child(n);
    if (child == nullptr || !child->m_stream.IsOpen()) return 0;
    if (cerr) *cerr << "Closing : " << child->m_path.c_str() << "\n";
    child->m_stream.Close();
    --g_CtrOpenFiles;
    return 1;
}

CResourceFile* CResourceFile::Child(std::uint32_t n) const {
    return m_children && n < m_childCount ? m_children[n] : nullptr;
}

// kNoEntry can mean a child that does not exist, is not open or has nothing loaded.
std::uint16_t CResourceFile::ChildLoadedHead(std::uint32_t n) const {
    const CResourceFile* child = Child(n);
    return child ? child->m_loadedHead : kNoEntry;
}

std::uint32_t CResourceFile::ChildEntryCount(std::uint32_t n) const {
    const CResourceFile* child = Child(n);
    return child ? child->m_entryCount : 0;
}

// The table stays the child's property and is valid until CloseChild; ChildEntryCount gives its
// length.
CTRDirEntry* CResourceFile::ChildDirectory(std::uint32_t n) const {
    const CResourceFile* child = Child(n);
    return child ? child->m_entries.get() : nullptr;
}

void CResourceFile::Poll() {
    // This file's stream is polled first, then each open child does the same for its own.
    m_stream.Poll();
    for (std::uint32_t i = 0; i < m_childCount && m_children; ++i) {
        if (m_children[i]) m_children[i]->Poll();
    }
}
