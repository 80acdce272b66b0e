// What a character makes of a line it hears: questions answered from what it knows, statements
// that change its relation to the speaker or what it believes, greetings and partings returned,
// and the player's sentences prepared before they are said. Commands are in command_orders.cpp.
#include "crew/understanding.h"

#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/encounters.h"
#include "crew/knowledge.h"
#include "crew/routines.h"
#include "crew/script_values.h"
#include "crew/shift.h"
#include "crew/understanding_detail.h"
#include "port/game_random.h"
#include "shell/game_config.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/position.h"

namespace {

// A Location of this category names no place in an answer.
constexpr std::uint8_t kUnnamedCategory = 12;

// Set by HearSentence from the result of RaiseLineEvent, before the line is handed on. The
// handlers that test it give no answer and learn nothing when it is true. It keeps its value until
// the next line is heard, so a direct call to UnderstandStatement works with the flag of the last
// line.
bool g_ScriptTook = false;

// Returns the stored confidence as it is, not a grade, and 0 when the character has no such fact.
// Callers turn it into a grade with >> 5, or only test it for zero.
std::int32_t FactClampGrade(const Character& ch, std::int32_t type, std::int32_t subject,
                            std::int32_t object = 0) {
    FactAnswer answer;
    if (!(QueryFact(ch, type, subject, object, answer, 0) & 0xFF)) return 0;
    return answer.confidence;
}

// The mask keeps the index inside the table as long as kCharacterCount is a power of two. The sum
// is not limited here: callers test the relation first, so that repeated lines stop moving it.
void ChangeRelation(Character& ch, std::int32_t partner, std::int32_t by) {
    std::int8_t& relation = ch.relations[partner & (kCharacterCount - 1)];
    relation = static_cast<std::int8_t>(relation + by);
}

// The place word of an answer: a Location of the deck's cell, or the deck itself (location 0
// with the deck in object 3).
void NamePlace(Sentence& a, std::int32_t slot, std::int32_t place) {
    // A place packs the deck in bits 8 to 11 and the cell in the low byte: 0x312 is deck 3, cell
    // 0x12.
    const std::int32_t deck = place >> 8 & 0xF;
    const std::int32_t cell = place & 0xFF;
    for (std::int32_t l = 0; l < kLocationCount; ++l) {
        const Location& location = g_Locations[l];
        if (location.deck == deck && location.cell == cell &&
            location.more[1] != kUnnamedCategory) {
            a.objects[slot] = static_cast<std::uint16_t>(0x8000 | l);
            return;
        }
    }
    a.objects[slot] = 0x8000;
    a.objects[2] = static_cast<std::uint16_t>(deck);
}

// Answers from the hearer's own facts and always returns 1. No fact gives grade 0, a plain fact
// gives the place in object 2 with its confidence as the grade (200 >> 5 is 6), and a "not there"
// fact becomes a line of another verb.
std::int32_t AnswerWhere(Character& ch, Sentence& a, std::int32_t verb, std::int32_t subject) {
    FactAnswer known;
    if (!(QueryFact(ch, verb, subject, 0, known, 0) & 0xFF)) {
        a.grade = 0;
        return 1;
    }
    if (known.flag & kFactNotThere) {
        // Verb 80 takes its words the other way round, the place in object 1 and the thing in
        // object 2, so both words of the echoed question are replaced.
        a.verb = 80;
        a.objects[1] = static_cast<std::uint16_t>(subject);
        NamePlace(a, 0, known.value);
        a.grade = 7;
        return 1;
    }
    a.grade = ClampGrade(known.confidence >> 5);
    NamePlace(a, 1, known.value);
    return 1;
}

bool HoldsKindInCell(const Character& ch, std::int32_t kind) {
    return kind < kItemKindCount && FindItemOfKind(ch.position, kind, 1) != kNoItem;
}

} // namespace

// The value is signed so that a sum below zero ends at 0 instead of wrapping in the byte: with a
// relation of -100, (q + 60) >> 5 is -2 and gives grade 0.
std::uint8_t ClampGrade(std::int32_t value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 7 ? 7 : value);
}

// Writes into the character's own conversation block and returns that Sentence, so callers can go
// on to fill its objects. Handlers still read the heard line after this call, so the heard line
// must be a different Sentence.
Sentence& AnswerLine(Character& ch, std::int32_t verb, std::int32_t grade) {
    Sentence& a = ch.conversation.sentence;
    FillSentence(a, SentenceClass::kStatement, verb, ch.index, ch.conversation.partner, 0,
                 ClampGrade(grade));
    return a;
}

