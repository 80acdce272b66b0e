// Every Activity type from the order that makes it to its end, stepped with the walkers on the
// walkers' decks: where the items end up, what the actor learns and says, what it is doing on
// the way, the item-used events of its errands, and the figure's gestures around a hand-over.
#include <gtest/gtest.h>

#include <vector>

#include "activity_world.h"
#include "cleared_records.h"
#include "crew/activity_moves.h"
#include "crew/conversation_block.h"
#include "crew/crew_pending_record.h"
#include "crew/knowledge.h"
#include "crew/script_events.h"
#include "shell/game_config.h"
#include "world/game_clock.h"
#include "world/station_systems.h"

namespace world_test {
namespace {

constexpr std::int32_t kActor = 3;
constexpr std::int32_t kPerson = 4;
constexpr std::int32_t kGuest = 5;
// Item kinds: 130 lies in the dock's cell 3 (instance 200), the actor holds 131 (instance 201),
// 140 is nowhere. Instance 5 is a machine of kind 0 standing in cell 3; instance 6 a machine of
// a class that needs no kit.
constexpr std::int32_t kLying = 130;
constexpr std::int32_t kHeld = 131;
constexpr std::int32_t kNowhere = 140;
constexpr std::int32_t kLyingInstance = 200;
constexpr std::int32_t kHeldInstance = 201;
constexpr std::int32_t kMachine = 5;
constexpr std::int32_t kKitlessMachine = 6;
constexpr std::int32_t kCell1 = kDock << 8 | 1;
constexpr std::int32_t kCell2 = kDock << 8 | 2;
constexpr std::int32_t kCell7 = kDock << 8 | 7;

struct Line {
    std::int32_t sentenceClass = -1;
    std::int32_t verb = -1;
    std::int32_t listener = -1;
    std::int32_t first = -1;
    std::int32_t second = -1;
    std::int32_t grade = -1;
    bool operator==(const Line&) const = default;
};

struct Used {
    std::int32_t kind = -1;
    std::int32_t value = -1;
    bool operator==(const Used&) const = default;
};

class ActivityTypes : public ActivityWorld {
protected:
    ActivityTypes() {
        InitFacts();
        g_ItemKinds[0].itemClass = 0;
        g_ItemKinds[1].itemClass = 12;
        for (const std::int32_t kind : {kLying, kHeld, kNowhere})
            g_ItemKinds[kind].weight = 1;
        Lay(kLyingInstance, kLying, 3, 1000, 1000);
        Lay(kMachine, 0, 3, 1000, 1000);
        Lay(kKitlessMachine, 1, 3, 1000, 1000);
        Instance(kHeldInstance)->SetKind(kHeld);
        Instance(kHeldInstance)->SetHeld(true);
        Instance(kHeldInstance)->SetHolder(kActor);
        BuildItemChains();
        Stand(kActor, kDock, 0, 1);
        Stand(kGuest, kDock, 1, 1);
        Character& player = Ch(kPlayerCharacter);
        player.active = 1;
        // In the actor's cell, a little beyond its reach.
        player.position.Set(1000, 100, 1, kDock);
        crew_pending::ClearEventTrace();
    }

    static void Lay(std::int32_t instance, std::int32_t kind, std::int32_t cell, std::int16_t x,
                    std::int16_t y) {
        ItemInstance& item = *Instance(instance);
        item.SetKind(static_cast<std::uint16_t>(kind));
        item.SetHeld(false);
        item.SetHolder(static_cast<std::uint32_t>(kDock << 8 | cell));
        item.SetPlace(x, y);
    }

    // Steps the actor and the person until the Activity is done or the steps run out, and
    // keeps the actor's first line and the item-used events.
    std::int32_t Run(std::uint16_t at, std::int32_t steps) {
        std::int32_t n = 0;
        for (; n < steps && Record(at).InUse(); ++n) {
            Step(Ch(kActor));
            walked |= (Ch(kActor).walker.flags & WalkerFlag::kWalking) != 0;
            Collect();
            Step(Ch(kPerson));
            Step(Ch(kGuest));
            Collect();
        }
        return n;
    }

