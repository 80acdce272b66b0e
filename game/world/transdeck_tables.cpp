// The deck transport's station tables, holds, panel destinations and lift queues, and their
// section of the saved game.
#include "world/transdeck.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "crew/character.h"
#include "world/deck.h"
#include "world/save_stream.h"

namespace {
// Holds the per-station state that walkers, the player's panel and the saved game share, as arrays
// indexed by deck and then shaft. A hold of 0 is free, a positive one counts down to 0 and takes
// the destination with it, and a negative one lasts until it is overwritten. ResetTransDeck or
// LoadTransDeck fills the state, but the lift queues are not saved and have to be cleared and
// counted again from the walkers. N marks a shaft without a station on that deck.
constexpr std::int16_t N = -1;
constexpr std::int32_t kStartDeckAccess = 3;
} // namespace

// Cell 0 is a real station cell, as on deck 3 for shaft 3, so a station is tested with >= 0 and
// not with nonzero.
const std::int16_t kStationCells[kTransDecks][kShafts] = {
    {0, N, N, N},        {N, 38, N, 55},  {N, 38, N, N},        {N, 10, N, 0},
    {102, 94, 124, 112}, {N, 97, N, 113}, {N, 78, N, 66},       {112, 97, 84, 129},
    {N, 129, N, 109},    {N, 37, N, 72},  {172, 171, 170, 173}, {N, 157, N, 139},
    {N, 143, N, 144},
};
const ShaftPoint kShaftPoints[kShafts] = {{0, -2000}, {2000, 0}, {0, 2000}, {-2000, 0}};
// In the walkers' headings, 4096 to a turn with 0 along +y and 1024 along +x, each of these points
// away from the origin through its shaft point.
const std::int32_t kStationHeadings[kShafts] = {2048, 1024, 0, 3072};

std::uint8_t g_TransDeckAccess[kTransDecks + 1] = {};
std::int32_t g_StationHolds[kTransDecks][kShafts] = {};
// Zero names deck 0 here, so the table shows nothing only after ResetTransDeck has written -1.
std::int16_t g_StationDestinations[kTransDecks][kShafts] = {};
std::int16_t g_LiftQueues[kTransDecks][kShafts] = {};

namespace {

// Tests the indices only; a shaft without a station on the deck passes too.
bool IsStation(std::int32_t deck, std::int32_t shaft) {
    return deck >= 0 && deck < kTransDecks && shaft >= 0 && shaft < kShafts;
}

void SetHold(std::int32_t shaft, std::int32_t a, std::int32_t b, std::int32_t frames) {
    for (const std::int32_t deck : {a, b})
        if (IsStation(deck, shaft)) g_StationHolds[deck][shaft] = frames;
}

} // namespace

void ResetTransDeck() {
    std::fill(std::begin(g_TransDeckAccess), std::end(g_TransDeckAccess), 0);
    g_TransDeckAccess[kStartDeckAccess] = 1;
    for (std::int32_t d = 0; d < kTransDecks; ++d)
        for (std::int32_t s = 0; s < kShafts; ++s) {
            g_StationHolds[d][s] = 0;
            g_StationDestinations[d][s] = -1;
            g_LiftQueues[d][s] = 0;
        }
}

std::int32_t StationCell(std::int32_t deck, std::int32_t shaft) {
    return IsStation(deck, shaft) ? kStationCells[deck][shaft] : -1;
}

void UpdateTransDeckHolds() {
    for (std::int32_t d = 0; d < kTransDecks; ++d)
        for (std::int32_t s = 0; s < kShafts; ++s) {
            std::int32_t& hold = g_StationHolds[d][s];
            // A free station must be skipped, or the decrement would make it -1 and hold it for
            // good.
            if (hold == 0) continue;
            // A hold of 180 gets here on the 180th call.
            if (--hold == 0) g_StationDestinations[d][s] = -1;
        }
}

std::int32_t StationsHeld(std::int32_t shaft, std::int32_t a, std::int32_t b) {
    // Both kinds of hold count, the running and the negative.
    for (const std::int32_t deck : {a, b})
        if (IsStation(deck, shaft) && g_StationHolds[deck][shaft] != 0) return 1;
    return 0;
}

