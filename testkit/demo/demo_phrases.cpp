// The demo's phrase book: PHRASES.DAT with the reply lists of the player, the crew, their types
// and groups and the global list, written by the phrase writer from the readable book below.
#include <stdexcept>
#include <string>

#include "core/resource_id.h"
#include "testkit/demo/demo_set.h"
#include "testkit/phrase_writer.h"

namespace kalv::testkit::demo {
namespace {

constexpr std::uint32_t kPhrases = 0x3B0001; // numbered file 92, HIPE\PHRASES.DAT

// Classes: 0 question, 1 statement, 2 command, 3 greeting, 4 parting, 5 a topic or a doing.
// Grades 0..7 pick among the variants of an answer.
constexpr char kBook[] = R"(
# The player's own sentences, one for each pattern of the sentence menus.
[char 0]
3 31 hello, {name listener 3}.
4 31 goodbye for now.
0 1 does {name obj1 4} have access to {name obj2 0}?
0 11 where are you going?
1 11 I am going to {name obj1 0}.
0 18 what is happening?
0 20 what are you doing?
0 25 where is {name obj1 0} located?
0 26 how can I find {name obj1 4}?
0 27 where is {name obj1 0}?
0 28 what do you call {name obj1 1}?
0 29 what is your name?
1 29 I am {name speaker 4}.
0 30 where am I?
0 32 what do you think of {name obj1 0}?
0 36 what do you know about that?
1 36 I have something to tell you.
0 37 what is the status of {name obj1 1}?
0 38 how is {name obj1 3} doing?
0 67 what should I do now?
0 80 do you have {name obj1 1}?
1 5 let me tell you about myself.
1 8 you are doing a fine job.
1 12 the air in here is stale.
1 54 you are a disgrace.
2 9 collect {name obj1 1}.
2 14 fix {name obj1 1}.
2 19 go to {name obj1 0}.
2 22 lead me to {name obj1 0}.
2 35 resume your duties.
2 40 take {name obj1 1} to {name obj2 4}.
2 43 use {name obj1 1}.
2 44 use {name obj1 1} on {name obj2 1}.
2 60 take this.
2 61 give me {name obj1 1}.
2 73 send {name obj1 4} to me.

# The station's computer.
[char 1]
1 36 {expr 1}Attention. {name obj1 1} is logged.
1 56 Awaiting input.

# Each crew member's own ways of greeting and parting.
[char 3]
3 31 {if 10 > 3}{name listener 2}. Stay sharp.{else}Morning, {name listener 2}.{end}
4 31 Carry on.
[char 4]
3 31 Oh, hello {name listener 3}!
4 31 Back to the books.
[char 13]
3 31 {if 14 < 2}Feeling well?{else}Good to see you, {name listener 2}.{end}
4 31 Look after yourself.
[char 14]
3 31 Hey. You need something fixed?
4 31 Got a conduit to sort out.
[char 23]
3 31 State your business.
4 31 {pause 2}Dismissed.

# The types: how answers sound by grade.
[type 1]
1 20 I am on my rounds, as usual.
1 33 Understood{if 10 > 4}, at once{end}.
[type 2]
1 20 {if 14 == 0}Busy, sorry.{else}Just working.{end}
1 33 {if 10 < 3}If I must.{else}Right away.{end}
[type 3]
1 33 Sure thing.

# The groups' small talk.
[group 0]
1 18 Security is tight today.
1 5 I have served on four stations before this one.
[group 1]
1 18 The Kenyon readings are odd again.
1 8 You have a sharp mind, {name listener 3}.
[group 2]
1 18 Sickbay is quiet, for now.
1 12 Keep your fluids up in this dry air.
[group 3]
1 18 The coolant pumps are running hot.
1 12 Mind the grease on the floor.
[group 4]
1 18 Launch schedules slipped again.
1 8 You are new, aren't you? Welcome aboard.

# What everyone can say.
[global]
3 31 Hello.
4 31 Goodbye.
3 31 {if 2 > 3}Good to see you!{else}Hello there.{end}
0 20 What are you up to?
0 25 Have you seen {name obj1 0}?
0 26 Do you know where {name obj1 0} is?
1 25 {subject obj1 0}{if 29 > 0}{name obj1 0} is in {name obj2 0}.{else}I have not seen {name obj1 0}.{end}
1 26 {if 10 > 5}I am certain: {name obj1 0} is on {name deck 0}.{else}{if 10 > 2}I think {name obj1 0} is on {name deck 0}.{else}No idea where {name obj1 0} is.{end}{end}
1 27 {name obj1 0} is on {name deck 0}.
1 29 {if 10 > 3}I am {name speaker 0}.{else}Call me {name speaker 3}.{end}
1 30 You are in {name obj1 0}.
1 32 {if 10 > 5}I think highly of {name obj1 0}.{else}{if 10 > 2}{name obj1 0} is all right.{else}I would rather not say.{end}{end}
1 37 {name obj1 1} is {if 29 == 0}working{else}in trouble{end}.
1 38 {if 10 > 4}Doing well.{else}Not so good.{end}
1 5 I grew up on a mining colony.
1 8 Thank you, that is kind of you.
1 12 The recyclers could use some work.
1 18 Nothing much is happening.
1 20 I am seeing to my work.
1 33 {if 10 > 5}Yes, right away.{else}{if 10 > 2}All right.{else}No. I will not.{end}{end}
1 36 I have heard something about that.
1 54 {if 14 > 1}How rude.{else}Watch your mouth.{end}
1 56 {if 10 > 4}Well? Are you going to say something?{else}Fine, keep your thoughts.{end}
1 67 See to the injured first.
1 80 {if 10 > 3}Yes, I have {name obj1 1}.{else}No, I do not have {name obj1 1}.{end}
5 1 Let me think about that.
0 1 Can I ask you something?

# The hidden override: everyone answers alike.
[override]
3 31 {expr 4}Greetings, {name listener 2}!
4 31 {expr 4}Farewell!
)";

// The lines about a topic (verbs 4..30 of class 5) and about what the speaker is doing (31..45).
// A topic has no name of its own to write: each topic's reply kind has its own lines, which say
// what the topic is. Topics 0 and 1 are the ones the demo's crew pass on; the others are talk that
// goes round the station.
std::string TopicAndDoingLines() {
    const char* topics[] = {"Have you heard the latest?", "There is talk going round the station.",
                            "Someone told me something interesting."};
    const char* doings[] = {"I am seeing to {name obj1 0}.", "I am on my way to {name obj1 0}.",
                            "Just a routine check of {name obj1 0}."};
    std::string lines = "[global]\n"
                        "5 0 What have you heard about the new medic?\n"
                        "5 4 They say a new medic is coming aboard.\n"
                        "5 5 We only get through a shift by working together.\n";
    for (int verb = 6; verb <= 30; ++verb)
        lines += "5 " + std::to_string(verb) + " " + topics[verb % 3] + "\n";
    for (int verb = 31; verb <= 45; ++verb)
        lines += "5 " + std::to_string(verb) + " " + doings[verb % 3] + "\n";
    return lines;
}

} // namespace

void AddPhrases(DemoSet& set) {
    const PhraseBook book = WritePhraseBook(kBook + TopicAndDoingLines());
    if (!book.error.empty())
        throw std::runtime_error("phrases line " + std::to_string(book.errorLine) + ": " +
                                 book.error);
    set.Put(kPhrases, {"PHRASES.DAT", ResourceType::kBinary, book.phrases, {}});
    set.Put(demo_id::kReplyLists, {"REPLIES", ResourceType::kBinary, book.replyLists, {}});
}

} // namespace kalv::testkit::demo
