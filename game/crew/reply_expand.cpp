// The expansion of a phrase template into a line: literal text under the spacing rules,
// conditions on the speaker, listener, subject and chance, and the names of people, item kinds
// and places with their articles.
#include <cstring>
#include <iterator>

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/conversation_block.h"
#include "crew/knowledge.h"
#include "crew/phrase_markup.h"
#include "crew/reply_text.h"
#include "crew/shift.h"
#include "crew/text_read_ring.h"
#include "shell/game_config.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/position.h"
#include "world/walking.h"

namespace {

namespace Markup = PhraseMarkup;

// The largest template ExpandTemplate accepts, length word included: what the text read buffer's
// sectors of 2048 bytes hold.
constexpr std::int32_t kSectionBytes = kTextReadSectors * 2048;
// Condition kinds 14 to 21, each with its own random number.
constexpr std::int32_t kRandomConditions = 8;
// One more than the last condition kind, 37, so that a kind can index m_subject directly.
constexpr std::int32_t kSubjectKinds = 38;
// A name markup with this form takes both role and form from the last subject markup, and its own
// role byte is ignored.
constexpr std::uint8_t kSubjectForm = 14;
constexpr std::uint8_t kLastSubjectRole = 4;

// Indexed by deck number, so the order must stay that of the decks.
constexpr const char* kDeckNames[] = {"Hanger",
                                      "Auxiliary Control",
                                      "Launch Control",
                                      "Docking Deck",
                                      "Top Geodome",
                                      "Mid Geodome",
                                      "Bottom Geodome",
                                      "Top Research",
                                      "Middle Research",
                                      "Bottom Research",
                                      "Top Engineering",
                                      "Mid Engineering",
                                      "Bottom Engineering"};
// Indexed by article number; 0 writes none. KindName turns 1 into 2 before a vowel.
constexpr const char* kArticles[] = {nullptr, "a", "an", "the", "some"};
constexpr const char* kRingOrdinals[] = {"first", "second", "third"};
// The article is an index into kArticles.
struct ArticledName {
    const char* name;
    std::uint8_t article;
};
// Index 1 on; the generic names stand for a kind in the short form, the cover names are what
// the player calls a kind it has no name for.
constexpr ArticledName kGenericNames[] = {{nullptr, 0},  {"Disk", 1},   {"Stim", 1}, {"Dexomil", 4},
                                          {"Floppy", 1}, {"Report", 1}, {"Pass", 1}, {"Key", 1},
                                          {"Note", 1},   {"Chain", 1}};
constexpr ArticledName kCoverNames[] = {{nullptr, 0},         {"Book", 1},         {"Chemical", 1},
                                        {"Computer Disk", 1}, {"Small Device", 1}, {"Device", 1},
                                        {"Document", 1},      {"Panel", 1},        {"Pass", 1},
                                        {"Clothing", 4},      {"Repair Kit", 1},   {"machine", 1}};
// Written in place of a name when a role leads to no person, item kind or place, so that a bad
// template shows in the line.
constexpr const char kBadReference[] = "#####BADBADBAD#####";

// Bytes in the line that stand for a pause or an expression instead of text. The spacing rules
// look through them, so a pause between a word and its full stop does not hide the space to be
// removed.
bool IsMark(std::uint8_t b) {
    return (b >= 145 && b <= 155) || (b >= 175 && b <= 185);
}
// Bytes from 192 on count as accented letters; the mark bytes all lie below that.
bool IsLetter(std::uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 192;
}
// A lone "." in a name field counts as no name, just like null or an empty string.
bool IsEmptyName(const char* text) {
    return text == nullptr || text[0] == '\0' || std::strcmp(text, ".") == 0;
}

// The index of the last real character, looking back over up to four mark bytes; -1 none.
std::int32_t LastReal(const ReplyCursor& c) {
    // With "Hi." followed by one pause byte the length is 4, and the answer is 2, the full stop.
    std::int32_t at = c.length - 1;
    for (std::int32_t marks = 0;
         at >= 0 && marks < 4 && IsMark(static_cast<std::uint8_t>(c.buffer[at])); ++marks)
        --at;
    return at;
}

// Closes the gap over one byte, so marks written after it are kept. The index must lie inside the
// line; the moved part leaves out the terminator, which is written again at the new length.
void RemoveAt(ReplyCursor& c, std::int32_t at) {
    std::memmove(c.buffer + at, c.buffer + at + 1, static_cast<std::size_t>(c.length - at - 1));
    --c.length;
    c.buffer[c.length] = '\0';
}

// Keeps one byte for the terminator: a buffer of 10 holds 9 bytes of text. Further bytes are
// dropped and the cut is remembered for ExpandTemplate to report.
void Append(ReplyCursor& c, std::uint8_t byte) {
    if (c.length >= c.size - 1) {
        c.cut = true;
        return;
    }
    c.buffer[c.length++] = static_cast<char>(byte);
    c.buffer[c.length] = '\0';
}

} // namespace