// Stricter than the three tests below: a word with either tag bit fails, as does a negative
// number.
bool KnownCharacter(std::int32_t ref) {
    return (ref & 0xC000) == 0 && ref < kCharacterCount;
}

// Only the low 12 bits are tested, here and in the two tests below, so 0x4005 passes as kind 5.
// The tag has to be judged by the caller.
bool KnownKind(std::int32_t ref) {
    return (ref & 0xFFF) < kItemKindCount;
}

bool KnownLocation(std::int32_t ref) {
    return (ref & 0xFFF) < kLocationCount;
}

bool KnownInstance(std::int32_t ref) {
    return (ref & 0xFFF) < kItemInstanceCount;
}

// The limits in UnderstandStatement are compared with this value and not with the stored relation,
// so the respect setting shifts all of them together.
std::int32_t RelationQ(const Character& ch) {
    const std::int32_t partner = ch.conversation.partner & (kCharacterCount - 1);
    return static_cast<std::int8_t>(ch.relations[partner] - g_PlayerRespect);
}

std::int32_t HearSentence(Character& ch, const Sentence& heard) {
    // Must come before the switch, because the statement handlers read the flag.
    g_ScriptTook = RaiseLineEvent(kEventHear, heard, heard.objects[0]) != 0;
    std::int32_t answered = 0;
    switch (heard.sentenceClass) {
    case SentenceClass::kQuestion:
        answered = AnswerQuestion(ch, heard);
        break;
    case SentenceClass::kStatement:
        answered = UnderstandStatement(ch, heard);
        break;
    case SentenceClass::kCommand: {
        // UnderstandCommand writes the Activity's index into the command's object 1, so it gets a
        // copy and the heard line stays unchanged.
        Sentence command = heard;
        answered = UnderstandCommand(ch, command, 0);
        // Runs whether or not the command was obeyed.
        StopRoutine(ch);
        break;
    }
    case SentenceClass::kGreeting:
        answered = AnswerGreeting(ch);
        break;
    case SentenceClass::kParting:
        answered = AnswerParting(ch);
        // AnswerParting finishes the conversation only when it replies. This call also covers the
        // cases where it stays silent.
        FinishConversation(ch.conversation);
        break;
    default:
        break;
    }
    // The player's character never reports an answer, though the handlers have already had their
    // effects on its facts, relations and Sentence.
    return answered && ch.index != kPlayerCharacter ? 1 : 0;
}

// The character's own Sentence shows how far the exchange has gone. If it is not yet a greeting,
// the greeting is returned. If it is, two crew members go on to choose a line, while a talk with
// the player turns to parting and gives no line.
std::int32_t AnswerGreeting(Character& ch) {
    ConversationBlock& talk = ch.conversation;
    if (talk.sentence.sentenceClass != SentenceClass::kGreeting) {
        FillSentence(talk.sentence, SentenceClass::kGreeting, TalkVerb::kGreetOrPart, ch.index,
                     talk.partner, 0, 0);
        return 1;
    }
    if (ch.index != kPlayerCharacter && talk.partner != kPlayerCharacter)
        return ChooseLine(talk, 0);
    // Both sides' Sentences are marked, so neither block still holds a greeting. The partner is
    // checked first because it is used unmasked as an index.
    talk.sentence.sentenceClass = SentenceClass::kParting;
    if (talk.partner >= 0 && talk.partner < kCharacterCount)
        g_CrewState.characters[talk.partner].conversation.sentence.sentenceClass =
            SentenceClass::kParting;
    return 0;
}

std::int32_t AnswerParting(Character& ch) {
    ConversationBlock& talk = ch.conversation;
    const Character& p = g_CrewState.characters[talk.partner & (kCharacterCount - 1)];
    if (Chance(ch.relations[p.index] + g_PlayerRespect, 0) > 0) return 0;
    // A roll above the limit means silence. The limit is 30 for a hearer of lower rank than its
    // partner and 60 otherwise, so the lower rank returns a parting less often.
    if (RandomBelow(100) > (ch.rank < p.rank ? 30 : 60)) return 0;
    FillSentence(talk.sentence, SentenceClass::kParting, TalkVerb::kGreetOrPart, ch.index,
                 talk.partner, 0, 0);
    FinishConversation(talk);
    return 1;
}

