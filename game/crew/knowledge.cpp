// The fact pool and its chains, the answers to questions (from a fact or worked out from the
// world), the topic matrix, and the facts section of the saved game.
#include "crew/knowledge.h"

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/shift.h"
#include "port/game_random.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/position.h"
#include "world/save_stream.h"

// Keeps what the characters know: a fixed pool of facts, linked by index into one chain per owner
// and one free chain, and a matrix of topic bits. QueryFact looks for a stored fact and otherwise
// has DeriveFact work the answer out from the world; for items and people that answer may be
// stored through AddFact, so that a later question finds it. The owners' chain heads live in the
// characters, while the free head and free count live here, and taking or freeing a fact must
// change them together. InitFacts or LoadFacts has to fill the pool before it is used.
KnowledgeState g_Knowledge;

namespace {

constexpr std::int32_t kLongestChain = kFactCount; // a walk stops after this many facts
constexpr std::int32_t kFirstStationPlace = 256;   // deck 1, cell 0
constexpr std::int32_t kLastStationPlace = 3327;   // deck 12, cell 255
// Item kinds up to this one have their instance under the same number, so DeriveItemPlace reads
// the instance directly.
constexpr std::int32_t kLastFixedKind = 120;
constexpr std::int32_t kNearby = 3000;
constexpr std::int32_t kOwnedTopics = 32; // topics offered unless they are the last one set
constexpr std::uint8_t kOpenToAll = 255;
constexpr std::uint8_t kNoGroup = 255;
constexpr std::int32_t kGuessLocations = 162;
constexpr std::uint16_t kNoOwner = 0x7F; // a loaded fact whose owner names no character
constexpr std::int32_t kFactHolder = 80; // who holds an item kind
// 80 cut to six bits is 16, the type LoadFacts turns back into a holder fact.
constexpr std::uint16_t kFactHolderLowBits = kFactHolder & 0x3F;
// The decks each group knows its way about: bit d for deck d.
constexpr std::uint16_t kGroupDecks[kGroupCount] = {0xFFFF, 0x0380, 0xFFFF, 0x1C07, 0x04F0};

KnowledgeState& K() {
    return g_Knowledge;
}

bool StationPlace(std::int32_t value) {
    return value >= kFirstStationPlace && value <= kLastStationPlace;
}

// Only the low 16 bits of the clock are kept, so stamps wrap and an age must be taken modulo 65536
// too.
std::uint16_t Now() {
    return static_cast<std::uint16_t>(g_GameClock.units);
}

// A place is the deck times 256 plus the cell: deck 3, cell 5 is 773.
std::int32_t PlaceOf(const Character& ch) {
    return ch.position.deck * 256 + (ch.position.cell & 0xFF);
}

// The owner's standing with the group: the signed property 15 + group, which is the personal
// block's byte 82 + group (the skill bytes' sixth onwards), not an attitude towards a character.
constexpr std::int32_t kFirstStandingByte = 82;
std::int32_t Standing(const Character& owner, std::int32_t group) {
    return static_cast<std::int8_t>(
        PersonalBlock(owner)[kFirstStandingByte + (group % kGroupCount)]);
}

// The standing with the person's group plus the relation to the person.
std::int32_t Regard(const Character& owner, const Character& other) {
    // The mask keeps the index inside the relations; it works because the character count is a
    // power of two.
    return Standing(owner, other.group) + owner.relations[other.index & (kCharacterCount - 1)];
}

// Whether the owner could know the item kind: one of no group needing no skill it lacks, or
// one of the owner's groups.
bool MayKnowKind(const Character& owner, std::int32_t kind) {
    const ItemKind& k = g_ItemKinds[kind];
    if (k.groupByte == kNoGroup)
        return k.skill == 0 || (k.skill < kSkillBytes && owner.skills[k.skill] > 3);
    // The byte names two groups, one in each half: 0x23 stands for groups 2 and 3. The value 255
    // must be ruled out first, or it would be read as group 15 twice.
    return owner.group == (k.groupByte >> 4) || owner.group == (k.groupByte & 0xF);
}

// Answers 1 so that a caller can fill the answer and return in one statement. The confidence is
// cut to eight bits, so callers clamp computed values first.
std::int32_t Answer(FactAnswer& answer, std::int32_t value, std::int32_t confidence) {
    answer.value = static_cast<std::uint16_t>(value);
    answer.confidence = static_cast<std::uint8_t>(confidence);
    return 1;
}

// The first instance of the kind on the deck's item list, or kNoItem.
std::int32_t FirstOnDeck(std::int32_t deck, std::int32_t kind) {
    if (deck < 0 || deck >= kItemDeckHeads) return kNoItem;
    std::int32_t steps = 0;
    // The walk ends at the first index outside the instance table; the step limit also ends it on
    // a chain that loops.
    for (std::uint16_t i = g_DeckItemHeads[deck];
         i < kItemInstanceCount && steps < kItemInstanceCount; i = g_ItemNext[i], ++steps)
        if (g_ItemInstances[i].Kind() == kind) return i;
    return kNoItem;
}

std::int32_t DeriveAccess(const Character& owner, const Character& person, std::int32_t place,
                          FactAnswer& answer) {
    const std::uint8_t access = g_Locations[place % kLocationCount].bytes[0];
    // Set before the tests, so the answer holds the access byte even when the result is 0.
    answer.value = access;
    if (access == kOpenToAll || person.group == 0 || person.rank > 4)
        return Answer(answer, access, 255);
    const std::int32_t standing = Standing(owner, person.group);
    // The access byte has one bit per group: 0x08 lets in group 3. A standing of 20 gives
    // confidence 90, while a standing of 1 gives 14, which is raised to 32.
    if ((access >> person.group & 1) && standing > 0)
        return Answer(answer, access, ClampConfidence(standing * 4 + 10));
    return 0;
}

std::int32_t DeriveItemPlace(Character& owner, std::int32_t kind, FactAnswer& answer,
                             bool ignoreOwn) {
    if (kind <= kLastFixedKind) {
        const std::int32_t place = g_ItemInstances[kind].Holder();
        AddFact(owner, kFactItemAt, kind, answer.object, place, 0);
        return Answer(answer, place, 200);
    }
    // When the owner holds the item itself, object 1 marks the value as a character's index and
    // not a place. Such an answer is not stored.
    if (!ignoreOwn && FindItemOfKind(owner, kind) != kNoItem) {
        answer.object = 1;
        return Answer(answer, owner.index, 255);
    }
    // An item found around the owner is told, and stored, as being at the owner's own place.
    if (FindItemOfKind(owner.position, kind, 1) != kNoItem) {
        AddFact(owner, kFactItemAt, kind, answer.object, PlaceOf(owner), 0);
        return Answer(answer, PlaceOf(owner), 255);
    }
    if (!MayKnowKind(owner, kind)) return 0;
    // Beyond its surroundings the owner knows only of items on its present deck, and only of kinds
    // MayKnowKind allows.
    const std::int32_t instance = FirstOnDeck(owner.position.deck, kind);
    if (instance == kNoItem) return 0;
    const std::int32_t place = g_ItemInstances[instance].Holder();
    // Holder values up to 255 lie below the first place of deck 1, so they are not told as a
    // place.
    if (place <= 255) return 0;
    AddFact(owner, kFactItemAt, kind, answer.object, place, 0);
    return Answer(answer, place, 200);
}

// Where the person is, as the owner would tell it: true when it cannot be wrong, else a guess.
std::int32_t DerivePersonPlace(Character& owner, std::int32_t subject, FactAnswer& answer) {
    if (subject >= kCharacterCount) return 0;
    const Character& person = CrewMember(subject);
    if (person.flags & CharacterFlag::kScriptFlag) return 0;
    if (!person.active) {
        answer.confidence = 0;
        return 0;
    }
    std::int32_t value = PlaceOf(person);
    // For a person on deck 15 the walker's target deck and cell stand in for the position.
    if (person.position.deck == 15) value = person.walker.targetDeck * 256 + person.walker.cell;
    answer.flag = 0;
    const bool sameGroup = person.group == owner.group;
    // In these cases the true place is told with full confidence and no fact is stored.
    if (person.index == kPlayerCharacter || person.index == owner.index ||
        (sameGroup && owner.groupPrecedence <= 1) || IsSameCell(owner.position, person.position))
        return Answer(answer, value, 255);
    std::int32_t confidence = 255;
    // A person within the nearby distance keeps the true place and confidence 255; only for one
    // further off may the owner guess.
    if (!IsWithinDistance(owner.position, person.position, kNearby)) {
        const std::int32_t regard = Regard(owner, person);
        const std::int32_t own = PlaceOf(owner);
        bool fromRoutine = false;
        // For the same group a coin toss decides whether the duty place is used; for another group
        // it takes a positive regard.
        if (sameGroup)
            fromRoutine = RandomBelow(2) == 0;
        else
            fromRoutine = regard > 0;
        std::int32_t guess = -1;
        if (fromRoutine) {
            const std::uint16_t routine = GetDutyPlace(person.index);
            if (routine == 0xFFFF) return 0;
            // A duty place equal to the owner's own is dropped, since the person is known here to
            // be further away. Without another guess the true place is told.
            if (routine != own) guess = routine;
        }
        // For a person of another group, one time in five a random Location is told instead.
        if (guess < 0 && !sameGroup && RandomBelow(5) == 0) {
            const Location& l = g_Locations[RandomBelow(kGuessLocations)];
            guess = l.deck * 256 + l.cell;
        }
        if (guess >= 0) value = guess;
        // A regard of 40 gives confidence 120; a regard of -200 gives 0, which is raised to 32.
        // This applies even when the true place is told.
        confidence = ClampConfidence(regard / 2 + 100);
    }
    // The guess is stored, so the owner repeats it when asked again while the person is still far
    // off. AddFact takes no value outside the station's places.
    AddFact(owner, kFactPersonAt, subject, answer.object, value, 0);
    return Answer(answer, value, confidence);
}

std::int32_t DerivePlace(const Character& owner, std::int32_t location, FactAnswer& answer) {
    const Location& place = g_Locations[location % kLocationCount];
    const Location& home = g_Locations[owner.home % kLocationCount];
    std::int32_t confidence;
    // The answer's value is the Location number itself; only the confidence is worked out. The
    // first match counts: the owner's present deck, its home deck, a deck its group knows, then
    // anything else. A known deck gives 96 plus up to 79, any other 32 plus up to 127.
    if (owner.position.deck == place.deck)
        confidence = (owner.position.cell & 0xFF) == place.cell ? 223 : 176;
    else if (home.deck == place.deck)
        confidence = home.cell == place.cell ? 255 : 176;
    else if (kGroupDecks[owner.group % kGroupCount] >> (place.deck & 15) & 1)
        confidence = 96 + GameRand() % 80;
    else
        confidence = 32 + GameRand() % 128;
    return Answer(answer, location, confidence);
}

std::int32_t DeriveKindName(const Character& owner, std::int32_t kind, FactAnswer& answer) {
    const ItemKind& k = g_ItemKinds[kind];
    const bool ownGroup = owner.group == (k.groupByte >> 4) || owner.group == (k.groupByte & 0xF);
    // Only the player can be refused, and only for a kind above 120 that belongs to groups other
    // than the player's.
    if (kind <= kLastFixedKind || k.groupByte == kNoGroup || ownGroup ||
        owner.index != kPlayerCharacter)
        return Answer(answer, 1, 255);
    return 0;
}

std::int32_t DeriveCondition(const Character& owner, std::int32_t subject, FactAnswer& answer) {
    if (subject >= kCharacterCount) return 0;
    const Character& person = CrewMember(subject);
    // The vitality is filled in before the checks, so it stands in the answer even when the result
    // is 0.
    answer.value = person.vitality;
    if (person.flags & CharacterFlag::kScriptFlag) return 0;
    if (person.index == owner.index || IsSameCell(owner.position, person.position))
        return Answer(answer, person.vitality, 255);
    const std::int32_t regard = Regard(owner, person);
    // A member of the same group is told about even with a poor regard: -90 gives 10, which is
    // raised to 32.
    if (person.group != owner.group && regard <= 0) return 0;
    return Answer(answer, person.vitality, ClampConfidence(regard + 100));
}

std::int32_t DerivePlaceStatus(const Character& owner, std::int32_t location, FactAnswer& answer) {
    const Location& place = g_Locations[location % kLocationCount];
    const std::int32_t status = LocationFlagRank(location % kLocationCount);
    if (owner.position.deck == place.deck && owner.position.cell == place.place)
        return Answer(answer, status, 255);
    answer.value = static_cast<std::uint16_t>(status);
    // From elsewhere, only places open to everyone have a known status.
    if (place.bytes[0] != kOpenToAll) return 0;
    if (owner.position.deck == place.deck) return Answer(answer, status, 200);
    const std::int32_t apart = owner.position.deck > place.deck ? owner.position.deck - place.deck
                                                                : place.deck - owner.position.deck;
    // Each deck of distance takes 40 off: two decks apart gives 130, five give 10, which is raised
    // to 32.
    return Answer(answer, status, ClampConfidence(210 - 40 * apart));
}

// The topic matrix is reached through this check, so that a bad character or topic changes nothing
// and reads as not known.
bool TopicInRange(std::int32_t character, std::int32_t topic) {
    return character >= 0 && character < kTopicRows && topic >= 0 && topic < kTopicRowBytes * 8;
}

} // namespace

