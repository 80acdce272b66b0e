// The phrase writer: readable templates to the template bytes, PHRASES.DAT and its reply lists.
#include "testkit/phrase_writer.h"

#include "crew/phrase_markup.h"

#include <array>
#include <map>
#include <sstream>

namespace kalv::testkit {
namespace {

namespace Markup = PhraseMarkup;

// Turns text templates into reply bytes in two layers. EncodeTemplate runs a BodyEncoder over one
// template and puts a total length in front; WritePhraseBook reads a source line by line, sends
// each template through EncodeTemplate, and collects the bytes and the lists of positions into
// them. The encoder is recursive: a condition encodes its own branches through the same Encode,
// and the nested calls share one read position and one output vector. Errors travel as
// PhraseFailure and become an error string in the two public functions, so a caller gets either a
// full result or a message.
const std::map<std::string, int> kRoles = {{"speaker", 0}, {"listener", 1}, {"obj1", 2},
                                           {"obj2", 3},    {"last", 4},     {"obj4", 5},
                                           {"obj5", 6},    {"deck", 100},   {"octant", 111},
                                           {"ring", 114},  {"findask", 97}, {"findtell", 116}};
const std::map<std::string, int> kComparisons = {{"==", 0}, {"!=", 1}, {"<", 2}, {">", 3}};

// Thrown by the helpers and the encoder and caught in EncodeTemplate and WritePhraseBook, so it
// does not leave this code.
struct PhraseFailure {
    std::string message;
};

// Overwrites two bytes that must already exist, which is how lengths are filled in once the bytes
// they count have been written. A value above 65535 would lose its high bits, but a template that
// long is refused by the size check in EncodeTemplate.
void PhrasePutU16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PhraseAppendU16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::vector<std::string> PhraseWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Base 0 lets stoi take prefixes: 0x10 is 16 and 010 is 8. The whole word must be used, so 5x is
// refused because one character of two was read. An empty word needs its own test, since its size
// equals the zero left in `used`.
int PhraseNumber(const std::string& word, int low, int high, const std::string& what) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(word, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != word.size() || word.empty() || value < low || value > high)
        throw PhraseFailure{what + " " + word + " is not a number " + std::to_string(low) + ".." +
                            std::to_string(high)};
    return value;
}

// Names are tried first, then plain numbers, so 0x61 gives the same byte as findask.
std::uint8_t PhraseRole(const std::string& word) {
    const auto found = kRoles.find(word);
    if (found != kRoles.end()) return static_cast<std::uint8_t>(found->second);
    return static_cast<std::uint8_t>(PhraseNumber(word, 0, 255, "role"));
}

// Encodes the body from `at` up to an {else} or {end} that closes an open condition (nested
// conditions are encoded on the way); answers the closing word, or "" at the end of the text.
class BodyEncoder {
public:
    // Keeps a reference to the text, which must therefore outlive the encoder.
    explicit BodyEncoder(const std::string& text) : m_text(text) {}

    std::string Encode(std::vector<std::uint8_t>& out) {
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '{') {
                const std::size_t close = m_text.find('}', m_at);
                if (close == std::string::npos) throw PhraseFailure{"a markup without its }"};
                const std::vector<std::string> words =
                    PhraseWords(m_text.substr(m_at + 1, close - m_at - 1));
                // The position moves past the brace before the markup is handled, because an {if}
                // calls Encode again and that call must start at the first character of its
                // branch.
                m_at = close + 1;
                if (words.empty()) throw PhraseFailure{"an empty markup"};
                // The closing word goes back to the caller, since just the caller knows whether a
                // condition is open: Condition expects one, EncodeTemplate refuses it.
                if (words[0] == "else" || words[0] == "end") return words[0];
                Markup(words, out);
            } else {
                Literal(out);
            }
        }
        return "";
    }

