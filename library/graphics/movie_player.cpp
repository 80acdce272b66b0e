// The film player: its clients and listeners, Play, Pump and Stop, the decoder's palette, the
// frames published to the film frame command and the ring's debug bars.
#include "graphics/movie_player.h"

#include <algorithm>
#include <cstring>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "graphics/film_frame_command.h"
#include "graphics/graphics_memory.h"
#include "graphics/palette.h"
#include "graphics/screen_surface.h"

// ---- the client list -------------------------------------------------------------------------

void CMovieClientList::TickAll() {
    // The constructor of CMovieBase sets this pointer; a list without a ring has nothing to pass
    // to Tick.
    if (ring == nullptr) return;
    bool again = true;
    while (again) {
        // Cleared before each pass, so the loop ends after the first pass in which no client
        // answers kAgain. One such answer ticks the clients before it in the list again too.
        again = false;
        ForEach([&](CMovieClient& client) {
            if (client.Tick(*ring) == MovieTick::kAgain) again = true;
        });
    }
}

bool CMovieClientList::AnyBusy() {
    bool busy = false;
    ForEach([&](CMovieClient& client) {
        // ForEach has no early exit, so once a busy client is found the rest are visited but not
        // asked.
        if (!busy && client.IsBusy()) busy = true;
    });
    return busy;
}

void CMovieClientList::StopAll() {
    ForEach([](CMovieClient& client) { client.Stop(); });
}

std::uint32_t CMovieClientList::MsToNextFrame() {
    bool any = false;
    std::uint32_t shortest = 0;
    ForEach([&](CMovieClient& client) {
        const std::uint32_t ms = client.MsToNextFrame();
        // The first answer is taken as it is, because a minimum with the initial 0 would always be
        // 0. Answers of 40 and 15 give 40, then 15; an empty list gives 0.
        shortest = any ? std::min(shortest, ms) : ms;
        any = true;
    });
    return shortest;
}

// ---- the base --------------------------------------------------------------------------------

void* CMovieBase::operator new(std::size_t size) {
    return MemNew(size);
}
void CMovieBase::operator delete(void* pointer) {
    MemDelete(pointer);
}

CMovieBase::CMovieBase() : ring(new CMovieStream), clientList(new CMovieClientList) {
    // The list only borrows the ring; CMovieBase deletes both. Every tick reaches the ring through
    // this copy of the pointer.
    clientList->ring = ring;
}

CMovieBase::~CMovieBase() {
    // The clients and the ring must be idle before either list goes. After ~CMoviePlayer has
    // stopped the film, playing is 0 and this returns at once.
    Stop();
    // The listeners belong to others: they are only let go.
    while (listeners.head)
        listeners.Remove(listeners.head);
    delete clientList;
    delete ring;
}

// Only objects in library memory can be linked: the lists hold handles.
CMEM* CMovieBase::AddClient(CMovieClient* client) {
    CMEM* handle = CMemBroker::HandleOf(client);
    // With no node to follow, the client goes in at the head, so the newest one is ticked first.
    // clientList->head is a separate copy and is not touched here; Play, LargestBlock and
    // NotifyListeners copy it again before they walk the list.
    if (handle) clients.InsertAfter(handle, nullptr);
    return handle;
}

CMEM* CMovieBase::AddListener(CHandleNode* listener) {
    CMEM* handle = CMemBroker::HandleOf(listener);
    if (handle) listeners.InsertAfter(handle, nullptr);
    return handle;
}

void CMovieBase::RemoveClient(CMovieClient* client) {
    // clientList->head keeps its old value. Whoever deletes the client afterwards must copy the
    // head again first, as ~CMoviePlayer does, or a later walk would start at a deleted object.
    clients.RemoveNode(client);
}

void CMovieBase::RemoveListener(CHandleNode* listener) {
    listeners.RemoveNode(listener);
}

std::uint32_t CMovieBase::LargestBlock() {
    // Stays 0 without clients, and CMovieStream::Allocate turns a block size of 0 down.
    std::uint32_t largest = 0;
    clientList->head = clients.head;
    clientList->ForEach(
        [&](CMovieClient& client) { largest = std::max(largest, client.blockSize); });
    return largest;
}

std::int32_t CMovieBase::Play(ResourceId film) {
    // One film at a time: the ring and the clients go back to idle first.
    if (playing) Stop();
    clientList->head = clients.head;
    // Open returns only after the first reads have arrived, so the clients start on a ring that
    // already holds data.
    if (!ring->Open(film)) return 0;
    CResource* resource = g_pVezRes ? ResourceOf(g_pVezRes->Find(film)) : nullptr;
    if (resource == nullptr) {
        // Finish only sets a flag; it is Service that gives the film back, restores the async
        // setting and makes the ring inactive. Both are needed to leave the player idle here.
        ring->Finish();
        ring->Service();
        return 0;
    }
    clientList->ForEach([&](CMovieClient& client) { client.Start(*resource); });
    playing = 1;
    return 1;
}