void InitFacts() {
    KnowledgeState& k = K();
    for (std::int32_t i = 0; i < kFactCount; ++i) {
        k.facts[i] = Fact{};
        // The free chain starts out in index order, from fact 0 to the last one, which holds the
        // end mark.
        k.facts[i].SetNext(i + 1 < kFactCount ? i + 1 : kFactChainEnd);
        k.stamps[i] = 0;
    }
    k.facts[kFactCount - 1].SetLast(1);
    k.freeHead = 0;
    k.freeCount = kFactCount;
    for (auto& row : k.topics)
        for (auto& b : row)
            b = 0;
    for (auto& last : k.lastTopic)
        last = kNoTopic;
    k.ignoreOwnItems = 0;
}

std::int32_t ClampConfidence(std::int32_t value) {
    return value < 32 ? 32 : value > 255 ? 255 : value;
}

std::uint8_t FactConfidence(std::uint16_t fact) {
    // The cast makes the age right across a wrap of the clock: a stamp of 65000 read at 200 gives
    // 736. One point of confidence is lost per 256 units, so that fact stands at 253.
    const auto age = static_cast<std::uint16_t>(Now() - K().stamps[fact % kFactCount]);
    return static_cast<std::uint8_t>(255 - (age / 256 & 0xFF));
}