std::int32_t AnswerQuestion(Character& ch, const Sentence& heard) {
    // The answer starts as an echo of the question with grade 0. Cases that return 1 early leave
    // it so, which is how a hearer answers without knowledge. An unlisted verb returns 0, but the
    // block has been overwritten by then.
    Sentence& a = AnswerLine(ch, heard.verb, 0);
    a.objects[0] = heard.objects[0];
    a.objects[1] = heard.objects[1];
    // x keeps the tag bits, which the tests of cases 25, 32, 37 and 38 need; subject is the bare
    // number used for fact lookups.
    const std::int32_t x = heard.objects[0];
    const std::int32_t subject = x & 0xFFF;
    switch (heard.verb) {
    case 1:
    case 20:
    case 29:
    case 67:
        a.grade = 7;
        return 1;
    case 11:
        // A character that stands still, or has reached its target deck with no further cell to go
        // to, has no destination to name and answers with grade 0.
        if (!(ch.walker.flags & WalkerFlag::kWalking) ||
            (ch.walker.targetDeck == ch.position.deck && ch.walker.cell == ch.walker.nextCell))
            return 1;
        a.grade = 7;
        a.objects[0] = 0x8000;
        a.objects[2] = static_cast<std::uint16_t>(ch.walker.targetDeck);
        return 1;
    case 18:
        a.grade = ClampGrade(RandomBelow(7));
        return 1;
    case 25:
        // An item of the kind found at the character's own position settles the question at grade
        // 7 without looking up a fact.
        if (KnownKind(x) && HoldsKindInCell(ch, subject)) {
            a.grade = 7;
            return 1;
        }
        return AnswerWhere(ch, a, heard.verb, subject);
    case 26:
        return AnswerWhere(ch, a, heard.verb, subject);
    case 27: {
        const std::int32_t location = x & 0xFF;
        FactAnswer known;
        if (!KnownLocation(location) || !(QueryFact(ch, 27, location, 0, known, 0) & 0xFF))
            return 1;
        const Location& l = g_Locations[location];
        // If either byte is zero the grade is 1, however sure the fact is.
        a.grade = l.bytes[0] && l.bytes[1] ? ClampGrade(known.confidence >> 5) : 1;
        return 1;
    }
    case 28:
        a.grade = FactClampGrade(ch, 28, subject) ? 7 : 0;
        return 1;
    case 30:
        if (x == 0xFFFF) {
            a.objects[0] = 0x8000;
            a.objects[2] =
                static_cast<std::uint16_t>(g_CrewState.characters[kPlayerCharacter].position.deck);
        }
        a.grade = 7;
        return 1;
    case 32:
        if (KnownCharacter(x))
            a.grade = static_cast<std::uint8_t>(((ch.relations[x] >> 5) & 7) + 4);
        return 1;
    case 36:
        if (!TestTopicBit(ch.index, subject)) a.verb = 64;
        a.grade = 7;
        return 1;
    case 37: {
        // The menus put the instance in object 3 when object 1 names its kind.
        const std::int32_t instance = (x & 0x4000) ? heard.objects[2] & 0xFFF : subject;
        if (!KnownInstance(instance)) return 1;
        // Three steps of condition: a quantity of 14 gives 98 / 100 = 0 and so 0, 15 to 71 give 1
        // to 4 and so 1, and from 72 (504 / 100 = 5) the word is 2.
        const std::int32_t condition = g_ItemInstances[instance].Quantity() * 7 / 100;
        a.objects[1] = static_cast<std::uint16_t>(condition == 0 ? 0 : condition <= 4 ? 1 : 2);
        // The condition comes from the item itself; the hearer's fact decides only the grade. The
        // answer to a person's vitality and to a Location's status is built the same way.
        a.grade = ClampGrade(FactClampGrade(ch, 37, instance) >> 5);
        return 1;
    }
    case 38:
        if (!KnownCharacter(x)) return 1;
        a.objects[1] = static_cast<std::uint16_t>(g_CrewState.characters[x].vitality * 7 / 255);
        a.grade = ClampGrade(FactClampGrade(ch, 38, subject) >> 5);
        return 1;
    case 39:
        if (!KnownLocation(x)) return 1;
        a.objects[1] = static_cast<std::uint16_t>(LocationFlagRank(subject));
        a.grade = ClampGrade(FactClampGrade(ch, 39, subject) >> 5);
        return 1;
    case 43:
        a.grade = ClampGrade(FactClampGrade(ch, 43, subject, heard.objects[1] & 0xFFF) >> 5);
        return 1;
    case 80: {
        FactAnswer known;
        // The thing is in object 2 and the place or holder in object 1. A fact naming another
        // value gives grade 0, just as no fact does.
        const bool has = QueryFact(ch, 80, heard.objects[1] & 0xFFF, 0, known, 0) & 0xFF;
        a.grade = has && known.value == subject ? 7 : 0;
        return 1;
    }
    default:
        return 0;
    }
}

