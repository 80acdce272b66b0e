// The moves the Activity handlers share (walking with the crowd limits, looking for an item kind
// or a person, fetching, meeting, handing items over) and the handlers of each type, which the
// handler tables gather.
#pragma once

#include <cstdint>

#include "crew/activities.h"

struct Character;
struct Position;
struct TaggedValue;

// Doing kinds the handlers set.
namespace DoingKind {
constexpr std::uint16_t kLookForKind = 0;
constexpr std::uint16_t kLookForPerson = 1;
constexpr std::uint16_t kGoToPlace = 4;
constexpr std::uint16_t kFetch = 8;
constexpr std::uint16_t kGoToMachine = 10;
constexpr std::uint16_t kWorkMachine = 11;
constexpr std::uint16_t kRepair = 12;
constexpr std::uint16_t kPose = 13;
constexpr std::uint16_t kAsk = 14;
constexpr std::uint16_t kNothing = 15;
} // namespace DoingKind

// Each activity step of a character counts this many frames off its countdowns.
constexpr std::int32_t kActivityStepFrames = 8;

// The object reference kind bits of an item kind and a Location.
constexpr std::uint16_t kRefItemKind = 0x4000;
constexpr std::uint16_t kRefLocation = 0x8000;

// The figure sequences of the hand-over gestures and of standing.
constexpr std::int32_t kSequenceTake = 35;
constexpr std::int32_t kSequenceGive = 36;
constexpr std::int32_t kSequenceStand = 2;

// HandOver's modes.
namespace HandOverMode {
constexpr std::int32_t kTake = 0;
constexpr std::int32_t kDrop = 1;
constexpr std::int32_t kGive = 2;
constexpr std::int32_t kGesture = 3;
constexpr std::int32_t kPlay = 4;
} // namespace HandOverMode

// Gives up: the Activity ends at its next step. Answers 0.
std::int32_t GiveUp(Activity& record);
// The cell code (deck << 8 | cell) of a Location.
std::int32_t LocationCellCode(std::int32_t location);
// Whether the character's figure is shown and plays something else than standing.
bool FigureBusy(const Character& ch);

// 1 while the actor still walks, or once it gave up under the crowd limits (state 33).
std::int32_t WalkCheck(Activity& record);
// One try to walk where the actor believes the item kind (fact 25) or person (fact 26) to be: 1
// walking, 0 given up (state 33) after the third try or when it knows no place.
std::int32_t GoToKnownPlace(Activity& record, Character& ch, std::int32_t type,
                            std::int32_t subject);
std::int32_t StartFetch(Activity& record, std::int32_t kind);
std::int32_t StartSeek(Activity& record, std::int32_t person);
// Looks for the kind in the actor's cell: 1 found (d the instance).
std::int32_t LookForKind(Activity& record, Character& ch, std::int32_t kind);
// Looks for the kind and walks to a found instance: 1 when the search is over (the fetched flag
// tells whether an instance was reached).
std::int32_t FetchStep(Activity& record, std::int32_t kind);
// 1 once the actor came within reach of the target.
std::int32_t ApproachCharacter(Activity& record, Character& ch, Character& target);
// 1 once the actor met the target and the target is free to talk.
std::int32_t MeetStep(Activity& record, std::int32_t target);
// The gesture and then the item's take, drop or give: 1 when done.
std::int32_t HandOver(Activity& record, std::int32_t mode, std::int32_t sequence);
void ResetFetchFlags(Activity& record);
// Raises the item-used event for the item kind a at the actor's Location.
void FireItemUsed(Activity& record, Character& ch, const TaggedValue& target);
// The cell code (deck << 8 | cell) of a position.
std::int32_t CellCode(const Position& position);
bool Holds(const Character& ch, std::int32_t kind);
// The actor says a line of the class and verb with two objects and a grade to the listener.
void Say(Character& ch, std::int32_t listener, std::int32_t sentenceClass, std::int32_t verb,
         std::uint16_t first, std::uint16_t second, std::int32_t grade);

// The handlers of each type (the tables gather them).
std::int32_t StartAsk(Activity& record);
std::int32_t StepAsk(Activity& record);
std::int32_t StartCollect(Activity& record);
std::int32_t StepCollect(Activity& record);
std::int32_t StartGesture(Activity& record);
std::int32_t StepPlaySequence(Activity& record);
std::int32_t StartPutDown(Activity& record);
std::int32_t StepPutDown(Activity& record);
std::int32_t StartFetchKind(Activity& record);
std::int32_t StepFetchKind(Activity& record);
std::int32_t StartSeekPerson(Activity& record);
std::int32_t StepSeekPerson(Activity& record);
std::int32_t StartRepair(Activity& record);
std::int32_t StepRepair(Activity& record);
// A repair taken away before it ends hands its machine back: the repairer's mark and the
// skill the machine worked at go.
void DropRepair(const Activity& record);
std::int32_t StartGuide(Activity& record);
std::int32_t Guide(Activity& record);
// Walks to the cell where the actor believes the person to be (target b).
std::int32_t StartWalkToBelieved(Activity& record);
std::int32_t StepTellStatement(Activity& record);
std::int32_t StepGiveCommand(Activity& record);
std::int32_t StartReceive(Activity& record);
std::int32_t StepReceive(Activity& record);
std::int32_t StartGoAndSay(Activity& record);
std::int32_t StepGoAndSay(Activity& record);
std::int32_t StartTakeTo(Activity& record);
std::int32_t StepTakeTo(Activity& record);
std::int32_t StartFindAndTell(Activity& record);
std::int32_t StepFindAndTell(Activity& record);
std::int32_t StartErrand(Activity& record);
std::int32_t Errand(Activity& record);
std::int32_t StartGoTo(Activity& record);
std::int32_t StepGoTo(Activity& record);
std::int32_t StartGoToPlace(Activity& record);
std::int32_t StepGoToPlace(Activity& record);
std::int32_t StartPose(Activity& record);
std::int32_t StepPose(Activity& record);
std::int32_t StartWorkMachine(Activity& record);
std::int32_t StepWorkMachine(Activity& record);