bool LessSureThanGrade(std::int32_t confidence, std::int32_t grade) {
    // Confidence falls into steps of 32: for grade 4, 127 is less sure and 128 is not.
    return confidence / 32 < grade;
}

std::int32_t ToldPlace(std::uint16_t word) {
    const std::int32_t location = word & 0xFFF;
    // The top two bits must be 10 and the low twelve name a Location other than 0: 0x8005 means
    // Location 5. For anything else the answer is -1.
    if ((word & 0xC000) != 0x8000 || location == 0 || location >= kLocationCount) return -1;
    return g_Locations[location].deck << 8 | (g_Locations[location].cell & 0xFF);
}

std::uint16_t FindFact(std::uint16_t head, std::int32_t type, std::int32_t subject,
                       std::int32_t object) {
    std::int32_t steps = 0;
    // Subject and object are compared on their low twelve bits. A head outside the pool means an
    // empty chain, and the step limit ends a chain that loops.
    for (std::uint16_t i = head; i < kFactCount && steps < kLongestChain; ++steps) {
        const Fact& f = K().facts[i];
        if (f.Type() == type && f.Subject() == (subject & 0xFFF) && f.Object() == (object & 0xFFF))
            return i;
        i = f.Next();
    }
    return kNoFact;
}

std::uint16_t AddFact(Character& owner, std::int32_t type, std::int32_t subject,
                      std::int32_t object, std::int32_t value, std::int32_t flag) {
    if (type == kFactPersonAt) {
        if (!StationPlace(value)) return 0;
    } else if ((type != kFactItemAt && type < 37) || type > kLastFactType) {
        return kNoFact;
    }
    KnowledgeState& k = K();
    // An owner has one fact per type, subject and object: telling it again renews the value, flag
    // and stamp in place and takes nothing from the pool.
    std::uint16_t index = FindFact(owner.factHead, type, subject, object);
    if (index == kNoFact) {
        // When the pool is used up the new fact is not kept; no older one gives way to it.
        if (k.freeCount == 0 || k.freeHead >= kFactCount) return kNoFact;
        index = k.freeHead;
        Fact& f = k.facts[index];
        // The link to the next free fact must be read before the record is cleared below, or the
        // rest of the free chain would be lost.
        const std::uint16_t nextFree = f.Next();
        k.freeHead = nextFree < kFactCount ? nextFree : kFactChainEnd;
        --k.freeCount;
        f = Fact{};
        f.SetType(static_cast<std::uint32_t>(type));
        f.SetOwner(owner.index);
        f.SetSubject(static_cast<std::uint32_t>(subject));
        f.SetObject(static_cast<std::uint32_t>(object));
        // The new fact goes to the head of the owner's chain, so the latest additions are found
        // first.
        f.SetNext(owner.factHead < kFactCount ? owner.factHead : kFactChainEnd);
        owner.factHead = index;
    }
    Fact& f = k.facts[index];
    // A fresh stamp brings the confidence back to 255.
    k.stamps[index] = Now();
    f.SetValue(static_cast<std::uint32_t>(value));
    f.SetFlag(static_cast<std::uint32_t>(flag));
    return index;
}

