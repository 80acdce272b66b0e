// The walkers' figures on the current deck: attached and detached with the deck, shown in the
// visible cells and hidden in the others, stepped with steering round each other and turned at
// a limited rate, kept in the right cell at doorways; the doors they open; the character ahead
// of the player and the one under the pointer; and the world's start of the walkers.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/deck_lists.h"
#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "world/deck.h"
#include "world/deck_data.h"
#include "world/figure.h"
#include "world/figure_data.h"
#include "world/figure_pose.h"
#include "world/item_models.h"
#include "world/player_actions.h"
#include "world/room_geometry.h"
#include "world/route_data.h"
#include "world/scene_cells.h"
#include "world/walker.h"
#include "world/walking.h"
#include "world/walking_detail.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

constexpr std::int32_t kVisibleFigureLimit = 64;
// Steering: figures ahead within this distance and this far to the side push the walker aside.
constexpr std::int32_t kSteerAhead = 800;
constexpr std::int32_t kSteerSide = 200;
constexpr std::int32_t kPressed = 256;
constexpr std::int32_t kSideChangeLimit = 4;
constexpr std::int32_t kSideOffsetTop = 383;
constexpr std::int32_t kWaitTurn = 340;
constexpr std::int32_t kTurnStep = 80;
constexpr std::int32_t kDoorReach = 768;
constexpr std::int32_t kFigureAheadReach = 600;
constexpr std::uint8_t kDoorFullyOpen = DoorBits::kOpenWanted | DoorBits::kFullyOpen;
constexpr std::int32_t kComputerPickHeight = 406;
constexpr std::int32_t kComputerPickY = 4555;

// Indices of the shown characters, packed from 0 in the order they were shown. Removing one moves
// the later ones down, so a loop that may hide a figure has to look at the same slot again.
std::uint8_t g_visibleFigures[kVisibleFigureLimit];
std::int32_t g_visibleFigureCount = 0;

// Where a figure's animation stands, kept across its attaching and showing while the scene is
// reloaded.
struct FigureMoment {
    std::uint8_t sequence = 0;
    std::uint8_t frame = 0;
    std::uint8_t hold = 0;
    std::uint8_t oneShot = kNoOneShot;
    std::uint8_t motion = 0;
};
constexpr std::uint8_t kMotionFlags = FigureFlag::kMayStep | FigureFlag::kTurningRight |
                                      FigureFlag::kTurningLeft | FigureFlag::kMayTurn |
                                      FigureFlag::kNoRandomIdles;

FigureMoment MomentOf(const Figure& f) {
    return {f.currentSequence, f.frame, f.holdCount, f.oneShot,
            static_cast<std::uint8_t>(f.flags & kMotionFlags)};
}

// The figure goes on from the kept moment; its limbs, when shown, take that frame's pose.
void GoOnFrom(Figure& f, const FigureMoment& m) {
    f.currentSequence = m.sequence;
    f.frame = m.frame;
    f.holdCount = m.hold;
    f.oneShot = m.oneShot;
    f.flags = static_cast<std::uint8_t>((f.flags & ~kMotionFlags) | m.motion);
    if (!(f.flags & FigureFlag::kShown)) return;
    if (const std::optional<FigureSequence> sequence =
            PeekFigureSequence(f.bodyType, f.currentSequence);
        sequence && f.frame < sequence->frameCount)
        PoseFigure(f, *sequence, f.frame);
}

Character& Ch(std::int32_t c) {
    return g_CrewState.characters[c];
}

bool CellHas(std::int32_t cell, std::uint8_t flag) {
    return cell >= 0 && cell < kMaxDeckCells && (g_Cells[cell].flags & flag);
}

// Folds a heading difference into -2047..2048, the shorter way round: 100 - 4000 = -3900 becomes
// 196. An exact half turn comes out as +2048.
std::int32_t Wrap(std::int32_t d) {
    d &= 4095;
    return d > 2048 ? d - 4096 : d;
}

void SetRootRotation(Character& ch) {
    if (ch.figure.rootFrame == nullptr) return;
    SetIdentityMatrix(ch.figure.rootFrame->local.rotation);
    RotateFrameY(ch.figure.rootFrame, ch.walker.heading);
}

