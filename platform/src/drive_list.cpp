// The drive table written as text and read back.
#include "drive_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace plat::detail {

namespace {

// Turns a list of drives into one line of text and back. Entries are joined by semicolons, and
// each holds a letter, a type with flags, a label and a host folder. FormatDriveList escapes the
// separators inside names; ParseDriveList therefore splits on the raw separators first and decodes
// only the pieces. Reading is all or nothing: entries gather in a local list that reaches the
// caller only when the whole text is good. The table of type names below serves both directions.
struct TypeName {
    UINT type;
    const char* name;
};
constexpr TypeName kTypes[] = {{DRIVE_FIXED, "fixed"},
                               {DRIVE_CDROM, "cdrom"},
                               {DRIVE_REMOVABLE, "removable"},
                               {DRIVE_REMOTE, "remote"},
                               {DRIVE_RAMDISK, "ramdisk"}};

// The percent sign is escaped as well, or a label that really contains "%3B" would come back as a
// semicolon. With `comma` set, "A;B,50%" becomes "A%3BB%2C50%25". The folder is the last field and
// may keep its commas.
std::string Escape(const std::string& text, bool comma) {
    std::string out;
    for (char c : text) {
        if (c == '%') {
            out += "%25";
        } else if (c == ';') {
            out += "%3B";
        } else if (c == ',' && comma) {
            out += "%2C";
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A control byte ends a name in the C strings the table is handed on in (a "%00" cuts the
// table for the programs started with it), and makes a path or label that nobody can read.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The two failures are kept apart because ParseDriveList words them differently.
enum class Decoded { kOk, kBadEscape, kControl };

Decoded Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Two characters must follow the percent sign: "%4" is refused, while "%41" gives 4 *
            // 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return Decoded::kBadEscape;
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return Decoded::kBadEscape;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Tested after decoding, so a control byte is refused whether it was written raw or as an
        // escape.
        if (IsControl(c)) return Decoded::kControl;
        out += c;
    }
    return Decoded::kOk;
}

// The entry as it can be shown on one line: its control bytes escaped.
std::string Printable(const std::string& item) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : item) {
        if (!IsControl(c)) {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // A tab, byte 9, becomes "%09". A percent sign already in the text is not escaped, so the
        // result is for reading only.
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

bool ParseNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t next = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Unsigned arithmetic wraps on overflow, and dividing back reveals it:
        // 18446744073709551615 passes, while one more wraps to 0 and is refused.
        if (next / 10 != value) return false;
        value = next;
    }
    return true;
}

// "<type>[/flag...]" into the entry.
bool ParseKind(const std::string& text, DriveEntry& entry) {
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        // For the last part `slash` is npos; the count is then larger than what remains and substr
        // stops at the end.
        const std::string part = text.substr(start, slash - start);
        // The type must come first; flags follow in any order, as in "cdrom/ro/total=4096".
        if (first) {
            bool known = false;
            for (const TypeName& t : kTypes) {
                if (part == t.name) {
                    entry.type = t.type;
                    known = true;
                }
            }
            if (!known) return false;
            first = false;
        } else if (part == "ro") {
            entry.writable = false;
        } else if (part == "create") {
            entry.createRoot = true;
        } else if (part.rfind("free=", 0) == 0) {
            if (!ParseNumber(part.substr(5), entry.freeBytes)) return false;
        } else if (part.rfind("total=", 0) == 0) {
            if (!ParseNumber(part.substr(6), entry.totalBytes)) return false;
        } else {
            // An unknown flag makes the entry, and with it the whole list, invalid.
            return false;
        }
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

} // namespace

std::string FormatDriveList(const std::vector<DriveEntry>& drives) {
    std::string text;
    for (const DriveEntry& d : drives) {
        if (!text.empty()) text += ';';
        text += d.letter;
        text += '=';
        // A type that is not in the table is written as fixed.
        const char* type = "fixed";
        for (const TypeName& t : kTypes) {
            if (t.type == d.type) type = t.name;
        }
        text += type;
        if (!d.writable) text += "/ro";
        if (d.createRoot) text += "/create";
        // Zero is not written; GetDiskFreeSpaceA takes a zero size as a request for the host's own
        // figure.
        if (d.freeBytes) text += "/free=" + std::to_string(d.freeBytes);
        if (d.totalBytes) text += "/total=" + std::to_string(d.totalBytes);
        text += ',' + Escape(d.label, true) + ',' + Escape(d.hostFolder, false);
    }
    return text;
}

bool ParseDriveList(const std::string& text, std::vector<DriveEntry>& drives, std::string& error) {
    std::vector<DriveEntry> parsed;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        // Empty pieces are skipped, so a trailing semicolon does no harm and an empty text is a
        // valid list without drives.
        if (item.empty()) continue;
        const std::size_t firstComma = item.find(',');
        // Without the test, npos + 1 would wrap to 0 and find the first comma again.
        const std::size_t secondComma =
            firstComma == std::string::npos ? firstComma : item.find(',', firstComma + 1);
        DriveEntry entry;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
        // Both start as failed, so an entry of the wrong shape, which is never decoded, falls
        // through to the general message below.
        Decoded label = Decoded::kBadEscape, folder = Decoded::kBadEscape;
        if (item.size() >= 2 && letter >= 'A' && letter <= 'Z' && item[1] == '=' &&
            secondComma != std::string::npos && ParseKind(item.substr(2, firstComma - 2), entry)) {
            label =
                Unescape(item.substr(firstComma + 1, secondComma - firstComma - 1), entry.label);
            folder = Unescape(item.substr(secondComma + 1), entry.hostFolder);
        }
        if (label == Decoded::kControl || folder == Decoded::kControl) {
            error = "the drive \"" + Printable(item) +
                    "\" has a control character in its label or folder";
            return false;
        }
        // An empty label is fine, an empty folder is not.
        if (label != Decoded::kOk || folder != Decoded::kOk || entry.hostFolder.empty()) {
            error = "the drive \"" + Printable(item) +
                    "\" is not <letter>=<type>,<label>,<host folder>";
            return false;
        }
        entry.letter = letter;
        // Repeated letters are all kept in order; BuildDefaults stores them by letter, so the last
        // one counts there.
        parsed.push_back(entry);
    }
    drives = std::move(parsed);
    return true;
}

} // namespace plat::detail