std::int32_t QueryFact(const Character& owner, std::int32_t type, std::int32_t subject,
                       std::int32_t object, FactAnswer& answer, std::int32_t request) {
    KnowledgeState& k = K();
    const bool ignoreOwn = k.ignoreOwnItems != 0;
    // The switch holds for one query: it is taken and cleared here, and put back only around the
    // call to DeriveFact, which reads it.
    k.ignoreOwnItems = 0;
    answer.subject = static_cast<std::uint16_t>(subject & 0xFFF);
    answer.object = static_cast<std::uint16_t>(object & 0xFFF);
    std::uint16_t index = kNoFact;
    // For a kind above 120 a stored holder fact goes before a stored place; object 1 then tells
    // the caller that the value is a holder.
    if (type == kFactItemAt && answer.subject > kLastFixedKind && !ignoreOwn) {
        index = FindFact(owner.factHead, kFactHolder, answer.subject, 0);
        if (index != kNoFact) answer.object = 1;
    }
    if (index == kNoFact) {
        if (type == kFactPersonAt) {
            const Character& person = CrewMember(answer.subject);
            // A stored place is used only for an active person far from the owner; otherwise the
            // answer is worked out from the world.
            if (answer.subject < kCharacterCount && person.active &&
                !IsWithinDistance(owner.position, person.position, kNearby)) {
                index = FindFact(owner.factHead, type, answer.subject, answer.object);
                if (index != kNoFact && !StationPlace(k.facts[index].Value())) index = kNoFact;
            }
        } else {
            index = FindFact(owner.factHead, type, answer.subject, answer.object);
        }
    }
    std::int32_t known;
    // A stored fact with its flag set is passed over when the request asks for deriving.
    if (index == kNoFact || ((request & kQueryDerive) && k.facts[index].Flag())) {
        answer.flag = 0;
        k.ignoreOwnItems = ignoreOwn ? 1 : 0;
        known = DeriveFact(owner, type, answer.subject, answer.object, answer);
        k.ignoreOwnItems = 0;
    } else {
        const Fact& f = k.facts[index];
        answer.value = f.Value();
        answer.flag = static_cast<std::uint8_t>(f.Flag());
        answer.confidence = FactConfidence(index);
        known = 1;
    }
    // Whether stored or derived, a person's place outside decks 1 to 12 counts as not known.
    if (type == kFactPersonAt && !StationPlace(answer.value)) known = 0;
    return known;
}

