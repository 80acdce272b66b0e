// The crew's Activity queues: the 16-byte Activity record and its fields, the shared pool of 256
// records with its free list, creating, inserting, removing and stepping Activities, the type
// handlers' tables, and the pool's section of the saved game.
#pragma once

#include <cstdint>

struct Character;

constexpr std::uint16_t kNoActivity = 0xFFFF;
constexpr std::int32_t kActivityPoolSize = 256;
constexpr std::int32_t kActivityTypeCount = 29;
// The pool's saved form: free head, free count, then every record as it lies.
constexpr std::int32_t kActivitySaveBytes = 4 + kActivityPoolSize * 16;

// Activity types.
namespace ActivityKind {
constexpr std::int32_t kAsk = 0;
constexpr std::int32_t kCollect = 1;
constexpr std::int32_t kTalk = 2;
constexpr std::int32_t kPlaySequence = 3;
constexpr std::int32_t kPutDown = 4;
constexpr std::int32_t kFetch = 5;
constexpr std::int32_t kSeek = 6;
constexpr std::int32_t kRepair = 7;
constexpr std::int32_t kRepairVariant = 8;
constexpr std::int32_t kGoTo = 9;
constexpr std::int32_t kGoToPlace = 10;
constexpr std::int32_t kFirstListening = 11; // 11..13: leading another character somewhere
constexpr std::int32_t kLeadToKind = 11;
constexpr std::int32_t kFollow = 12; // leading to a person
constexpr std::int32_t kLeadToLocation = 13;
constexpr std::int32_t kLastListening = 13;
constexpr std::int32_t kTellStatement = 14;
constexpr std::int32_t kReceive = 15;
constexpr std::int32_t kGoAndSay = 16;
constexpr std::int32_t kResume = 17;
constexpr std::int32_t kGiveCommand = 18;
constexpr std::int32_t kPose = 19;
constexpr std::int32_t kTakeTo = 20;
constexpr std::int32_t kTakeToVariant = 21;
constexpr std::int32_t kFindAndTell = 22;
constexpr std::int32_t kUse = 23;
constexpr std::int32_t kWorkMachine = 24;
constexpr std::int32_t kUseOnKind = 25;
constexpr std::int32_t kUseOnPerson = 26;
constexpr std::int32_t kUseAtLocation = 27;
constexpr std::int32_t kRefused = 28;
} // namespace ActivityKind

// Target b of an errand whose item kind the actor holds itself (it names no place to walk to).
constexpr std::int32_t kHeldItemPlace = 1025;

// The state word's values the pool itself reads.
constexpr std::uint32_t kActivityDone = 33;
constexpr std::uint32_t kActivityWorkStopped = 31;

// One queued Activity: four little-endian words whose fields are read and written by shift and
// mask, so the record is saved and loaded exactly as it lies.
//   word 0: target a (0..11), target b (12..23), next record (24..31)
//   word 1: in use (0), actor (1..6), other character (7..12), command answered (13), asking
//           (14), priority (15..17), type (18..23), last (24), found (25), started (26),
//           retry count (27..29)
//   word 2: target c (0..11), target d (12..23), on hold (24), fetched (25), halted (26),
//           persistent (27), held (28, 29), routine activity (31)
//   word 3: the type handler's state (33 finished, 31 machine work stopped)
struct Activity {
    std::uint32_t words[4] = {};

    static constexpr std::uint32_t Mask(std::int32_t bits) {
        return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    }
    constexpr std::uint32_t Get(std::int32_t word, std::int32_t shift, std::int32_t bits) const {
        return words[word] >> shift & Mask(bits);
    }
    constexpr void Set(std::int32_t word, std::int32_t shift, std::int32_t bits,
                       std::uint32_t value) {
        const std::uint32_t mask = Mask(bits) << shift;
        words[word] = (words[word] & ~mask) | (value << shift & mask);
    }
    constexpr bool Bit(std::int32_t word, std::int32_t bit) const { return Get(word, bit, 1); }
    constexpr void SetBit(std::int32_t word, std::int32_t bit, bool on) {
        Set(word, bit, 1, on ? 1 : 0);
    }