// Adds one byte under the spacing rules, judged by the last real character before it. Words may
// therefore be put with a trailing space each: doubled spaces collapse, and punctuation pulls back
// over the space before it.
void PutChar(ReplyCursor& c, std::uint8_t byte) {
    const std::int32_t prevAt = LastReal(c);
    const std::uint8_t prev = prevAt >= 0 ? static_cast<std::uint8_t>(c.buffer[prevAt]) : 0;
    if (byte == ' ' && prev == ' ') return;
    if (c.capitalDue && IsLetter(byte)) {
        // Lower and upper case lie 32 apart for the accented letters too: 233 becomes 201.
        if ((byte >= 'a' && byte <= 'z') || byte >= 224)
            byte = static_cast<std::uint8_t>(byte - 32);
        // A space that is the line's first real character goes when the first letter arrives;
        // elsewhere a sentence that follows directly on the last one gets its missing space.
        if (prevAt == 0 && prev == ' ')
            RemoveAt(c, 0);
        else if (prevAt >= 0 && prev != ' ')
            Append(c, ' ');
        c.capitalDue = false;
    } else if (IsLetter(byte) && (prev == '!' || prev == ',' || prev == '.' || prev == '?')) {
        // No capital is due here, as after a comma: "yes,but" becomes "yes, but".
        Append(c, ' ');
    }
    if (byte == '!' || byte == '.' || byte == '?') {
        // The capital waits for the next letter, however many spaces, marks or digits come first.
        if (prev != '.') c.capitalDue = true;
        // Names end with a space, so "Rico " and then "." gives "Rico.". The index is still right
        // because nothing has been appended since it was found.
        if (prev == ' ') RemoveAt(c, prevAt);
    } else if (byte == ',' && prev == ' ') {
        RemoveAt(c, prevAt);
    }
    Append(c, byte);
}

// Stops at the count or at the terminator, whichever comes first. The closing space separates the
// next word; PutChar drops it before punctuation and Run drops it at the end of the line.
void PutChars(ReplyCursor& c, const char* text, std::int32_t count) {
    for (std::int32_t i = 0; i < count && text[i] != '\0'; ++i)
        PutChar(c, static_cast<std::uint8_t>(text[i]));
    PutChar(c, ' ');
}

void PutWord(ReplyCursor& c, const char* text) {
    PutChars(c, text, static_cast<std::int32_t>(std::strlen(text)));
}

namespace {

// One expansion: the sentence, the output and the state the markup keeps.
class Expander {
public:
    // The random numbers are drawn once for the whole line, so two conditions on the same random
    // kind agree with each other.
    Expander(const Sentence& s, ReplyCursor& out) : m_s(s), m_out(out) {
        for (std::int32_t& r : m_random)
            r = RandomBelow(4);
        // Roles index this table: 0 the speaker, 1 the listener, 2 to 6 the five objects.
        m_words[0] = s.speaker;
        m_words[1] = s.listener;
        for (std::int32_t i = 0; i < 5; ++i)
            m_words[2 + i] = s.objects[i];
    }

