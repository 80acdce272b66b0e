// The phrase writer: a condition's bytes worked by hand, every markup's bytes, the refusals, and
// the reply-list resource's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/phrase_writer.h"

namespace {

using kalv::testkit::EncodeTemplate;
using kalv::testkit::WritePhraseBook;
using Bytes = std::vector<std::uint8_t>;

TEST(PhraseWriter, AConditionsLengthsFrameItsThenAndElseParts) {
    // THEN "Yes" is 3 bytes: L1 = 3 + 4 = 7; ELSE "Never" is 5: L2 = 3 + 5 + 2 = 10. The ELSE
    // part ends L2 - 2 = 8 bytes after the L2 field, where "!" follows.
    const Bytes expected = {18,  0,   128, 10,  0xC4, 7,   0,   10,  0,
                            'Y', 'e', 's', 'N', 'e',  'v', 'e', 'r', '!'};
    EXPECT_EQ(EncodeTemplate("{if 10 > 4}Yes{else}Never{end}!").bytes, expected);
    // Nested, without an else: the inner condition lies whole inside the outer THEN part.
    const Bytes nested = {
        17,  0, 128,  0, 0x01, 12, 0, 10,  0, // rank == 1: then 8 bytes
        128, 5, 0x42, 5, 0,    3,  0, 'x',    // tone != 2: then "x"
    };
    EXPECT_EQ(EncodeTemplate("{if 0 == 1}{if 5 != 2}x{end}{end}").bytes, nested);
}

TEST(PhraseWriter, EveryMarkupWritesItsBytes) {
    const struct {
        const char* text;
        Bytes body;
    } cases[] = {
        {"{expr 3}", {129, 3}},
        {"{pause 5}", {130, 5}},
        {"{subject obj1 7}", {131, 2, 7}},
        {"{subject obj2 0 obj4}", {131, 3, 0, 131, 5}},
        {"{name listener 4}", {132, 1, 4}},
        {"{name deck 0}{name findtell 0}", {132, 100, 0, 132, 116, 0}},
        {"{name 6 14}", {132, 6, 14}},
        {"{reveal 140}{learn 3}{mark 35}", {133, 140, 134, 3, 135, 35}},
        {"\xc3\x89t\xc3\xa9", {0xC9, 't', 0xE9}}, // Latin-1 from UTF-8
    };
    for (const auto& c : cases) {
        Bytes expected = {static_cast<std::uint8_t>(c.body.size() + 2), 0};
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(EncodeTemplate(c.text).bytes, expected) << c.text;
    }
}

TEST(PhraseWriter, RefusesWhatTheGameCouldNotRead) {
    const char* refused[] = {
        "{shout 3}",          // unknown markup
        "{if 38 == 1}x{end}", // condition kinds end at 37
        "{if 3 <> 1}x{end}",  // unknown comparison
        "{if 3 == 64}x{end}", // the operand has six bits
        "{if 3 == 1}x",       // no end
        "x{else}y",           // an else outside a condition
        "{name obj1}",        // a form is needed
        "{pause 3",           // unclosed
    };
    for (const char* text : refused) {
        const auto t = EncodeTemplate(text);
        EXPECT_TRUE(t.bytes.empty()) << text;
        EXPECT_FALSE(t.error.empty()) << text;
    }
    EXPECT_FALSE(EncodeTemplate(std::string(6142, 'a')).error.size());
    EXPECT_NE(EncodeTemplate(std::string(6143, 'a')).error, "");
}

TEST(PhraseWriter, TheBookListsEachTemplateByClassAndVerb) {
    const auto book = WritePhraseBook("# greetings\n"
                                      "[char 3]\n"
                                      "3 31 Hello.\n"
                                      "[group 2]\n"
                                      "1 5 Nice.\n"
                                      "[override]\n"
                                      "3 31 Hi.\n");
    ASSERT_EQ(book.error, "");
    const Bytes phrases = {8,   0,   'H', 'e', 'l', 'l', 'o', '.', 7,   0,
                           'N', 'i', 'c', 'e', '.', 5,   0,   'H', 'i', '.'};
    EXPECT_EQ(book.phrases, phrases);
    // 75 lists: each an entry count and 6-byte entries.
    ASSERT_EQ(book.replyLists.size(), 2u + 75 * 2 + 3 * 6);
    EXPECT_EQ(book.replyLists[0], 75);
    const auto entryOf = [&](int list) {
        std::size_t at = 2;
        for (int l = 0; l < list; ++l)
            at += 2 + 6 * book.replyLists[at];
        return Bytes(book.replyLists.begin() + static_cast<long>(at),
                     book.replyLists.begin() + static_cast<long>(at) + 2 + 6 * book.replyLists[at]);
    };
    EXPECT_EQ(entryOf(3), (Bytes{1, 0, 3, 31, 0, 0, 0, 0}));
    EXPECT_EQ(entryOf(68 + 2), (Bytes{1, 0, 1, 5, 8, 0, 0, 0}));
    EXPECT_EQ(entryOf(74), (Bytes{1, 0, 3, 31, 15, 0, 0, 0}));
    EXPECT_EQ(entryOf(73), (Bytes{0, 0}));

    const auto bad = WritePhraseBook("[char 3]\n3 31 fine\n[char 64]\n");
    EXPECT_EQ(bad.errorLine, 3);
    EXPECT_NE(bad.error, "");
    EXPECT_NE(WritePhraseBook("3 31 before any list\n").error, "");
}

} // namespace