void HoldStations(std::int32_t shaft, std::int32_t a, std::int32_t b) {
    SetHold(shaft, a, b, kStationHoldFrames);
}

void HoldStationsForPlayer(std::int32_t shaft, std::int32_t a, std::int32_t b) {
    SetHold(shaft, a, b, -1);
}

void SetStationDestination(std::int32_t deck, std::int32_t shaft, std::int32_t destination) {
    if (IsStation(deck, shaft))
        g_StationDestinations[deck][shaft] = static_cast<std::int16_t>(destination);
}

std::int32_t LiftQueueCount(std::int32_t deck, std::int32_t shaft) {
    return IsStation(deck, shaft) ? g_LiftQueues[deck][shaft] : -1;
}

void ChangeLiftQueue(std::int32_t deck, std::int32_t shaft, std::int32_t change) {
    // The sum has no lower limit, so every -1 must answer an earlier +1.
    if (IsStation(deck, shaft))
        g_LiftQueues[deck][shaft] = static_cast<std::int16_t>(g_LiftQueues[deck][shaft] + change);
}

void ShaftDoorStep(Door& door) {
    if (door.kind >= 1 && door.kind <= DoorBits::kLastShaftKind)
        door.state |= DoorBits::kOpenWanted;
}

void ClearLiftQueues() {
    for (auto& deck : g_LiftQueues)
        std::fill(std::begin(deck), std::end(deck), 0);
}

void RebuildLiftQueues() {
    for (std::int32_t c = kFirstWalker; c < kCharacterCount; ++c) {
        const Character& ch = g_CrewState.characters[c];
        // Adds to what the counters hold, so ClearLiftQueues has to run before it.
        if (ch.walker.flags & WalkerFlag::kQueuedAtLift)
            ChangeLiftQueue(ch.position.deck, ch.walker.shaft, 1);
    }
}

namespace {

std::int16_t SavedHold(std::int32_t hold) {
    using Limits = std::numeric_limits<std::int16_t>;
    // A plain cast would turn -40000 into 25536, a hold that runs out; clamped to -32768 it stays
    // negative.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(hold, Limits::min(), Limits::max()));
}

} // namespace

void SaveTransDeck() {
    SaveStream& s = g_SaveStream;
    s.WriteBytes(g_TransDeckAccess, kTransDecks);
    s.Align4();
    // The shaft is the outer loop here although the arrays have the deck first; LoadTransDeck must
    // read in the same order.
    for (std::int32_t shaft = 0; shaft < kShafts; ++shaft)
        for (std::int32_t deck = 0; deck < kTransDecks; ++deck) {
            s.WriteU16(static_cast<std::uint16_t>(SavedHold(g_StationHolds[deck][shaft])));
            s.WriteU16(static_cast<std::uint16_t>(g_StationDestinations[deck][shaft]));
        }
}

bool LoadTransDeck() {
    SaveStream& s = g_SaveStream;
    // Everything is read into local copies first, so that a refused section leaves the tables as
    // they were.
    std::uint8_t access[kTransDecks] = {};
    std::int16_t holds[kTransDecks][kShafts] = {};
    std::int16_t destinations[kTransDecks][kShafts] = {};
    s.ReadBytes(access, kTransDecks);
    s.SkipAlign4();
    for (std::int32_t shaft = 0; shaft < kShafts; ++shaft)
        for (std::int32_t deck = 0; deck < kTransDecks; ++deck) {
            holds[deck][shaft] = static_cast<std::int16_t>(s.ReadU16());
            destinations[deck][shaft] = static_cast<std::int16_t>(s.ReadU16());
        }
    if (s.Failed()) return false;
    // -1 is allowed, as it stands for no destination.
    for (const auto& deck : destinations)
        for (const std::int16_t destination : deck)
            if (destination < -1 || destination >= kTransDecks) return false;
    // Copies 13 bytes; the spare last byte of g_TransDeckAccess keeps its value.
    std::copy(std::begin(access), std::end(access), g_TransDeckAccess);
    for (std::int32_t deck = 0; deck < kTransDecks; ++deck)
        for (std::int32_t shaft = 0; shaft < kShafts; ++shaft) {
            g_StationHolds[deck][shaft] = holds[deck][shaft];
            g_StationDestinations[deck][shaft] = destinations[deck][shaft];
        }
    return true;
}
