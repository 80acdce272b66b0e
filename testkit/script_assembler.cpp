// The script assembler: the readable form of scripts to SCRIPT.OUT and SCRIPT.DAT.
#include "testkit/script_assembler.h"

#include "testkit/phrase_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>

namespace kalv::testkit {
namespace {

// Turns script text into two byte buffers, one line at a time. AssembleScripts splits a line into
// tokens and hands them to Assembler::Line, which reads it as a header, a condition or a command
// depending on what is still open. The expression methods then read the tokens through a shared
// cursor and append to the current script's Code. Jump distances are written as zero words and
// patched once the target is known. Script numbers and the offset table wait for Finish, which
// must run after the last line. A problem on the way throws Failure, which becomes an error text
// and line.
constexpr std::int32_t kScripts = 800;

// A type of its own, so that AssembleScripts catches assembly errors alone; other exceptions, such
// as a failed allocation, pass through to its caller.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Does not return, so the code after a check may rely on it: Term uses an iterator straight after
// ruling out end().
[[noreturn]] void Fail(const std::string& message) {
    throw Failure(message);
}

// Tokens of one line: names, numbers, strings and punctuation.
std::vector<std::string> Tokenize(const std::string& line) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        // A # inside quotes is kept, because the string branch takes the whole text at once and
        // this test does not see its characters.
        if (c == '#') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) Fail("a text without its closing quote");
            // The quotes stay on the token. They tell a text from a name and keep an empty text
            // two characters long, so no token is empty and Peek can use the empty string for the
            // end of the line.
            out.push_back(line.substr(i, end - i + 1));
            i = end + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
                ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        } else if ((c == '>' || c == '<' || c == '=' || c == '!') && i + 1 < line.size() &&
                   line[i + 1] == '=') {
            // Has to come before the single-character case, which would split `>=` into `>` and
            // `=`. A lone `=` still comes out by itself, as `for` needs.
            out.push_back(line.substr(i, 2));
            i += 2;
        } else {
            // A minus sign lands here as its own token. `-5` is therefore two tokens, and Term,
            // which knows no sign, rejects it at the start of an expression.
            out.emplace_back(1, c);
            ++i;
        }
    }
    return out;
}

// Looks at the first character alone: `3x` counts as a number here and is refused by Number.
bool IsNumber(const std::string& t) {
    return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0]));
}

std::int64_t Number(const std::string& t) {
    if (!IsNumber(t)) Fail("a number expected, not '" + t + "'");
    char* end = nullptr;
    // Base 0 follows the prefix, so `0x10` is 16 and `010` is 8. The text starts with a digit, so
    // the result is not negative.
    const std::int64_t v = std::strtoll(t.c_str(), &end, 0);
    if (*end != 0) Fail("'" + t + "' is not a number");
    return v;
}

// The codes run from 0 to 11. Expression writes 12 where the next operator would stand, to mark
// the end.
const std::map<std::string, std::uint8_t> kOperators = {
    {"+", 0}, {"-", 1},  {"*", 2}, {"/", 3},  {"and", 4}, {"or", 5},
    {">", 6}, {">=", 7}, {"<", 8}, {"<=", 9}, {"==", 10}, {"!=", 11}};

// Terms with one literal operand: code and width.
struct Literal {
    std::uint8_t code;
    std::int32_t width;
};
const std::map<std::string, Literal> kLiterals = {
    {"int", {32, 4}},  {"time", {34, 4}},  {"byte", {92, 1}},   {"word", {93, 2}},
    {"char", {39, 1}}, {"kind", {40, 1}},  {"loc", {41, 1}},    {"verb", {42, 1}},
    {"inst", {43, 2}}, {"param", {29, 1}}, {"global", {27, 2}},
};
const std::map<std::string, std::uint8_t> kBareTerms = {
    {"true", 30},       {"false", 31},      {"player", 37},     {"owner", 38},
    {"device", 67},     {"worldvalue", 68}, {"clock", 74},      {"station", 91},
    {"playerdeck", 94}, {"firstrun", 95},   {"leisurepick", 96}};
