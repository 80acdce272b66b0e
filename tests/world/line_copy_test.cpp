// The copy of a line that its reply template is chosen for, seen through the words the line
// shows: greetings and partings as verb 31 naming their listener, topics and doings as class 5
// with the kind's reply verb (a doing's second kind while a routine follows the Activity in
// hand), and the give and fix commands naming the item's kind and the item.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "crew/activities.h"
#include "crew/conversation.h"
#include "talk_world.h"
#include "world/items.h"
#include "world/world_objects.h"

namespace world_test {
namespace {

// The topic item kind and the doing kinds the tests name; a reply verb of class 5 is looked up
// by them.
constexpr std::int32_t kTopic = 10, kFirstDoing = 0, kSecondDoing = 8;
constexpr std::int32_t kItem = 40, kItemKind = 150;

class LineCopies : public TalkWorld {
protected:
    void SetUp() override {
        const std::string verb = [] {
            std::string lines;
            const auto line = [&](std::int32_t index, std::int32_t column, const char* text) {
                lines += "5 " + std::to_string(LookupReplyKind(index, column)) + " " + text + "\n";
            };
            line(kTopic, 0, "asked about {name obj1 0}");
            line(kTopic, 1, "told about {name obj1 0}");
            line(kFirstDoing, 2, "first doing {name obj1 0}");
            line(kSecondDoing, 2, "second doing {name obj1 0}");
            return lines;
        }();
        const kalv::testkit::PhraseBook book = kalv::testkit::WritePhraseBook(R"(
[global]
3 31 greets {name obj1 0}
4 31 leaves {name obj1 0}
0 36 the question itself
1 36 the statement itself
1 20 the doing itself
2 60 gives {name obj1 0}
2 14 fixes {name obj1 0}
)" + verb);
        ASSERT_EQ(book.error, "") << book.errorLine;
        files.Child(0x72, {book.replyLists});
        files.Child(2, {book.phrases});
        g_ItemInstances[kItem].SetKind(kItemKind);
        savedKinds[0] = g_ItemKinds[kTopic];
        savedKinds[1] = g_ItemKinds[kItemKind];
        g_ItemKinds[kTopic] = ItemKind{.name = "Aft Swing Thruster"};
        g_ItemKinds[kItemKind] = ItemKind{.name = "note from Jurrel to Dania"};
        TalkWorld::SetUp();
        for (const std::int32_t c : {3, 6, 7})
            savedNames[c] = {Ch(c).title, Ch(c).surname};
        for (const auto& [c, title, surname] :
             {std::tuple{3, "Chief", "Okafor"}, std::tuple{6, "Nurse", "Brook"},
              std::tuple{7, "Ensign", "Vale"}}) {
            Ch(c).title = title;
            Ch(c).surname = surname;
        }
    }
    void TearDown() override {
        g_ItemInstances[kItem] = ItemInstance();
        g_ItemKinds[kTopic] = savedKinds[0];
        g_ItemKinds[kItemKind] = savedKinds[1];
        for (const std::int32_t c : {3, 6, 7})
            std::tie(Ch(c).title, Ch(c).surname) = savedNames[c];
    }
    ItemKind savedKinds[2];
    std::pair<const char*, const char*> savedNames[8];

    // Character 2 says the line to 3: the words it shows.
    static std::string Said(std::uint16_t cls, std::uint16_t verb,
                            std::initializer_list<std::uint16_t> objects) {
        ConversationBlock& block = Ch(2).conversation;
        block.linePending = 0;
        FillSentence(block.sentence, cls, verb, 2, 3, 0, 0);
        std::copy(objects.begin(), objects.end(), block.sentence.objects);
        SaySentence(block);
        if (!block.linePending) return "<not said>";
        const std::uint16_t entry = block.textRequest;
        for (std::int32_t frame = 0; frame < 10 && TextReadState(entry) != TextRead::kRead; ++frame)
            StepTextReads();
        if (TextReadState(entry) != TextRead::kRead) return "<not read>";
        char text[kReplyTextBytes] = {};
        const std::int32_t made = BuildReplyText(block.sentence, text, kReplyTextBytes);
        ReleaseTextRead();
        block.textRequest = kNoTextRead;
        block.linePending = 0;
        return made ? text : "<no text>";
    }
};

TEST_F(LineCopies, TakeTheTemplateOfTheVerbTheLineIsShownBy) {
    Open(2, 3);
    ConversationBlock& block = Ch(2).conversation;
    block.doingKind = kFirstDoing;
    block.doingTopic[0] = 6;
    block.secondDoingKind = kSecondDoing;
    block.secondDoingTopic[0] = 7;
    struct Case {
        const char* what;
        std::uint16_t cls, verb;
        std::initializer_list<std::uint16_t> objects;
        const char* said;
        std::uint16_t second = 0; // the line's object 2 after it was said
    } cases[] = {
        {"a greeting names its listener", SentenceClass::kGreeting, 7, {5}, "Greets Chief Okafor"},
        {"a parting too", SentenceClass::kParting, 9, {}, "Leaves Chief Okafor"},
        {"a question on a topic",
         SentenceClass::kQuestion,
         36,
         {0x4000 | kTopic},
         "Asked about Aft Swing Thruster"},
        {"a statement on it",
         SentenceClass::kStatement,
         36,
         {0x4000 | kTopic},
         "Told about Aft Swing Thruster"},
        {"what it is doing", SentenceClass::kStatement, 20, {}, "First doing Nurse Brook"},
        // The item's kind names it; the item itself moves to object 2.
        {"a give",
         SentenceClass::kCommand,
         60,
         {0x4000 | kItem},
         "Gives note from Jurrel to Dania",
         0x4000 | kItem},
        {"a fix",
         SentenceClass::kCommand,
         14,
         {0x4000 | kItem},
         "Fixes note from Jurrel to Dania",
         0x4000 | kItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Said(c.cls, c.verb, c.objects), c.said);
        if (c.second != 0) {
            EXPECT_EQ(block.sentence.objects[1], c.second);
        }
    }
    // With a routine's Activity after the talk, the second doing kind and topic are told.
    ActivitySpec routine;
    routine.actor = 2;
    routine.type = ActivityKind::kGoTo;
    Activity* after = ActivityAt(CreateActivity(routine, 0, 0));
    ASSERT_NE(after, nullptr);
    after->SetRoutine(true);
    ASSERT_EQ(ActivityAfter(Ch(2).activityHead), after);
    EXPECT_EQ(Said(SentenceClass::kStatement, 20, {}), "Second doing Ensign Vale");
    after->SetRoutine(false);
    EXPECT_EQ(Said(SentenceClass::kStatement, 20, {}), "First doing Nurse Brook")
        << "not while what follows is no routine";
}

} // namespace
} // namespace world_test