namespace {

// Statements about where something is: what the hearer learns and answers. A place named as a
// Location is learned as that Location's deck and cell, for a person as for an item kind: a
// person's whereabouts are kept only as a station deck and cell, so the Location's own number
// would be refused. A line naming only a deck teaches nothing. The hearer takes the place up
// when its own fact is less sure than the line's grade.
std::int32_t TakePlaceStatement(Character& ch, const Sentence& heard, std::int32_t q) {
    if (g_ScriptTook) return 0;
    const std::int32_t place =
        heard.objects[1] & 0x8000 ? ToldPlace(heard.objects[1]) : heard.objects[1] & 0xFFF;
    const std::int32_t subject = heard.objects[0] & 0xFFF;
    FactAnswer known;
    const bool knows = QueryFact(ch, heard.verb, subject, 0, known, 0) & 0xFF;
    // Nothing new is learned, so the fact is left alone and the reply uses the matching verb: 25
    // gives 58 and 26 gives 59.
    if (knows && place >= 0 && known.value == place) {
        AnswerLine(ch, heard.verb + 33, 7);
        return 1;
    }
    const std::int32_t confidence = knows ? known.confidence : 0;
    if (place < 0 || !LessSureThanGrade(confidence, heard.grade)) {
        // Adding 128 spreads the whole signed byte over the grades: -128 gives 0, 0 gives 4 and
        // 127 gives 7. The + 60 used for some other replies is cooler: 0 gives 1 and 127 gives 5.
        AnswerLine(ch, AnswerVerb::kNoted, (q + 128) >> 5);
        return 1;
    }
    const bool lookingFor = ch.conversation.doingTopic[0] == heard.objects[0];
    const std::uint16_t verb = !lookingFor        ? AnswerVerb::kNoted
                               : heard.verb == 25 ? AnswerVerb::kLookingForKind
                                                  : AnswerVerb::kLookingForPerson;
    AnswerLine(ch, verb, (q + 128) >> 5);
    // A line of grade 0 is kept as the thing not being there, which AnswerWhere later reports with
    // verb 80.
    AddFact(ch, heard.verb, subject, 0, place, heard.grade == 0 ? kFactNotThere : 0);
    return 1;
}

// Statements of a thing's status: answered with the hearer's word for it, and learned.
std::int32_t TakeStatus(Character& ch, const Sentence& heard, std::int32_t verb,
                        std::int32_t factType) {
    if (g_ScriptTook) return 0;
    Sentence& a = AnswerLine(ch, verb, heard.objects[1] & 0xFF);
    // AnswerLine has limited the grade to 7; this puts back the full low byte of object 2.
    a.grade = static_cast<std::uint8_t>(heard.objects[1] & 0xFF);
    for (std::int32_t i = 0; i < 5; ++i)
        a.objects[i] = heard.objects[i];
    // The subject is in object 3 and its status in object 2, unlike the place statements, which
    // have the subject in object 1.
    AddFact(ch, factType, heard.objects[2] & 0xFFF, 0, heard.objects[1] & 0xFFF, 0);
    return 1;
}

// Looks at the load already carried, not at the thing being offered: at weight 31 the character
// still accepts.
bool LoadIsFull(const Character& ch) {
    ItemList list;
    ListCharacterItems(ch, list);
    return list.totalWeight >= 32;
}

} // namespace