    // Writes the whole line: the lead-in of a compound verb, the body, then the closing quote.
    // False when the markup is broken or no text came out; text written before a failure stays in
    // the buffer.
    bool Run(const std::uint8_t* body, std::int32_t length) {
        // These two verbs wrap the body in "Go and find ... and ask him: '...'" or "and tell".
        // Inside the quote the roles move on by two, so role 0 becomes the first object, the
        // person to be found, instead of the speaker.
        if (m_s.verb == 4 || m_s.verb == 41) {
            FixedWord(m_s.verb == 4 ? 97 : 116);
            m_shift = 2;
        }
        // Set after the lead-in, so that the quoted body also begins with a capital.
        m_out.capitalDue = true;
        const bool walked = Walk(body, body + length);
        // The space left by the last word must go before the quote is closed, or it would stand
        // inside the quote.
        const std::int32_t last = LastReal(m_out);
        if (last >= 0 && m_out.buffer[last] == ' ') RemoveAt(m_out, last);
        if (m_shift) PutChar(m_out, '\'');
        return walked && m_out.length > 0;
    }

private:
    // Walks [p, end): literal bytes and markup; false when markup runs past its end.
    bool Walk(const std::uint8_t* p, const std::uint8_t* end) {
        while (p < end) {
            const std::uint8_t b = *p++;
            // Bytes above 138 are text too, so accented letters need no escape.
            if (b < Markup::kCondition || b > Markup::kLast) {
                PutChar(m_out, b);
                continue;
            }
            const auto need = [&](std::int32_t n) { return end - p >= n; };
            switch (b) {
            case Markup::kCondition: {
                if (!need(6)) return Bad("a condition");
                // Each length counts from its own first byte: L1 to the end of THEN, L2 to the end
                // of ELSE. With 5 bytes of THEN and 3 of ELSE, L1 is 9 and L2 is 10, which gives 5
                // and 8 here.
                const std::int32_t thenBytes = (p[2] | p[3] << 8) - 4;
                const std::int32_t bothBytes = (p[4] | p[5] << 8) - 2;
                const std::uint8_t* parts = p + 6;
                // Rules out a negative THEN, a negative ELSE and parts that reach past the
                // enclosing range; a nested condition is thereby held inside its own branch.
                if (thenBytes < 0 || bothBytes < thenBytes || end - parts < bothBytes)
                    return Bad("a condition's lengths");
                // Only the chosen branch is walked, so names and learning marks in the other one
                // change nothing in the world. A subject set inside the branch stays in force
                // after it.
                const bool holds = Test(p[0], p[1]);
                if (!(holds ? Walk(parts, parts + thenBytes)
                            : Walk(parts + thenBytes, parts + bothBytes)))
                    return false;
                p = parts + bothBytes;
                break;
            }
            case Markup::kExpression:
                if (!need(1)) return Bad("an expression mark");
                // The low five bits select the expression; 11 and above write nothing, but the
                // operand is still consumed.
                if ((*p & 31) < 11) PutChar(m_out, static_cast<std::uint8_t>(174 + (*p & 31)));
                ++p;
                break;
            case Markup::kPause:
                if (!need(1)) return Bad("a pause mark");
                PutChar(m_out, static_cast<std::uint8_t>(*p++ + 145));
                break;
            case Markup::kSubject:
                if (!need(2)) return Bad("a subject");
                m_subjectRole = p[0];
                m_subjectFlags = p[1];
                p += 2;
                m_thirdRole = -1;
                // A second subject byte directly behind the first is not a new subject: it carries
                // one byte, the role of a third person. The bytes 131, 2, 0, 131, 3 give subject
                // role 2 with flags 0 and third role 3.
                if (end - p >= 2 && p[0] == Markup::kSubject) {
                    m_thirdRole = p[1];
                    p += 2;
                }
                Subject();
                break;
            case Markup::kName:
                if (!need(2)) return Bad("a name");
                // The subject's flags serve as the name form here.
                if (p[1] == kSubjectForm)
                    Name(m_subjectRole, m_subjectFlags);
                else
                    Name(p[0], p[1]);
                p += 2;
                break;
            case Markup::kReveal:
            case Markup::kLearn:
            case Markup::kMark:
                if (!need(1)) return Bad("a mark");
                Learn(b, *p++);
                break;
            default:
                break;
            }
        }
        return true;
    }