void CMovieBase::Pump() {
    // The clients go first, so the blocks they give back are requested again by Service in the
    // same step. If one of them gives back the film's last block, the ring is closed in this step
    // too.
    clientList->TickAll();
    ring->Service();
    // The ring can become idle while a client is still busy with what it took, so playing stays 1
    // until both are done.
    if (!ring->IsActive() && !clientList->AnyBusy()) playing = 0;
}

std::uint32_t CMovieBase::MsToNextFrame() {
    return playing && clientList ? clientList->MsToNextFrame() : 0;
}

void CMovieBase::Stop() {
    // A Stop from inside the wait (a key handled during POLL) leaves it to the one running.
    if (!playing || m_stopping) return;
    m_stopping = true;
    // From here on QueueReads refuses, so ticking the clients below cannot start new reads.
    ring->Finish();
    clientList->StopAll();
    for (;;) {
        // Both states are taken before the work of this pass. The loop therefore ends only after a
        // pass that found everything idle at its start, and a client made idle by its tick is
        // looked at once more.
        const bool busy = clientList->AnyBusy();
        const bool active = ring->IsActive();
        if (busy) clientList->TickAll();
        if (active) ring->Service();
        if (!busy && !active) break;
        POLL();
        // The clients' audio ends and the reads finish on other threads.
        WaitForPollWork(kPollWaitLookAgainMs);
    }
    playing = 0;
    m_stopping = false;
}

void CMovieBase::NotifyListeners(std::int32_t mode) {
    // The mode goes to the clients; the list of listeners is not walked. The head is copied first
    // so that clients added since the last Play hear it as well.
    clientList->head = clients.head;
    clientList->ForEach([&](CMovieClient& client) { client.SetPixelMode(mode); });
}

namespace {

// Fills a rectangle of the current drawing surface, cut to its clip rectangle, with a palette
// colour (its device pixel on a 16-bit surface).
void FillBar(const MovieTileRecord& r) {
    CRawSurface* s = g_pDrawSurface;
    if (s == nullptr || s->lines.Rows() == nullptr) return;
    const std::int32_t x0 = std::max<std::int32_t>(r.x, s->clip.x);
    const std::int32_t y0 = std::max<std::int32_t>(r.y, s->clip.y);
    // x1 and y1 are exclusive ends. A bar at x 90 with width 20 on a surface 100 wide, with the
    // clip covering it all, runs from 90 to 100 and fills 10 columns.
    const std::int32_t x1 =
        std::min<std::int32_t>({r.x + r.width, s->clip.x + s->clip.width, s->lines.Width()});
    const std::int32_t y1 =
        std::min<std::int32_t>({r.y + r.height, s->clip.y + s->clip.height, s->lines.Height()});
    // An empty cut draws nothing. A start below 0, possible when the clip itself starts there,
    // drops the whole bar, since the loops would index before the first row or column.
    if (x0 >= x1 || y0 >= y1 || x0 < 0 || y0 < 0) return;
    const std::int32_t bytes = s->lines.bytesPerPixel;
    const std::uint16_t pixel = g_Colours.palettePixels[r.colour];
    for (std::int32_t y = y0; y < y1; ++y) {
        std::uint8_t* row = s->lines.Row(y);
        if (row == nullptr) continue;
        for (std::int32_t x = x0; x < x1; ++x) {
            if (bytes == 2) {
                // Copied as bytes, so the row address needs no 16-bit alignment.
                std::memcpy(row + 2 * x, &pixel, 2);
            } else if (bytes == 1) {
                row[x] = r.colour;
            }
        }
    }
    // The size comes before the position in this CRect constructor, and only the part that was cut
    // to the clip is reported.
    s->UpdateRect(CRect(static_cast<std::int16_t>(x1 - x0), static_cast<std::int16_t>(y1 - y0),
                        static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0)));
}

} // namespace

