// The phrase writer: turns readable reply templates into the bytes of PHRASES.DAT, the reply
// lists that point into it, and the lines of SCRIPT.DAT, so that tests and the demo data write
// lines as text.
//
// A template is literal text with markup in braces:
//
//     {if 10 > 4}Certainly{else}Perhaps{end}, {name listener 3}.
//     {subject obj1 0}{if 24 == 1}I{else}{name obj1 0}{end} {pause 5}{expr 2}
//
//   {if KIND CMP OPERAND} THEN [{else} ELSE] {end}   condition kind 0..37, CMP one of
//                                                     == != < >, operand 0..63
//   {expr N} {pause N}                                expression and pause marks
//   {subject ROLE FLAGS [ROLE2]}                      the subject (ROLE2 names a third person)
//   {name ROLE FORM}                                  a name; ROLE is a role or a fixed word
//   {reveal KIND} {learn CHARACTER} {mark LOCATION}
//
// Roles: speaker listener obj1 obj2 last obj4 obj5 (or their numbers 0..6); fixed words: deck
// octant ring findask findtell (or their codes). Literal text is UTF-8; characters up to 255
// are written as their Latin-1 byte.
//
// A phrase book lists templates by reply list and sentence class and verb:
//
//     [char 3]          the lists: char 0..63, type 0..3, group 0..4, global, override
//     3 31 Hello there.  class, verb, then the template to the end of the line
//     # a comment
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalv::testkit {

// The number of reply lists: 64 characters, 4 types, 5 groups, the global and the override
// list, in that order in the reply-list resource.
constexpr int kReplyListCount = 75;
// The longest template: it must fit the 4-sector read from any place in its first sector.
constexpr std::size_t kMaxTemplateBytes = 6144;

// One template: its i16 total length and body, or the reason it was refused.
struct EncodedTemplate {
    std::vector<std::uint8_t> bytes;
    std::string error; // empty when encoded
};
EncodedTemplate EncodeTemplate(const std::string& text);

struct PhraseBook {
    std::vector<std::uint8_t> phrases; // PHRASES.DAT
    // The reply-list resource: u16 list count, then per list a u16 entry count and its entries
    // {u8 class, u8 verb, u32 position in PHRASES.DAT}.
    std::vector<std::uint8_t> replyLists;
    std::string error; // empty when written; else the message, at errorLine
    std::int32_t errorLine = 0;
};
PhraseBook WritePhraseBook(const std::string& source);

} // namespace kalv::testkit
