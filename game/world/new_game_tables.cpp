// The new-game tables: item kinds with the initial item instances, the Locations and the
// characters, read field by field from the game data's records; and the game clock's reset.
#include "world/new_game_tables.h"
#include "world/devices.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

#include "core/memory_handle.h"
#include "core/output_stream.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "crew/character.h"
#include "crew/character_table.h"
#include "crew/script_machine.h"
#include "world/game_clock.h"
#include "world/item_kind_names.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/screen_effects.h"
#include "world/station_systems.h"
#include "world/world_objects.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace {

constexpr std::uint32_t kItemTableBytes =
    kLoadedItemKinds * kItemKindRecordSize + kItemInstanceCount * kItemInstanceRecordSize;
constexpr std::uint32_t kLocationTableBytes = kLocationCount * kLocationRecordSize;

// The names are the program's own and never change.
const bool g_kindNamesGiven = [] {
    for (std::int32_t k = 0; k < kItemKindCount; ++k)
        g_ItemKinds[k].name = kItemKindNames[k];
    g_ItemKinds[kLoadedItemKinds] = FixedKind220();
    return true;
}();

void Complain(const char* table, ResourceId id, std::uint32_t size, std::uint32_t needed) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(id));
    if (cerr)
        *cerr << table << ": the resource " << number << " holds " << size << " bytes of the "
              << needed << " needed; the table is cleared\n";
}

// Hands the resource's bytes to `read` while they are held; false (with the line on cerr) when
// the resource is missing or holds fewer than `needed` bytes.
bool ReadTable(const char* table, ResourceId id, std::uint32_t needed,
               const std::function<void(const std::uint8_t*)>& read) {
    return ReadGameDataResource(table, id, needed,
                                [&](const std::uint8_t* bytes, std::uint32_t) { read(bytes); });
}

std::uint16_t TableU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t TableU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// An instance that is out of play: on the unused floor.
ItemInstance ClearedInstance() {
    ItemInstance item;
    item.SetHolder(kUnusedFloor);
    return item;
}

void ReadKind(ItemKind& kind, const std::uint8_t* r) {
    kind.number = r[0];
    kind.flags = r[1];
    kind.secondGeneric = r[2];
    kind.firstGeneric = r[3];
    kind.model = r[4];
    kind.groupByte = r[5];
    kind.itemClass = r[6];
    kind.skill = r[7];
    kind.defaultBits = r[8];
    std::copy(r + 9, r + 12, kind.spareA);
    kind.value = r[12];
    kind.weight = r[13];
    kind.coverName = r[14];
    kind.useFlag = r[15];
    kind.known = r[16];
    std::copy(r + 17, r + 20, kind.spareB);
    kind.scripts = nullptr;
}

// Why an instance's record cannot be taken, or null.
const char* InstanceFault(const ItemInstance& item) {
    if (item.Kind() >= kItemKindCount) return "names no kind";
    if (item.Held() && item.Holder() >= kCharacterCount) return "is held by no character";
    if (!item.Held() && item.FloorDeck() >= kItemDeckHeads) return "lies on no deck";
    return nullptr;
}

void ReadInstances(const std::uint8_t* r) {
    for (std::int32_t i = 0; i < kItemInstanceCount; ++i, r += kItemInstanceRecordSize) {
        ItemInstance& item = g_ItemInstances[i];
        for (std::int32_t w = 0; w < 3; ++w)
            item.words[w] = TableU32(r + 4 * w);
        if (const char* fault = InstanceFault(item)) {
            if (cerr) *cerr << "Items: instance " << i << " " << fault << "; it is cleared\n";
            item = ClearedInstance();
        }
    }
}

void ReadLocation(std::int32_t number, const std::uint8_t* r) {
    Location& l = g_Locations[number];
    const char* name = l.name;
    l = Location();
    l.name = name;
    const auto deck = static_cast<std::int16_t>(TableU16(r));
    if (deck < 0 || deck > kLastLocationDeck) {
        if (cerr)
            *cerr << "Locations: Location " << number << " names deck " << deck
                  << "; it is cleared\n";
        return;
    }
    l.deck = deck;
    l.cell = TableU16(r + 2);
    l.place = static_cast<std::int16_t>(TableU16(r + 4));
    std::copy(r + 6, r + 9, l.bytes);
    l.flags = r[9];
    std::copy(r + 10, r + 14, l.more);
}

} // namespace