private:
    void Literal(std::vector<std::uint8_t>& out) {
        const auto c = static_cast<unsigned char>(m_text[m_at]);
        int code = c;
        std::size_t length = 1;
        if (c >= 0xC0 && c < 0xE0 && m_at + 1 < m_text.size()) {
            // Joins a two-byte UTF-8 sequence: C3 A9 gives 3 << 6 | 0x29 = 233, written as the
            // single byte E9.
            code = (c & 0x1F) << 6 | (static_cast<unsigned char>(m_text[m_at + 1]) & 0x3F);
            length = 2;
        } else if (c >= 0x80) {
            // Reached by lead bytes of longer sequences, by stray continuation bytes, and by a
            // two-byte lead that is the last byte of the text.
            throw PhraseFailure{"a character above 255 in the text"};
        }
        // Literal text and marks share one byte stream, so a literal with a value in the markup
        // range could not be told from a mark.
        if (code >= Markup::kCondition && code <= Markup::kLast)
            throw PhraseFailure{"the character " + std::to_string(code) + " is a markup byte"};
        out.push_back(static_cast<std::uint8_t>(code));
        m_at += length;
    }

    // Appends the bytes of one markup, whose words start with its name. The method shares its name
    // with the namespace alias, yet `Markup::kPause` still finds the alias, because a name before
    // :: is looked up among namespaces, types and templates, not functions.
    void Markup(const std::vector<std::string>& w, std::vector<std::uint8_t>& out) {
        const std::string& name = w[0];
        // The limits count operands, while `w` also holds the name, hence the + 1. This check must
        // come before any w[1], w[2] or w[3] is read.
        const auto need = [&](std::size_t low, std::size_t high) {
            if (w.size() < low + 1 || w.size() > high + 1)
                throw PhraseFailure{"{" + name + "} takes " + std::to_string(low) + " to " +
                                    std::to_string(high) + " operands"};
        };
        if (name == "if") {
            need(3, 3);
            Condition(w, out);
        } else if (name == "expr" || name == "pause") {
            need(1, 1);
            out.push_back(name == "expr" ? Markup::kExpression : Markup::kPause);
            out.push_back(static_cast<std::uint8_t>(PhraseNumber(w[1], 0, 255, name)));
        } else if (name == "subject") {
            need(2, 3);
            out.insert(out.end(), {Markup::kSubject, PhraseRole(w[1]),
                                   static_cast<std::uint8_t>(PhraseNumber(w[2], 0, 255, "flags"))});
            // A third person is a second subject mark with a role and no flags byte: {subject obj1
            // 0 obj2} gives kSubject 2 0 kSubject 3.
            if (w.size() == 4) out.insert(out.end(), {Markup::kSubject, PhraseRole(w[3])});
        } else if (name == "name") {
            need(2, 2);
            out.insert(out.end(), {Markup::kName, PhraseRole(w[1]),
                                   static_cast<std::uint8_t>(PhraseNumber(w[2], 0, 255, "form"))});
        } else if (name == "reveal" || name == "learn" || name == "mark") {
            need(1, 1);
            out.push_back(name == "reveal"  ? Markup::kReveal
                          : name == "learn" ? Markup::kLearn
                                            : Markup::kMark);
            out.push_back(static_cast<std::uint8_t>(PhraseNumber(w[1], 0, 255, name)));
        } else {
            throw PhraseFailure{"unknown markup {" + name + "}"};
        }
    }

    // 128 kind test L1 L2, THEN, ELSE: L1 = THEN + 4, L2 = THEN + ELSE + 2.
    void Condition(const std::vector<std::string>& w, std::vector<std::uint8_t>& out) {
        const int kind = PhraseNumber(w[1], 0, Markup::kLastConditionKind, "condition kind");
        const auto comparison = kComparisons.find(w[2]);
        if (comparison == kComparisons.end()) throw PhraseFailure{"unknown comparison " + w[2]};
        const int operand = PhraseNumber(w[3], 0, 63, "operand");
        // The test byte holds the comparison in its top two bits and the operand in the low six,
        // which is why operands stop at 63. For > 4 it is 3 << 6 | 4 = 196.
        out.insert(out.end(), {Markup::kCondition, static_cast<std::uint8_t>(kind),
                               static_cast<std::uint8_t>(comparison->second << 6 | operand)});
        const std::size_t lengths = out.size();
        // Room for the two lengths, unknown until both branches are encoded. Their place is kept
        // as an index, since growing the vector may move its storage.
        out.insert(out.end(), 4, 0);
        const std::size_t thenAt = out.size();
        std::string closing = Encode(out);
        const std::size_t thenBytes = out.size() - thenAt;
        // A second {else} makes this call answer "else" again, and a text that runs out answers
        // "", so the one test for "end" below catches both.
        if (closing == "else") closing = Encode(out);
        if (closing != "end") throw PhraseFailure{"{if} without its {end}"};
        // Each length counts from its own field: the first reaches the start of ELSE, the second
        // the end of the condition. With Yes and Never as branches, THEN is 3 and ELSE 5, so the
        // lengths are 7 and 10. Nested conditions are already in `out` and so are counted. Without
        // an {else} both lengths lead to the same place.
        PhrasePutU16(out, lengths, thenBytes + 4);
        PhrasePutU16(out, lengths + 2, out.size() - thenAt + 2);
    }

    const std::string& m_text;
    // Next byte to read; nested Encode calls carry on from it and it just moves forward.
    std::size_t m_at = 0;
};

// First list index and number of lists of each kind. The ranges must follow one another without
// gaps and add up to kReplyListCount: 64 + 4 + 5 + 1 + 1 = 75.
const std::map<std::string, std::array<int, 2>> kListKinds = {{"char", {0, 64}},
                                                              {"type", {64, 4}},
                                                              {"group", {68, 5}},
                                                              {"global", {73, 1}},
                                                              {"override", {74, 1}}};