void PlaceRoot(Character& ch) {
    if (ch.figure.rootFrame != nullptr)
        SetFramePosition(ch.figure.rootFrame, ch.position.x, 0, ch.position.y);
}

// Needs an attached figure. With the list full it logs and leaves the figure hidden;
// StepCharacters tries again on the next frame while the cell is visible.
void ShowWalkerFigure(Character& ch) {
    Figure& f = ch.figure;
    if (f.rootSlot < 0 || (f.flags & FigureFlag::kShown)) return;
    if (g_visibleFigureCount >= kVisibleFigureLimit) {
        if (cerr) *cerr << "Walkers : no room to show the figure of character " << ch.index << "\n";
        return;
    }
    const FigureMoment moment = MomentOf(f);
    // A figure coming into sight starts on the line of its segment, where StepWalker moved it
    // while unseen; a reload keeps the offset it had.
    if (!g_SceneReload) ch.walker.sideOffset = 0;
    SetRootRotation(ch);
    ShowFigureLimbs(f);
    if (g_SceneReload) GoOnFrom(f, moment);
    // A figure whose limbs did not come in must stay out of both lists, since HideWalkerFigure
    // returns early without kShown and would not take it out.
    if (!(f.flags & FigureFlag::kShown)) return;
    AddCellGroup(f.limbGroup, ch.position.cell);
    g_visibleFigures[g_visibleFigureCount++] = ch.index;
}

void HideWalkerFigure(Character& ch) {
    Figure& f = ch.figure;
    if (!(f.flags & FigureFlag::kShown)) return;
    RemoveCellGroup(f.limbGroup, ch.position.cell);
    HideFigureLimbs(f);
    std::uint8_t* end = g_visibleFigures + g_visibleFigureCount;
    std::uint8_t* at = std::find(g_visibleFigures, end, ch.index);
    if (at == end) return;
    std::copy(at + 1, end, at);
    --g_visibleFigureCount;
}

// The figure's limb models are in while its cell is streamed in.
void ShowFigureForCell(Character& ch, std::int32_t cell) {
    if (CellHas(cell, CellFlag::kStreamed)) {
        LoadFigureLimbs(ch.figure);
    } else {
        HideWalkerFigure(ch);
        UnloadFigureLimbs(ch.figure);
    }
}

// Steering round the other shown figures, then the step along the segment with the side
// offset.
void SteerAndStep(Character& ch) {
    Walker& w = ch.walker;
    const std::int64_t ux = w.unitDirection[0], uy = w.unitDirection[1];
    bool pressed = false;
    for (std::int32_t i = 0; i < g_visibleFigureCount; ++i) {
        const Character& other = Ch(g_visibleFigures[i]);
        if (&other == &ch) continue;
        const std::int64_t dx = other.position.x - ch.position.x;
        const std::int64_t dy = other.position.y - ch.position.y;
        // Splits the distance to the other figure along and across the walking direction. Walking
        // along +x, a figure at -y has a positive side, and a growing offset moves the walker to
        // +y, away from it.
        const std::int64_t ahead = (ux * dx + uy * dy) >> 12;
        const std::int64_t side = (uy * dx - ux * dy) >> 12;
        if (ahead < 1 || ahead >= kSteerAhead || std::abs(side) > kSteerSide) continue;
        // The push grows as the figure comes nearer and falls to zero at side -200. One 400
        // straight ahead gives m = 2000 and push = 200 * 20 * 2000 >> 12 = 1953; at offset 0 the
        // change would be 1953 * 383 >> 15 = 22, cut to 4.
        const std::int64_t m = (kSteerAhead - ahead) * 5;
        const std::int64_t push = ((side + kSteerSide) * 20 * m) >> 12;
        if (push > kPressed) pressed = true;
        const std::int64_t change = std::clamp<std::int64_t>(
            (push * (push > 0 ? kSideOffsetTop - w.sideOffset : w.sideOffset)) >> 15,
            -kSideChangeLimit, kSideChangeLimit);
        w.sideOffset =
            static_cast<std::uint8_t>(std::clamp<std::int64_t>(w.sideOffset + change, 0, 255));
    }
    // With a wanted animation from kStand on, a figure still 340 or more off its wanted heading
    // keeps its position until TurnCharacter has brought it round.
    if (ch.figure.wantedAnimation >= FigureAnimation::kStand &&
        std::abs(Wrap(w.wantedHeading - w.heading)) >= kWaitTurn)
        return;
    if (!pressed) w.sideOffset = w.sideOffset < 2 ? 0 : static_cast<std::uint8_t>(w.sideOffset - 1);
    if (w.stepsLeft <= 0) return;
    const std::int32_t offset = w.sideOffset;
    // The point on the segment plus the offset at right angles to the walk. Shifting by 11 where a
    // direction of 4096 is one doubles the offset: 100 moves the walker 200 units aside.
    ch.position.x =
        static_cast<std::int16_t>(w.stepStart[0] + ((w.stepVector[0] * w.progress) >> 14) +
                                  ((-w.unitDirection[1] * offset) >> 11));
    ch.position.y =
        static_cast<std::int16_t>(w.stepStart[1] + ((w.stepVector[1] * w.progress) >> 14) +
                                  ((w.unitDirection[0] * offset) >> 11));
    // The position above used the progress before this step. Once stepsLeft is 0, StepWalker
    // fetches the next segment or arrives.
    w.progress = static_cast<std::uint16_t>(std::min(w.progress + w.increment, kSegmentEnd));
    --w.stepsLeft;
}