    // The false result passes up through nested walks and ends the expansion.
    bool Bad(const char* what) {
        if (cerr) *cerr << "ExpandTemplate: " << what << " runs past the template's end\n";
        return false;
    }

    // The word a role stands for (role 4: the last subject's), shifted past a compound verb's
    // words; -1 when the role lies outside the sentence.
    std::int32_t Word(std::int32_t role) const {
        // The subject role is still 4 until a subject markup sets it; that answers none. A stored
        // role is shifted below like any other, and only once.
        if (role == kLastSubjectRole) role = m_subjectRole == kLastSubjectRole ? -1 : m_subjectRole;
        if (role < 0) return -1;
        // The listener keeps role 1 inside a compound verb's quote; with the shift, role 2 reads
        // the third object.
        if (role != 1) role += m_shift;
        return role < 7 ? m_words[role] : -1;
    }

    // Words carry their sort in the top two bits: a plain number is a character, 0x4000 marks an
    // item kind and 0x8000 a Location, so 0x4005 is kind 5. Person, Kind and Place each answer
    // none for the other sorts and for numbers past their table.
    static Character* Person(std::int32_t word) {
        return word >= 0 && word < kCharacterCount ? &g_CrewState.characters[word] : nullptr;
    }
    static const ItemKind* Kind(std::int32_t word) {
        if (word < 0 || (word & 0xC000) != 0x4000) return nullptr;
        const std::int32_t k = word & 0xFFF;
        return k < kItemKindCount ? &g_ItemKinds[k] : nullptr;
    }
    static std::int32_t Place(std::int32_t word) {
        if (word < 0 || (word & 0xC000) != 0x8000) return -1;
        const std::int32_t l = word & 0xFFF;
        return l < kLocationCount ? l : -1;
    }
    // A number past the last character wraps round into the table instead of indexing beyond it.
    Character& Speaker() const { return g_CrewState.characters[m_s.speaker % kCharacterCount]; }
    Character& Listener() const { return g_CrewState.characters[m_s.listener % kCharacterCount]; }
    bool CrewSpeaks() const { return m_s.speaker != kPlayerCharacter; }

    // FixedWord writes "her:" when this is 1 and "him:" otherwise.
    static std::int32_t Property6(const Character& c) { return c.properties6to8[0]; }

    // Fills the answers to the subject conditions, indexed by condition kind, for Value to read.
    // They are cleared first, so nothing of the previous subject remains.
    void Subject() {
        for (std::int32_t& v : m_subject)
            v = 0;
        m_subject[28] = m_subjectFlags;
        const std::int32_t word = Word(m_subjectRole);
        if (Character* person = Person(word)) {
            // Kind 24 tells who the subject is: 1 the speaker, 2 the listener, 3 someone else, and
            // 0 when it is no person. SubjectPlace uses the same numbers for whose home a place
            // is.
            if (word == m_s.speaker) {
                m_subject[24] = 1;
            } else if (word == m_s.listener) {
                m_subject[24] = 2;
                m_subject[26] = Speaker().rank < Listener().rank;
            } else {
                m_subject[24] = 3;
                // Gives 0 when the property is 1 and 2 when it is 0.
                m_subject[25] = 2 - 2 * Property6(*person);
            }
            m_subject[29] = CrewSpeaks() ? person->vitality / 32 : m_s.objects[1];
        } else if (const ItemKind* kind = Kind(word)) {
            // The article number. When the player speaks, the cover name's article replaces it,
            // matching the name that KindName will write.
            m_subject[27] = kind->flags >> 6;
            if (!CrewSpeaks() && kind->coverName != 0 && kind->coverName < std::size(kCoverNames))
                m_subject[27] = kCoverNames[kind->coverName].article;
            m_subject[30] = kind->flags;
            m_subject[25] = kind->flags >> 4 & 3;
            m_subject[29] = m_s.objects[1];
            m_subject[35] = kind->value;
        } else if (const std::int32_t place = Place(word); place >= 0) {
            SubjectPlace(place);
        }
    }

