// The station map: MAPDATA.FUK's points read from its section, the map model hung in a frame
// above the room, the intro and the unfolding and folding of its three axes, the turn towards
// the selected place, the markers and the place's name drawn over the scene, and the keys that
// step through the places, choose one and fold the map.
#include "world/station_map.h"

#include <algorithm>

#include "core/output_stream.h"
#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/port_calls.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "world/deck.h"
#include "world/deck_data.h"
#include "world/hud.h"
#include "world/location_names.h"
#include "world/player_motion.h"
#include "world/scene_cells.h"
#include "world/screen_prims.h"
#include "world/terminal.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_sound.h"
#include "world/world_state.h"

std::int32_t g_MapNumber = 0;
std::int32_t g_MapLoaded = 0;
std::int32_t g_MapChosenLocation = -1;
std::int32_t g_MapFrees = 0;
StationMap g_StationMap;

namespace {

// The map's keys: its own Inventory word (not the one the configuration sets), OK, Cancel and
// the two step keys.
constexpr std::int32_t kMapBackWord = 5;
constexpr std::int32_t kMapOkWord = 10;
constexpr std::int32_t kMapPreviousWord = 22;
constexpr std::int32_t kMapNextWord = 23;
constexpr std::int32_t kMapTurnStep = 15;
constexpr std::int32_t kMapMarkerHeight = 20;
constexpr std::int32_t kMapNameColour = 11;
constexpr std::int32_t kMapTextBox = 0;
// Two cells whose map stands elsewhere than at their point.
struct MapStand {
    std::int32_t cell, x, z;
};
constexpr MapStand kMapStands[] = {{75, -9296, 6657}, {59, -15281, -187}};
// The record's columns, in words from the record's start.
constexpr std::int32_t kMapPointX = 1;
constexpr std::int32_t kMapPointZ = kMapPointX + kMapPoints;
constexpr std::int32_t kMapPointLocation = kMapPointZ + kMapPoints;
constexpr std::int32_t kMapPointYaw = kMapPointLocation + kMapPoints;
constexpr std::int32_t kMapPointAngleX = kMapPointYaw + kMapPoints;
constexpr std::int32_t kMapPointAngleZ = kMapPointAngleX + kMapPoints;

bool MapDataLoaded(const StationMap& m) {
    return m.section >= 0 && m.sectionGeneration == SectionsGeneration() &&
           (GetSectionFlags(m.section) & SectionFlag::kLoaded) != 0;
}

// Word w of the map's record (0 when no data is there; the data was checked when it came).
std::int32_t MapRecordWord(const StationMap& m, std::int32_t w) {
    if (!MapDataLoaded(m) || m.dataRefused || g_MapNumber < 0 || g_MapNumber >= kStationMaps ||
        w < 0 || w >= kMapRecordWords)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(SectionAddress(m.section));
    if (bytes == nullptr) return 0;
    const std::size_t at =
        4 +
        (static_cast<std::size_t>(g_MapNumber) * kMapRecordWords + static_cast<std::size_t>(w)) * 4;
    return static_cast<std::int32_t>(std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                                     std::uint32_t{bytes[at + 2]} << 16 |
                                     std::uint32_t{bytes[at + 3]} << 24);
}

std::int32_t MapPointWord(const StationMap& m, std::int32_t column, std::int32_t point) {
    return MapRecordWord(m, column + point);
}

// Checks the loaded file: long enough for every record, and each map with 1..27 points. A file
// that fails is released, told once, and not asked for again while the map is up.
void CheckMapData(StationMap& m) {
    const std::int64_t size = Qeb_RSRC::FileSize(kMapDataFile);
    const std::int64_t room =
        std::int64_t{static_cast<std::uint16_t>(g_SectionRecords[m.section].sectors)}
        << kSectorShift;
    bool good = std::min(size, room) >= std::int64_t{kMapDataBytes};
    const auto* bytes = static_cast<const std::uint8_t*>(SectionAddress(m.section));
    for (std::int32_t map = 0; good && map < kStationMaps; ++map) {
        const std::size_t at = 4 + static_cast<std::size_t>(map) * kMapRecordWords * 4;
        const std::uint32_t n = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                                std::uint32_t{bytes[at + 2]} << 16 |
                                std::uint32_t{bytes[at + 3]} << 24;
        good = n >= 1 && n <= static_cast<std::uint32_t>(kMapPoints);
    }
    if (good) return;
    if (cerr)
        *cerr << "StationMap : MAPDATA.FUK (file " << kMapDataFile << ") is damaged: no map\n";
    DeAllocate(m.section);
    m.section = -1;
    m.dataRefused = true;
    m.dataReported = true;
}

void ZeroMapMatrix(CoordFrame* frame) {
    if (frame == nullptr) return;
    for (auto& row : frame->local.rotation.m)
        for (std::int16_t& v : row)
            v = 0;
}

// The fold's end: the map is gone from view, its hum stops and the HUD leaves it, back to the
// page before (Inventory) or to the frame with the terminal closed (Cancel).
void FinishFolding(StationMap& m) {
    if (m.closed) return;
    m.closed = true;
    m.phase = MapPhase::kNone;
    if (m.soundOn && m.soundChannel >= 0)
        Stop_Sample(kWorldSampleBank, kMapHumSample, m.soundChannel, 0);
    m.soundOn = false;
    m.soundChannel = -1;
    if (m.closeCancel) {
        g_MapLoaded = 0;
        g_TerminalMapFlag = 0;
        SetHudMode(HUD_FRAME);
    } else {
        SetHudMode(HUD_TERMINAL);
        TerminalBack();
    }
}

void ReadFoldKeys(StationMap& m) {
    if (ControlPressed(kMapBackWord)) {
        m.phase = MapPhase::kClosing;
        m.closeCancel = false;
    } else if (ControlPressed(kCancelWord)) {
        m.phase = MapPhase::kClosing;
        m.closeCancel = true;
    }
}

void DrawMapMarkers(OTagCell* entry, const StationMap& m, std::int32_t points) {
    for (std::int32_t p = 0; p < points; ++p) {
        LongVector point{MapPointWord(m, kMapPointX, p), kMapMarkerHeight,
                         MapPointWord(m, kMapPointZ, p)};
        ScreenPlace place;
        ProjectFramePoint(m.frame, place, point);
        if (place.code == kPlaceNowhere) continue;
        const bool selected = p == m.selected;
        const std::uint8_t r = selected ? 0 : 100, g = selected ? 255 : 100, b = selected ? 0 : 255;
        DrawLine(entry, place.x - 2, place.y, place.x + 2, place.y, r, g, b);
        DrawLine(entry, place.x, place.y - 2, place.x, place.y + 2, r, g, b);
        if (!selected) continue;
        const std::int32_t location = MapPointWord(m, kMapPointLocation, p);
        if (location < 0 || location >= kLocationCount) continue;
        SetTextColourValue(kMapNameColour, ScreenBgr(255, 0, 255));
        PrintText(kLocationNames[location], kMapTextBox, place.x + 5, place.y - 5, 0,
                  kMapNameColour);
    }
}

void ScaleMapColumn(std::int16_t& v, std::int32_t scale) {
    v = static_cast<std::int16_t>(v * scale / kMapFullScale);
}

void StepMapScales(StationMap& m) {
    if (m.phase == MapPhase::kOpening) {
        m.scaleX = std::min(m.scaleX + 1, kMapFullScale);
        m.scaleY = std::min(m.scaleY + 1, kMapFullScale);
        m.scaleZ = std::min(m.scaleZ + 1, kMapFullScale);
    } else if (m.phase == MapPhase::kClosing) {
        if (m.scaleX > 2) --m.scaleX;
        m.scaleY = m.scaleX > 2 ? m.scaleY + 2 : std::max(m.scaleY - 7, 0);
        if (m.scaleZ > 2) --m.scaleZ;
        if (m.scaleY == 0) {
            m.scaleX = m.scaleZ = 0;
            FinishFolding(m);
        }
    }
}

} // namespace