// Whether one of the four probe corners round the figure lies beyond the edge, within its span.
bool ProbesBeyond(const Character& ch, const RoomEdge& e) {
    const std::int64_t ux = e.dx, uy = e.dy;
    // The corners form a square of 128 centred on the figure, so it counts as beyond from 64 units
    // short of the edge. With an edge from (0, 0), dx 16384 and dy 0, a figure at (400, 30) has a
    // corner at (336, -34): the cross product is positive and along is 336, within the span.
    const std::int64_t px = ch.position.x - e.x1 - 64, py = ch.position.y - e.y1 - 64;
    const std::int64_t corners[4][2] = {{0, 0}, {128, 0}, {128, 128}, {0, 128}};
    for (const auto& c : corners) {
        const std::int64_t x = px + c[0], y = py + c[1];
        const std::int64_t along = (ux * x + uy * y) >> 14;
        if (uy * x - ux * y > 0 && along > -64 && along < 832) return true;
    }
    return false;
}

// Whether the player stands in front of the edge (on its far side, facing it).
bool PlayerInFront(const RoomEdge& e) {
    const std::int64_t ox = g_CameraX - (e.x1 + e.x2) / 2, oy = g_CameraY - (e.y1 + e.y2) / 2;
    // 0x800000 is 512 << 14; up to that far along from the edge's middle the player passes at
    // once. Beyond it the whole-number quotient decides: 49 / 10 gives 4 and passes, 50 / 10 gives
    // 5 and does not.
    const std::int64_t along = std::abs(e.dx * ox + e.dy * oy);
    if (along <= 0x800000) return true;
    const std::int64_t across = e.dy * ox - e.dx * oy;
    // The player on the edge's own line is not in front of it.
    return across != 0 && along / across <= 4;
}

// Chooses the cell each shown figure is listed under: the walker's own, unless the figure reaches
// over the edge towards the view through an open way with the player in front. Then the neighbour
// takes it, so a body half through a doorway goes with the cell it leans into.
void TrackFigureCells() {
    for (std::int32_t i = 0; i < g_visibleFigureCount; ++i) {
        Character& ch = Ch(g_visibleFigures[i]);
        const std::int32_t cell = ch.walker.cell;
        std::int32_t shown = cell;
        if (cell != g_CurrentCell) {
            const std::int32_t edge = FindEdgeTowardsView(cell);
            if (edge >= 0) {
                const RoomEdge e = ReadRoomEdge(cell, edge);
                // No door between the two cells counts as an open way; a door that is still moving
                // does not.
                const std::int32_t door = FindDoorBetween(cell, e.neighbour);
                const bool open = door < 0 || g_Doors[door].state == kDoorFullyOpen;
                if (e.neighbour >= 0 && open && PlayerInFront(e) && ProbesBeyond(ch, e))
                    shown = e.neighbour;
            }
        }
        if (shown != ch.position.cell) {
            ChangeWalkerCell(ch, shown);
            // The list may have lost this figure.
            if (i < g_visibleFigureCount && g_visibleFigures[i] != ch.index) --i;
        }
    }
}

} // namespace

