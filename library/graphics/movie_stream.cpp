// The film player's read-ahead ring.
#include "graphics/movie_stream.h"

#include <algorithm>

#include "core/ctr_file.h"
#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "graphics/graphics_memory.h"
#include "plat/kernel.h"

// The completion carries no block number. OnReadDone works out which block it was from the order
// of the requests, and takes the ring's lock because this can run on the file thread.
void CMovieReadDone::Deliver() {
    m_stream.OnReadDone();
}

void* CMovieStream::operator new(std::size_t size) {
    return MemNew(size);
}
void CMovieStream::operator delete(void* pointer) {
    MemDelete(pointer);
}

// One completion object serves every read of the ring. It holds a reference to the ring, so the
// destructor deletes it only after the last read is in.
CMovieStream::CMovieStream() : m_readDone(new CMovieReadDone(*this)) {}

CMovieStream::~CMovieStream() {
    // The file thread writes into the ring and reports to it until its reads are done.
    WaitForReads();
    // A ring deleted with a film still open gives back what Open took: the hold on the resource
    // and the manager's async setting.
    if (m_active) {
        if (g_pVezRes && m_filmId) g_pVezRes->Release(m_filmId);
        if (g_pVezRes) g_pVezRes->SetAsync(m_savedAsync);
    }
    FreeGraphicsBlock(m_ring);
    FreeGraphicsBlock(m_blocks);
    delete m_readDone;
}

bool CMovieStream::Allocate(std::uint32_t size, std::uint32_t blockSize) {
    // An active ring is refused because reads may be writing into the memory that would be freed.
    if (blockSize == 0 || size < blockSize || m_active) return false;
    FreeGraphicsBlock(m_ring);
    m_ring = NewGraphicsBlock(size);
    // Rounded down: 10000 bytes in blocks of 4096 make 2 blocks, at 0 and 4096, and the last 1808
    // bytes stay unused.
    const std::uint32_t count = size / blockSize;
    if (m_blocks == nullptr || count > m_count) {
        FreeGraphicsBlock(m_blocks);
        m_blocks = NewGraphicsBlock(count * static_cast<std::uint32_t>(sizeof(MovieBlock)));
    }
    // If either block is missing, both are given up and the sizes go to 0, so Open finds no ring
    // and refuses.
    if (m_ring == nullptr || m_blocks == nullptr) {
        FreeGraphicsBlock(m_ring);
        FreeGraphicsBlock(m_blocks);
        m_ring = m_blocks = nullptr;
        m_count = m_ringSize = m_blockSize = 0;
        return false;
    }
    m_ringSize = size;
    m_blockSize = blockSize;
    m_count = count;
    auto* blocks = static_cast<MovieBlock*>(m_blocks->Address());
    for (std::uint32_t i = 0; i < count; ++i) {
        blocks[i] = MovieBlock{};
        blocks[i].offset = i * blockSize;
    }
    return true;
}

void CMovieStream::Reset() {
    // No read may be in flight when this is called: m_pending goes to 0, and OnReadDone would drop
    // the late completion. Block offsets and the count are kept, as they belong to the ring and
    // not to the film.
    CLockGuard guard(*this);
    m_nextRequest = m_nextComplete = m_nextHandOut = m_nextGiveBack = 0;
    m_pending = m_handedOut = m_filled = m_completed = 0;
    auto* blocks = m_blocks ? static_cast<MovieBlock*>(m_blocks->Address()) : nullptr;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        blocks[i].requested = blocks[i].filled = blocks[i].isFilled = 0;
    }
}

bool CMovieStream::Open(ResourceId film) {
    if (m_active) {
        // A film still open is given up first.
        Finish();
        Service();
    }
    if (g_pVezRes == nullptr || g_pVezRes->Root() == nullptr || m_ring == nullptr) {
        if (cerr) *cerr << "CMovieStream::Open - no film can be read\n";
        return false;
    }
    // Saved before the change further down. The film resource itself is fetched under the old
    // setting, so a failed Get leaves nothing to restore.
    m_savedAsync = g_pVezRes->GetAsync();
    CMEM* handle = g_pVezRes->Get(film, ResourceType::kMovie, 0);
    CResource* resource = ResourceOf(handle);
    if (resource == nullptr) {
        if (cerr) {
            *cerr << "CMovieStream::Open - no film ";
            cerr->PutResourceId(film);
            *cerr << "\n";
        }
        return false;
    }
    g_pVezRes->SetAsync(1);
    m_film = handle;
    m_filmId = resource->Id();
    // The film's data begins after the chunk header, so offset 0 of the film is the first byte
    // behind it.
    m_filmOffset = resource->FileOffset() + kCtrChunkHeaderSize;
    Reset();
    m_fileOffset = 0;
    m_filmLength = resource->GetSize();
    // Finish can also be called on an idle ring, which leaves the flag set. It is cleared, and
    // m_active set, before QueueReads, which refuses otherwise.
    m_finishing = 0;
    m_active = 1;
    m_moreToRead = 1;
    QueueReads();
    WaitForReads();
    return true;
}

