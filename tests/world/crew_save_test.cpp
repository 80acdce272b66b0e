// The crew's section of the saved game: a crew written, read into a fresh crew and written again
// gives the same bytes; an inactive character's word; the running scripts' head in its three
// forms; and a saved game with bad indices, which load as none.
#include <vector>

#include "crew/crew_save.h"
#include "crew_fixture.h"
#include "world/save_stream.h"

namespace world_test {
namespace {

class CrewSave : public CrewFixture {
protected:
    // Only characters 0, 2 and 7 are active, so the section holds full records as well as the
    // short form of an inactive character. The base class has already opened the files and cleared
    // the lists when this runs.
    CrewSave() {
        table.characters[0] = {.active = 1};
        table.characters[2] = {.active = 1,
                               .group = 1,
                               .rank = 4,
                               .precedence = 2,
                               .home = kHome,
                               .shift = 1,
                               .workTeam = 3,
                               .mood = -5,
                               .tiredness = 40};
        table.characters[7] = {.active = 1, .group = 2, .home = kHome + 2, .workTeam = 9};
        NewCrew();
    }
    // The saved section, written into a zeroed buffer.
    std::vector<std::uint8_t> Save() {
        // The buffer is cut to the stream's cursor at the end, so comparing two saves compares
        // just the bytes written, and a difference in length counts as well.
        std::vector<std::uint8_t> buffer(kBufferSize, 0);
        g_SaveStream.Open(buffer.data(), kBufferSize);
        SaveCrew(g_CrewState);
        EXPECT_FALSE(g_SaveStream.Failed());
        buffer.resize(g_SaveStream.Cursor());
        return buffer;
    }
    // The stream's limit is the buffer's own size, so a test can shorten the buffer to make the
    // section end early. The result is 1 for a section read to its end and 0 for one that stops
    // short.
    std::int32_t Load(std::vector<std::uint8_t>& buffer) {
        g_SaveStream.Open(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        return LoadCrew(g_CrewState);
    }
    // Where the running scripts' head lies in the section.
    static std::uint32_t HeadOffset() {
        // The characters are written to a scratch buffer to measure them, as an active one takes
        // more room than an inactive one. The result therefore holds only for the crew as it
        // stands now. Two more bytes lie between the characters and the head.
        std::vector<std::uint8_t> scratch(kBufferSize, 0);
        g_SaveStream.Open(scratch.data(), kBufferSize);
        for (const Character& ch : g_CrewState.characters)
            SaveCharacter(ch);
        return g_SaveStream.Cursor() + 2;
    }
    static constexpr std::uint32_t kBufferSize = 0x10000;
};

TEST_F(CrewSave, ACrewWrittenAndReadBackIsWrittenTheSame) {
    // The fields get values unlike those of a fresh crew, so that one lost on the way shows up.
    Character& two = Ch(2);
    two.flags = 0x41;
    two.searchedCell = 17;
    two.activityHead = 12;
    two.factHead = 1000;
    two.itemHead = 360;
    two.position.Set(-2500, 4100, 11, 3);
    two.shift.operatingCount = 2;
    two.shift.countdown = 77;
    two.ownScript.waitFlag = 1;
    two.ownScript.waitValues[4] = 0x12345678;
    two.ownScript.params[6] = Tagged(VK_CHARACTER, 23);
    two.ownScript.next = {ScriptRefKind::kPool, 4};
    two.walker.flags = WalkerFlag::kWalking;
    two.walker.route = {1, 2, 5000, {-20, 44}};
    two.walker.progress = 8000;
    two.walker.nextCell = 12;
    two.conversation.heard = 1;
    two.conversation.sentence.verb = 36;
    two.conversation.spare[2] = 9;
    two.figure.currentSequence = 14;
    two.propertyBits = 6;
    g_CrewState.activityCursor = 41;
    g_CrewState.crewWord = 0xCAFEF00D;
    g_CrewState.runningScripts = {ScriptRefKind::kCharacter, 7};
    std::vector<std::uint8_t> first = Save();

    // A blank table and another seed replace the whole crew, so what is found after the load must
    // come from the saved bytes.
    table = {};
    NewCrew(99);
    ASSERT_EQ(Load(first), 1);
    // Comparing the two saves cannot reveal a field that is never written at all, so some fields
    // are also checked one by one.
    EXPECT_EQ(Ch(2).walker.route.links[1], 44);
    EXPECT_EQ(Ch(2).ownScript.next, (ScriptRef{ScriptRefKind::kPool, 4}));
    EXPECT_EQ(g_CrewState.runningScripts, (ScriptRef{ScriptRefKind::kCharacter, 7}));
    EXPECT_EQ(Ch(2).figure.holdCount, 1);
    EXPECT_EQ(Ch(5).active, 0);
    // Character 2 was put on deck 3 above. Character 7 has its home on deck 2, so it is not in
    // this list.
    const DeckListEntry* deck3 = DeckListOf(3);
    ASSERT_EQ(deck3->count, 1) << "the walking characters join their decks' lists";
    EXPECT_EQ(deck3->characters[0], 2);
    EXPECT_EQ(first, Save());
    EXPECT_EQ(streams.error.Text(), "");
}

TEST_F(CrewSave, AnInactiveCharacterIsOneWord) {
    // The 0xEE filling shows that the four zero bytes were really written, and the word before
    // them that the character starts at the cursor and not at the buffer's start.
    std::vector<std::uint8_t> buffer(16, 0xEE);
    g_SaveStream.Open(buffer.data(), 16);
    g_SaveStream.WriteU32(0);
    SaveCharacter(Ch(5));
    EXPECT_EQ(g_SaveStream.Cursor(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 4, buffer.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(CrewSave, TheRunningScriptsHeadHasThreeForms) {
    struct Case {
        const char* name;
        ScriptRef head;
        std::uint8_t kind, n;
    };
    for (const Case& c :
         {Case{"empty", {}, 0, 0}, Case{"a pool record", {ScriptRefKind::kPool, 99}, 1, 99},
          Case{"a character's own", {ScriptRefKind::kCharacter, 63}, 2, 63}}) {
        std::uint8_t bytes[2] = {0xEE, 0xEE};
        g_SaveStream.Open(bytes, 2);
        SaveScriptReference(c.head);
        EXPECT_EQ(bytes[0], c.kind) << c.name;
        EXPECT_EQ(bytes[1], c.n) << c.name;
        g_SaveStream.Open(bytes, 2);
        // Starts as a valid reference, so the empty form passes only if the load really overwrites
        // it.
        ScriptRef back{ScriptRefKind::kPool, 0};
        EXPECT_TRUE(LoadScriptReference(back)) << c.name;
        EXPECT_EQ(back, c.head) << c.name;
    }
}

TEST_F(CrewSave, BadIndicesLoadAsNoneAndAShortSectionStops) {
    // Character 2 gets the first index past each range and character 7 the last valid Activity and
    // fact, 255 and 1023. Saving does not check them; the load replaces the bad ones, reports them
    // and still succeeds.
    Ch(2).activityHead = 256;
    Ch(2).factHead = 1024;
    Ch(2).itemHead = 361;
    Ch(7).activityHead = 255;
    Ch(7).factHead = 1023;
    std::vector<std::uint8_t> saved = Save();
    // Measured before the load, while the crew is still the one that was saved. The two bytes
    // patched there name pool record 100, one past the last accepted, 99.
    const std::uint32_t head = HeadOffset();
    saved[head] = 1;
    saved[head + 1] = 100;
    ASSERT_EQ(Load(saved), 1);
    EXPECT_EQ(Ch(2).activityHead, 0xFFFF);
    EXPECT_EQ(Ch(2).factHead, 0xFFFF);
    EXPECT_EQ(Ch(2).itemHead, 0xFFFF);
    EXPECT_EQ(Ch(7).activityHead, 255);
    EXPECT_EQ(Ch(7).factHead, 1023);
    EXPECT_EQ(g_CrewState.runningScripts, ScriptRef());
    EXPECT_EQ(streams.error.Text(),
              "Crew: character 2 loads a bad Activity head; it is none\n"
              "Crew: character 2 loads a bad fact head; it is none\n"
              "Crew: character 2 loads a bad item head; it is none\n"
              "Crew: the running scripts' head names no context; the list is empty\n");

    saved[head] = 2;
    saved[head + 1] = 64;
    streams.error.Clear();
    ASSERT_EQ(Load(saved), 1);
    EXPECT_EQ(g_CrewState.runningScripts, ScriptRef()) << "no character 64";

    // Cuts the section exactly where the head would begin, leaving the characters whole.
    saved.resize(head);
    EXPECT_EQ(Load(saved), 0) << "the section ends before the head";
}

} // namespace
} // namespace world_test