std::int32_t g_SceneReload = 0;

// Decides who moves a walker: SteerAndStep moves a shown figure, StepWalker one that is not.
bool FigureShown(const Character& ch) {
    return ch.position.deck == g_CurrentDeck && (ch.figure.flags & FigureFlag::kShown);
}

std::int32_t VisibleFigureCount() {
    return g_visibleFigureCount;
}

std::int32_t VisibleFigure(std::int32_t i) {
    return i >= 0 && i < g_visibleFigureCount ? g_visibleFigures[i] : -1;
}

// Changes the cell and takes the limb group along, showing or hiding the figure as the new cell
// requires. Without an attached root, the cell number is all that changes.
void ChangeWalkerCell(Character& ch, std::int32_t cell) {
    const std::int32_t old = ch.position.cell;
    ch.position.cell = static_cast<std::uint16_t>(cell);
    if (ch.figure.rootSlot < 0) return;
    ShowFigureForCell(ch, cell);
    if (ch.figure.flags & FigureFlag::kShown) {
        if (CellHas(cell, CellFlag::kVisible)) {
            RemoveCellGroup(ch.figure.limbGroup, old);
            AddCellGroup(ch.figure.limbGroup, cell);
        } else {
            // The old cell is put back for the call, because HideWalkerFigure takes the limb group
            // out of the cell named by position.cell.
            ch.position.cell = static_cast<std::uint16_t>(old);
            HideWalkerFigure(ch);
            ch.position.cell = static_cast<std::uint16_t>(cell);
        }
    } else if (CellHas(cell, CellFlag::kVisible)) {
        ShowWalkerFigure(ch);
    }
}

void AttachWalkerFigure(Character& ch) {
    if (ch.position.deck != g_CurrentDeck || ch.index == kPlayerCharacter) return;
    if (ch.figure.rootSlot >= 0) return;
    const FigureMoment moment = MomentOf(ch.figure);
    AttachFigure(RootFrame(), ch.figure.bodyType, ch.figure);
    if (g_SceneReload) GoOnFrom(ch.figure, moment);
    ch.figure.characterIndex = ch.index;
    PlaceRoot(ch);
    SetRootRotation(ch);
    ShowFigureForCell(ch, ch.position.cell);
    if (CellHas(ch.position.cell, CellFlag::kVisible)) ShowWalkerFigure(ch);
}

void DetachWalkerFigure(Character& ch) {
    HideWalkerFigure(ch);
    UnloadFigureLimbs(ch.figure);
    if (ch.figure.rootSlot >= 0 || ch.figure.rootFrame != nullptr) DetachFigure(ch.figure);
}

void AttachDeckFigures() {
    const DeckListEntry* list = DeckListOf(g_CurrentDeck);
    for (std::int32_t i = 0; list != nullptr && i < list->count; ++i)
        AttachWalkerFigure(Ch(list->characters[i]));
}

// The list is looked up from g_CurrentDeck, so this has to run while that still names the deck
// being left.
void DetachDeckFigures() {
    const DeckListEntry* list = DeckListOf(g_CurrentDeck);
    for (std::int32_t i = 0; list != nullptr && i < list->count; ++i)
        if (list->characters[i] != kPlayerCharacter) DetachWalkerFigure(Ch(list->characters[i]));
    g_visibleFigureCount = 0;
}