std::int32_t UnderstandStatement(Character& ch, const Sentence& heard) {
    // Taken once, before any change. Replies are therefore graded by the relation as it was before
    // the line, while SetFace is given the value after it (q + 5 or q - 5).
    const std::int32_t q = RelationQ(ch);
    const std::int32_t p = ch.conversation.partner;
    switch (heard.verb) {
    case 5: {
        // The mask tests bits 0 and 2, so one value in four passes. No random number is drawn when
        // q is 0 or more.
        const bool rude = q < 0 && (GameRand() & 5) == 0;
        const Sentence& a = AnswerLine(ch, rude ? 54 : 55, (q + 60) >> 5);
        // Grade 0 means q is below -28: -28 gives 32 >> 5 = 1, and -29 gives 31 >> 5 = 0. The
        // reply is still given, but it ends the talk.
        if (a.grade == 0) FinishConversation(ch.conversation);
        return 1;
    }
    case 7:
        // The limit stops the loss near the bottom of the signed byte: the last step takes q from
        // -126 to -127.
        if (q > -127) ChangeRelation(ch, p, -1);
        return 0;
    case 8:
        // The gain stops at 70, so compliments alone lift q to 74 at most (69 + 5).
        if (q < 70) {
            ChangeRelation(ch, p, 5);
            SetFace(ch, ReactionClass(q + 5));
        }
        AnswerLine(ch, AnswerVerb::kCharmed, (q + 128) >> 5);
        return 1;
    case 11: {
        FactAnswer known;
        const std::int32_t room = heard.objects[0];
        // A hearer that knows a nonzero status for the named room replies with that status instead
        // of merely noting the line. Confidence from 3 to 31 is enough for the reply but gives it
        // grade 0.
        if ((QueryFact(ch, 39, room & 0xFFF, 0, known, 0) & 0xFF) && known.value != 0 &&
            known.confidence > 2) {
            Sentence& a = AnswerLine(ch, 39, known.confidence >> 5);
            a.objects[0] = static_cast<std::uint16_t>(room);
            a.objects[1] = static_cast<std::uint16_t>(known.value | 0xC000);
            return 1;
        }
        AnswerLine(ch, AnswerVerb::kNoted, (q + 128) >> 5);
        return 1;
    }
    case 12:
        AnswerLine(ch, 70, (q + 60) >> 5);
        return 1;
    case 13:
        if (q >= -99) ChangeRelation(ch, p, -(heard.grade / 32));
        return 0;
    case 14:
        if (heard.grade && q < 100) ChangeRelation(ch, p, 2);
        return 0;
    case 15:
    case 16:
    case 17:
        AnswerLine(ch, 42, heard.grade >> 5);
        return 1;
    case 21:
        if (heard.grade && q < 50)
            ChangeRelation(ch, p, 1);
        else if (q >= -49)
            ChangeRelation(ch, p, -1);
        return 0;
    case 25:
    case 26:
        return TakePlaceStatement(ch, heard, q);
    case 29:
        if (p != kPlayerCharacter && heard.speaker != kPlayerCharacter) return 0;
        if (g_ScriptTook) return 0;
        AnswerLine(ch, heard.objects[3] ? 87 : 86, 0);
        return 1;
    case 36: {
        const TaggedValue values[] = {
            {TaggedKind::kCharacter, p},
            {static_cast<std::int32_t>(VK_OBJECT), heard.objects[0] & 0xFFF},
            {TaggedKind::kCharacter, ch.index}};
        // The event is raised before the topic bit is set. That bit is what AnswerQuestion tests
        // for verb 36.
        FireScriptEvent(g_CrewState, kEventToldObject, values, 3);
        SetTopicBit(ch.index, heard.objects[0] & 0xFFF);
        return 0;
    }
    case 37:
        return TakeStatus(ch, heard, 83, 37);
    case 38:
        return TakeStatus(ch, heard, 81, 38);
    case 39:
        return TakeStatus(ch, heard, 84, 39);
    case 43:
        // Learned without a reply, and whether or not a script took the line.
        AddFact(ch, 43, heard.objects[0] & 0xFFF, 0, heard.objects[1] & 0xFFF, 0);
        return 0;
    case 50:
    case 51:
        if (heard.verb == 51 && LoadIsFull(ch)) {
            AnswerLine(ch, AnswerVerb::kCannotCarry, 0);
            FinishConversation(ch.conversation);
            return 1;
        }
        // The line is written to the block but 0 is returned, so HearSentence reports no answer.
        // The full load above returns 1.
        AnswerLine(ch, 50, heard.grade ? 3 : 2);
        FinishConversation(ch.conversation);
        return 0;
    case 54:
        // The loss stops below -69, so insults alone take q to -74 at the lowest. The reply and
        // the end of the talk follow in either case.
        if (q >= -69) {
            ChangeRelation(ch, p, -5);
            SetFace(ch, ReactionClass(q - 5));
        }
        AnswerLine(ch, TalkVerb::kInsult, (q + 120) >> 5);
        FinishConversation(ch.conversation);
        return 1;
    case 58:
    case 59:
        // Verbs 58 and 59 deny what 25 and 26 state, so taking 33 away gives the fact type to mark
        // as not there.
        AddFact(ch, heard.verb - 33, heard.objects[0] & 0xFFF, 0, heard.objects[1] & 0xFFF,
                kFactNotThere);
        return 0;
    case 80: {
        if (g_ScriptTook) return 0;
        // The thing is in object 2 for this verb, so that word is compared with what the hearer is
        // looking for, tag bits included.
        const bool lookingFor =
            ch.conversation.doingKind == 0 && ch.conversation.doingTopic[0] == heard.objects[1];
        Sentence& a = AnswerLine(ch, lookingFor ? AnswerVerb::kLookingForKind : AnswerVerb::kNoted,
                                 (q + 128) >> 5);
        if (lookingFor) a.objects[0] = heard.objects[1];
        AddFact(ch, 80, heard.objects[1] & 0xFFF, 0, heard.objects[0] & 0xFFF, heard.grade);
        return 1;
    }
    default:
        return 0;
    }
}