    void SubjectPlace(std::int32_t place) {
        const Location& l = g_Locations[place];
        m_subject[30] = l.bytes[0];
        m_subject[27] = l.bytes[0] == 0;
        m_subject[29] = CrewSpeaks() ? LocationFlagRank(place) : m_s.objects[1];
        const Character* third = m_thirdRole >= 0 ? Person(Word(m_thirdRole)) : nullptr;
        // The order decides for a shared home: it counts as the speaker's first, then the
        // listener's, then the third person's.
        if (place == Speaker().home) {
            m_subject[24] = 1;
        } else if (place == Listener().home) {
            m_subject[24] = 2;
            m_subject[26] = Speaker().rank < Listener().rank;
        } else if (third != nullptr && place == third->home) {
            m_subject[24] = 3;
            m_subject[25] = 2 - 2 * Property6(*third);
        }
        if (m_subject[24] != 0) {
            m_subject[37] =
                place == 188 || place == 189 || place == 192 || (place >= 196 && place <= 231);
            m_subject[27] = 1;
        }
        m_subject[31] = place == GetLocationAt(Speaker().position);
        // Location 0 stands for a deck alone; the deck is then the sentence's third object,
        // compared with the one the speaker is on.
        if (place == 0) {
            m_subject[32] = 1;
            m_subject[33] = Speaker().position.deck == m_s.objects[2];
        }
    }

    // The number a condition compares. Operands reach only 63, so the larger values are scaled: a
    // relation of 200 gives 12.
    std::int32_t Value(std::int32_t kind) const {
        const Character& s = Speaker();
        const Character& l = Listener();
        switch (kind) {
        case 0:
            return s.rank;
        case 1:
            return l.rank;
        case 2:
            return s.relations[m_s.listener % kCharacterCount] / 16;
        case 3:
            return (g_PlayerRespect + s.relations[m_s.listener % kCharacterCount]) / 16;
        case 4:
            return s.condition;
        case 5:
            return m_s.tone;
        case 6:
            return m_s.speaker;
        case 7:
            return m_s.listener;
        case 8:
            return s.type;
        case 9:
            return l.type;
        case 10:
            return m_s.grade;
        case 11:
            return Property6(s) != Property6(l);
        case 12:
            return Property6(s) == 1;
        case 13:
            return l.rank < s.rank;
        case 22:
            // 1 for a plain line, 0 inside a compound verb's quote.
            return m_shift == 0;
        case 23:
            return l.group;
        case 36:
            // Without a player character the answer is -1, which equals no operand and is less
            // than each of them.
            return g_PlayerCharacter ? GetLocationAt(g_PlayerCharacter->position) : -1;
        default:
            if (kind >= 14 && kind < 14 + kRandomConditions) return m_random[kind - 14];
            // Kinds that Subject left unset, and those past the last, answer 0.
            return kind < kSubjectKinds ? m_subject[kind] : 0;
        }
    }

    bool Test(std::uint8_t kind, std::uint8_t test) const {
        const std::int32_t value = Value(kind);
        // The low six bits are the operand, the top two the comparison: 0x85 asks whether the
        // value is less than 5.
        const std::int32_t operand = test & 63;
        switch (test >> 6) {
        case 0:
            return value == operand;
        case 1:
            return value != operand;
        case 2:
            return value < operand;
        default:
            return value > operand;
        }
    }

    // Expanding a line changes what the player knows, so expanding a template just to look at its
    // text has lasting effects. Character and place numbers past their tables are ignored.
    void Learn(std::uint8_t markup, std::uint8_t what) {
        if (markup == Markup::kReveal)
            RevealItemKind(what);
        else if (markup == Markup::kLearn && what < kCharacterCount)
            g_CrewState.characters[what].flags |= CharacterFlag::kNameKnown;
        else if (markup == Markup::kMark && what < kLocationCount)
            KnowPlace(what);
    }

