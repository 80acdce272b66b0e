// The reply text: templates expanded against sentences (names, articles, places, conditions,
// spacing), the refusals of broken templates, the read ring, and the choice of a template from
// the reply lists.
#include "reply_text_world.h"

#include <cctype>
#include <set>

#include "crew/crew_globals.h"
#include "shell/game_config.h"

namespace reply_test {
namespace {

constexpr std::uint16_t kItem = 0x4000;
constexpr std::uint16_t kPlace = 0x8000;

class ReplyText : public ReplyWorld {};

TEST_F(ReplyText, TemplatesExpandToTheirLines) {
    Ch(5).flags |= CharacterFlag::kNameKnown;
    Ch(3).position.deck = 13;
    g_ItemKinds[153].name = "\xC9metteur"; // a Latin-1 capital vowel takes "an"
    g_ItemKinds[154].name = "\xC7ord";     // but not C cedilla
    Kind(153, 0x40);
    Kind(154, 0x40);
    Kind(155, 0xC0);
    Kind(156, 0x00);
    Kind(152, 0x40, 1, 2);
    const struct {
        const char* text;
        Sentence sentence;
        const char* expected;
    } cases[] = {
        // Articles: "a" becomes "an" before a vowel or a Latin-1 capital vowel.
        {"it is {name obj1 1}.", Line(3, 0, {kItem | 1}), "It is an Ion Decelerator 1."},
        {"{name obj1 1}", Line(3, 0, {kItem | 153}), "An \xC9metteur"},
        {"{name obj1 1}", Line(3, 0, {kItem | 154}), "A \xC7ord"},
        {"{name obj1 2} and {name obj1 4}", Line(3, 0, {kItem | 155}), "The rubble and rubble"},
        {"{name obj1 1}", Line(3, 0, {kItem | 156}), "Rubble"},
        // Cover names when the player speaks; generic names in the short form.
        {"take {name obj1 1}.", Line(0, 3, {kItem | 150}), "Take a Computer Disk."},
        {"{name obj1 0}", Line(3, 0, {kItem | 151}), "Stim"},
        {"{name obj1 0}", Line(5, 0, {kItem | 152}), "Disk"},
        {"{name obj1 0}", Line(3, 0, {kItem | 152}), "Stim"},
        {"{name obj1 1}", Line(5, 0, {kItem | 140}), "My note"},
        {"{name obj1 1}", Line(3, 5, {kItem | 140}), "Your note"},
        {"{name obj1 1}", Line(4, 3, {kItem | 170}), "My report"},
        {"{name obj1 1}", Line(3, 0, {kItem | 170}), "Azzira's Report"},
        // The person forms of a known name.
        {"{name obj1 0}", Line(3, 0, {5}), "Nurse Brook"},
        {"{name obj1 1}", Line(3, 0, {5}), "Brook"},
        {"{name obj1 2}", Line(3, 0, {5}), "Nurse"},
        {"{name obj1 3}", Line(3, 0, {5}), "Ida"},
        {"{name obj1 4}", Line(3, 0, {5}), "Ida Brook"},
        {"{name obj1 5}", Line(3, 0, {5}), "<none>"},
        {"{name listener 3}, {name listener 4}", Line(5, 4), "Vale, Vale"},
        // Places: the prefix, Location 0, the fixed words.
        {"in {name obj1 0}", Line(3, 0, {kPlace | 35}), "In the Vazid Room"},
        {"in {name obj1 4}", Line(3, 0, {kPlace | 35}), "In Vazid Room"},
        {"{name obj1 0}", Line(3, 0, {kPlace | 0}), "The Void"},
        {"on {name deck 0}", Line(3, 0, {0, 0, 13}), "On this deck"},
        {"on {name deck 0}", Line(3, 0, {0, 0, 4}), "On the Top Geodome"},
        {"{name deck 0}", Line(3, 0, {0, 0, 13}, 30), "<none>"},
        {"in {name octant 0}", Line(3, 0, {3}), "In octant 3"},
        {"on {name ring 0}", Line(3, 0, {1}), "On the second ring"},
        // The compound verbs: the opening words, the roles shifted past them, the closing quote.
        {"where is {name obj1 1}?", Line(0, 3, {5, 25, kPlace | 35}, 4),
         "Go and find Ida Brook and ask her: ' Where is the Vazid Room?'"},
        {"{if 22 == 0}you are needed{end}", Line(0, 4, {3, 25, 0}, 41),
         "Go and find Tomas Okafor and tell him: ' You are needed'"},
        // A reference of no kind.
        {"see {name obj1 0}", Line(3, 0, {0xC005}), "See #####BADBADBAD#####"},
        // Spacing and capitals.
        {"well , yes", Line(3, 0), "Well, yes"},
        {"done.next", Line(3, 0), "Done. Next"},
        {"what?really!ok", Line(3, 0), "What? Really! Ok"},
        {"wait... what", Line(3, 0), "Wait... What"},
        {"a  b .", Line(3, 0), "A b."},
        {" yes", Line(3, 0), "Yes"},
        {"ok {pause 3}{expr 2}", Line(3, 0), "Ok\x94\xB0"},
        {"{expr 11}{expr 33}x", Line(3, 0), "\xAFX"},
        {"\xC3\xA9t\xC3\xA9", Line(3, 0), "\xC9t\xE9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text, c.sentence), c.expected) << c.text;
}

TEST_F(ReplyText, NamesTeachWhatTheyName) {
    // A crew member naming a colleague teaches the name and the colleague's quarters.
    EXPECT_EQ(Expand("ask {name obj1 0}.", Line(3, 0, {4})), "Ask Ensign Vale.");
    EXPECT_TRUE(Ch(4).flags & CharacterFlag::kNameKnown);
    EXPECT_TRUE(g_Locations[191].flags & LocationFlag::kKnown);
    // The player naming one it does not know says only the title, and learns nothing.
    EXPECT_EQ(Expand("where is {name obj1 4}?", Line(0, 3, {5})), "Where is Nurse?");
    EXPECT_FALSE(Ch(5).flags & CharacterFlag::kNameKnown);

    // The player's name: a stranger says the title to the player, "the new medic" to others.
    EXPECT_EQ(Expand("hello {name listener 4}.", Line(3, 0)), "Hello Doctor.");
    EXPECT_EQ(Expand("{name obj1 4} is here.", Line(3, 4, {0})), "The new medic is here.");
    EXPECT_EQ(Expand("I am {name speaker 4}.", Line(0, 3)), "I am Mara Quill.");
    EXPECT_TRUE(Ch(3).flags & CharacterFlag::kNameGiven);
    EXPECT_EQ(Expand("{name obj1 4} is here.", Line(3, 4, {0})), "Mara Quill is here.");
    EXPECT_TRUE(Ch(4).flags & CharacterFlag::kNameGiven);

    // The marks of knowledge.
    Ch(5).flags = 0;
    g_Locations[35].flags = 0;
    EXPECT_EQ(Expand("{reveal 152}{learn 5}{mark 35}done.", Line(3, 0)), "Done.");
    EXPECT_TRUE(g_ItemKinds[152].known);
    EXPECT_TRUE(Ch(5).flags & CharacterFlag::kNameKnown);
    EXPECT_TRUE(g_Locations[35].flags & LocationFlag::kKnown);
    EXPECT_EQ(g_LocationCategoryMarks[3], 1);
}

// Every condition kind against its value worked by hand, with each comparison on operands at,
// below and above it.
TEST_F(ReplyText, EveryConditionKindComparesItsValue) {
    const std::int32_t savedRespect = g_PlayerRespect;
    g_PlayerRespect = 8;
    Ch(3).relations[4] = 40;
    Ch(0).position.deck = 13; // the player stands in no Location
    Ch(3).position.deck = 13;
    Sentence s = Line(3, 4, {kPlace | 191, kItem | 150, 7, 5});
    s.tone = 2;
    s.grade = 5;
    Random15 draws;
    draws.Seed(11);
    std::int32_t random[8];
    for (std::int32_t& r : random)
        r = draws.Next() * 4 >> 15;
    struct Subject {
        const char* markup;
        std::int32_t kind, value;
    };
    const Subject cases[] = {
        {"", 0, 5},
        {"", 1, 2},
        {"", 2, 2},
        {"", 3, 3},
        {"", 4, 1},
        {"", 5, 2},
        {"", 6, 3},
        {"", 7, 4},
        {"", 8, 1},
        {"", 9, 2},
        {"", 10, 5},
        {"", 11, 1},
        {"", 12, 0},
        {"", 13, 1},
        {"", 22, 1},
        {"", 23, 3},
        {"", 36, -1},
        {"", 14, random[0]},
        {"", 15, random[1]},
        {"", 16, random[2]},
        {"", 17, random[3]},
        {"", 18, random[4]},
        {"", 19, random[5]},
        {"", 20, random[6]},
        {"", 21, random[7]},
        // A place: the listener's quarters.
        {"{subject obj1 9}", 24, 2},
        {"{subject obj1 9}", 25, 0},
        {"{subject obj1 9}", 26, 0},
        {"{subject obj1 9}", 27, 1},
        {"{subject obj1 9}", 28, 9},
        {"{subject obj1 9}", 29, 0},
        {"{subject obj1 9}", 30, 0},
        {"{subject obj1 9}", 31, 0},
        {"{subject obj1 9}", 32, 0},
        {"{subject obj1 9}", 33, 0},
        {"{subject obj1 9}", 37, 0},
        // An item kind.
        {"{subject obj2 0}", 25, 2},
        {"{subject obj2 0}", 27, 1},
        {"{subject obj2 0}", 30, 96},
        {"{subject obj2 0}", 35, 9},
        {"{subject obj2 0}", 24, 0},
        // People: the speaker, and a third person (the subject's state is its vitality / 32).
        {"{subject speaker 0}", 24, 1},
        {"{subject speaker 0}", 29, 6},
        {"{subject obj4 0}", 24, 3},
        {"{subject obj4 0}", 25, 0},
        {"{subject listener 0}", 26, 0},
        {"{subject listener 0}", 24, 2},
        {"{subject listener 0}", 29, 2},
    };
    const char* comparisons[] = {"==", "!=", "<", ">"};
    for (const Subject& c : cases) {
        for (std::int32_t operand = c.value - 1; operand <= c.value + 1; ++operand) {
            if (operand < 0 || operand > 63) continue;
            for (std::int32_t cmp = 0; cmp < 4; ++cmp) {
                const bool holds = cmp == 0   ? c.value == operand
                                   : cmp == 1 ? c.value != operand
                                   : cmp == 2 ? c.value < operand
                                              : c.value > operand;
                const std::string text = std::string(c.markup) + "{if " + std::to_string(c.kind) +
                                         " " + comparisons[cmp] + " " + std::to_string(operand) +
                                         "}yes{else}no{end}";
                SeedGameRand(11);
                EXPECT_EQ(Expand(text, s), holds ? "Yes" : "No") << text;
            }
        }
    }
    g_PlayerRespect = savedRespect;

    // Location 0 names the speaker's deck through object 3; a home among the quarters.
    EXPECT_EQ(Expand("{subject obj1 0}{if 32 == 1}a{end}{if 33 == 1}b{end}",
                     Line(3, 0, {kPlace | 0, 0, 13})),
              "Ab");
    EXPECT_EQ(Expand("{subject obj1 0}{if 24 == 3}{if 37 == 1}{if 25 == 0}her home{end}{end}{end}",
                     Line(3, 0, {kPlace | 192, 0, 0, 5})),
              "<none>");
    EXPECT_EQ(
        Expand("{subject obj1 0 obj4}{if 24 == 3}{if 37 == 1}{if 25 == 0}her home{end}{end}{end}",
               Line(3, 0, {kPlace | 192, 0, 0, 5})),
        "Her home");
    // Form 14 names the last subject in its flags' form.
    EXPECT_EQ(Expand("{subject obj1 1}{name obj2 14}", Line(3, 0, {5})), "Brook");
}

TEST_F(ReplyText, OneRandomDrawServesAWholeReply) {
    std::set<std::string> seen;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SeedGameRand(seed * 40503);
        const std::string line =
            Expand("{if 14 == 0}a{end}{if 14 == 1}b{end}{if 14 == 2}c{end}{if 14 == 3}d{end}"
                   "{if 14 == 0}a{end}{if 14 == 1}b{end}{if 14 == 2}c{end}{if 14 == 3}d{end}",
                   Line(3, 0));
        ASSERT_EQ(line.size(), 2u);
        EXPECT_EQ(line[0], std::toupper(line[1])) << line;
        seen.insert(line);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(ReplyText, BrokenTemplatesAndLongLinesStayInsideTheirBuffers) {
    const Sentence s = Line(3, 0);
    EXPECT_EQ(Expand("abcdefghijklmnop", s, 10), "Abcdefghi");
    EXPECT_NE(streams.error.Text().find("cut"), std::string::npos);
    const struct {
        Bytes bytes;
        const char* why;
    } broken[] = {
        {{1, 0, 'a'}, "a length below 2"},
        {{0x10, 0x20, 'a'}, "a length past what was read"},
        {{9, 0, 128, 0, 0, 20, 0, 22, 0}, "a condition's parts past the end"},
        {{9, 0, 128, 0, 0, 4, 0, 1, 0}, "an else part ending before its then part"},
        {{6, 0, 'a', 'b', 132, 2}, "a name without its form"},
        {{5, 0, 'a', 'b', 131}, "a subject without its role"},
    };
    for (const auto& b : broken)
        EXPECT_EQ(ExpandBytes(b.bytes, s), "<none>") << b.why;
}

TEST_F(ReplyText, TheRingReadsOneRequestAtATime) {
    const auto book = kalv::testkit::WritePhraseBook("[global]\n1 5 first line\n1 5 second\n");
    ASSERT_EQ(book.error, "");
    const auto script = kalv::testkit::EncodeTemplate("a script line for {name listener 1}");
    Files(book.phrases, script.bytes);
    char text[kReplyTextBytes];

    // Queued, reading, read, then released by its owner.
    const std::uint16_t first = QueueTextRead(0, TextReadSource::kTemplate);
    EXPECT_EQ(TextReadState(first), TextRead::kQueued);
    StepTextReads();
    EXPECT_EQ(TextReadState(first), TextRead::kReading);
    StepTextReads();
    EXPECT_EQ(TextReadState(first), TextRead::kRead);
    EXPECT_EQ(BuildReplyText(Line(3, 0), text, kReplyTextBytes), 1);
    EXPECT_STREQ(text, "First line");
    ReleaseTextRead();
    EXPECT_EQ(TextReadState(first), TextRead::kFinished);

    // A script line, from the other file.
    const std::uint16_t line = QueueScriptLine(0);
    EXPECT_EQ(StepUntilRead(line), 2);
    EXPECT_EQ(BuildReplyText(Line(3, 5), text, kReplyTextBytes), 1);
    EXPECT_STREQ(text, "A script line for Brook");
    ReleaseTextRead();

    // Cancelled while queued: finished without a read; cancelled while reading: the read
    // completes and is dropped; the request behind them is read in turn.
    const std::uint16_t dropped = QueueTextRead(0, TextReadSource::kTemplate);
    const std::uint16_t reading = QueueTextRead(0, TextReadSource::kTemplate);
    const std::uint16_t wanted = QueueTextRead(12, TextReadSource::kTemplate);
    CancelTextRead(dropped);
    EXPECT_EQ(TextReadState(dropped), TextRead::kFinished);
    StepTextReads(); // releases the dropped one
    StepTextReads(); // starts the next
    CancelTextRead(reading);
    EXPECT_EQ(TextReadState(reading), TextRead::kCancelledReading);
    StepTextReads();
    EXPECT_EQ(TextReadState(reading), TextRead::kFinished);
    EXPECT_EQ(StepUntilRead(wanted), 3);
    EXPECT_EQ(BuildReplyText(Line(3, 0), text, kReplyTextBytes), 1);
    EXPECT_STREQ(text, "Second");
    ReleaseTextRead();

    // A position past the file ends as read without text.
    const std::uint16_t past = QueueTextRead(5000, TextReadSource::kTemplate);
    EXPECT_EQ(StepUntilRead(past), 2);
    EXPECT_EQ(BuildReplyText(Line(3, 0), text, kReplyTextBytes), 0);
    EXPECT_NE(streams.error.Text().find("outside"), std::string::npos);
    ReleaseTextRead();

    // Ten outstanding requests fill the ring; an eleventh is refused, not written over the
    // oldest.
    std::set<std::uint16_t> entries;
    for (int i = 0; i < kTextReadSlots; ++i)
        entries.insert(QueueTextRead(0, TextReadSource::kTemplate));
    EXPECT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.count(kNoTextRead), 0u);
    EXPECT_EQ(QueueTextRead(0, TextReadSource::kTemplate), kNoTextRead);
}

class ReplyChoice : public ReplyWorld {
protected:
    void Lists(const char* source) {
        const auto book = kalv::testkit::WritePhraseBook(source);
        ASSERT_EQ(book.error, "");
        ASSERT_TRUE(ReadReplyLists(book.replyLists.data(),
                                   static_cast<std::uint32_t>(book.replyLists.size())));
        PointReplyTables(g_CrewState);
        Ch(3).typeSlot = &g_CrewState.typeSlots[Ch(3).type];
        Ch(0).typeSlot = &g_CrewState.typeSlots[0];
    }
    // The positions chosen for the sentence over a run of seeds.
    static std::set<std::int32_t> Chosen(std::int32_t speaker, const Sentence& s) {
        std::set<std::int32_t> positions;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SeedGameRand(seed);
            const ReplyTemplateEntry* e = ChooseReply(Ch(speaker), s);
            positions.insert(e ? e->position : -1);
        }
        return positions;
    }
};

// Positions of the one-letter templates below: each takes 3 bytes.
constexpr std::int32_t At(std::int32_t n) {
    return 3 * n;
}

TEST_F(ReplyChoice, TheOwnListAnswersFirstThenAnyOfTheOthers) {
    Lists("[char 3]\n3 31 a\n3 31 b\n1 5 c\n"
          "[type 1]\n3 31 d\n1 8 e\n"
          "[group 2]\n3 31 f\n1 8 g\n"
          "[global]\n3 31 h\n1 8 i\n1 12 j\n"
          "[override]\n3 31 k\n");
    Sentence greeting = Line(3, 0);
    greeting.sentenceClass = 3;
    greeting.verb = 31;
    // Only the own list's matches, either of them.
    EXPECT_EQ(Chosen(3, greeting), (std::set<std::int32_t>{At(0), At(1)}));
    // The own list has no verb 8: the type's, the group's or the global list's.
    EXPECT_EQ(Chosen(3, Line(3, 0, {}, 8)), (std::set<std::int32_t>{At(4), At(6), At(8)}));
    EXPECT_EQ(Chosen(3, Line(3, 0, {}, 12)), (std::set<std::int32_t>{At(9)}));
    EXPECT_EQ(Chosen(3, Line(3, 0, {}, 54)), (std::set<std::int32_t>{-1}));
    // The override list replaces a crew member's own list while it is on; not the player's.
    g_ReplyOverride = 1;
    EXPECT_EQ(Chosen(3, greeting), (std::set<std::int32_t>{At(10)}));
    EXPECT_EQ(Chosen(3, Line(3, 0, {}, 5)), (std::set<std::int32_t>{-1}));
    Ch(0).type = 1;
    Ch(0).typeSlot = &g_CrewState.typeSlots[1];
    EXPECT_EQ(Chosen(0, greeting), (std::set<std::int32_t>{At(3), At(7)}));
    g_ReplyOverride = 0;

    // Queueing: a ring entry for a template that fits, 0xFFFF when none does.
    Files(Bytes(40, 0), Bytes(2, 0));
    EXPECT_NE(QueueReply(Ch(3), greeting), kNoTextRead);
    EXPECT_EQ(QueueReply(Ch(3), Line(3, 0, {}, 54)), kNoTextRead);
}

TEST_F(ReplyChoice, ListsThatDoNotHoldWholeAreAllEmpty) {
    const auto book = kalv::testkit::WritePhraseBook("[global]\n1 8 x\n");
    Bytes lists = book.replyLists;
    EXPECT_TRUE(ReadReplyLists(lists.data(), static_cast<std::uint32_t>(lists.size())));
    EXPECT_EQ(ReplyList(kGlobalReplyList)->entries[0].position, 0);
    lists.pop_back();
    EXPECT_FALSE(ReadReplyLists(lists.data(), static_cast<std::uint32_t>(lists.size())));
    EXPECT_EQ(ReplyList(kGlobalReplyList)->entries[0].position, -1);
    lists[0] = 74;
    EXPECT_FALSE(ReadReplyLists(lists.data(), static_cast<std::uint32_t>(lists.size())));
    EXPECT_NE(streams.error.Text().find("ReadReplyLists"), std::string::npos);
}

} // namespace
} // namespace reply_test