// The flags are tested first, so they outweigh rank and liking. A speaker of higher rank is then
// obeyed outright. Otherwise the relation decides: with a respect setting of 0 it must be at least
// 11, with 20 at least -9.
std::int32_t WillObey(const Character& ch, const Character& speaker, const Sentence& command) {
    if (ch.flags & CharacterFlag::kObeysOnlyGiveMe) return command.verb == 61 ? 1 : 0;
    if (ch.flags & CharacterFlag::kObeysNothing) return 0;
    if (speaker.rank > ch.rank) return 1;
    return ch.relations[speaker.index] > 10 - g_PlayerRespect ? 1 : 0;
}

// Rewrites the sentence in place, in an order that matters: instances become kinds first, then a
// statement's verb may change, and the grade is set last by the final verb.
void PreparePlayerSentence(std::int32_t speaker, Sentence& sentence, std::int32_t mode) {
    std::uint16_t* o = sentence.objects;
    const auto kindOf = [](std::uint16_t instance) {
        return static_cast<std::uint16_t>(g_ItemInstances[instance & 0xFFF].Kind() | 0x4000);
    };
    // An item chosen from a list of known kinds (mode 5) is a kind already; one picked in the
    // room (6) or held (7) is an instance, which the listener is told of by its kind.
    const auto instance = [mode](std::uint16_t value) {
        // The mode has to be tested as well, because KnownInstance ignores the tag and would take
        // a kind word for an instance.
        return mode != 5 && KnownInstance(value);
    };
    if (sentence.sentenceClass == SentenceClass::kCommand &&
        (sentence.verb == 40 || sentence.verb == 43) && instance(o[0])) {
        const ItemInstance& item = g_ItemInstances[o[0] & 0xFFF];
        // The kind alone no longer says which item was meant, so for one picked in the room the
        // listener is also given the fact of where it is. This must happen before object 1 is
        // overwritten.
        if (mode == 6 && sentence.listener < kCharacterCount)
            AddFact(g_CrewState.characters[sentence.listener], kFactItemAt, item.Kind(), 0,
                    item.Holder(), 0);
        o[0] = kindOf(o[0]);
    }
    if ((sentence.verb == 28 || sentence.verb == 37) && instance(o[0])) {
        // The instance is saved in object 3 before its kind replaces it; AnswerQuestion reads it
        // there for verb 37.
        o[2] = o[0];
        o[0] = kindOf(o[0]);
    }
    if (sentence.sentenceClass != SentenceClass::kStatement || sentence.verb == 36) return;
    // An untagged second word is the form KnownCharacter accepts, not a Location. The statement
    // becomes verb 80 with the two words exchanged, before the switch, so that the case for 80
    // handles it.
    if (sentence.verb == 25 && (o[1] & 0xC000) == 0) {
        sentence.verb = 80;
        const std::uint16_t first = o[0];
        o[0] = o[1];
        o[1] = first;
    }
    switch (sentence.verb) {
    case 29:
        sentence.grade = o[0] == speaker ? 7 : 0;
        break;
    case 11:
        // Naming the Location where the speaker already stands gives grade 0, any other gives 7.
        sentence.grade =
            (o[0] & 0xFFF) == GetLocationAt(g_CrewState.characters[speaker & 63].position) ? 0 : 7;
        break;
    case 25:
    case 26:
        sentence.grade = 7;
        break;
    case 80:
        if (o[0] == 0 && instance(o[1])) o[1] = kindOf(o[1]);
        sentence.grade = 7;
        break;
    default:
        break;
    }
}