    // The place must be a valid index; the callers check it. A category beyond the marks table
    // sets no mark.
    static void KnowPlace(std::int32_t place) {
        g_Locations[place].flags |= LocationFlag::kKnown;
        const std::uint8_t category = g_Locations[place].more[1];
        if (category < kLocationCategories) g_LocationCategoryMarks[category] = 1;
    }

    void Name(std::uint8_t role, std::uint8_t form) {
        // Roles from 7 on are codes of fixed words, and the form is not used.
        if (role >= 7) {
            FixedWord(role);
            return;
        }
        const std::int32_t word = Word(role);
        if (Character* person = Person(word))
            PersonName(*person, form);
        else if (const ItemKind* kind = Kind(word))
            KindName(*kind, form);
        else if (const std::int32_t place = Place(word); place >= 0)
            PlaceName(place, form);
        else
            PutWord(m_out, kBadReference);
    }

    // Writes a name as far as the speaker may use it, and records what is learned by its being
    // said.
    void PersonName(Character& person, std::int32_t form) {
        if (person.index != kPlayerCharacter && !(person.flags & CharacterFlag::kNameKnown)) {
            // Crew saying the name makes the person, and the home if there is one, known. The
            // player cannot say a name not yet known and falls back to the title.
            if (CrewSpeaks()) {
                person.flags |= CharacterFlag::kNameKnown;
                if (person.home < kLocationCount) KnowPlace(person.home);
            } else {
                form = 2;
            }
        }
        if (person.index == kPlayerCharacter) {
            // A character's name-given flag means that it has the player's name. It spreads to the
            // listener when the player or a character with the flag says the name; others say "the
            // new medic" among themselves and use the title to the player's face.
            if ((Speaker().flags & CharacterFlag::kNameGiven) || !CrewSpeaks()) {
                Listener().flags |= CharacterFlag::kNameGiven;
            } else if (m_s.listener != kPlayerCharacter) {
                PutWord(m_out, "the new medic");
                return;
            } else {
                form = 2;
            }
        }
        // A form above 4 writes nothing.
        switch (form) {
        case 0:
            if (!IsEmptyName(person.title)) PutWord(m_out, person.title);
            PutWord(m_out, person.surname);
            break;
        case 1:
            PutWord(m_out, person.surname);
            break;
        case 2:
            PutWord(m_out, person.title);
            break;
        case 3:
            PutWord(m_out, IsEmptyName(person.firstName) ? person.surname : person.firstName);
            break;
        case 4:
            if (!IsEmptyName(person.firstName)) PutWord(m_out, person.firstName);
            PutWord(m_out, person.surname);
            break;
        default:
            break;
        }
    }