std::int32_t DeriveFact(const Character& constOwner, std::int32_t type, std::int32_t subject,
                        std::int32_t object, FactAnswer& answer) {
    // Derived answers about items and people are kept as the owner's own facts.
    Character& owner = CrewMember(constOwner.index);
    // The switch is read once, before the answer is worked out; QueryFact clears it again after
    // the call.
    const bool ignoreOwn = K().ignoreOwnItems != 0;
    const std::int32_t s = subject & 0xFFF;
    const bool kindInRange = s < kItemKindCount;
    answer.flag = 0;
    switch (type) {
    case 1:
        return s < kCharacterCount ? DeriveAccess(owner, CrewMember(s), object & 0xFFF, answer) : 0;
    case kFactItemAt:
        return kindInRange ? DeriveItemPlace(owner, s, answer, ignoreOwn) : 0;
    case kFactPersonAt:
        return DerivePersonPlace(owner, s, answer);
    case 27:
        return DerivePlace(owner, s, answer);
    case 28:
        return kindInRange ? DeriveKindName(owner, s, answer) : 0;
    case 37: {
        const ItemInstance* item = Instance(s);
        answer.value = static_cast<std::uint16_t>(s);
        if (item == nullptr || item->Kind() >= kItemKindCount ||
            !MayKnowKind(owner, item->Kind())) {
            answer.confidence = 0;
            return 0;
        }
        // Here the confidence carries seven hundredths of the item's quantity: 1000 gives 70.
        return Answer(answer, s, item->Quantity() * 7 / 100);
    }
    case 38:
        return DeriveCondition(owner, s, answer);
    case 39:
        return DerivePlaceStatus(owner, s, answer);
    case kFactHolder:
        // Only the owner's own items are looked at, so a derived holder is the owner itself.
        if (!kindInRange || FindItemOfKind(owner, s) == kNoItem) return 0;
        answer.object = 1;
        return Answer(answer, owner.index, 255);
    default:
        return 0;
    }
}