// Without a resource manager (a world run without game data) nothing is read and nothing said.
bool ReadGameDataResource(const char* table, ResourceId id, std::uint32_t needed,
                          const std::function<void(const std::uint8_t*, std::uint32_t)>& read) {
    if (g_pVezRes == nullptr) return false;
    CResource* resource = ResourceOf(g_pVezRes->Get(id, ResourceType::kBinary, 1));
    if (resource == nullptr) {
        Complain(table, id, 0, needed);
        return false;
    }
    resource->Load();
    const ResourceData* data = resource->GetData();
    const std::uint32_t size = data && data->handle ? resource->GetSize() : 0;
    const bool whole = size >= needed;
    if (whole) {
        CMemLock block(data->handle);
        read(block.get<std::uint8_t>() + data->offset, size);
    } else {
        Complain(table, id, size, needed);
    }
    g_pVezRes->Release(id);
    return whole;
}

void LoadItemKindTable() {
    for (std::int32_t k = 0; k < kLoadedItemKinds; ++k) {
        ItemKind& kind = g_ItemKinds[k];
        const char* name = kind.name;
        kind = ItemKind();
        kind.name = name;
    }
    // Kind 220 is the program's own, its script list emptied with the others.
    g_ItemKinds[kLoadedItemKinds] = FixedKind220();
    std::fill(std::begin(g_ItemInstances), std::end(g_ItemInstances), ClearedInstance());
    g_ItemInstanceTotal = kItemInstanceCount;
    ReadTable("Items", kItemTableResource, kItemTableBytes, [](const std::uint8_t* data) {
        for (std::int32_t k = 0; k < kLoadedItemKinds; ++k)
            ReadKind(g_ItemKinds[k], data + k * kItemKindRecordSize);
        ReadInstances(data + kLoadedItemKinds * kItemKindRecordSize);
    });
}

void LoadLocationTable() {
    for (Location& l : g_Locations) {
        const char* name = l.name;
        l = Location();
        l.name = name;
    }
    // Nothing of an earlier game stays: no category is marked known (the crew's start marks
    // those of the known Locations again) and no deck is closed.
    std::fill(std::begin(g_LocationCategoryMarks), std::end(g_LocationCategoryMarks), 0);
    std::fill(std::begin(g_DeckClosed), std::end(g_DeckClosed), 0);
    ReadTable("Locations", kLocationTableResource, kLocationTableBytes,
              [](const std::uint8_t* data) {
                  for (std::int32_t l = 0; l < kLocationCount; ++l)
                      ReadLocation(l, data + l * kLocationRecordSize);
              });
}

void LoadCharacterTable() {
    for (Character& ch : g_CrewState.characters) {
        Character cleared;
        cleared.title = ch.title;
        cleared.firstName = ch.firstName;
        cleared.surname = ch.surname;
        ch = cleared;
    }
    ReadTable("Characters", kCharacterTableResource, kCharacterTableSize,
              [](const std::uint8_t* data) {
                  ExpandCharacterTable(data, kCharacterTableSize, g_CrewState);
              });
    g_CrewState.runningScripts = ScriptRef();
}

void ResetGameClock() {
    ClearWorldFlags();
    std::fill(std::begin(g_ItemClassKnown), std::end(g_ItemClassKnown), 0u);
    g_GameFrameCounter = 0;
    g_GameClock = GameClock();
    g_ScriptWorldValue = kNewGameScriptWorldValue;
    ResetEffectStates();
    g_StationPoints = 0;
    SetMachineDecay(0);
    // The story counter is the scripts' as much as the points are: a game started again in the
    // same run would otherwise begin with the last game's count.
    g_StoryCounter = 0;
    // Saved with the world, the place a deck transfer moved the player to goes with the game.
    PlayerDestination = Position();
    // No hand-held device runs in a new game: its looping sounds stop with its state. The
    // Activity pool's free count and the talk menus' state are set again by the crew's start and
    // the talk menus'.
    for (std::int32_t n = 0; n < kDeviceSounds; ++n)
        StopDeviceSound(n);
    g_Device = DeviceState();
}