bool CMovieStream::QueueReads() {
    // Held across ReadAsync. A read that completes at once calls OnReadDone on this same thread,
    // so the lock must let its holder take it again.
    CLockGuard guard(*this);
    if (!m_active || m_finishing || m_blocks == nullptr || g_pVezRes == nullptr) return false;
    CResourceFile* root = g_pVezRes->Root();
    if (root == nullptr) return false;
    auto* blocks = static_cast<MovieBlock*>(m_blocks->Address());
    auto* ring = static_cast<std::uint8_t*>(m_ring->Address());
    CMEM* readDone = CMemBroker::HandleOf(m_readDone);
    bool queued = false;
    for (std::uint32_t pass = 0; pass < m_count; ++pass) {
        MovieBlock& block = blocks[m_nextRequest];
        // The ring is filled strictly in order, so a block not yet given back ends the loop
        // instead of being skipped. When every block is still awaiting its read none is marked
        // filled, and the pending count stops the loop.
        if (block.isFilled || m_pending >= m_count) break;
        if (m_fileOffset >= m_filmLength) {
            m_moreToRead = 0;
            break;
        }
        // The last read is cut to what is left: a film of 10000 bytes in blocks of 4096 is read as
        // 4096, 4096 and 1808.
        const std::uint32_t length = std::min(m_blockSize, m_filmLength - m_fileOffset);
        const std::uint32_t at = m_fileOffset;
        // All is counted before the read is queued: without a file thread it completes at once.
        block.requested = length;
        ++m_pending;
        m_fileOffset += length;
        m_nextRequest = (m_nextRequest + 1) % m_count;
        queued = true;
        root->ReadAsync(ring + block.offset, length, m_filmOffset + at, m_filmId, readDone);
    }
    return queued;
}

void CMovieStream::OnReadDone() {
    CLockGuard guard(*this);
    // A completion with no read outstanding is ignored; it would otherwise mark a block that holds
    // nothing new and wrap m_pending below 0.
    if (m_pending == 0 || m_blocks == nullptr) return;
    MovieBlock& block = static_cast<MovieBlock*>(m_blocks->Address())[m_nextComplete];
    block.isFilled = 1;
    block.filled = block.requested;
    m_nextComplete = (m_nextComplete + 1) % m_count;
    --m_pending;
    // A running total since the last Reset. m_filled, by contrast, falls again with each block
    // given back.
    ++m_completed;
    ++m_filled;
}

void CMovieStream::WaitForReads() {
    // The lock is taken only for each look at the count, so the file thread can get in to report
    // between them.
    while (PendingReads() != 0) {
        POLL();
        WaitForPollWork(kPollWaitLookAgainMs);
    }
}

bool CMovieStream::NextBlock(const std::uint8_t*& address, std::uint32_t& length) {
    bool asked = false;
    for (;;) {
        {
            CLockGuard guard(*this);
            if (!m_active || m_blocks == nullptr) return false;
            MovieBlock& block = static_cast<MovieBlock*>(m_blocks->Address())[m_nextHandOut];
            // The block stays marked as filled while the client uses it, which keeps QueueReads
            // from reading over it. The address is good until ReleaseBlock gives that block back.
            if (block.isFilled) {
                address = static_cast<const std::uint8_t*>(m_ring->Address()) + block.offset;
                length = block.filled;
                m_nextHandOut = (m_nextHandOut + 1) % m_count;
                ++m_handedOut;
                return true;
            }
            // Tested under the same lock as the block itself, so a read cannot complete unseen
            // between the two tests.
            if (asked && m_pending == 0) return false;
        }
        if (!asked) {
            if (cerr) *cerr << "Filling...\n";
            const bool queued = QueueReads();
            asked = true;
            CLockGuard guard(*this);
            // The film has ended only if nothing was queued, nothing is on its way and every
            // filled block is already handed out. If a read completed just before this, m_filled
            // exceeds m_handedOut and the next turn finds the block.
            if (!queued && m_pending == 0 && m_filled == m_handedOut) return false;
        } else {
            // The file thread fills the block.
            WaitForFileRequest(kPollWaitLookAgainMs);
        }
    }
}

void CMovieStream::ReleaseBlock() {
    CLockGuard guard(*this);
    // A call with nothing handed out is ignored, which keeps both counts from wrapping below 0.
    if (m_handedOut == 0 || m_blocks == nullptr) return;
    MovieBlock& block = static_cast<MovieBlock*>(m_blocks->Address())[m_nextGiveBack];
    // The block is free from here, but it is read again only at the next QueueReads, from Service
    // or from a NextBlock that finds its block empty.
    block.isFilled = 0;
    m_nextGiveBack = (m_nextGiveBack + 1) % m_count;
    --m_handedOut;
    --m_filled;
    // Finishes the ring when this was the last block: a film of 3 blocks gets here at the third
    // release. Finish only sets the flag; the next Service closes the film.
    if (!m_moreToRead && !m_finishing && m_filled == 0 && m_pending == 0) Finish();
}

void CMovieStream::Service() {
    if (!m_active) return;
    if (!m_finishing) {
        QueueReads();
        return;
    }
    // Reads still in flight write into the ring and refer to the film, so they must land before
    // the film is given back and the counts are reset.
    if (PendingReads() != 0) {
        if (cstrm) *cstrm << "Waiting for redundant read request to flush\n";
        WaitForReads();
    }
    if (g_pVezRes) {
        if (m_filmId) g_pVezRes->Release(m_filmId);
        g_pVezRes->SetAsync(m_savedAsync);
    }
    m_film = nullptr;
    m_filmId = 0;
    Reset();
    m_fileOffset = m_filmLength = 0;
    m_moreToRead = 0;
    m_active = 0;
    m_finishing = 0;
}

std::uint32_t CMovieStream::PendingReads() {
    CLockGuard guard(*this);
    return m_pending;
}
std::uint32_t CMovieStream::FilledBlocks() {
    CLockGuard guard(*this);
    // Includes the blocks clients are still using; those not yet taken are this count less
    // HandedOut.
    return m_filled;
}
std::uint32_t CMovieStream::CompletedReads() {
    CLockGuard guard(*this);
    return m_completed;
}
std::uint32_t CMovieStream::HandedOut() {
    CLockGuard guard(*this);
    return m_handedOut;
}
