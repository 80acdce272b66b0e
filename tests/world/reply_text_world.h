// A small world for the reply text's tests: a few named crew, item kinds and places, the phrase
// file and the script text file as numbered files read synchronously, and helpers that expand a
// template written as text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/conversation_block.h"
#include "crew/reply_lists.h"
#include "crew/reply_text.h"
#include "port/game_random.h"
#include "port/numbered_data.h"
#include "port_fixture.h"
#include "support/file_test_support.h"
#include "testkit/phrase_writer.h"
#include "world/items.h"
#include "world/locations.h"

namespace reply_test {

using Bytes = std::vector<std::uint8_t>;

class ReplyWorld : public ::testing::Test {
protected:
    ReplyWorld() {
        std::copy(std::begin(g_ItemKinds), std::end(g_ItemKinds), savedKinds);
        std::copy(std::begin(g_Locations), std::end(g_Locations), savedLocations);
        std::copy(std::begin(g_CrewState.characters), std::end(g_CrewState.characters), savedCrew);
        for (ItemKind& k : g_ItemKinds)
            k = ItemKind{.name = k.name};
        for (Location& l : g_Locations)
            l = Location{.name = l.name};
        for (std::int16_t& mark : g_LocationCategoryMarks)
            mark = 0;
        for (std::int32_t c = 0; c < kCharacterCount; ++c) {
            ClearCharacter(g_CrewState.characters[c], c);
        }
        g_PlayerCharacter = &g_CrewState.characters[0];
        Person(0, "Doctor", "Mara", "Quill", 1, 0, 40);
        Person(3, "Chief", "Tomas", "Okafor", 5, 0, 190);
        Person(4, "Ensign", ".", "Vale", 2, 1, 191);
        Person(5, "Nurse", "Ida", "Brook", 3, 1, 192);
        Ch(3).group = 2;
        Ch(3).type = 1;
        Ch(3).condition = 1;
        Ch(3).vitality = 200;
        Ch(3).relations[0] = 50;
        Ch(4).group = 3;
        Ch(4).type = 2;
        Ch(4).vitality = 70;
        g_Locations[190].more[1] = 6;
        g_Locations[35].bytes[0] = 1; // "the Vazid Room"
        g_Locations[35].flags = 0x24; // flag rank 6
        g_Locations[35].more[1] = 3;
        Kind(1, 0x40);            // an Ion Decelerator 1
        Kind(150, 0x60, 0, 0, 3); // a Computer Disk when the player speaks, pronoun class 2
        Kind(151, 0xC0, 1, 2);    // generic names: Disk for the own group, else Stim
        Kind(152, 0x40);
        g_ItemKinds[150].value = 9;
        g_ItemKinds[151].groupByte = 0x22;
        SeedGameRand(11);
    }
    ~ReplyWorld() override {
        ReleaseReplyReads();
        std::copy(std::begin(savedKinds), std::end(savedKinds), g_ItemKinds);
        std::copy(std::begin(savedLocations), std::end(savedLocations), g_Locations);
        // The cast's names come back with their records.
        std::copy(std::begin(savedCrew), std::end(savedCrew), g_CrewState.characters);
    }

    static Character& Ch(std::int32_t i) { return g_CrewState.characters[i]; }
    static void Person(std::int32_t i, const char* title, const char* first, const char* surname,
                       std::uint8_t rank, std::uint8_t property6, std::uint8_t home) {
        Character& c = Ch(i);
        c.title = title;
        c.firstName = first;
        c.surname = surname;
        c.rank = rank;
        c.properties6to8[0] = property6;
        c.home = home;
    }
    static void Kind(std::int32_t k, std::uint8_t flags, std::uint8_t firstGeneric = 0,
                     std::uint8_t secondGeneric = 0, std::uint8_t cover = 0) {
        g_ItemKinds[k].flags = flags;
        g_ItemKinds[k].firstGeneric = firstGeneric;
        g_ItemKinds[k].secondGeneric = secondGeneric;
        g_ItemKinds[k].coverName = cover;
    }
    static Sentence Line(std::uint16_t speaker, std::uint16_t listener,
                         std::initializer_list<std::uint16_t> objects = {},
                         std::uint16_t verb = 5) {
        Sentence s;
        s.sentenceClass = 1;
        s.verb = verb;
        s.speaker = speaker;
        s.listener = listener;
        std::copy(objects.begin(), objects.end(), s.objects);
        return s;
    }

public:
    // The template written as text, expanded for the sentence; "<none>" when nothing was made.
    static std::string Expand(const std::string& text, const Sentence& sentence,
                              std::int32_t size = kReplyTextBytes) {
        const auto encoded = kalv::testkit::EncodeTemplate(text);
        EXPECT_EQ(encoded.error, "") << text;
        return ExpandBytes(encoded.bytes, sentence, size);
    }
    static std::string ExpandBytes(const Bytes& bytes, const Sentence& sentence,
                                   std::int32_t size = kReplyTextBytes) {
        std::vector<char> buffer(static_cast<std::size_t>(size), 'x');
        const std::int32_t made = ExpandTemplate(
            bytes.data(), static_cast<std::int32_t>(bytes.size()), sentence, buffer.data(), size);
        return made ? std::string(buffer.data()) : "<none>";
    }

    // The phrase file and the script text file as numbered files 92 and 101.
    void Files(const Bytes& phrases, const Bytes& scriptLines) {
        files.Child(0, {phrases, scriptLines});
        std::vector<ResourceId> ids(kScriptTextFile + 1, 0);
        ids[kPhraseFile] = MakeResourceId(1, 1);
        ids[kScriptTextFile] = MakeResourceId(1, 2);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        InitReplyReads();
    }
    // Steps the ring until the entry is read (at most `frames` frames); the frames taken.
    static std::int32_t StepUntilRead(std::uint16_t entry, std::int32_t frames = 10) {
        for (std::int32_t f = 1; f <= frames; ++f) {
            StepTextReads();
            if (TextReadState(entry) == TextRead::kRead) return f;
        }
        return -1;
    }

    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    port_test::SectionsMemory sections;
    kalv::test::LibraryStreams streams;
    ItemKind savedKinds[kItemKindCount];
    Location savedLocations[kLocationCount];
    Character savedCrew[kCharacterCount];
};

} // namespace reply_test
