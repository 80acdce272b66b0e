// What characters know: the fact pool with its chains, stamps and saved section, the questions
// answered from facts or derived from the world, and the topic matrix.
#pragma once

#include <cstdint>

struct Character;

constexpr std::uint16_t kNoFact = 0xFFFF;
constexpr std::int32_t kFactCount = 1024;
constexpr std::uint16_t kFactChainEnd = 4095;
constexpr std::int32_t kTopicRows = 64;
constexpr std::int32_t kTopicRowBytes = 16; // 128 topics a character
constexpr std::uint8_t kNoTopic = 255;
// The facts section of the saved game: free head, free count, topics, facts and stamps.
constexpr std::int32_t kFactsSectionBytes =
    4 + kTopicRows * kTopicRowBytes + kFactCount * 8 + kFactCount * 2;
static_assert(kFactsSectionBytes == 11268);

// The fact that an item kind lies at a place (deck x 256 + cell).
constexpr std::int32_t kFactItemAt = 25;
// Fact types the conversations ask about.
constexpr std::int32_t kFactPersonAt = 26;
// The flag of a fact that tells where something is not.
constexpr std::int32_t kFactNotThere = 1;
// Query switches: derive again when the fact's flag asks for it; ask for a place to walk to.
constexpr std::int32_t kQueryDerive = 1;
constexpr std::int32_t kQueryForWalking = 2;

// Fact types run up to 127 (the holder of an item kind is 80); a larger type is not stored.
constexpr std::int32_t kLastFactType = 127;

// One fact, two little-endian words:
//   first:  bits 0-11 subject, 12-23 object, 24-29 the type's low six bits, 30 derive again,
//           31 the pool's last;
//   second: bits 0-6 owner, 7-18 next fact of the owner (4095 ends; while free the next free
//           fact), 19-30 value, 31 the type's seventh bit.
// Six bits would hold the holder facts (80) as 16 and a type 64 as 0, a free fact's type, so
// the seventh bit lies in the second word's spare top bit: the record keeps its 8 bytes, and
// its first word its old low six bits.
struct Fact {
    std::uint32_t words[2] = {};

    std::uint16_t Subject() const { return Get(0, 0, 0xFFF); }
    std::uint16_t Object() const { return Get(0, 12, 0xFFF); }
    std::uint16_t Type() const {
        return static_cast<std::uint16_t>(Get(0, 24, 0x3F) | Get(1, 31, 1) << 6);
    }
    std::uint16_t Flag() const { return Get(0, 30, 1); }
    std::uint16_t Owner() const { return Get(1, 0, 0x7F); }
    std::uint16_t Next() const { return Get(1, 7, 0xFFF); }
    std::uint16_t Value() const { return Get(1, 19, 0xFFF); }
    void SetSubject(std::uint32_t v) { Put(0, 0, 0xFFF, v); }
    void SetObject(std::uint32_t v) { Put(0, 12, 0xFFF, v); }
    void SetType(std::uint32_t v) {
        Put(0, 24, 0x3F, v);
        Put(1, 31, 1, v >> 6);
    }
    void SetFlag(std::uint32_t v) { Put(0, 30, 1, v); }
    void SetLast(std::uint32_t v) { Put(0, 31, 1, v); }
    void SetOwner(std::uint32_t v) { Put(1, 0, 0x7F, v); }
    void SetNext(std::uint32_t v) { Put(1, 7, 0xFFF, v); }
    void SetValue(std::uint32_t v) { Put(1, 19, 0xFFF, v); }

private:
    std::uint16_t Get(int word, int shift, std::uint32_t mask) const {
        return static_cast<std::uint16_t>(words[word] >> shift & mask);
    }
    void Put(int word, int shift, std::uint32_t mask, std::uint32_t value) {
        words[word] = (words[word] & ~(mask << shift)) | ((value & mask) << shift);
    }
};
static_assert(sizeof(Fact) == 8);

// The pool, its stamps (the clock units' low half when each fact was last written), the free
// chain and the topics.
struct KnowledgeState {
    Fact facts[kFactCount];
    std::uint16_t stamps[kFactCount] = {};
    std::uint16_t freeHead = 0;
    std::uint16_t freeCount = 0;
    std::uint8_t topics[kTopicRows][kTopicRowBytes] = {};
    std::uint8_t lastTopic[kTopicRows] = {};
    // Set by a caller for the next query only: a kind the owner holds does not answer.
    std::uint8_t ignoreOwnItems = 0;
};
extern KnowledgeState g_Knowledge;

// The answer of a fact query.
struct FactAnswer {
    std::uint16_t subject = 0;
    std::uint16_t object = 0;
    std::uint16_t value = 0;
    std::uint8_t confidence = 0;
    std::uint8_t flag = 0;
};

// Empties the facts and the topics at a new game.
void InitFacts();
// Stores or refreshes a fact of the owner; its index, 0 for a person's place outside the
// station decks, 0xFFFF for a type that is not stored or when no fact is free.
std::uint16_t AddFact(Character& owner, std::int32_t type, std::int32_t subject,
                      std::int32_t object, std::int32_t value, std::int32_t flag);
// The first fact of the chain with the type, subject and object, or 0xFFFF.
std::uint16_t FindFact(std::uint16_t head, std::int32_t type, std::int32_t subject,
                       std::int32_t object);
// Fills the answer; the low byte of the result is 1 when the character knows (or derives) it.
std::int32_t QueryFact(const Character& owner, std::int32_t type, std::int32_t subject,
                       std::int32_t object, FactAnswer& answer, std::int32_t request);
// Works the answer out from the world, shaded by what the owner could know; 1 when answered.
std::int32_t DeriveFact(const Character& owner, std::int32_t type, std::int32_t subject,
                        std::int32_t object, FactAnswer& answer);
// The value limited to 32..255.
std::int32_t ClampConfidence(std::int32_t value);
// How sure a stored fact is now: 255 when just written, one point less every 256 clock units.
std::uint8_t FactConfidence(std::uint16_t fact);
// Whether a fact of this confidence (0..255) is less sure than a line of this grade (0..7):
// a line's grade is a confidence / 32.
bool LessSureThanGrade(std::int32_t confidence, std::int32_t grade);
// The place (deck << 8 | cell) of the Location that a line's place word (0x8000 | Location)
// names; -1 for any other word and for location 0, which names only a deck.
std::int32_t ToldPlace(std::uint16_t word);
// Return one fact, or a character's whole chain, to the free chain.
void FreeFact(std::uint16_t index);
void FreeCharacterFacts(Character& ch);
// The facts section of the saved game. Loading checks every index it reads.
void SaveFacts();
void LoadFacts();

// Topics 0..127 of a character; others are ignored (a test answers 0).
void SetTopicBit(std::int32_t character, std::int32_t topic);
void ClearTopicBit(std::int32_t character, std::int32_t topic);
std::int32_t TestTopicBit(std::int32_t character, std::int32_t topic);
// The topic the speaker tells the listener next, 0xFFFF when none.
std::uint16_t TopicToTell(std::int32_t speaker, std::int32_t listener);
