// CMovieStream, the film player's read-ahead ring: a film resource is read in fixed-size
// blocks, through the file thread, into a ring of blocks that the player's clients take in
// order, use in place and give back; given-back blocks are read again further on. Also
// CMovieClient, what the player asks of each of its clients (the film decoder is one).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/list.h"
#include "core/lockable.h"
#include "core/resource.h"
#include "core/resource_id.h"

class CMovieStream;

// One block of the ring: where it lies in the ring, what was asked of the file and what
// arrived, and whether it holds data not yet given back.
struct MovieBlock {
    std::uint32_t offset = 0;
    std::uint32_t requested = 0;
    std::uint32_t filled = 0;
    std::uint32_t isFilled = 0;
    std::uint32_t spare = 0;
};
static_assert(sizeof(MovieBlock) == 20);

// The object the file thread reports each completed read of the ring to. The resource files
// deliver a queued read to a resource object, so the ring's completion is one.
class CMovieReadDone final : public CResource {
public:
    explicit CMovieReadDone(CMovieStream& stream) : m_stream(stream) {}
    void Deliver() override;

private:
    CMovieStream& m_stream;
};

class CMovieStream : public CLockable {
public:
    // The ring lives in library memory, so that it has a handle and never moves.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CMovieStream();
    // Waits for reads in flight (they write into the ring), then gives the film back.
    ~CMovieStream() override;

    // A ring of `size` bytes in blocks of `blockSize`: size / blockSize blocks, block i at
    // i x blockSize. False when memory is short or the sizes make no block.
    bool Allocate(std::uint32_t size, std::uint32_t blockSize);
    // Starts reading the film: the resource manager reads asynchronously from now on (its
    // setting comes back when the ring finishes), the film resource is held, and reads are
    // queued for every block; then it waits, running POLL, until they have arrived. False, with
    // a line on cerr, when the film cannot be had.
    bool Open(ResourceId film);
    // While active: a finishing ring waits for its reads in flight, gives the film back and
    // becomes inactive; otherwise the blocks given back are read again.
    void Service();
    // The next block in order, waiting for it when it has not arrived ("Filling..." on cerr).
    // False when nothing more can come: the film's data has ended.
    bool NextBlock(const std::uint8_t*& address, std::uint32_t& length);
    // Gives back the oldest block handed out. The last block of the film finishes the ring.
    void ReleaseBlock();
    void Finish() { m_finishing = 1; }
    // The file thread: a read completed (they complete in the order queued).
    void OnReadDone();

    bool IsActive() const { return m_active != 0; }
    bool IsFinishing() const { return m_finishing != 0; }
    std::uint32_t BlockSize() const { return m_blockSize; }
    std::uint32_t BlockCount() const { return m_count; }
    std::uint32_t RingSize() const { return m_ringSize; }
    std::uint32_t FilmLength() const { return m_filmLength; }
    ResourceId Film() const { return m_filmId; }
    // The counts, read under the lock.
    std::uint32_t PendingReads();
    std::uint32_t FilledBlocks();
    std::uint32_t CompletedReads();
    std::uint32_t HandedOut();

private:
    // Queues reads for the blocks that are free, in ring order; true when any was queued.
    bool QueueReads();
    void WaitForReads();
    void Reset();

    CMovieReadDone* m_readDone = nullptr;
    CMEM* m_ring = nullptr;
    std::uint32_t m_ringSize = 0;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_fileOffset = 0;
    std::uint32_t m_filmLength = 0;
    std::int32_t m_finishing = 0;
    std::int32_t m_active = 0;
    std::int32_t m_moreToRead = 0;
    CMEM* m_film = nullptr;
    ResourceId m_filmId = 0;
    std::uint32_t m_filmOffset = 0; // the file offset of the film's data
    std::int32_t m_savedAsync = 0;
    // Descriptor indices, each wrapping at the count: next to request, to complete, to hand
    // out and to give back.
    std::uint32_t m_nextRequest = 0;
    std::uint32_t m_nextComplete = 0;
    std::uint32_t m_nextHandOut = 0;
    std::uint32_t m_nextGiveBack = 0;
    std::uint32_t m_pending = 0;
    std::uint32_t m_handedOut = 0;
    std::uint32_t m_filled = 0;
    std::uint32_t m_completed = 0;
    std::uint32_t m_count = 0;
    CMEM* m_blocks = nullptr;
};

// Tick answers.
namespace MovieTick {
constexpr std::int32_t kMore = 0;     // more to come
constexpr std::int32_t kFinished = 1; // the film has ended for this client
constexpr std::int32_t kAgain = 2;    // tick every client again
} // namespace MovieTick

// A client of the film player, in the player's list of clients.
class CMovieClient : public CHandleNode {
public:
    ~CMovieClient() override = default;
    // A film starts: the film's resource (a MOVI resource, its header parsed).
    virtual void Start(CResource& film) = 0;
    // One step of work on the ring's blocks.
    virtual std::int32_t Tick(CMovieStream& ring) = 0;
    virtual std::int32_t IsBusy() = 0;
    virtual void Stop() = 0;
    // The display's pixel mode changed.
    virtual void SetPixelMode(std::int32_t mode) = 0;
    // How long the client has nothing to do, in milliseconds: its next tick changes nothing
    // before then. 0: it may have work at once.
    virtual std::uint32_t MsToNextFrame() { return 0; }

    // The block size the client wants from the ring.
    std::uint32_t blockSize = 0;
};
