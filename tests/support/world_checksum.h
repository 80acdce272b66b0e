// The world's checksum: the saved game's stream written as a save writes it, into a scratch
// buffer, with the door states kept but the deck left loaded and no slot written; a CRC-32 of
// its bytes from the first marker on. Two worlds with one checksum save the same game.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crew/activities.h"
#include "crew/character.h"
#include "crew/crew_save.h"
#include "crew/knowledge.h"
#include "crew/script_machine.h"
#include "world/deck.h"
#include "world/items.h"
#include "world/save_stream.h"
#include "world/station_systems.h"
#include "world/saved_game.h"
#include "world/transdeck.h"
#include "world/world_pending.h"

namespace kalv::test {

// Room for any stream the world writes.
constexpr std::uint32_t kScratchStreamBytes = 4 * 35 * 2048;

// The stream a save would write now (empty when it did not fit the scratch buffer). Keeping the
// door states is undone afterwards, so that the next deck load closes the doors as it would have.
inline std::vector<std::uint8_t> WorldStream() {
    std::uint8_t carry[kMaxDoors];
    std::memcpy(carry, g_DoorCarry, sizeof carry);
    const std::int32_t carryCount = g_DoorCarryCount;
    const std::int32_t restore = g_DoorRestore;
    KeepDoorStates();
    std::vector<std::uint8_t> bytes(kScratchStreamBytes);
    g_SaveStream.Open(bytes.data(), kScratchStreamBytes);
    const std::uint32_t length = WriteSaveSections();
    bytes.resize(length);
    std::memcpy(g_DoorCarry, carry, sizeof carry);
    g_DoorCarryCount = carryCount;
    g_DoorRestore = restore;
    return bytes;
}

inline std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i)
        c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The CRC-32 of a stream's bytes from offset 256 (its first marker) on; 0 for no stream.
inline std::uint32_t StreamChecksum(const std::vector<std::uint8_t>& stream) {
    if (stream.size() <= kSaveReservedBytes) return 0;
    return Crc32(stream.data() + kSaveReservedBytes, stream.size() - kSaveReservedBytes);
}

inline std::uint32_t WorldChecksum() {
    return StreamChecksum(WorldStream());
}

// The twelve section writers in the stream's order.
using SectionWriter = void (*)();
inline const std::array<SectionWriter, kSaveSections> kSectionWriters = {
    SaveSettingsBlock,
    SaveItems,
    SaveActivities,
    SaveTransDeck,
    [] { SaveCrew(g_CrewState); },
    SaveScreenEffects,
    SaveWorldBlock,
    SaveFacts,
    SaveScripts,
    SaveDeviceState,
    SaveStationSystems,
    SaveDoorStates,
};

// What one section's writer puts on the stream now, written alone into a buffer filled with
// `fill` (each section starts on a multiple of 4, so alone it pads as in the stream).
inline std::vector<std::uint8_t> SectionBytes(SectionWriter writer, std::uint8_t fill = 0) {
    std::vector<std::uint8_t> bytes(kScratchStreamBytes, fill);
    g_SaveStream.Open(bytes.data(), kScratchStreamBytes);
    writer();
    bytes.resize(g_SaveStream.Failed() ? 0 : g_SaveStream.Cursor());
    return bytes;
}

// Where each section of a stream written now would start (the first at 260), and the stream's
// length after the last marker.
struct SectionPlaces {
    std::array<std::size_t, kSaveSections> starts{};
    std::size_t end = 0;
};
inline SectionPlaces PlaceSections() {
    SectionPlaces places;
    std::size_t at = kSaveReservedBytes + 4;
    for (std::size_t n = 0; n < kSectionWriters.size(); ++n) {
        places.starts[n] = at;
        at += SectionBytes(kSectionWriters[n]).size() + 4;
    }
    places.end = at;
    return places;
}

} // namespace kalv::test