    constexpr std::uint32_t TargetA() const { return Get(0, 0, 12); }
    constexpr void SetTargetA(std::uint32_t v) { Set(0, 0, 12, v); }
    constexpr std::uint32_t TargetB() const { return Get(0, 12, 12); }
    constexpr void SetTargetB(std::uint32_t v) { Set(0, 12, 12, v); }
    constexpr std::uint32_t Next() const { return Get(0, 24, 8); }
    constexpr void SetNext(std::uint32_t v) { Set(0, 24, 8, v); }

    constexpr bool InUse() const { return Bit(1, 0); }
    constexpr void SetInUse(bool on) { SetBit(1, 0, on); }
    constexpr std::uint32_t Actor() const { return Get(1, 1, 6); }
    constexpr void SetActor(std::uint32_t v) { Set(1, 1, 6, v); }
    constexpr std::uint32_t Other() const { return Get(1, 7, 6); }
    constexpr void SetOther(std::uint32_t v) { Set(1, 7, 6, v); }
    constexpr bool CommandAnswered() const { return Bit(1, 13); }
    constexpr void SetCommandAnswered(bool on) { SetBit(1, 13, on); }
    constexpr bool Asking() const { return Bit(1, 14); }
    constexpr void SetAsking(bool on) { SetBit(1, 14, on); }
    constexpr std::uint32_t Priority() const { return Get(1, 15, 3); }
    constexpr void SetPriority(std::uint32_t v) { Set(1, 15, 3, v); }
    constexpr std::uint32_t Type() const { return Get(1, 18, 6); }
    constexpr void SetType(std::uint32_t v) { Set(1, 18, 6, v); }
    constexpr bool Last() const { return Bit(1, 24); }
    constexpr void SetLast(bool on) { SetBit(1, 24, on); }
    constexpr bool Found() const { return Bit(1, 25); }
    constexpr void SetFound(bool on) { SetBit(1, 25, on); }
    constexpr bool Started() const { return Bit(1, 26); }
    constexpr void SetStarted(bool on) { SetBit(1, 26, on); }
    constexpr std::uint32_t Retries() const { return Get(1, 27, 3); }
    constexpr void SetRetries(std::uint32_t v) { Set(1, 27, 3, v); }

    constexpr std::uint32_t TargetC() const { return Get(2, 0, 12); }
    constexpr void SetTargetC(std::uint32_t v) { Set(2, 0, 12, v); }
    constexpr std::uint32_t TargetD() const { return Get(2, 12, 12); }
    constexpr void SetTargetD(std::uint32_t v) { Set(2, 12, 12, v); }
    constexpr bool OnHold() const { return Bit(2, 24); }
    constexpr void SetOnHold(bool on) { SetBit(2, 24, on); }
    constexpr bool Fetched() const { return Bit(2, 25); }
    constexpr void SetFetched(bool on) { SetBit(2, 25, on); }
    constexpr bool Halted() const { return Bit(2, 26); }
    constexpr void SetHalted(bool on) { SetBit(2, 26, on); }
    // Persistent: kept at the head, held, when done (bit 27 of word 2).
    constexpr bool Persistent() const { return Bit(2, 27); }
    constexpr void SetPersistent(bool on) { SetBit(2, 27, on); }
    // Held: done and kept (bit 28 of word 2); while bit 29 is set the handlers no longer run
    // and the step only decides whether to finish it. Both are set together when a persistent
    // Activity is done.
    constexpr bool Held() const { return Bit(2, 28); }
    constexpr bool HeldState() const { return Bit(2, 29); }
    constexpr void SetHeld(bool on) { Set(2, 28, 2, on ? 3 : 0); }
    // Lets a held Activity go: its next step finishes it.
    constexpr void ReleaseHeld() { Set(2, 28, 2, 2); }
    // Created by the character's routine script (bit 31 of word 2).
    constexpr bool Routine() const { return Bit(2, 31); }
    constexpr void SetRoutine(bool on) { SetBit(2, 31, on); }

    constexpr std::uint32_t State() const { return words[3]; }
    constexpr void SetState(std::uint32_t v) { words[3] = v; }
};
static_assert(sizeof(Activity) == 16);

// A request for an Activity, in its fields' order.
struct ActivitySpec {
    std::int32_t type = 0;
    std::int32_t other = 0;
    std::int32_t actor = 0;
    std::int32_t targetA = 0;
    std::int32_t targetB = 0;
    std::int32_t targetC = 0;
    std::int32_t targetD = 0;
    std::int32_t priorityBias = 0;
};