void CMovieBase::DrawRingIndicator(const CRect& rect) {
    const std::uint32_t count = ring->BlockCount();
    // The test for 0 blocks also protects the division below.
    if (debug == 0 || count == 0) return;
    // The width of one slot; the bar is 3 narrower to leave a gap. A rectangle 640 wide with 20
    // blocks gives slots of 32 and bars of 29. Under 80 wide, the bar width falls to 0 or less and
    // FillBar draws nothing.
    const std::int32_t a = rect.width / static_cast<std::int32_t>(count);
    std::uint32_t filled = ring->FilledBlocks();
    std::uint32_t pending = ring->PendingReads();
    for (std::uint32_t i = 0; i < count; ++i) {
        // The colours show counts, not which block of the ring is in which state. With 12 filled
        // and 5 pending of 20, the first 12 bars are filled, the next 5 pending and the last 3
        // idle.
        if (filled != 0) {
            bar.colour = MovieBarColour::kFilled;
            --filled;
        } else if (pending != 0) {
            bar.colour = MovieBarColour::kPending;
            --pending;
        } else {
            bar.colour = MovieBarColour::kIdle;
        }
        bar.word = 0;
        bar.width = static_cast<std::int16_t>(a - 3);
        bar.height = 16;
        bar.x = static_cast<std::int16_t>(static_cast<std::int32_t>(i) * a);
        bar.y = 20;
        FillBar(bar);
    }
}

// ---- the player ------------------------------------------------------------------------------

CMoviePlayer::CMoviePlayer() {
    decoder = new CMovieDecoder;
    AddClient(decoder);
    // The decoder must be in the client list by now, as LargestBlock asks the clients. A block
    // size of 4096 makes a ring of 81920 bytes. The size is read only here, so a later change of
    // blockSize does not resize the ring.
    ring->Allocate(kMovieRingBlocks * LargestBlock(), LargestBlock());
    g_pFilmFrame = g_pFilmFrameCommand;
}

CMoviePlayer::~CMoviePlayer() {
    // Stopping ticks the decoder until it is idle, so this has to come before it is deleted.
    Stop();
    // The command is cleared only if it still points to this decoder; another player may have
    // published its own since.
    if (g_pFilmFrameCommand && g_pFilmFrameCommand->decoder == decoder) {
        g_pFilmFrameCommand->decoder = nullptr;
        g_pFilmFrameCommand->armed = 0;
    }
    RemoveClient(decoder);
    clientList->head = clients.head;
    delete decoder;
}

CRect CMoviePlayer::PrepareFrame() {
    Pump();
    CFilmFrameCommand* command = g_pFilmFrameCommand;
    // The film has been pumped even when there is no command to publish to.
    if (command == nullptr) return CRect();
    command->decoder = decoder;
    command->frameWidth = static_cast<std::int16_t>(decoder->FrameWidth());
    command->frameHeight = static_cast<std::int16_t>(decoder->FrameHeight());
    command->armed = 1;
    return CRect(command->frameWidth, command->frameHeight, 0, 0);
}

void CMoviePlayer::SetPaletteEntries(const PaletteEntry* entries, std::uint32_t count) {
    CMEM* block = NewGraphicsBlock(kPaletteEntries * sizeof(PaletteEntry));
    // Without memory the decoder keeps the palette it had.
    if (block == nullptr) return;
    auto* palette = reinterpret_cast<PaletteEntry*>(BlockBytes(block));
    // The whole working palette goes in first and the caller's entries over it: with a count of
    // 200, entries 200 to 255 stay from the working palette. Null entries leave it unchanged.
    std::memcpy(palette, g_Colours.workingPalette, sizeof g_Colours.workingPalette);
    if (entries) {
        std::memcpy(palette, entries, std::min(count, kPaletteEntries) * sizeof(PaletteEntry));
    }
    decoder->KeepPalette(block);
}

void CMoviePlayer::SetPaletteFromResource(CResource* resource) {
    if (resource == nullptr) return;
    resource->Load();
    const ResourceData* data = resource->GetData();
    if (data == nullptr || data->handle == nullptr) return;
    // The colour rows come first; the tables after them tell how many there are.
    std::uint32_t tables = kInverseTableBytes;
    if (SameResourceType(resource->Type(), ResourceType::kClut)) tables += 2 * kPairTableBytes;
    const std::uint32_t size = resource->GetSize();
    // Each row takes 4 bytes, so 1024 bytes ahead of the tables make 256 rows. A resource no
    // larger than its tables gives 0 rows instead of an unsigned wrap, and the decoder then gets
    // the plain working palette.
    const std::uint32_t rows = (size > tables ? size - tables : 0) / 4;
    // Held until SetPaletteEntries has copied the rows, which are read straight from the
    // resource's memory.
    CMemLock block(data->handle);
    SetPaletteEntries(
        reinterpret_cast<const PaletteEntry*>(block.get<std::uint8_t>() + data->offset), rows);
}

CMEM* CMoviePlayer::GetPalette() {
    return decoder->Palette();
}

CMovieBase* MoviePlayerOf(CMEM* handle) {
    // Nothing checks the type: the handle must be that of a player, such as the one its operator
    // new allocated.
    return handle ? static_cast<CMovieBase*>(handle->Address()) : nullptr;
}
