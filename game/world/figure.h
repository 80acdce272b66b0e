// The figure of a character: the frames, draw slots and animation state of its body, and its
// four saved bytes.
#pragma once

#include <cstdint>
#include <span>

#include "world/block_fields.h"

struct CoordFrame;

constexpr std::int32_t kFigureLimbs = 15;
constexpr std::int32_t kFigureBlockSize = 80;

// Figure flag bits.
namespace FigureFlag {
constexpr std::uint8_t kShown = 0x1; // limbs attached
constexpr std::uint8_t kMayStep = 0x2;
constexpr std::uint8_t kTurningRight = 0x4;
constexpr std::uint8_t kTurningLeft = 0x8;
constexpr std::uint8_t kLimbModelsLoaded = 0x10;
constexpr std::uint8_t kMayTurn = 0x20;
constexpr std::uint8_t kNoRandomIdles = 0x40;
} // namespace FigureFlag

// Animation groups the crew code asks for.
namespace FigureAnimation {
constexpr std::int32_t kWalk = 0;
constexpr std::int32_t kStand = 2;
constexpr std::int32_t kLying = 5;
// Played facing the point of the character's cell.
constexpr std::int32_t kFaceCellPoint = 6;
} // namespace FigureAnimation

struct Figure {
    CoordFrame* rootFrame = nullptr;
    CoordFrame* limbFrames[kFigureLimbs] = {};
    std::int16_t rootSlot = -1;
    std::int16_t limbGroup = -1; // -1 while not shown
    std::int32_t wantedAnimation = 0;
    std::uint8_t bodyType = 0; // 0 male, 1 female, 2 droid
    std::uint8_t currentSequence = 0;
    std::uint8_t frame = 0;
    std::uint8_t holdCount = 0;
    std::uint8_t flags = 0;
    std::uint8_t costumeRow = 0;
    std::uint8_t oneShot = 255; // 255 none
    std::uint8_t characterIndex = 0;
};

// The figure's fields by their position in the 80-byte block of the game data (the 16 frame
// pointers at 0..63 lie only in memory).
std::span<const BlockField> FigureFields();

// Four bytes: the wanted animation's low byte, the current sequence, the frame, the one-shot.
// Loading sets the hold count to 1, so the figure moves on at its next step.
void SaveFigureState(const Figure& figure);
void LoadFigureState(Figure& figure);

// ---- The figure animation ----

struct ScreenPlace;

// The one-shot byte while none is pending.
constexpr std::uint8_t kNoOneShot = 255;

// At a new game: the body table gets the three sequence files' numbers again; the sequence
// files and ANIM.ASC load (a missing ANIM.ASC is reported and figures stand still); the limb
// pack loads and its 15 base limb models are registered.
void ResetFigureDefaults();
void LoadFigureSequences();
void LoadLimbModels();
// Each tick: clears ANIM.ASC's moved notice (its tables are offsets resolved at each use).
void RefreshFigureData();

// Set while figures may sound their footsteps (the deck loader clears it while it attaches the
// deck's figures).
extern std::int32_t g_FiguresMaySound;

// A root frame under the parent with a draw slot that steps the figure, the wanted animation's
// first sequence, no flags and no one-shot. The figure must stay where it is while attached.
void AttachFigure(CoordFrame* parent, std::int32_t bodyType, Figure& figure);
// Hides its limbs and frees the root slot and frame.
void DetachFigure(Figure& figure);
// The wanted animation's first sequence; a draw group with the root slot and 15 limb frames
// with their slots, dressed with the costume's models (or each limb's default model).
void ShowFigureLimbs(Figure& figure);
// Frees the limb slots, frames and the group.
void HideFigureLimbs(Figure& figure);
// Raise or lower the use counts of the costume's choices: the first use requests a choice's
// models from LIMBS.PCK, the last releases them.
void LoadFigureLimbs(Figure& figure);
void UnloadFigureLimbs(Figure& figure);
// How many figures use a costume choice's models; and every choice's models released with
// their use counts cleared (at a new game and at the world's shutdown).
std::int32_t CostumeChoiceUses(std::int32_t group, std::int32_t choice);
void ReleaseCostumeModels();

void SetFigureAnimation(Figure& figure, std::int32_t animation);
// Plays the sequence from its first frame: a footstep when figures may sound and the new or
// the current sequence is one of the walk's.
void StartSequence(Figure& figure, std::int32_t sequence);
// One frame of the figure whose root slot this is (the slot's update), and of a figure.
void StepFigure(std::int32_t slot);
void StepFigureRecord(Figure& figure);
// Whether the figure's character already faces the heading it wants.
bool FigureFacesWantedHeading(const Figure& figure);

// The frame when the figure plays the sequence, else -1.
std::int32_t GetFigureSequenceFrame(const Figure& figure, std::int32_t sequence);
std::int32_t HasNoOneShot(const Figure& figure);
// Whether the wanted animation's first sequence may turn.
std::int32_t WantedAnimationCanTurn(const Figure& figure);
// The body's reference point (limb 3) in the root's parent: x and depth.
void GetFigureRootPosition(const Figure& figure, std::int32_t& x, std::int32_t& y);
// Limb 3's points (70, 0, 10) and (30, 0, 42) on the screen (code kPlaceNowhere while the
// limbs are not shown).
void GetFigurePickPoint(const Figure& figure, ScreenPlace& out);
void GetFigureSpeechPoint(const Figure& figure, ScreenPlace& out);