// The pool: its records, the free list's head and the number of free records.
struct ActivityPool {
    Activity records[kActivityPoolSize];
    std::uint16_t freeHead = 0;
    std::int32_t freeCount = 0;
};
extern ActivityPool g_ActivityPool;

// CheckActivity's answers besides an equal Activity's 0xF000 | index.
constexpr std::uint16_t kActivityRefused = 0xFFFF;
constexpr std::uint16_t kActivityGoAhead = 1;
constexpr std::uint16_t kActivityEqualMark = 0xF000;

// Links every record into the free cycle, 255 free.
void InitActivityPool();
// The new Activity's index, an equal one's, or 0xFFFF when refused.
std::uint16_t CreateActivity(const ActivitySpec& spec, std::int32_t priority,
                             std::int32_t routineFlag);
// 0xFFFF refuse, 0xF000 | index an equal Activity is queued, 1 go ahead.
std::uint16_t CheckActivity(const ActivitySpec& spec, std::int32_t priority);
// Takes a free record and queues it for the character by priority; 0xFFFF when none is free.
std::uint16_t AllocActivity(Character& ch, std::int32_t priority);
// Queues record `index` into the character's non-empty queue by priority.
void InsertActivity(std::uint16_t index, Character& ch, std::int32_t priority);
// Queues record `index` after the last record from `record` on whose priority is <= `priority`.
void InsertAfter(std::uint16_t index, std::uint16_t record, std::int32_t priority);
void FillActivity(Activity& record, const ActivitySpec& spec, std::int32_t priority,
                  std::int32_t routineFlag);
void FreeActivity(std::uint16_t index);
// The record whose next is `index` in the character's chain (or the free chain), 0xFFFF none.
std::uint16_t PrevActivity(std::uint16_t index, const Character& ch);
// Unlinks and frees one Activity of the character.
void RemoveActivity(std::uint16_t index, Character& ch);
// Removes from `index` to the end of the chain: everything with keep mode 0; with a keep mode,
// the routine activities when `routineOnly`, else the ones not persistent unless
// `keepPersistent`.
void RemoveActivitiesFrom(std::uint16_t index, Character& ch, std::int32_t keepMode,
                          std::int32_t keepPersistent, std::int32_t routineOnly);
void RemoveAllActivities(Character& ch);
// Marks the record started and runs its type's start handler.
std::int32_t StartActivity(Activity& record);
// One activity step of the queue that starts at `first`.
void StepActivities(std::uint16_t first);
void FinishActivity(Activity& record, std::uint16_t index);
// The pool's section of the saved game, through the save stream.
void SaveActivities();
void LoadActivities();

// The character whose queue holds the Activity.
Character& ActorOf(const Activity& record);
// The record at an index in use, or null.
Activity* ActivityAt(std::uint16_t index);
// The character's first Activity, or null.
Activity* FirstActivity(const Character& ch);
// The Activity after `index` in its chain (null when it is the last).
Activity* ActivityAfter(std::uint16_t index);
// The first Activity of the character's queue that matches, 0xFFFF none.
std::uint16_t FindActivity(const Character& ch, bool (*match)(const Activity& record));
// How many Activities the character's queue holds.
std::int32_t CountActivities(const Character& ch);
// The Activity's type, other character and first target; -1 for an index not in use.
std::int32_t ActivityType(std::uint16_t index);
std::int32_t ActivityOther(std::uint16_t index);
std::int32_t ActivityTargetA(std::uint16_t index);

// The type handlers: a start handler answers 1 when the Activity may be stepped, a step handler
// 1 when it is done.
using ActivityHandler = std::int32_t (*)(Activity& record);
extern const ActivityHandler g_ActivityStartHandlers[kActivityTypeCount];
extern const ActivityHandler g_ActivityStepHandlers[kActivityTypeCount];

// The verb a character is ordered with for an Activity type (order code 29: verb 68).
std::int32_t ActivityVerb(std::int32_t type);
// The object reference kind bits (0 character, 0x4000 item kind, 0x8000 location) of a verb's
// object in slot 0 or 1.
std::uint16_t ObjectKindForVerb(std::int32_t sentenceClass, std::int32_t verb, std::int32_t slot);