    void Collect() {
        for (std::int32_t e = 0; e < crew_pending::g_EventTraceCount; ++e) {
            const crew_pending::FiredEvent& f = crew_pending::g_EventTrace[e];
            if (f.event == kEventItemUsed && f.values[2].value == kActor)
                used.push_back({f.values[3].kind, f.values[3].value});
            if (f.event == kEventSay && f.values[0].value == kActor && said.verb < 0) {
                const Sentence& s = Ch(kActor).conversation.sentence;
                said = {s.sentenceClass, s.verb, s.listener, s.objects[0], s.objects[1], s.grade};
            }
        }
        crew_pending::ClearEventTrace();
    }

    bool walked = false;
    Line said;
    std::vector<Used> used;
};

// The actor's order, what it knows, where the person stands, and what comes of it.
struct Case {
    const char* name;
    std::int32_t type;
    std::int32_t a, b, c, d;
    std::int32_t other;
    std::int32_t personPlace; // the person's place on the dock: 7 in cell 7, 8 in cell 9
    std::int32_t knows;       // 0, or an item kind the actor believes to lie at `knownPlace`
    std::int32_t knownPlace;
    std::int32_t steps; // the steps it takes, 0 still going after 300, -1 not checked
    bool walks;
    std::int32_t doingOnTheWay; // the doing kind after the first step, -1 not checked
    std::int32_t actorCell;     // at the end, -1 not checked
    std::int32_t instance;      // and its holder at the end
    std::int32_t holder;
    Line said;
    std::vector<Used> used;
};

TEST_F(ActivityTypes, EachTypeFromItsOrderToItsEnd) {
    using namespace ActivityKind;
    const Line none;
    // clang-format off
    const Case cases[] = {
        {"collect a kind it holds", kCollect, kHeld, 0, 0, 0, 0, 7, 0, 0,
         1, false, -1, 1, kHeldInstance, kActor, none, {}},
        {"collect a kind it knows of nowhere", kCollect, kNowhere, 0, 0, 0, 0, 7, 0, 0,
         1, false, -1, 1, kLyingInstance, kCell3, none, {}},
        {"collect a kind where it lies", kCollect, kLying, 0, 0, 0, 0, 7, kLying, kCell3,
         -1, true, 0, 3, kLyingInstance, kActor, none, {}},
        {"fetch walks to the instance only", kFetch, kLying, 0, 0, 0, 0, 7, kLying, kCell3,
         -1, true, 0, 3, kLyingInstance, kCell3, none, {}},
        {"seek a person", kSeek, kPerson, 0, 0, 0, 0, 7, 0, 0,
         -1, true, 1, 7, -1, -1, none, {}},
        {"take a held kind to a crew member", kTakeTo, kHeld, 0, kPerson, 0, kPerson, 7, 0, 0,
         -1, true, 1, 7, kHeldInstance, kPerson, Line{1, 51, kPerson, 0x4000 | kHeld, 0, 1}, {}},
        {"take a held kind in the variant", kTakeToVariant, kHeld, 0, kPerson, 0, kPerson, 7, 0,
         0, -1, true, 1, 7, kHeldInstance, kPerson, Line{1, 51, kPerson, 0x4000 | kHeld, 0, 1}, {}},
        {"collect a kind and take it to a crew member", kTakeTo, kLying, 0, kPerson, 0, kPerson,
         7, kLying, kCell3, -1, true, 0, 7, kLyingInstance, kPerson,
         Line{1, 51, kPerson, 0x4000 | kLying, 0, 1}, {}},
        {"take a held kind to the player", kTakeTo, kHeld, 0, kPlayerCharacter, 0,
         kPlayerCharacter, 7, 0, 0,
         -1, true, 1, 1, kHeldInstance, kPlayerCharacter,
         Line{1, 51, kPlayerCharacter, 0x4000 | kHeld, 0, 1}, {}},
        {"use a held kind", kUse, kHeld, kHeldItemPlace, 0, 0, 0, 7, 0, 0,
         1, false, -1, 1, kHeldInstance, kActor, none, {Used{0, 0}}},
        {"use it on a kind lying elsewhere", kUseOnKind, kHeld, kHeldItemPlace, kLying, 0, 0, 7,
         kLying, kCell3,
         -1, true, -1, 3, kLyingInstance, kCell3, none, {Used{TaggedKind::kItem, kLying}}},
        {"use it on a person", kUseOnPerson, kHeld, kHeldItemPlace, kPerson, 0, 0, 7, 0, 0,
         -1, true, -1, 7, -1, -1, none, {Used{TaggedKind::kCharacter, kPerson}}},
        {"use it at a Location", kUseAtLocation, kHeld, kHeldItemPlace, 22, 0, 0, 7, 0, 0,
         -1, true, -1, 3, -1, -1, none, {Used{TaggedKind::kLocation, 22}}},
        {"lead a guest to a Location", kLeadToLocation, 22, kCell3, 0, 0, kGuest, 7, 0, 0,
         -1, true, 4, 3, -1, -1, Line{1, 78, kGuest, 0x8000 | 22, 0, 7}, {}},
        {"lead a guest to a person", kFollow, kPerson, kCell7, 0, 0, kGuest, 7, 0, 0,
         -1, true, 1, 7, -1, -1, Line{1, 77, kGuest, kPerson, 0, 7}, {}},
        {"a guest left behind", kLeadToLocation, 21, kDock << 8 | 8, 0, 0, kPerson, 8, 0, 0,
         -1, true, 4, -1, -1, -1, none, {}},
        {"lead a guest to a kind", kLeadToKind, kLying, kCell3, 0, 0, kGuest, 7, kLying, kCell3,
         -1, true, 0, 3, kLyingInstance, kCell3, Line{1, 76, kGuest, 0x4000 | kLying, 0, 7}, {}},
        {"ask a question", kAsk, kPerson, 1, 5, 6, 0, 7, 0, 0,
         -1, true, 1, 7, -1, -1, Line{0, 1, kPerson, 5, 6, 0}, {}},
        {"go and make a statement", kTellStatement, kPerson, kCell7, 0, 0, kGuest, 7, 0, 0,
         -1, true, -1, 7, -1, -1, Line{1, 75, kPerson, kGuest, 0, 0}, {}},
        {"go and give a command", kGiveCommand, kPerson, kCell7, 0, 0, kGuest, 7, 0, 0,
         -1, true, -1, 7, -1, -1, Line{2, 74, kPerson, kGuest, 0, 0}, {}},
        {"go and tell what was answered", kGoAndSay, kPerson, 7 << 8 | 11, 22, 0, kPerson, 7, 0, 0,
         -1, true, 1, 7, -1, -1, Line{1, 11, kPerson, 0x8000 | 22, 0, 7}, {}},
        {"find a person and give an order", kFindAndTell, kPerson, 0x80 | 19, 22, 0, 0, 7, 0, 0,
         -1, true, 1, 7, -1, -1, Line{2, 19, kPerson, 0x8000 | 22, 0, 0}, {}},
        {"play a sequence unseen", kPlaySequence, 40, 0, 0, 0, 0, 7, 0, 0,
         1, false, -1, 1, -1, -1, none, {}},
        {"put an instance down", kPutDown, kHeld, 0, 0, kHeldInstance, 0, 7, 0, 0,
         1, false, -1, 1, kHeldInstance, kCell1, none, {}},
        {"receive from one who gives nothing", kReceive, 0, 0, 0, 0, kPerson, 7, 0, 0,
         1, false, -1, 1, -1, -1, none, {}},
        {"repair ordered by a command", kRepairVariant, 0, 0, 0, kMachine, 0, 7, 0, 0,
         -1, true, 10, 3, -1, -1, none, {}},
        {"repair walks to the machine", kRepair, 0, 0, 0, kMachine, 0, 7, 0, 0,
         -1, true, 10, 3, -1, -1, none, {}},
        {"repair of a machine that needs no kit", kRepair, 0, 0, 0, kKitlessMachine, 0, 7, 0, 0,
         1, false, -1, 1, -1, -1, none, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitActivityPool();
        InitFacts();
        Stand(kPerson, kDock, c.personPlace, c.personPlace == 7 ? 7 : 9);
        Character& ch = Ch(kActor);
        if (c.knows != 0) AddFact(ch, kFactItemAt, c.knows, 0, c.knownPlace, 0);
        walked = false;
        said = Line();
        used.clear();
        const std::uint16_t at = Order(c.type, kActor, c.a, c.b, c.c, c.d, 0, c.other);
        Run(at, 1);
        if (c.doingOnTheWay >= 0) {
            EXPECT_EQ(ch.conversation.doingKind, c.doingOnTheWay);
        }
        const std::int32_t steps = 1 + Run(at, 299);
        if (c.steps > 0) {
            EXPECT_EQ(steps, c.steps);
        } else if (c.steps == 0) {
            EXPECT_TRUE(Record(at).InUse()) << "still going";
        }
        EXPECT_EQ(walked, c.walks);
        if (c.actorCell >= 0) {
            EXPECT_EQ(ch.position.cell, c.actorCell);
        }
        if (c.instance >= 0) {
            // A character holds it, or it lies on a floor (deck << 8 | cell).
            EXPECT_EQ(g_ItemInstances[c.instance].Held(), c.holder < 256);
            EXPECT_EQ(g_ItemInstances[c.instance].Holder(), c.holder);
        }
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(used, c.used);
        // The next case starts from the same places and items.
        RemoveAllActivities(ch);
        RemoveAllActivities(Ch(kPerson));
        RemoveAllActivities(Ch(kGuest));
        for (const std::int32_t i : {kActor, kPerson, kGuest}) {
            ReleasePlace(kDock, Ch(i).walker.place);
            RemoveFromDeckList(Ch(i), kDock);
            ClearCharacter(Ch(i), i);
        }
        Lay(kLyingInstance, kLying, 3, 1000, 1000);
        Instance(kHeldInstance)->SetHeld(true);
        Instance(kHeldInstance)->SetHolder(kActor);
        BuildItemChains();
        Stand(kActor, kDock, 0, 1);
        Stand(kGuest, kDock, 1, 1);
    }
}

// A search asks the actor's knowledge at each try. Knowing of no place, it gives up at once.
// Believing the kind to lie in cell 2, it walks there and learns it does not; working the place
// out again from the world it walks to cell 3, but the kind is moved on to cell 7 (and then to
// cell 8) whenever a new walk starts. A fetch gives up at its third try after two walks; a
// guide, whose first walk is not a try, after three, and tells its guest that the kind is not
// where it went and where it is now. A seek goes the same way after a person: one a script
// keeps hidden is given up at once; one believed in cell 2 stands in cell 8 when the actor gets
// there and has gone on to cell 9 when it arrives in cell 8. A guide after that person cannot
// walk on to cell 9, which no link reaches, and tells its guest at once that the person is not
// where it went.
TEST_F(ActivityTypes, ASearchGivesUpAtItsThirdTry) {
    const struct Case {
        const char* name;
        std::int32_t type;
        std::int32_t kind;
        std::int32_t walks;
        std::uint32_t tries;
        std::int32_t believedLast;
        Line said;
    } cases[] = {
        {"a fetch of a kind known nowhere", ActivityKind::kFetch, kNowhere, 0, 1, 0, Line()},
        {"a fetch", ActivityKind::kFetch, kLying, 2, 3, kCell3, Line()},
        {"a guide", ActivityKind::kLeadToKind, kLying, 3, 3, kDock << 8 | 8,
         Line{1, 76, kGuest, 0x4000 | kLying, 0x8000 | 21, 0}},
        {"a seek of a hidden person", ActivityKind::kSeek, kPerson, 0, 1, 0, Line()},
        {"a seek", ActivityKind::kSeek, kPerson, 2, 3, kDock << 8 | 8, Line()},
        {"a guide to a person", ActivityKind::kFollow, kPerson, 2, 2, kDock << 8 | 9,
         Line{1, 77, kGuest, kPerson, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitActivityPool();
        InitFacts();
        Character& ch = Ch(kActor);
        ch.position.Set(0, 0, 1, kDock);
        PlaceCharacter(ch, ch.position, 0);
        Lay(kLyingInstance, kLying, 3, 1000, 1000);
        BuildItemChains();
        // The person waits on the launch deck, out of every distance, until the first walk.
        const bool seek = c.kind == kPerson;
        const std::int32_t fact = seek ? kFactPersonAt : kFactItemAt;
        Character& person = Ch(kPerson);
        person.active = 1;
        person.flags = seek && c.walks == 0 ? CharacterFlag::kScriptFlag : 0;
        person.position.Set(1800, 2000, 5, 2);
        if (c.walks > 0) AddFact(ch, fact, c.kind, 0, kCell2, 0);
        said = Line();
        const std::uint16_t at = Order(c.type, kActor, c.kind, kCell2, 0, 0, 0, kGuest);
        std::int32_t walks = 0;
        bool was = false;
        for (std::int32_t n = 0; n < 300 && Record(at).InUse(); ++n) {
            Step(ch);
            Collect();
            Step(Ch(kGuest));
            const bool walking = ch.walker.flags & WalkerFlag::kWalking;
            if (walking && !was && ++walks >= 2 && !seek) {
                Lay(kLyingInstance, kLying, walks == 2 ? 7 : 8, 3000, 1000);
                BuildItemChains();
            }
            if (walking && !was && seek)
                person.position.Set(walks == 1 ? 3000 : 0, walks == 1 ? 1000 : 3000,
                                    walks == 1 ? 8 : 9, kDock);
            was = walking;
        }
        EXPECT_FALSE(Record(at).InUse());
        EXPECT_EQ(walks, c.walks);
        EXPECT_EQ(Record(at).Retries(), c.tries);
        EXPECT_EQ(said, c.said);
        if (c.walks > 0) {
            const std::uint16_t believed = FindFact(ch.factHead, fact, c.kind, 0);
            ASSERT_NE(believed, kNoFact);
            EXPECT_EQ(g_Knowledge.facts[believed].Value(), c.believedLast);
        }
        ClearCharacter(person, kPerson);
    }
}

// While the figure is shown, a take waits for frame 10 of the take-and-drop gesture to pass and
// a give for frame 1 of the give gesture, the gesture queued first when another plays; the
// actor keeps out of talks meanwhile. An unshown figure hands over at once. A sequence played
// for its own sake waits for its frame 1 the same way and moves no item.
TEST_F(ActivityTypes, GesturesHandItemsOverAtTheirFrame) {
    const struct Case {
        const char* name;
        std::int32_t mode;
        std::int32_t sequence;
        bool shown;
        std::int32_t playing;
        std::int32_t frame;
        bool handed;
        std::int32_t oneShot;
        bool moves = true;
    } cases[] = {
        {"take while standing", HandOverMode::kTake, kSequenceTake, true, 2, 0, false, 35},
        {"take at frame 10", HandOverMode::kTake, kSequenceTake, true, 35, 10, false, 255},
        {"take after frame 10", HandOverMode::kTake, kSequenceTake, true, 35, 11, true, 255},
        {"give at frame 1", HandOverMode::kGive, kSequenceGive, true, 36, 1, false, 255},
        {"give after frame 1", HandOverMode::kGive, kSequenceGive, true, 36, 2, true, 255},
        {"take unshown", HandOverMode::kTake, kSequenceTake, false, 2, 0, true, 255},
        {"give unshown", HandOverMode::kGive, kSequenceGive, false, 2, 0, true, 255},
        {"play while standing", HandOverMode::kPlay, 40, true, 2, 0, false, 40, false},
        {"play at frame 1", HandOverMode::kPlay, 40, true, 40, 1, false, 255, false},
        {"play after frame 1", HandOverMode::kPlay, 40, true, 40, 2, true, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitActivityPool();
        Character& ch = Ch(kActor);
        const bool give = c.mode == HandOverMode::kGive;
        const std::int32_t instance = give ? kHeldInstance : kLyingInstance;
        if (!give) ch.position.Set(1000, 1000, 3, kDock);
        Activity& record = Record(Order(ActivityKind::kCollect, kActor, 0, 0, kPerson, instance));
        ch.figure.flags = c.shown ? FigureFlag::kShown : 0;
        ch.figure.currentSequence = static_cast<std::uint8_t>(c.playing);
        ch.figure.frame = static_cast<std::uint8_t>(c.frame);
        ch.figure.oneShot = kNoOneShot;
        ch.conversation.inTalk = 0;
        EXPECT_EQ(HandOver(record, c.mode, c.sequence), c.handed ? 1 : 0);
        const ItemInstance& item = g_ItemInstances[instance];
        EXPECT_EQ(item.Held() ? item.Holder() : -1,
                  c.handed && c.moves ? (give ? kPerson : kActor) : (give ? kActor : -1));
        EXPECT_EQ(ch.figure.oneShot, c.oneShot);
        EXPECT_EQ(ch.conversation.inTalk, c.handed ? 0 : 1);
        ch.figure = Figure();
        ch.position.Set(0, 0, 1, kDock);
        Lay(kLyingInstance, kLying, 3, 1000, 1000);
        Instance(kHeldInstance)->SetHeld(true);
        Instance(kHeldInstance)->SetHolder(kActor);
        BuildItemChains();
    }
}

// Handing an item to a crew member: once the giver has said so, the receiver's hand-over waits
// behind the talk until the giver's own Activity is under way again, and then the item changes
// hands.
TEST_F(ActivityTypes, TheReceiverWaitsForTheGiversHandOver) {
    Stand(kPerson, kDock, 7, 7);
    Character& giver = Ch(kActor);
    Character& receiver = Ch(kPerson);
    const std::uint16_t at = Order(ActivityKind::kTakeTo, kActor, kHeld, 0, kPerson, 0, 0, kPerson);
    bool waited = false;
    for (std::int32_t n = 0; n < 300 && Record(at).InUse(); ++n) {
        Step(giver);
        Step(receiver);
        const std::uint16_t receiving = FindActivity(
            receiver, [](const Activity& r) { return r.Type() == ActivityKind::kReceive; });
        if (receiving != kNoActivity && ActivityType(giver.activityHead) != ActivityKind::kTakeTo) {
            waited = true;
            EXPECT_EQ(g_ItemInstances[kHeldInstance].Holder(), kActor);
        }
    }
    EXPECT_TRUE(waited);
    EXPECT_FALSE(Record(at).InUse());
    EXPECT_EQ(g_ItemInstances[kHeldInstance].Holder(), kPerson);
}

// A repair, ordered or the variant a command gives, walks to the machine and works it: the
// machine runs at the repairer's skill while the condition rises, and is handed back to the
// station's base skill, whole and working, when the Activity ends.
TEST_F(ActivityTypes, ARepairEndsWhenTheMachineIsWhole) {
    constexpr std::int32_t kMachineNumber = 1; // machine m is kind m - 1
    // The rise of each step waits on a clock stamp other than 0.
    const GameClock clock = g_GameClock;
    g_GameClock.units = 100;
    for (const std::int32_t type : {ActivityKind::kRepair, ActivityKind::kRepairVariant}) {
        SCOPED_TRACE(type);
        ResetMachineOperator(kMachineNumber);
        Instance(kMachine)->SetQuantity(40);
        Instance(kMachine)->SetWorking(false);
        Character& ch = Ch(kActor);
        const std::uint16_t at = Order(type, kActor, 0, 0, 0, kMachine, 0, 0);
        bool operated = false;
        std::int32_t steps = 0;
        for (; steps < 1000 && Record(at).InUse(); ++steps) {
            Run(at, 1);
            operated |= g_OperatorSkill[kMachineNumber] == 7;
        }
        EXPECT_FALSE(Record(at).InUse()) << "still repairing after " << steps << " steps";
        EXPECT_TRUE(operated);
        EXPECT_EQ(g_OperatorSkill[kMachineNumber], g_MachineSkillBase);
        EXPECT_EQ(Instance(kMachine)->Quantity(), 100);
        EXPECT_TRUE(Instance(kMachine)->Working());
        EXPECT_FALSE(Instance(kMachine)->InUse());
        EXPECT_EQ(ch.position.cell, 3);
        RemoveAllActivities(ch);
        ReleasePlace(kDock, ch.walker.place);
        RemoveFromDeckList(ch, kDock);
        ClearCharacter(ch, kActor);
        Stand(kActor, kDock, 0, 1);
    }
    g_GameClock = clock;
}

// Taken away while at work (a new order, the character's day ending), a repair leaves the
// machine as it found it: no repairer's mark, the base skill.
TEST_F(ActivityTypes, ARepairTakenAwayHandsTheMachineBack) {
    constexpr std::int32_t kMachineNumber = 1; // machine m is kind m - 1
    const GameClock clock = g_GameClock;
    g_GameClock.units = 100;
    ResetMachineOperator(kMachineNumber);
    Instance(kMachine)->SetQuantity(40);
    Instance(kMachine)->SetWorking(false);
    Character& ch = Ch(kActor);
    const std::uint16_t at = Order(ActivityKind::kRepair, kActor, 0, 0, 0, kMachine, 0, 0);
    for (std::int32_t steps = 0; steps < 1000 && g_OperatorSkill[kMachineNumber] != 7; ++steps)
        Run(at, 1);
    ASSERT_EQ(g_OperatorSkill[kMachineNumber], 7);
    ASSERT_TRUE(Instance(kMachine)->InUse());
    RemoveAllActivities(ch);
    EXPECT_EQ(g_OperatorSkill[kMachineNumber], g_MachineSkillBase);
    EXPECT_FALSE(Instance(kMachine)->InUse());
    EXPECT_LT(Instance(kMachine)->Quantity(), 100);
    ReleasePlace(kDock, ch.walker.place);
    RemoveFromDeckList(ch, kDock);
    ClearCharacter(ch, kActor);
    Stand(kActor, kDock, 0, 1);
    g_GameClock = clock;
}

} // namespace
} // namespace world_test