// Turns by at most 80 a call, the shorter way round. From 4000 to a wanted 100 the heading goes to
// 4080, then 4160 & 4095 = 64, and the last 36 are taken at once.
void TurnCharacter(Character& ch, std::int32_t setFlags) {
    if (ch.position.deck != g_CurrentDeck) return;
    Walker& w = ch.walker;
    Figure& f = ch.figure;
    const std::int32_t d = Wrap(w.wantedHeading - w.heading);
    // The turning flags are set before the kMayTurn test, so they follow the difference even while
    // the heading is held. A difference of 340 or less sets neither.
    if (setFlags) {
        f.flags &=
            static_cast<std::uint8_t>(~(FigureFlag::kTurningRight | FigureFlag::kTurningLeft));
        if (d > kWaitTurn) f.flags |= FigureFlag::kTurningRight;
        if (d < -kWaitTurn) f.flags |= FigureFlag::kTurningLeft;
    }
    if (!(f.flags & FigureFlag::kMayTurn)) return;
    if (std::abs(d) <= kTurnStep)
        w.heading = w.wantedHeading;
    else
        w.heading =
            static_cast<std::int16_t>((w.heading + (d > 0 ? kTurnStep : -kTurnStep)) & 4095);
    if (ch.index != kPlayerCharacter) SetRootRotation(ch);
}

// Answers 0, with the heading unchanged, when the wanted animation cannot turn. A shown figure is
// measured from its root's position, others from the stored one.
std::int32_t FaceCharacterTowards(Character& ch, std::int32_t x, std::int32_t y) {
    std::int32_t fx = ch.position.x, fy = ch.position.y;
    if (FigureShown(ch)) GetFigureRootPosition(ch.figure, fx, fy);
    if (!WantedAnimationCanTurn(ch.figure)) return 0;
    // ratan2 counts from the x axis, headings from the y axis the other way round: a target along
    // +y gives 1024 - 1024 = 0, one along +x gives 1024 - 0 = 1024.
    ch.walker.wantedHeading = static_cast<std::int16_t>((1024 - ratan2(y - fy, x - fx)) & 4095);
    TurnCharacter(ch, 1);
    return 1;
}

void FaceCellPoint(std::int32_t character) {
    if (character < 0 || character >= kCharacterCount) return;
    Character& ch = Ch(character);
    std::int16_t x = 0, y = 0;
    if (ch.position.deck != g_CurrentDeck || !LoadedDeck().CellPoint(ch.position.cell, x, y))
        return;
    FaceCharacterTowards(ch, x, y);
}

void StepCharacters() {
    Character& player = *g_PlayerCharacter;
    player.position.x = static_cast<std::int16_t>(g_CameraX);
    player.position.y = static_cast<std::int16_t>(g_CameraY);
    player.position.cell = static_cast<std::uint16_t>(g_CurrentCell);
    player.position.deck = static_cast<std::uint8_t>(g_CurrentDeck);
    player.walker.heading = static_cast<std::int16_t>(g_PlayerHeading & 4095);
    if (!g_SceneReload) PlayArrivalSound();
    for (std::int32_t c = kFirstWalker; c < kCharacterCount; ++c) {
        Character& ch = Ch(c);
        if (!ch.active) continue;
        const std::uint16_t flags = ch.walker.flags;
        const bool moving = (flags & WalkerFlag::kWalking) && !(flags & WalkerFlag::kHalted);
        // Walkers on other decks are stepped too. StepWalker may change the character's deck or
        // end its walk, so both are read again below instead of using the copied flags.
        if (moving && !g_SceneReload) StepWalker(ch);
        if (ch.position.deck != g_CurrentDeck || ch.figure.rootSlot < 0) continue;
        if ((ch.figure.flags & FigureFlag::kShown) && !g_SceneReload) {
            TurnCharacter(ch, 1);
            if ((ch.figure.flags & FigureFlag::kMayStep) &&
                (ch.walker.flags & WalkerFlag::kWalking) &&
                !(ch.walker.flags & WalkerFlag::kHalted))
                SteerAndStep(ch);
        }
        // Each of these calls can change kShown, so the flag is read afresh before hiding and
        // before showing.
        ShowFigureForCell(ch, ch.position.cell);
        const bool visible = CellHas(ch.position.cell, CellFlag::kVisible);
        if ((ch.figure.flags & FigureFlag::kShown) && !visible) HideWalkerFigure(ch);
        if (!(ch.figure.flags & FigureFlag::kShown) && visible) ShowWalkerFigure(ch);
    }
    for (std::int32_t i = 0; i < g_visibleFigureCount; ++i)
        PlaceRoot(Ch(g_visibleFigures[i]));
    if (!g_SceneReload) TrackFigureCells();
}

