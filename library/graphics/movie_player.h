// The film player: CMovieBase streams a film resource through its read-ahead ring
// (CMovieStream) and passes the blocks to its clients; CMoviePlayer is the player with one
// client, the film decoder, whose frames it publishes to the film frame command. The movie
// window owns one player; it starts a film with Play, pumps the player once a frame while
// drawing (PrepareFrame), and stops it with Stop, which waits, running POLL, until every client
// and the ring are idle.
//
// Main thread only; the ring's read completions come on the file thread and the decoder's
// feed on the sound driver's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/list.h"
#include "core/point_rect.h"
#include "core/resource_id.h"
#include "graphics/graphics_driver.h"
#include "graphics/movie_decoder.h"
#include "graphics/movie_stream.h"

class CResource;

// The ring of the player: this many blocks of the largest block a client wants.
constexpr std::uint32_t kMovieRingBlocks = 20;

// The colours of the ring's debug bars: blocks filled, reads in flight, the rest.
namespace MovieBarColour {
constexpr std::uint8_t kFilled = 250;
constexpr std::uint8_t kPending = 249;
constexpr std::uint8_t kIdle = 247;
} // namespace MovieBarColour

// A filled rectangle as the debug bars draw it: colour, a word, width, height, x and y.
struct MovieTileRecord {
    std::uint8_t colour = 0;
    std::uint32_t word = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// The player's view of its clients: the ring and the head of the client list.
class CMovieClientList {
public:
    // Ticks every client with the ring; the whole pass again while one answers "again".
    void TickAll();
    // Whether some client is busy.
    bool AnyBusy();
    void StopAll();
    // The shortest time any client has nothing to do (MsToNextFrame of each).
    std::uint32_t MsToNextFrame();
    // Calls the function on every client, in list order.
    template <typename F> void ForEach(F&& function);

    CMovieStream* ring = nullptr;
    CMEM* head = nullptr;
};

class CMovieBase {
public:
    // Players live in library memory: the movie window keeps the player's handle.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CMovieBase();
    // Stops a film that plays, then deletes the ring.
    virtual ~CMovieBase();
    CMovieBase(const CMovieBase&) = delete;
    CMovieBase& operator=(const CMovieBase&) = delete;

    // Pumps the player and arms the film frame command; answers the frame's area.
    virtual CRect PrepareFrame() = 0;
    // With the option "moviedebug", a bar for each block of the ring at the top of the
    // rectangle, coloured by the block's state.
    virtual void DrawRingIndicator(const CRect& rect);
    virtual void SetPaletteEntries(const PaletteEntry* /*entries*/, std::uint32_t /*count*/) {}
    virtual void SetPaletteFromResource(CResource* /*resource*/) {}
    virtual CMEM* GetPalette() { return nullptr; }

    // Inserts at the head of its list; answers the object's memory handle.
    CMEM* AddClient(CMovieClient* client);
    CMEM* AddListener(CHandleNode* listener);
    void RemoveClient(CMovieClient* client);
    void RemoveListener(CHandleNode* listener);

    // Starts the film (a film that plays is stopped first): the ring opens it and every
    // client starts with its resource. 0, with the player idle, when the film cannot be had.
    std::int32_t Play(ResourceId film);
    // One step of work: the clients, then the ring; the film is over once the ring is idle
    // and no client is busy.
    void Pump();
    // Stops a film that plays and waits, running POLL, until the clients and the ring are
    // idle.
    void Stop();
    // The display's pixel mode changed: every client hears it.
    void NotifyListeners(std::int32_t mode);

    bool IsPlaying() const { return playing != 0; }
    // How long a pump of the playing film changes nothing, in milliseconds (0: not playing,
    // or it may have work at once).
    std::uint32_t MsToNextFrame();
    CMovieStream* Ring() const { return ring; }

    CMovieStream* ring = nullptr;
    CMovieClientList* clientList = nullptr;
    CHandleList clients;
    CHandleList listeners;
    CMEM* owner = nullptr;
    std::int32_t playing = 0;
    // The option "moviedebug" (the movie window sets it).
    std::int32_t debug = 0;
    MovieTileRecord bar;
    std::int32_t spare = 0;

protected:
    // The largest block a client wants; the ring is made for it.
    std::uint32_t LargestBlock();
    bool m_stopping = false;
};

class CMoviePlayer : public CMovieBase {
public:
    // The decoder as the client, the ring of 20 of its blocks, and the film frame interface
    // pointed at the film frame command.
    CMoviePlayer();
    // Removes and deletes the decoder (after the base has stopped the film).
    ~CMoviePlayer() override;

    CRect PrepareFrame() override;
    // A copy of count entries (at most 256; the rest from the working palette) that the
    // decoder builds its tables from.
    void SetPaletteEntries(const PaletteEntry* entries, std::uint32_t count) override;
    // The same from a palette or colour table resource's rows.
    void SetPaletteFromResource(CResource* resource) override;
    CMEM* GetPalette() override;

    CMovieDecoder* Decoder() const { return decoder; }

    CMovieDecoder* decoder = nullptr;
};

// The player of a handle (players never move).
CMovieBase* MoviePlayerOf(CMEM* handle);

template <typename F> void CMovieClientList::ForEach(F&& function) {
    for (CMEM* n = head; n;) {
        CMovieClient* client;
        {
            CMemLock lock(n);
            client = lock.get<CMovieClient>();
        }
        CMEM* following = client->next;
        function(*client);
        n = following;
    }
}