struct ReplyEntry {
    std::uint8_t sentenceClass;
    std::uint8_t verb;
    std::uint32_t position;
};

// Maps a header's words to a place in the list order: "type 2" is 64 + 2 = 66. A kind with a
// single list refuses a number, the others require one, so the result stays within the lists.
int ListIndex(const std::string& header) {
    const std::vector<std::string> w = PhraseWords(header);
    const auto kind = w.empty() ? kListKinds.end() : kListKinds.find(w[0]);
    if (kind == kListKinds.end()) throw PhraseFailure{"unknown list [" + header + "]"};
    const auto [first, count] = kind->second;
    if (count == 1) {
        if (w.size() != 1) throw PhraseFailure{"[" + w[0] + "] takes no number"};
        return first;
    }
    if (w.size() != 2) throw PhraseFailure{"[" + w[0] + "] takes a number"};
    return first + PhraseNumber(w[1], 0, count - 1, w[0]);
}

} // namespace

EncodedTemplate EncodeTemplate(const std::string& text) {
    EncodedTemplate result;
    // The first two bytes are kept for the total length, which counts itself: the template Hi
    // becomes 4 0 H i, and an empty text 2 0.
    std::vector<std::uint8_t> out(2, 0);
    try {
        BodyEncoder encoder(text);
        const std::string closing = encoder.Encode(out);
        if (!closing.empty()) throw PhraseFailure{"{" + closing + "} without its {if}"};
        if (out.size() > kMaxTemplateBytes)
            throw PhraseFailure{"the template takes " + std::to_string(out.size()) +
                                " bytes of the " + std::to_string(kMaxTemplateBytes) +
                                " a template may take"};
    } catch (const PhraseFailure& failure) {
        result.error = failure.message;
        return result;
    }
    PhrasePutU16(out, 0, out.size());
    result.bytes = std::move(out);
    return result;
}

PhraseBook WritePhraseBook(const std::string& source) {
    PhraseBook book;
    // One entry vector per list, filled in source order. A header that appears twice goes on
    // filling the same list.
    std::vector<std::vector<ReplyEntry>> lists(kReplyListCount);
    std::istringstream in(source);
    int list = -1;
    std::int32_t number = 0;
    try {
        for (std::string line; std::getline(in, line);) {
            ++number;
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] == '#') continue;
            if (line[start] == '[') {
                const std::size_t close = line.find(']', start);
                if (close == std::string::npos) throw PhraseFailure{"a list header without its ]"};
                list = ListIndex(line.substr(start + 1, close - start - 1));
                continue;
            }
            if (list < 0) throw PhraseFailure{"a template before the first [list]"};
            std::istringstream fields(line);
            std::string sentenceClass, verb;
            fields >> sentenceClass >> verb;
            std::string text;
            std::getline(fields, text);
            // For a line with no template text the search answers npos, and erasing from 0 to npos
            // leaves the text empty. Blanks at the end of the line stay part of the template.
            text.erase(0, text.find_first_not_of(" \t"));
            const EncodedTemplate encoded = EncodeTemplate(text);
            if (!encoded.error.empty()) throw PhraseFailure{encoded.error};
            // The position is the size of the phrase bytes before this template is added, so the
            // entry must be made before the insert below. A missing class or verb arrives as an
            // empty word, which PhraseNumber refuses.
            lists[list].push_back(
                {static_cast<std::uint8_t>(PhraseNumber(sentenceClass, 0, 255, "class")),
                 static_cast<std::uint8_t>(PhraseNumber(verb, 0, 255, "verb")),
                 static_cast<std::uint32_t>(book.phrases.size())});
            book.phrases.insert(book.phrases.end(), encoded.bytes.begin(), encoded.bytes.end());
        }
    } catch (const PhraseFailure& failure) {
        // Drops what was written so far, so a failed book holds no partial data. The line number
        // counts from 1 and includes blank and comment lines.
        book = PhraseBook();
        book.error = failure.message;
        book.errorLine = number;
        return book;
    }
    PhraseAppendU16(book.replyLists, kReplyListCount);
    // Empty lists are written too, with a count of 0, because a list is known by its order alone.
    // A book without templates thus has 2 + 75 * 2 = 152 bytes of lists.
    for (const std::vector<ReplyEntry>& entries : lists) {
        PhraseAppendU16(book.replyLists, entries.size());
        for (const ReplyEntry& e : entries) {
            book.replyLists.push_back(e.sentenceClass);
            book.replyLists.push_back(e.verb);
            // Lowest byte first: position 258 is written as 2 1 0 0.
            for (int shift = 0; shift < 32; shift += 8)
                book.replyLists.push_back(static_cast<std::uint8_t>(e.position >> shift));
        }
    }
    return book;
}

} // namespace kalv::testkit