namespace {

// Takes the fact out of its owner's chain.
void Unlink(std::uint16_t index) {
    KnowledgeState& k = K();
    const Fact& f = k.facts[index];
    // Such a fact, marked by LoadFacts, has no character whose chain could be searched.
    if (f.Owner() == kNoOwner) return;
    Character& owner = CrewMember(f.Owner());
    // The head has no fact before it, so the owner's own index is moved on; the walk below looks
    // for the fact that links to this one.
    if (owner.factHead == index) {
        owner.factHead = f.Next() < kFactCount ? f.Next() : kNoFact;
        return;
    }
    std::int32_t steps = 0;
    for (std::uint16_t i = owner.factHead; i < kFactCount && steps < kLongestChain; ++steps) {
        Fact& before = k.facts[i];
        if (before.Next() == index) {
            before.SetNext(f.Next());
            return;
        }
        i = before.Next();
    }
}

} // namespace

void FreeFact(std::uint16_t index) {
    KnowledgeState& k = K();
    // A fact in use has a type: a free one (no type) is not freed twice.
    if (index >= kFactCount || k.facts[index].Type() == 0) return;
    // Unlinking needs the owner and the next link, so it must come before the record is cleared.
    Unlink(index);
    Fact& f = k.facts[index];
    f = Fact{};
    // The freed fact goes to the head of the free chain and is the next one AddFact takes.
    f.SetNext(k.freeHead < kFactCount ? k.freeHead : kFactChainEnd);
    k.freeHead = index;
    ++k.freeCount;
}

void FreeCharacterFacts(Character& ch) {
    std::int32_t steps = 0;
    // Freeing the head makes Unlink move factHead on to the next fact, which is what carries this
    // loop forward. The step limit ends it if the head does not move.
    while (ch.factHead < kFactCount && steps++ < kLongestChain)
        FreeFact(ch.factHead);
    ch.factHead = kNoFact;
}