    void KindName(const ItemKind& kind, std::int32_t form) {
        // The number comes from the address, so the kind must be an element of g_ItemKinds and not
        // a copy.
        const std::int32_t number = static_cast<std::int32_t>(&kind - g_ItemKinds);
        // These two kinds belong to characters 5 and 4. Spoken by or to the owner they become "my
        // note" or "your report", and the kind is not revealed; between others the usual name is
        // used.
        if (number == 140 || number == 170) {
            const std::int32_t owner = number == 140 ? 5 : 4;
            const char* thing = number == 140 ? "note" : "report";
            if (m_s.speaker == owner || m_s.listener == owner) {
                PutWord(m_out, m_s.speaker == owner ? "my" : "your");
                PutWord(m_out, thing);
                return;
            }
        }
        ArticledName name{kind.name ? kind.name : "", static_cast<std::uint8_t>(kind.flags >> 6)};
        if (!CrewSpeaks() && kind.coverName != 0 && kind.coverName < std::size(kCoverNames)) {
            name = kCoverNames[kind.coverName];
        } else if (form == 0) {
            const std::uint8_t group = Speaker().group;
            const bool ownGroup = kind.groupByte == group && (kind.groupByte >> 4) == group;
            const std::uint8_t generic =
                ownGroup && kind.firstGeneric ? kind.firstGeneric : kind.secondGeneric;
            // A generic number of 0 keeps the kind's own name.
            if (generic != 0 && generic < std::size(kGenericNames)) name = kGenericNames[generic];
        }
        // Forms 0 and 4 give the bare name, and leave the kind unrevealed.
        if (form != 0 && form != 4) {
            std::uint8_t article = name.article;
            const auto first = static_cast<std::uint8_t>(name.name[0]);
            // strchr also finds the terminator, so an empty name would pass for a vowel without
            // the test for 0.
            const bool vowel = std::strchr("AEIOUaeiou", first) != nullptr && first != 0;
            // "a" becomes "an" before a vowel, including the accented capitals; the two codes left
            // out are the consonants Ç and Ñ.
            if (article == 1 &&
                (vowel || (first >= 0xC0 && first <= 0xDD && first != 0xC7 && first != 0xD1)))
                article = 2;
            if (article != 0 && article < std::size(kArticles)) PutWord(m_out, kArticles[article]);
            RevealItemKind(number);
        }
        PutWord(m_out, name.name);
    }

    // Naming a place makes it known, whoever speaks. The article is left out in form 4 and for
    // places whose first byte is 0.
    void PlaceName(std::int32_t place, std::int32_t form) {
        KnowPlace(place);
        if (form != 4 && g_Locations[place].bytes[0] != 0) PutWord(m_out, "the");
        PutWord(m_out, g_Locations[place].name ? g_Locations[place].name : "");
    }

    void FixedWord(std::int32_t code) {
        // Verb 27 carries a Location in its first object, so the deck comes from there. Otherwise
        // the first object is the ring or octant number, as the code asks, and the third is the
        // deck.
        const std::int32_t place = m_s.verb == 27 ? Place(m_s.objects[0]) : -1;
        const std::int32_t deck = place >= 0 ? g_Locations[place].deck : m_s.objects[2];
        const std::int32_t ring = place >= 0 ? 0 : m_s.objects[0];
        const std::int32_t octant = ring;
        switch (code) {
        case 100:
            // Verb 30 gives the deck's name even when the speaker stands on it.
            if (deck == Speaker().position.deck && m_s.verb != 30) {
                PutWord(m_out, "this deck");
            } else if (deck >= 0 && deck < static_cast<std::int32_t>(std::size(kDeckNames))) {
                PutWord(m_out, "the");
                PutWord(m_out, kDeckNames[deck]);
            }
            break;
        case 111: {
            const char digit[2] = {static_cast<char>('0' + octant % 10), '\0'};
            PutWord(m_out, "octant");
            PutWord(m_out, digit);
            break;
        }
        case 114:
            // Ring 0 is "the first ring"; a number outside the table writes nothing.
            if (ring < 0 || ring >= static_cast<std::int32_t>(std::size(kRingOrdinals))) break;
            PutWord(m_out, "the");
            PutWord(m_out, kRingOrdinals[ring]);
            PutWord(m_out, "ring");
            break;
        case 97:
        case 116: {
            // The first object is the person to be found; if it is no person, the name is left out
            // and "him:" is used.
            const Character* person = Person(m_s.objects[0]);
            PutWord(m_out, "Go and find");
            if (person != nullptr) {
                if (!IsEmptyName(person->firstName)) PutWord(m_out, person->firstName);
                PutWord(m_out, person->surname);
            }
            PutWord(m_out, code == 97 ? "and ask" : "and tell");
            PutWord(m_out, person != nullptr && Property6(*person) == 1 ? "her:" : "him:");
            // Opens the quote that Run closes after the body.
            PutChar(m_out, '\'');
            break;
        }
        default:
            break;
        }
    }