std::int32_t TurnTowards(std::int32_t current, std::int32_t target, std::int32_t& turning) {
    const std::int32_t d = target - current;
    if (d == 0) return current;
    const bool down = d > 2048 || (d >= -2047 && d <= -1);
    const std::int32_t distance = (down ? current - target : target - current) & 4095;
    turning = 1;
    if (distance <= kMapTurnStep) return target;
    return (current + (down ? -kMapTurnStep : kMapTurnStep)) & 4095;
}

std::int32_t MapPointCount() {
    return MapRecordWord(g_StationMap, 0);
}

void LoadMap() {
    StationMap& m = g_StationMap;
    const std::int32_t section = m.section;
    const std::uint32_t generation = m.sectionGeneration;
    m = StationMap();
    m.section = section;
    m.sectionGeneration = generation;
    m.modelFile = kFirstMapModelFile + g_MapNumber;
    m.node = RequestModel(m.modelFile, 0, 0, g_DeckTextureBank);
    m.frame = NewFrame(RootFrame());
    if (m.frame != nullptr && m.node >= 0) {
        m.slot = AddDrawSlot(m.frame, static_cast<std::int16_t>(m.node));
        if (m.slot >= 0) m.group = NewDrawGroup();
        if (m.group >= 0) {
            AddToDrawGroup(m.group, m.slot);
            m.cell = g_CurrentCell;
            AddCellGroup(m.group, m.cell);
        }
    }
    std::int32_t x = 0, z = 0;
    bool placed = false;
    for (const MapStand& p : kMapStands)
        if (p.cell == g_CurrentCell) {
            x = p.x;
            z = p.z;
            placed = true;
        }
    std::int16_t px = 0, py = 0;
    if (!placed && LoadedDeck().CellPoint(g_CurrentCell, px, py)) {
        x = px;
        z = py;
    }
    m.x = x;
    m.z = z;
    if (m.frame != nullptr) SetFramePosition(m.frame, x, kMapHeight, z);
    m.intro = 1;
    m.turning = 1;
    g_WorldState = WS_MAP;
    ZeroMapMatrix(m.frame);
}

