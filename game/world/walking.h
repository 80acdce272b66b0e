// The walking characters: walk requests to cells, points, places and job points, their routes
// followed segment by segment every frame, lifts between decks, arrival at places, placing a
// character at once, turning, their figures on the current deck, and picking a character.
#pragma once

#include <cstdint>

struct Character;
struct Position;

// Walk requests. A request for a deck outside 1..12 (a walk to a point or a place also refuses
// deck 0, a walk to a cell takes the codes deck << 8 | cell from 256 to 3327) or a deck closed
// to the character is refused: walking stops and the refused flag is set.
void WalkToCell(Character& ch, std::int32_t code, std::int32_t animation, std::int32_t heading);
void WalkToPoint(Character& ch, const Position& position, std::int32_t animation,
                 std::int32_t heading);
// Animation -1 and heading -1 take the place's own.
void WalkToPlace(Character& ch, std::int32_t deck, std::int32_t place, std::int32_t animation,
                 std::int32_t heading);
void WalkToJobPoint(Character& ch, std::int32_t job);
// The next point of the job in turn: the counter moves on (round the job's points) and the
// point's value x 32 is stored.
void WalkToNextJobPoint(std::int32_t& counter, std::int32_t& value, Character& ch,
                        std::int32_t job);
// The common tail of the walks: on the character's deck it starts the walk; to another deck it
// first walks to the station of a lift shaft.
void WalkToDeck(Character& ch, std::int32_t deck, std::int32_t target);
// Starts the walk to the goal place (or, in link-target mode, the walker's target link) on the
// character's deck.
void StartWalk(Character& ch, std::int32_t goal);
// Sets up the walker's next segment on its current link.
void FollowLink(Character& ch);
// Segment k (in walking order) of the link as the reference walks it; -1 outside.
std::int32_t LinkSegment(std::int32_t reference, std::int32_t k);
// Refuses or stops a walk: walking cleared, the refused flag set.
void RefuseWalk(Character& ch);
// 1 when the deck is closed to the character: another deck than its own whose closed byte is
// set, unless its current Activity lets it pass closed decks.
std::int32_t IsDeckClosedTo(const Character& ch, std::int32_t deck);
// Takes a queued character out of its lift queue.
void LeaveLiftQueue(Character& ch);
// The key of the walk's target place, or for a walk to a cell or point the target segment's
// cell.
std::int32_t GetWalkDestination(const Character& ch);

// One frame of a walking, not halted character: its lift states, its arrival, its next
// segment, and (without a shown figure) its step.
void StepWalker(Character& ch);
// The walker has reached the end of its route.
void ArriveAtPlace(Character& ch);

// Puts a character at once at the position: the player moves there; another character stands
// on a place of the position's cell chosen as ChooseWaypoint chooses (n), its figure attached
// when it is on the current deck.
void PlaceCharacter(Character& ch, const Position& position, std::int32_t n);
// The walker takes the place and stands on it with the place's heading; with n = -1 an occupied
// place puts it aside. Adds it to its deck's list.
void PlaceWalker(Character& ch, const Position& position, std::int32_t place, std::int32_t n);
// At a new game: every walking character stands on the best place of its cell; the station's
// computer and the guide have their fixed places.
void InitWalkers();

// Turns the character's heading towards its wanted heading, 80 a frame while its figure may
// turn; with `setFlags` the figure's turning flags follow the turn left.
void TurnCharacter(Character& ch, std::int32_t setFlags);
// Turns the character to face the point: 0 when its figure cannot turn now.
std::int32_t FaceCharacterTowards(Character& ch, std::int32_t x, std::int32_t y);
// A character on the current deck turns to face the deck's point of the cell it stands in.
void FaceCellPoint(std::int32_t character);
// Whether the character's figure is shown on the current deck (its root then stands at the
// character's position).
bool FigureShown(const Character& ch);

// Every frame: the walking characters step; on the current deck their figures turn, step with
// steering, show in the visible cells and keep to the right cell at doorways.
void StepCharacters();
// Set while the deck is loaded again around a save or a load, for the same moment of the game:
// the step then only puts the figures in place (no one walks, turns or changes cell), and a
// figure attached or shown keeps the sequence, frame and motion it had.
extern std::int32_t g_SceneReload;
// Every frame: characters whose figures are shown open the doors they approach (a locked door
// only for one that passes locked doors).
void UpdateDoors();
// With the deck's loading and unloading: the figures of the characters on its list.
void AttachDeckFigures();
void DetachDeckFigures();
// The characters whose figures are shown, in order of showing (at most 64).
std::int32_t VisibleFigureCount();
std::int32_t VisibleFigure(std::int32_t i);
// The character nearest the point ahead of the player, in the player's Location and not
// talking (the computer and the guide when nearer), or -1.
std::int32_t FindCharacterAhead();
// The character whose figure is under the screen point (the skipped one aside), or -1; sets the
// pick highlight.
std::int32_t PickCharacterAt(std::int32_t x, std::int32_t y, std::int32_t skip);