    // Both are references, so the sentence and the cursor must outlive the expander.
    const Sentence& m_s;
    ReplyCursor& m_out;
    std::int32_t m_random[kRandomConditions] = {};
    std::int32_t m_words[7] = {};
    // 0, or 2 inside a compound verb's quote.
    std::int32_t m_shift = 0;
    std::uint8_t m_subjectRole = kLastSubjectRole;
    std::uint8_t m_subjectFlags = 0;
    std::int32_t m_thirdRole = -1;
    std::int32_t m_subject[kSubjectKinds] = {};
};

} // namespace

// A template starts with its length as a signed little-endian word that counts itself: a length of
// 12 means 10 bytes of body. Returns 1 when a line was made, 0 otherwise.
std::int32_t ExpandTemplate(const std::uint8_t* text, std::int32_t available,
                            const Sentence& sentence, char* buffer, std::int32_t size) {
    if (buffer == nullptr || size < 1) return 0;
    buffer[0] = '\0';
    if (text == nullptr || available < 2) return 0;
    // Being signed, a word from 0x8000 up turns negative and is refused by the next test.
    const std::int32_t length = static_cast<std::int16_t>(text[0] | text[1] << 8);
    if (length < 2 || length > available || length > kSectionBytes) {
        if (cerr)
            *cerr << "ExpandTemplate: a template of " << length << " bytes with " << available
                  << " in memory gives no text\n";
        return 0;
    }
    ReplyCursor out{buffer, size};
    Expander expander(sentence, out);
    const bool made = expander.Run(text + 2, length - 2);
    // A cut line still counts as made; it is only reported.
    if (out.cut && cerr)
        *cerr << "ExpandTemplate: the line is longer than " << size - 1 << " bytes and was cut\n";
    return made ? 1 : 0;
}

namespace {

// Crew within this distance of the player (or in its cell) may take up what a line tells.
constexpr std::int32_t kBystanderDistance = 3000;

} // namespace

// A line telling where someone is, said near the player, is taken up by the crew shown in the
// player's cell who are less sure of that person's whereabouts than the line's grade. The line
// names the place as a Location; they learn that Location's deck and cell (a line that names
// only a deck teaches nothing).
void AdoptToldWhereabouts(const Sentence& sentence) {
    if (sentence.sentenceClass != SentenceClass::kStatement || sentence.verb != kFactPersonAt)
        return;
    const std::int32_t place = ToldPlace(sentence.objects[1]);
    if (place < 0) return;
    // Drops the tag bits; a fact's subject has twelve bits as well.
    const std::int32_t subject = sentence.objects[0] & 0xFFF;
    const Character& player = g_CrewState.characters[kPlayerCharacter];
    for (std::int32_t i = 0; i < VisibleFigureCount(); ++i) {
        const std::int32_t c = VisibleFigure(i);
        if (c < 0 || c >= kCharacterCount) continue;
        Character& member = g_CrewState.characters[c];
        if (!IsPositionNear(player.position, member.position, kBystanderDistance, 1)) continue;
        const std::uint16_t fact = FindFact(member.factHead, kFactPersonAt, subject, 0);
        // Crew with no fact about the person are passed over, so the line only replaces a
        // whereabouts they already hold. A fact worn down to confidence 70 is of grade 2 and gives
        // way to a line of grade 5.
        if (fact == kNoFact || !LessSureThanGrade(FactConfidence(fact), sentence.grade)) continue;
        // Deck 2, cell 17 is stored as 529. The object is 0 as in the search above, so both mean
        // the same fact.
        AddFact(member, kFactPersonAt, subject, 0, place, 0);
    }
}

// Turns the template now in memory into a line. Bystanders take up what it tells before the
// expansion and whether or not that succeeds, so each call for a sentence can teach them again;
// with no template, nothing is taught and the line is empty.
std::int32_t BuildReplyText(const Sentence& sentence, char* buffer, std::int32_t size) {
    std::int32_t available = 0;
    const std::uint8_t* text = ReadTextAt(&available);
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    if (text == nullptr) return 0;
    AdoptToldWhereabouts(sentence);
    return ExpandTemplate(text, available, sentence, buffer, size);
}