// The order and widths here must match LoadFacts exactly. The last topics are not written, so they
// are unset after a load.
void SaveFacts() {
    SaveStream& s = g_SaveStream;
    const KnowledgeState& k = K();
    s.WriteU16(k.freeHead);
    s.WriteU16(k.freeCount);
    s.WriteBytes(k.topics, sizeof k.topics);
    for (const Fact& f : k.facts) {
        s.WriteU32(f.words[0]);
        s.WriteU32(f.words[1]);
    }
    for (const std::uint16_t stamp : k.stamps)
        s.WriteU16(stamp);
}

void LoadFacts() {
    SaveStream& s = g_SaveStream;
    KnowledgeState& k = K();
    std::int32_t bad = 0;
    k.freeHead = s.ReadU16();
    k.freeCount = s.ReadU16();
    s.ReadBytes(k.topics, sizeof k.topics);
    for (Fact& f : k.facts) {
        f.words[0] = s.ReadU32();
        f.words[1] = s.ReadU32();
    }
    for (std::uint16_t& stamp : k.stamps)
        stamp = s.ReadU16();
    for (auto& last : k.lastTopic)
        last = kNoTopic;
    // A bad head becomes the end mark, so AddFact finds no free fact and does not index outside
    // the pool.
    if (k.freeHead >= kFactCount && k.freeHead != kFactChainEnd) {
        k.freeHead = kFactChainEnd;
        ++bad;
    }
    // With the count at 0 AddFact takes no new facts until some are freed.
    if (k.freeCount > kFactCount) {
        k.freeCount = 0;
        ++bad;
    }
    for (Fact& f : k.facts) {
        // A game saved while the record kept six bits of the type holds its holder facts (80)
        // as 16, a type that is never stored otherwise.
        if (f.Type() == kFactHolderLowBits) f.SetType(kFactHolder);
        // A bad link ends its chain at this fact; the facts before it can still be reached.
        if (f.Next() >= kFactCount && f.Next() != kFactChainEnd) {
            f.SetNext(kFactChainEnd);
            ++bad;
        }
        if (f.Owner() >= kCharacterCount) {
            f.SetOwner(kNoOwner);
            ++bad;
        }
    }
    if (bad && cerr) *cerr << "LoadFacts : " << bad << " bad indices in the saved facts; none\n";
}

void SetTopicBit(std::int32_t character, std::int32_t topic) {
    if (!TopicInRange(character, topic)) return;
    // Eight topics share a byte: topic 13 is bit 5 of byte 1.
    K().topics[character][topic >> 3] |= static_cast<std::uint8_t>(1u << (topic & 7));
    K().lastTopic[character] = static_cast<std::uint8_t>(topic);
}

void ClearTopicBit(std::int32_t character, std::int32_t topic) {
    if (!TopicInRange(character, topic)) return;
    K().topics[character][topic >> 3] &= static_cast<std::uint8_t>(~(1u << (topic & 7)));
    // A cleared topic must not stay the last one, or TopicToTell would offer something the
    // character no longer has.
    if (K().lastTopic[character] == topic) K().lastTopic[character] = kNoTopic;
}

std::int32_t TestTopicBit(std::int32_t character, std::int32_t topic) {
    if (!TopicInRange(character, topic)) return 0;
    return K().topics[character][topic >> 3] >> (topic & 7) & 1;
}

std::uint16_t TopicToTell(std::int32_t speaker, std::int32_t listener) {
    if (speaker < 0 || speaker >= kTopicRows) return 0xFFFF;
    const std::int32_t last = K().lastTopic[speaker];
    // The topic set last is offered first, if the listener lacks it. After that the
    // lowest-numbered topic the speaker has and the listener lacks is taken, and 0xFFFF means
    // there is none.
    if (last != kNoTopic && !TestTopicBit(listener, last)) return static_cast<std::uint16_t>(last);
    for (std::int32_t topic = 0; topic < kOwnedTopics; ++topic)
        if (TestTopicBit(speaker, topic) && !TestTopicBit(listener, topic))
            return static_cast<std::uint16_t>(topic);
    return 0xFFFF;
}