void DrawMap(OTagCell* entry) {
    StationMap& m = g_StationMap;
    if (m.section >= 0 && m.sectionGeneration != SectionsGeneration()) m.section = -1;
    // 1. The places: loaded once, polled until they are in.
    if (m.section < 0 && !m.dataRefused) {
        if (Qeb_RSRC::FileSize(kMapDataFile) < 0) {
            // No file: no map, told once; a section that memory could not give is asked again.
            if (cerr)
                *cerr << "StationMap : MAPDATA.FUK (file " << kMapDataFile
                      << ") cannot be loaded: no map\n";
            m.dataRefused = true;
            m.dataReported = true;
        } else {
            m.section = Qeb_RSRC::LoadResource(kMapDataFile);
            m.sectionGeneration = SectionsGeneration();
            if (m.section < 0) FreeUnusedModels();
        }
    }
    if (m.section >= 0 && MapDataLoaded(m) && !m.dataReported) {
        CheckMapData(m);
        m.dataReported = true;
    }
    if (!MapDataLoaded(m)) {
        ZeroMapMatrix(m.frame);
        // Without its places the map shows nothing, and its keys still take the player back.
        ReadFoldKeys(m);
        if (m.phase == MapPhase::kClosing) FinishFolding(m);
        return;
    }
    const std::int32_t points = MapPointCount();
    if (m.selected >= points) m.selected = 0;
    // 2. The hum, once the map stands full size.
    if (m.frame != nullptr && m.scaleX >= kMapFullScale && !m.soundOn) {
        m.soundChannel =
            PlaySampleAtFrame(kWorldSampleBank, kMapHumSample, kMapHumVolume, m.frame, 0, 1);
        m.soundOn = true;
    } else if (m.soundOn && m.soundChannel >= 0) {
        UpdateSampleAtFrame(kWorldSampleBank, kMapHumSample | m.soundChannel << 8, kMapHumVolume,
                            m.frame);
    }
    // 3. The unfolding's sound.
    if (m.intro == kMapUnfoldFrame) PlaySoundEffect(kMapUnfoldSample, kMapUnfoldVolume);
    // 4. The markers, once the map is full size.
    if (m.frame != nullptr && m.scaleX > 25 && m.scaleY > 25 && m.scaleZ > 25)
        DrawMapMarkers(entry, m, points);
    // 5. OK chooses the selected place and turns the map to face the player.
    if (ControlPressed(kMapOkWord) && m.phase != MapPhase::kClosing) {
        g_MapChosenLocation = MapPointWord(m, kMapPointLocation, m.selected);
        m.facing = ratan2(g_CameraX - m.x, g_CameraY - m.z) + 2048;
        m.turning = 1;
    }
    // 6. The turn towards the selected place's view.
    if (m.turning) {
        m.turning = 0;
        const std::int32_t s = m.selected;
        m.angleX = TurnTowards(m.angleX, MapPointWord(m, kMapPointAngleX, s), m.turning);
        m.angleY =
            TurnTowards(m.angleY, (m.facing + MapPointWord(m, kMapPointYaw, s)) & 4095, m.turning);
        m.angleZ = TurnTowards(m.angleZ, MapPointWord(m, kMapPointAngleZ, s), m.turning);
    }
    // 7. The frame's rotation.
    if (m.frame != nullptr) {
        SetIdentityMatrix(m.frame->local.rotation);
        m.frame->rotationCount = 0;
        RotateFrameY(m.frame, m.angleY);
        RotateFrameZ(m.frame, m.angleZ);
        RotateFrameX(m.frame, m.angleX);
    }
    // 8. The intro: tiny until frame 8, then unfolding after frame 28.
    const bool introTiny = m.intro > 0 && m.intro < 8;
    if (m.intro > 0) {
        if (m.intro == 8) m.scaleX = m.scaleY = m.scaleZ = 2;
        if (m.intro > kMapIntroFrames) {
            m.phase = MapPhase::kOpening;
            m.intro = 0;
        } else {
            ++m.intro;
        }
    }
    // 9, 10. The keys that fold it, and the growth or the fold.
    ReadFoldKeys(m);
    StepMapScales(m);
    // 11. The axes' scales, or the intro's tiny matrix.
    if (m.frame != nullptr) {
        RotationMatrix& r = m.frame->local.rotation;
        if (introTiny) {
            for (auto& row : r.m)
                for (std::int16_t& v : row)
                    v = 25;
        } else if (m.scaleX != kMapFullScale || m.scaleY != kMapFullScale ||
                   m.scaleZ != kMapFullScale) {
            for (auto& row : r.m) {
                ScaleMapColumn(row[0], m.scaleX);
                ScaleMapColumn(row[1], m.scaleY);
                ScaleMapColumn(row[2], m.scaleZ);
            }
        }
    }
    if (m.closed) return;
    // 12. The step keys choose the previous or the next place.
    if (points > 0) {
        if (ControlPressed(kMapPreviousWord)) {
            m.selected = m.selected <= 0 ? points - 1 : m.selected - 1;
        } else if (ControlPressed(kMapNextWord)) {
            m.selected = m.selected >= points - 1 ? 0 : m.selected + 1;
        }
    }
    // 13. The player is walked back from under the map until 300 away.
    if (!m.pushedBack) {
        const std::int64_t dx = g_CameraX - m.x, dz = g_CameraY - m.z;
        if (dx * dx + dz * dz < std::int64_t{kMapPushBack} * kMapPushBack) {
            g_PlayerMotion.keys |= MoveKey::kBackwards;
        } else {
            m.pushedBack = true;
        }
    }
}