void UpdateDoors() {
    for (std::int32_t i = 0; i < g_visibleFigureCount; ++i) {
        const Character& ch = Ch(g_visibleFigures[i]);
        // A door is found through one cell's record and names the other as its key cell, so the
        // pair is tried in both orders.
        const std::int32_t cells[2][2] = {{ch.walker.cell, ch.walker.nextCell},
                                          {ch.walker.nextCell, ch.walker.cell}};
        for (const auto& pair : cells) {
            if (pair[0] >= kMaxDeckCells) continue;
            const std::int32_t d = g_Cells[pair[0]].door;
            if (d < 0 || d >= g_DoorCount) continue;
            const Door& door = g_Doors[d];
            if (door.keyCell != pair[1]) continue;
            if (door.locked && !(ch.flags & CharacterFlag::kPassesLockedDoors)) continue;
            if (std::abs(ch.position.x - door.x) + std::abs(ch.position.y - door.y) > kDoorReach)
                continue;
            // Restarts the full time on each call with a figure in reach, so the door's time runs
            // from the last one.
            g_DoorTimers[d] = kDoorOpenFrames;
        }
    }
}

std::int32_t FindCharacterAhead() {
    const std::int32_t here = GetDeckCellLocation(g_CurrentDeck, g_CurrentCell);
    // nearest starts at the reach, so a character has to be closer than 600; at equal distances
    // the first found stays.
    std::int32_t best = -1, nearest = kFigureAheadReach;
    for (std::int32_t i = 0; i < g_visibleFigureCount; ++i) {
        const Character& ch = Ch(g_visibleFigures[i]);
        if (ch.conversation.inTalk) continue;
        std::int32_t x = 0, y = 0;
        GetFigureRootPosition(ch.figure, x, y);
        const std::int32_t d = DistanceFromPointAhead(x, y);
        if (d == 0 || d >= nearest || GetDeckCellLocation(g_CurrentDeck, ch.position.cell) != here)
            continue;
        best = ch.index;
        nearest = d;
    }
    // These two are tried by their stored positions, without needing a shown figure and without
    // the location test.
    for (const std::int32_t c : {kComputerCharacter, kGuideCharacter}) {
        const Character& ch = Ch(c);
        if (ch.position.deck != g_CurrentDeck || ch.conversation.inTalk) continue;
        const std::int32_t d = DistanceFromPointAhead(ch.position.x, ch.position.y);
        if (d != 0 && d < nearest) {
            best = c;
            nearest = d;
        }
    }
    return best;
}

std::int32_t PickCharacterAt(std::int32_t x, std::int32_t y, std::int32_t skip) {
    std::int32_t best = -1;
    std::int64_t bestScore = 0;
    ScreenPlace bestPlace;
    const auto consider = [&](const ScreenPlace& place, std::int32_t c) {
        if (place.code != kPlaceOnScreen || c == skip) return;
        // Lower is better: 10 off at depth 1600 scores 10 * 100 = 1000 and beats 4 off at depth
        // 4800 with 4 * 300 = 1200. No upper limit applies, so a character on screen can be picked
        // far from the pointer.
        const std::int64_t score =
            std::int64_t{std::abs(place.x - x) + std::abs(place.y - y)} * (place.depth >> 4);
        if (best >= 0 && score >= bestScore) return;
        best = c;
        bestScore = score;
        bestPlace = place;
    };
    for (std::int32_t i = 0; i < g_visibleFigureCount; ++i) {
        ScreenPlace place;
        GetFigurePickPoint(Ch(g_visibleFigures[i]).figure, place);
        consider(place, g_visibleFigures[i]);
    }
    if (g_CurrentDeck == kComputerDeck && g_CurrentCell == kComputerCell) {
        ScreenPlace place;
        LongVector point{kComputerAt, kComputerPickHeight, kComputerPickY};
        ProjectFramePoint(RootFrame(), place, point);
        consider(place, kComputerCharacter);
    }
    if (best < 0) return -1;
    // Set on a hit alone; a miss leaves the highlight and its place as they were.
    g_PickHighlight = 1;
    SetPickScreenPlace(bestPlace);
    return best;
}