// Query functions: code and operand form (W a u16, E an expression, A an argument list, P an
// expression and a property code).
const std::map<std::string, std::pair<std::uint8_t, char>> kQueries = {
    {"armed", {0, 'W'}},     {"groupmember", {1, 'A'}}, {"fact", {2, 'A'}},
    {"where", {3, 'E'}},     {"has", {4, 'A'}},         {"at", {5, 'A'}},
    {"near", {6, 'A'}},      {"runsused", {7, 'A'}},    {"random", {8, 'E'}},
    {"knows", {9, 'A'}},     {"prop", {10, 'P'}},       {"none11", {11, 'A'}},
    {"none12", {12, 'A'}},   {"askind", {13, 'E'}},     {"aschar", {14, 'E'}},
    {"asloc", {15, 'E'}},    {"pick", {16, 'A'}},       {"globalat", {17, 'A'}},
    {"teamkind", {18, 'A'}}, {"team", {19, 'E'}},       {"cells", {20, 'E'}},
    {"deckkind", {21, 'A'}}, {"groupin", {22, 'A'}},    {"sequence", {23, 'A'}},
    {"deck", {24, 'E'}},     {"gaveup", {25, 'E'}},     {"owntime", {26, 'E'}}};
// The codes do not follow the group order (group 1 is 80, group 3 is 78), so they are looked up
// rather than computed.
const std::map<std::int64_t, std::uint8_t> kMemberCodes = {{0, 77}, {3, 78}, {2, 79}, {1, 80}};

// Commands: code and operand forms in order (B u8, W u16, E expression, A argument list, X
// expressions to the end of the line).
const std::map<std::string, std::pair<std::uint8_t, std::string>> kCommands = {
    {"setflag", {0, "E"}},
    {"clearflag", {42, "E"}},
    {"ending", {39, "E"}},
    {"lock", {36, "E"}},
    {"unlock", {37, "E"}},
    {"film", {38, "E"}},
    {"know", {47, "E"}},
    {"unknow", {59, "E"}},
    {"effect", {21, "BE"}},
    {"sound", {40, "A"}},
    {"emitter", {60, "A"}},
    {"lockplayer", {48, ""}},
    {"unlockplayer", {49, ""}},
    {"deckaccess", {51, "A"}},
    {"deckclosed", {61, "A"}},
    {"usedevice", {57, "A"}},
    {"move", {20, "EA"}},
    {"setparam", {32, "WE"}},
    {"setglobal", {33, "WE"}},
    {"setglobalat", {34, "WEE"}},
    {"eval", {58, "E"}},
    {"setprop", {17, "EBX"}},
    {"arm", {9, "W"}},
    {"disarm", {13, "W"}},
    {"duty", {11, "EE"}},
    {"leisure", {12, "EE"}},
    {"finish", {41, ""}},
    {"halt", {14, ""}},
    {"halt15", {15, ""}},
    {"halt16", {16, ""}},
    {"halt26", {26, ""}},
    {"halt27", {27, ""}},
    {"halt35", {35, ""}},
    {"order7", {7, "BEA"}},
    {"order", {44, "BEA"}},
    {"unpose", {8, "E"}},
    {"clearactivities", {55, "E"}},
    {"place", {28, "EA"}},
    {"face", {43, "A"}},
    {"animate", {52, "A"}},
    {"figureflag", {56, "E"}},
    {"setface", {22, "EE"}},
    {"partnext", {53, "A"}},
    {"attitude", {54, "A"}},
    {"teach", {24, "EE"}},
    {"forget", {45, "EE"}},
    {"spread", {50, "A"}},
    {"addfact", {25, "A"}},
    {"meet", {46, "A"}},
    {"sayline", {29, "EE"}},
    {"waittalk", {19, ""}}};

const std::map<std::string, std::int32_t> kEvents = {{"EV_ENTER_LOCATION", 2},
                                                     {"EV_HEAR", 3},
                                                     {"EV_TOLD_OBJECT", 6},
                                                     {"EV_LEAVE_LOCATION", 7},
                                                     {"EV_SEE", 8},
                                                     {"EV_TALK_START", 10},
                                                     {"EV_ITEM_DROPPED", 16},
                                                     {"EV_ITEM_EXAMINED", 18},
                                                     {"EV_ITEM_PICKED_UP", 22},
                                                     {"EV_ITEM_USED", 24},
                                                     {"EV_GAME_START", 25},
                                                     {"EV_SECOND", 26},
                                                     {"EV_ITEM_GIVEN", 31},
                                                     {"EV_SAY", 32}};
const std::map<std::string, std::uint8_t> kTriggers = {
    {"item", 1},    {"character", 2}, {"location", 3}, {"object", 4},  {"group", 7},
    {"global", 11}, {"station", 12},  {"duty", 15},    {"leisure", 16}};