void FreeMap() {
    ++g_MapFrees;
    StationMap& m = g_StationMap;
    if (m.soundOn && m.soundChannel >= 0)
        Stop_Sample(kWorldSampleBank, kMapHumSample, m.soundChannel, 0);
    m.soundOn = false;
    m.soundChannel = -1;
    // A new game's set-up empties the render list and the model cache but keeps frames and
    // groups: a slot or node that was handed to another since is not the map's to free.
    const bool slotHeld = m.slot >= 0 && g_DrawSlots[m.slot].active &&
                          g_DrawSlots[m.slot].frame == m.frame && m.frame != nullptr;
    if (m.group >= 0) {
        RemoveCellGroup(m.group, m.cell);
        if (slotHeld) RemoveFromDrawGroup(m.group, m.slot);
        FreeDrawGroup(m.group);
    }
    if (slotHeld) FreeDrawSlot(m.slot);
    if (m.frame != nullptr && m.frame->inUse) FreeFrame(m.frame);
    if (m.node >= 0 && m.node < kModelGuardNode && ModelNodeAt(m.node).file == m.modelFile &&
        ModelNodeList(m.node) != ModelList::kFree && ModelNodeList(m.node) != ModelList::kReleased)
        ReleaseModel(m.node);
    m.group = m.slot = m.node = m.cell = -1;
    m.frame = nullptr;
}

void ReleaseMapData() {
    StationMap& m = g_StationMap;
    if (m.section >= 0 && m.sectionGeneration == SectionsGeneration()) DeAllocate(m.section);
    // The section's number goes with it, so that the next opening reads the file again.
    m.section = -1;
    m.dataRefused = false;
    m.dataReported = false;
}