// One script's bytes as they are assembled, with the jumps that wait for their labels.
struct Code {
    // What follows a script's 11-byte header: the condition, then the body. Here, labels and jumps
    // are indexes into this vector; jumps store distances, so they stay right wherever Finish
    // places the script.
    std::vector<std::uint8_t> bytes;
    // Refuses a value rather than cutting it down, so `byte 300` stops the assembly.
    void Byte(std::int64_t v) {
        if (v < 0 || v > 255) Fail("the byte " + std::to_string(v) + " does not fit");
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    void Word(std::int64_t v) {
        if (v < 0 || v > 0xFFFF)
            Fail("the value " + std::to_string(v) + " does not fit in 16 bits");
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    // Has no range check, unlike Byte and Word: the low 32 bits are kept, lowest byte first. A
    // negative value can be written this way, `0xFFFFFFFF` giving four FF bytes.
    void Dword(std::int64_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
    }
    // Overwrites two bytes reserved by an earlier Word(0), so the length and the positions already
    // recorded do not move. A negative distance means that the target lies on the wrong side of
    // the jump.
    void PatchWord(std::size_t at, std::int64_t v) {
        if (v < 0 || v > 0xFFFF)
            Fail("a jump of " + std::to_string(v) + " does not fit in 16 bits");
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::size_t Here() const { return bytes.size(); }
};

class Assembler {
public:
    explicit Assembler(AssembledScripts& out) : m_out(out) {}

    void Line(const std::vector<std::string>& tokens);
    void Finish();

private:
    struct Script {
        std::string name;
        // -1 means that the source gave no number; Finish then picks one.
        std::int32_t number = -1;
        std::uint16_t flags = 0;
        std::uint8_t triggerKind = 0;
        std::uint8_t triggerIndex = 0;
        std::uint8_t event = 0;
        std::uint8_t repeat = 0;
        std::uint8_t runs = 0;
        // Needed beside triggerKind: `script ... on duty` has the same kind as a duty routine but
        // takes no part in the list positions.
        bool routine = false;
        std::int32_t position = 0;
        Code code;
        std::map<std::string, std::size_t> labels;
        // Jumps to labels: where the u16 lies, the base it counts from, the label, and whether
        // it counts backwards (code 6), with its line.
        struct Jump {
            std::size_t at;
            std::size_t base;
            std::string label;
            bool back;
            std::int32_t line;
        };
        std::vector<Jump> jumps;
    };
    // An open structure: its kind, where its offset lies, its head.
    struct Open {
        char kind; // 'i' if, 'e' else, 'l' loop
        std::size_t offsetAt;
        // Used by loops. The other kinds leave it 0, since their offsets count from the word at
        // offsetAt.
        std::size_t head;
    };

    // Expressions.
    std::size_t m_pos = 0;
    // Points at the argument of Line, which is a temporary in AssembleScripts. It is set anew for
    // each line with tokens and must not be used between lines.
    const std::vector<std::string>* m_tokens = nullptr;
    const std::string& Peek() const {
        static const std::string kEnd;
        return m_pos < m_tokens->size() ? (*m_tokens)[m_pos] : kEnd;
    }
    std::string Next() {
        if (m_pos >= m_tokens->size()) Fail("the line ends too early");
        return (*m_tokens)[m_pos++];
    }
    void Expect(const std::string& t) {
        if (Next() != t) Fail("'" + t + "' expected");
    }
    bool AtOperandEnd() const {
        return Peek().empty() || Peek() == "," || Peek() == ")" || Peek() == "]";
    }
    void Expression(Code& c);
    void Term(Code& c);
    std::int32_t ArgList(Code& c, bool parenthesised);
    // A count byte, then the expressions that each follow a comma.
    void CommaExpressions(Code& c);
    std::uint32_t TextLine(const std::string& quoted);

    void Header(const std::vector<std::string>& t);
    void Command(const std::vector<std::string>& t);
    void CloseScript();

    AssembledScripts& m_out;
    std::vector<Script> m_scripts;
    // Null between blocks. It points into m_scripts, whose elements may move when it grows; this
    // holds because Header, the one place that adds a script, runs while the pointer is null.
    Script* m_current = nullptr;
    // Set by the header of a `script` and cleared by its `cond` line. A `routine` leaves it false
    // and goes straight to its body.
    bool m_wantCond = false;
    // The innermost structure is last. Header empties the list for a new script.
    std::vector<Open> m_open;
    std::int32_t m_lineNumber = 0;

public:
    void SetLine(std::int32_t n) { m_lineNumber = n; }
    std::int32_t LineNumber() const { return m_lineNumber; }
};

// Appends the encoded text to scriptDat and returns where it starts, which becomes the operand of
// the `text` term. The first text gets 0. A text used twice is stored twice.
std::uint32_t Assembler::TextLine(const std::string& quoted) {
    const EncodedTemplate line = EncodeTemplate(quoted.substr(1, quoted.size() - 2));
    if (!line.error.empty()) Fail(line.error);
    const auto at = static_cast<std::uint32_t>(m_out.scriptDat.size());
    m_out.scriptDat.insert(m_out.scriptDat.end(), line.bytes.begin(), line.bytes.end());
    return at;
}

// The count comes before the arguments but is known after them, so a zero is reserved and
// overwritten. `has(1, 2)` gives 2 and two expressions, `has()` just the 0. The closing
// parenthesis is left for Term to take.
std::int32_t Assembler::ArgList(Code& c, bool parenthesised) {
    const std::size_t countAt = c.Here();
    c.Byte(0);
    std::int32_t n = 0;
    if (parenthesised && Peek() == ")") return 0;
    while (!Peek().empty() && Peek() != ")") {
        Expression(c);
        ++n;
        if (Peek() != ",") break;
        Next();
    }
    if (n > 255) Fail("too many arguments");
    c.bytes[countAt] = static_cast<std::uint8_t>(n);
    return n;
}

// Starts on a comma, unlike ArgList, because the caller has already read the operand before it.
// `grouptalk L, char 1, char 2` gets the count 2; with no comma the count stays 0.
void Assembler::CommaExpressions(Code& c) {
    const std::size_t countAt = c.Here();
    c.Byte(0);
    std::int32_t n = 0;
    for (; Peek() == ","; ++n) {
        Next();
        Expression(c);
    }
    if (n > 255) Fail("too many expressions");
    c.bytes[countAt] = static_cast<std::uint8_t>(n);
}

void Assembler::Term(Code& c) {
    const std::string t = Next();
    if (IsNumber(t)) {
        // A bare number gives the same bytes as `int`: both `7` and `int 7` become 32, 7, 0, 0, 0.
        c.Byte(32);
        c.Dword(Number(t));
        return;
    }
    if (t == "(") {
        // No closing code is needed, since the inner expression ends in its own 12: `(1)` is 35,
        // 32, 1, 0, 0, 0, 12.
        c.Byte(35);
        Expression(c);
        Expect(")");
        return;
    }
    if (t == "text") {
        const std::string s = Next();
        if (s.empty() || s[0] != '"') Fail("a text in quotes expected");
        c.Byte(33);
        c.Dword(TextLine(s));
        return;
    }
    // The token after the number decides between the two forms. `global 3 [1]` takes code 28 and
    // an index expression, while `global 3` goes on to kLiterals and becomes 27, 3, 0. This test
    // must stay ahead of that table, which would leave the bracket unread.
    if (t == "global" && m_pos + 1 < m_tokens->size() && (*m_tokens)[m_pos + 1] == "[") {
        c.Byte(28);
        c.Word(Number(Next()));
        Expect("[");
        Expression(c);
        Expect("]");
        return;
    }
    if (t == "member") {
        const auto code = kMemberCodes.find(Number(Next()));
        if (code == kMemberCodes.end()) Fail("group members are of groups 0 to 3");
        c.Byte(code->second);
        Expect("[");
        Expression(c);
        Expect("]");
        return;
    }
    if (t == "named" || t == "code") {
        const std::int64_t code = Number(Next());
        // `code` skips this range check and is held to one byte by Byte. Neither form writes an
        // operand after the code.
        if (t == "named" && (code < 44 || code > 66)) Fail("named parameters are codes 44 to 66");
        c.Byte(code);
        return;
    }
    if (const auto lit = kLiterals.find(t); lit != kLiterals.end()) {
        c.Byte(lit->second.code);
        const std::int64_t v = Number(Next());
        if (lit->second.width == 1) c.Byte(v);
        if (lit->second.width == 2) c.Word(v);
        if (lit->second.width == 4) c.Dword(v);
        return;
    }
    if (const auto bare = kBareTerms.find(t); bare != kBareTerms.end()) {
        c.Byte(bare->second);
        return;
    }
    if (const auto q = kQueries.find(t); q != kQueries.end()) {
        c.Byte(q->second.first);
        // The parentheses and commas are syntax of the text and leave no bytes of their own.
        Expect("(");
        switch (q->second.second) {
        case 'W':
            c.Word(Number(Next()));
            break;
        case 'E':
            Expression(c);
            break;
        case 'A':
            ArgList(c, true);
            break;
        case 'P': {
            Expression(c);
            Expect(",");
            const std::int64_t p = Number(Next());
            c.Byte(p);
            // The optional third operand is written without a count or mark ahead of it, and it is
            // not checked against the property code.
            if (Peek() == ",") {
                Next();
                Expression(c);
            }
            break;
        }
        default:
            break;
        }
        Expect(")");
        return;
    }
    Fail("unknown name '" + t + "'");
}

// Writes terms and operators in source order and closes with 12. `1 + 2` becomes 32, 1, 0, 0, 0,
// then 0, then 32, 2, 0, 0, 0, then 12. It stops at the first token that is not an operator and
// leaves it to the caller, so `,`, `)` or `to` can follow.
void Assembler::Expression(Code& c) {
    for (;;) {
        Term(c);
        const auto op = kOperators.find(Peek());
        if (op == kOperators.end()) break;
        Next();
        c.Byte(op->second);
    }
    c.Byte(12);
}

// Builds the script apart and adds it to m_scripts once its checks have passed. It walks the
// tokens with its own index `i`; m_pos plays no part here.
void Assembler::Header(const std::vector<std::string>& t) {
    Script s;
    std::size_t i = 1;
    auto take = [&]() -> const std::string& {
        if (i >= t.size()) Fail("the header ends too early");
        return t[i++];
    };
    if (t[0] == "routine") {
        const std::string list = take();
        if (list != "duty" && list != "leisure") Fail("a routine is on the duty or leisure list");
        s.routine = true;
        s.triggerKind = list == "duty" ? 15 : 16;
        s.position = static_cast<std::int32_t>(Number(take()));
        if (s.position > 255) Fail("a routine position above 255");
        // The position doubles as the trigger index, which has one byte in the header; hence the
        // limit of 255.
        s.triggerIndex = static_cast<std::uint8_t>(s.position);
        if (i < t.size()) s.name = take();
    } else {
        s.name = take();
        if (i < t.size() && IsNumber(t[i])) s.number = static_cast<std::int32_t>(Number(take()));
        if (take() != "on") Fail("'on' and the trigger expected");
        const auto kind = kTriggers.find(take());
        if (kind == kTriggers.end()) Fail("unknown trigger '" + t[i - 1] + "'");
        s.triggerKind = kind->second;
        if (i < t.size() && IsNumber(t[i])) {
            const std::int64_t index = Number(take());
            if (index > 255) Fail("a trigger index above 255");
            s.triggerIndex = static_cast<std::uint8_t>(index);
        }
        if (take() != "when") Fail("'when' and the event expected");
        // A known name is tried first. Otherwise a number up to 255 is taken as it stands, so a
        // script can use an event that kEvents does not name.
        const std::string event = take();
        if (const auto e = kEvents.find(event); e != kEvents.end())
            s.event = static_cast<std::uint8_t>(e->second);
        else if (IsNumber(event) && Number(event) < 256)
            s.event = static_cast<std::uint8_t>(Number(event));
        else
            Fail("unknown event '" + event + "'");
        // These words may come in any order. The three flag words are combined, so `armed hasrun`
        // gives 2 | 4 = 6.
        while (i < t.size()) {
            const std::string word = take();
            if (word == "repeat")
                s.repeat = 2;
            else if (word == "runs")
                s.runs = static_cast<std::uint8_t>(Number(take()) & 0xFF);
            else if (word == "armed")
                s.flags |= 2;
            else if (word == "running")
                s.flags |= 1;
            else if (word == "hasrun")
                s.flags |= 4;
            else
                Fail("unknown header word '" + word + "'");
        }
        m_wantCond = true;
    }
    // Finish uses the number as an index into byNumber and the offset table without checking the
    // upper bound again.
    if (s.number > kScripts - 1)
        Fail("script number " + std::to_string(s.number) + " is above 799");
    // Routines without a name may repeat freely, but positions may not: the gap check in Finish
    // depends on their being unique within a list.
    for (const Script& other : m_scripts) {
        if (!s.name.empty() && other.name == s.name)
            Fail("the name '" + s.name + "' is used twice");
        if (s.number >= 0 && other.number == s.number)
            Fail("script number " + std::to_string(s.number) + " is used twice");
        if (s.routine && other.routine && other.triggerKind == s.triggerKind &&
            other.position == s.position)
            Fail("routine position " + std::to_string(s.position) + " is used twice");
    }
    m_scripts.push_back(std::move(s));
    m_current = &m_scripts.back();
    m_open.clear();
    if (m_current->routine) m_current->code.Byte(36); // offset 11; the body starts at 12
}

void Assembler::CloseScript() {
    // A body that runs to its end finishes there rather than running on into the next script.
    m_current->code.Byte(41);
    // Jumps wait until here because a label may come after its `goto`. With the word at 31 the
    // count starts from 33: a label at 50 gives 17 forwards, and one at 10 gives 23 backwards.
    for (const Script::Jump& j : m_current->jumps) {
        const auto label = m_current->labels.find(j.label);
        if (label == m_current->labels.end()) {
            // Reports the line of the jump instead of the `end` line, where the assembly now
            // stands.
            m_lineNumber = j.line;
            Fail("undefined label '" + j.label + "'");
        }
        const std::int64_t target = static_cast<std::int64_t>(label->second);
        const std::int64_t base = static_cast<std::int64_t>(j.base);
        m_current->code.PatchWord(j.at, j.back ? base - target : target - base);
    }
    m_current = nullptr;
}

void Assembler::Command(const std::vector<std::string>& t) {
    Code& c = m_current->code;
    const std::string& name = t[0];
    // A label writes no bytes and marks the start of whatever comes next; just before the script's
    // `end`, that is the closing 41. Testing for it first lets a command's name serve as a label,
    // as in `halt:`.
    if (t.size() == 2 && t[1] == ":") {
        if (!m_current->labels.emplace(name, c.Here()).second)
            Fail("the label '" + name + "' is defined twice");
        return;
    }
    if (name == "if") {
        c.Byte(1);
        Expression(c);
        // The skip word follows the condition, and its place is remembered for `else` or `end`. If
        // the word lies at 11 and the body is one byte at 13, `end` patches it with 14 - 13 = 1.
        m_open.push_back({'i', c.Here(), 0});
        c.Word(0);
        return;
    }
    if (name == "else") {
        // An open `else` has kind 'e', so a second `else` for the same `if` is refused here.
        if (m_open.empty() || m_open.back().kind != 'i') Fail("'else' without its 'if'");
        const Open ifOpen = m_open.back();
        m_open.pop_back();
        // The jump over the else part must be written before the `if` is patched, so that the skip
        // lands behind it. In the example of `if`, the 3 goes to 14 and its word to 15, and the
        // skip becomes 17 - 13 = 4.
        c.Byte(3);
        const std::size_t gotoAt = c.Here();
        c.Word(0);
        c.PatchWord(ifOpen.offsetAt, static_cast<std::int64_t>(c.Here()) -
                                         static_cast<std::int64_t>(ifOpen.offsetAt + 2));
        m_open.push_back({'e', gotoAt, 0});
        return;
    }
    if (name == "until") {
        // The exit word stands before the condition here, not after it as in `if`, so its distance
        // counts from head + 3. `end` jumps back to the head, which puts the condition in the path
        // of each pass.
        const std::size_t head = c.Here();
        c.Byte(4);
        c.Word(0);
        Expression(c);
        m_open.push_back({'l', head + 1, head});
        return;
    }
    if (name == "for") {
        // The same frame as `until`, with the counter added. `for param 1 = 0 to 3` writes 5, the
        // exit word, 29, 1, a zero, then the start and limit expressions. The counter is a bare
        // term without a closing 12.
        const std::size_t head = c.Here();
        c.Byte(5);
        c.Word(0);
        const std::string kind = Next();
        const std::int64_t slot = Number(Next());
        if (kind == "param") {
            c.Byte(29);
            c.Byte(slot);
        } else if (kind == "global") {
            c.Byte(27);
            c.Word(slot);
        } else {
            Fail("a counting loop counts in a global or a param");
        }
        Expect("=");
        c.Byte(0);
        Expression(c);
        Expect("to");
        Expression(c);
        m_open.push_back({'l', head + 1, head});
        return;
    }
    if (name == "end") {
        const Open open = m_open.back();
        m_open.pop_back();
        if (open.kind == 'l') {
            // Code 6 counts backwards from the byte after its word. With the head at 20 and this
            // code at 40, the word gets 43 - 20 = 23, and the exit word gets 43 - 23 = 20, which
            // lands just past the loop.
            c.Byte(6);
            const std::size_t at = c.Here();
            c.Word(0);
            c.PatchWord(at,
                        static_cast<std::int64_t>(c.Here()) - static_cast<std::int64_t>(open.head));
            c.PatchWord(open.offsetAt, static_cast<std::int64_t>(c.Here()) -
                                           static_cast<std::int64_t>(open.head + 3));
        } else {
            c.PatchWord(open.offsetAt, static_cast<std::int64_t>(c.Here()) -
                                           static_cast<std::int64_t>(open.offsetAt + 2));
        }
        return;
    }
    if (name == "goto") {
        const std::string label = Next();
        const auto known = m_current->labels.find(label);
        // Lines are read in order, so a label already known lies behind and one still unknown lies
        // ahead. This has to be settled now because the two directions have different codes.
        const bool back = known != m_current->labels.end();
        c.Byte(back ? 6 : 3);
        m_current->jumps.push_back({c.Here(), c.Here() + 2, label, back, m_lineNumber});
        c.Word(0);
        return;
    }
    if (name == "grouptalk") {
        // grouptalk LABEL, characters...: the skip goes to LABEL (K + o + 3).
        const std::size_t k = c.Here();
        c.Byte(18);
        const std::string label = Next();
        // The jump counts as forward whatever the label. One that is defined earlier gives a
        // negative distance, which PatchWord refuses in CloseScript.
        m_current->jumps.push_back({c.Here(), k + 3, label, false, m_lineNumber});
        c.Word(0);
        CommaExpressions(c);
        return;
    }
    if (name == "setglobals") {
        // setglobals BASE, INDEX, values...
        c.Byte(10);
        // The zero bytes here and after the index are part of the layout. `setglobals 5, 0, 1, 2`
        // gives 10, 0, 5, 0, the index expression, 0, the count 2 and two expressions.
        c.Byte(0);
        c.Word(Number(Next()));
        Expect(",");
        Expression(c);
        c.Byte(0);
        CommaExpressions(c);
        return;
    }
    // The values are not interpreted, but they count towards positions, so jumps across them come
    // out right.
    if (name == "bytes") {
        while (!Peek().empty())
            c.Byte(Number(Next()));
        return;
    }
    const auto command = kCommands.find(name);
    if (command == kCommands.end()) Fail("unknown command '" + name + "'");
    // The remaining commands are driven by kCommands: the code, then one operand for each letter
    // of the form, with a comma required between them.
    c.Byte(command->second.first);
    bool first = true;
    for (const char form : command->second.second) {
        if (!first) Expect(",");
        first = false;
        switch (form) {
        case 'B':
            c.Byte(Number(Next()));
            break;
        case 'W':
            c.Word(Number(Next()));
            break;
        case 'E':
            Expression(c);
            break;
        case 'A':
            // A list command with nothing after it, such as a plain `sound`, still needs its count
            // byte.
            if (Peek().empty()) {
                c.Byte(0);
            } else {
                ArgList(c, false);
            }
            break;
        case 'X':
            // Writes no count, unlike form A, so the bytes do not say how many expressions follow.
            Expression(c);
            while (Peek() == ",") {
                Next();
                Expression(c);
            }
            break;
        default:
            break;
        }
    }
}

void Assembler::Line(const std::vector<std::string>& t) {
    if (t.empty()) return;
    m_tokens = &t;
    // The first word is compared directly, so the operand readers start at the second token.
    m_pos = 1;
    if (m_current == nullptr) {
        if (t[0] != "script" && t[0] != "routine") Fail("'script' or 'routine' expected");
        Header(t);
        return;
    }
    if (m_wantCond) {
        if (t[0] != "cond") Fail("'cond' and the condition expected");
        m_wantCond = false;
        // `always` becomes the single byte 36, the same one a routine starts with, and no 12
        // follows. The cursor is moved past the word by hand to satisfy the leftover check below.
        if (t.size() == 2 && t[1] == "always") {
            m_current->code.Byte(36);
            m_pos = 2;
        } else {
            Expression(m_current->code);
        }
    } else if (t[0] == "end" && t.size() == 1 && m_open.empty()) {
        // Reached once m_open is empty; until then an `end` goes to Command and closes the
        // innermost structure.
        CloseScript();
        return;
    } else {
        m_pos = 0;
        if (t.size() > 1 && t[1] == ":") {
            Command(t);
            return;
        }
        m_pos = 1;
        Command(t);
    }
    // The readers stop where their operands end, so surplus tokens show up here: `halt 3` fails
    // instead of losing the 3.
    if (m_pos < t.size()) Fail("'" + t[m_pos] + "' left over at the end of the line");
}

void Assembler::Finish() {
    if (m_current != nullptr) Fail("the last script has no 'end'");
    // Routine positions: each list 0..n-1 without a gap.
    for (const std::uint8_t list : {15, 16}) {
        std::set<std::int32_t> positions;
        for (const Script& s : m_scripts)
            if (s.routine && s.triggerKind == list) positions.insert(s.position);
        // Positions are unique within a list, so the highest plus one equals their number exactly
        // when there is no gap. Positions 0, 1 and 3 give 4 against 3 and fail.
        if (!positions.empty() &&
            *positions.rbegin() + 1 != static_cast<std::int32_t>(positions.size()))
            Fail(std::string("the ") + (list == 15 ? "duty" : "leisure") +
                 " routines leave a gap in their positions");
    }
    // Numbers given in the source are reserved before others are handed out. With 0 and 2 taken,
    // freeNumber returns 1, 3, 4 and so on.
    std::set<std::int32_t> used;
    for (const Script& s : m_scripts)
        if (s.number >= 0) used.insert(s.number);
    std::int32_t next = 0;
    auto freeNumber = [&]() {
        while (used.count(next))
            ++next;
        if (next >= kScripts) Fail("more scripts than numbers");
        used.insert(next);
        return next;
    };
    // Routines: the highest position of each list first, so that position 0 loads last.
    for (const std::uint8_t list : {15, 16}) {
        std::vector<Script*> routines;
        for (Script& s : m_scripts)
            if (s.routine && s.triggerKind == list) routines.push_back(&s);
        std::sort(routines.begin(), routines.end(),
                  [](const Script* a, const Script* b) { return a->position > b->position; });
        // With no number reserved, duty positions 0, 1 and 2 get the numbers 2, 1 and 0, and the
        // leisure list goes on from 3.
        for (Script* s : routines)
            s->number = freeNumber();
    }
    // The rest are numbered in source order, after the routines have had the lowest free numbers.
    for (Script& s : m_scripts)
        if (s.number < 0) s.number = freeNumber();
    std::vector<std::uint8_t>& out = m_out.scriptOut;
    // The offset table comes first: 800 entries of 4 bytes, 3200 in all. An entry without a script
    // stays 0, which cannot be mistaken for a header, since the first one lies at 3200.
    out.assign(kScripts * 4, 0);
    std::vector<const Script*> byNumber(kScripts, nullptr);
    for (const Script& s : m_scripts)
        byNumber[s.number] = &s;
    for (std::int32_t n = 0; n < kScripts; ++n) {
        const Script* s = byNumber[n];
        if (s == nullptr) continue;
        // Taken before the header is appended, so it is the header's own offset. The first script
        // gives 3200, stored as 80 0C 00 00.
        const auto at = static_cast<std::uint32_t>(out.size());
        for (int b = 0; b < 4; ++b)
            out[n * 4 + b] = static_cast<std::uint8_t>(at >> (8 * b));
        // The kind is the high byte. `location 5` makes 0x0305, which lies in the file as 05 03.
        const std::uint16_t trigger =
            static_cast<std::uint16_t>(s->triggerKind << 8 | s->triggerIndex);
        const std::uint8_t header[11] = {static_cast<std::uint8_t>(s->flags),
                                         static_cast<std::uint8_t>(s->flags >> 8),
                                         static_cast<std::uint8_t>(trigger),
                                         static_cast<std::uint8_t>(trigger >> 8),
                                         0,
                                         0,
                                         0,
                                         0,
                                         s->event,
                                         s->repeat,
                                         s->runs};
        out.insert(out.end(), header, header + 11);
        out.insert(out.end(), s->code.bytes.begin(), s->code.bytes.end());
        // A routine without a name has a number but no entry here, so HeaderOf cannot find it.
        if (!s->name.empty()) m_out.numbers[s->name] = n;
    }
}

} // namespace

std::uint32_t AssembledScripts::HeaderOf(const std::string& name) const {
    const auto n = numbers.find(name);
    // An unknown name gives 0, and so does the empty output of a failed assembly. 3200 is the size
    // of the offset table.
    if (n == numbers.end() || scriptOut.size() < 3200) return 0;
    const std::size_t at = static_cast<std::size_t>(n->second) * 4;
    return scriptOut[at] | scriptOut[at + 1] << 8 | scriptOut[at + 2] << 16 |
           static_cast<std::uint32_t>(scriptOut[at + 3]) << 24;
}

// An empty source is no error: it yields the table of 800 zero offsets and nothing else.
AssembledScripts AssembleScripts(const std::string& source) {
    AssembledScripts out;
    Assembler assembler(out);
    std::istringstream lines(source);
    std::string line;
    std::int32_t number = 0;
    try {
        while (std::getline(lines, line)) {
            ++number;
            assembler.SetLine(number);
            assembler.Line(Tokenize(line));
        }
        assembler.SetLine(number);
        assembler.Finish();
    } catch (const Failure& failure) {
        // Clears the whole result, so a failure leaves no partial bytes or names behind.
        out = AssembledScripts();
        out.error = failure.what();
        out.errorLine = assembler.LineNumber();
    }
    return out;
}

} // namespace kalv::testkit
