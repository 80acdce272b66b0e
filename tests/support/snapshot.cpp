// Folder and registry snapshots.
#include "support/snapshot.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "registry_store.h"

namespace kalv::test {

namespace {

namespace fs = std::filesystem;

// Gives the hash as hex digits without leading zeros, which is enough as the text is only compared
// for equality.
std::string ContentHash(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::uint64_t hash = 14695981039346656037ull; // 64-bit FNV-1a
    // Read a block at a time: the folders hold whole programs, which a character at a time
    // takes seconds to read in the sanitized build.
    std::vector<char> block(1 << 16);
    // The last, short read sets the stream's fail state but still leaves its count in gcount, so
    // the tail is hashed before the loop ends.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            // Without the cast, a byte above 0x7F could be sign-extended where char is signed and
            // flip the hash's upper bits too.
            hash ^= static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
            hash *= 1099511628211ull;
        }
    }
    std::ostringstream text;
    text << std::hex << hash;
    return text.str();
}

} // namespace

Snapshot SnapshotFolder(const std::string& hostFolder) {
    Snapshot snapshot;
    std::error_code error;
    for (fs::recursive_directory_iterator it(hostFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string path = it->path().lexically_relative(hostFolder).generic_string();
        // Asks about the entry itself, not a link's target, so a link to a folder is recorded as a
        // link.
        const auto status = it->symlink_status(error);
        if (fs::is_symlink(status)) {
            snapshot.entries["link " + path] = fs::read_symlink(it->path(), error).string();
        } else if (fs::is_directory(status)) {
            snapshot.entries["folder " + path] = "";
        } else {
            snapshot.entries["file " + path] =
                std::to_string(fs::file_size(it->path(), error)) + ":" + ContentHash(it->path());
        }
    }
    return snapshot;
}

Snapshot SnapshotRegistry() {
    Snapshot snapshot;
    std::string text;
    {
        // The session lasts only for this block; the parsing below works on the formatted text.
        plat::detail::StoreSession session(false);
        text = plat::detail::FormatStore(session.Root());
    }
    std::istringstream lines(text);
    std::string line, key;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The header keeps its brackets and prefixes the values that follow until the next
            // one, so equal value names under different keys stay apart.
            key = line;
            snapshot.entries["key " + key] = "";
        } else {
            // The value's quoted name: up to its closing quote, escapes skipped.
            std::size_t end = 1;
            // A backslash skips the character after it: for "a\"b"=1 the index goes 1, 2, 4, 5 and
            // stops at the closing quote.
            while (end < line.size() && line[end] != '"')
                end += line[end] == '\\' ? 2 : 1;
            // The whole line is stored under the name alone, so new data shows as one change, not
            // a removal and an addition.
            snapshot.entries["value " + key + " " + line.substr(0, end + 1)] = line;
        }
    }
    return snapshot;
}

// Walks both sorted maps side by side: {a, b} against {b, c} gives "removed a", compares b, then
// gives "added c".
std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> changes;
    auto b = before.entries.begin();
    auto a = after.entries.begin();
    while (b != before.entries.end() || a != after.entries.end()) {
        // The end checks come first so that neither iterator is dereferenced past its map.
        if (a == after.entries.end() || (b != before.entries.end() && b->first < a->first)) {
            changes.push_back("removed " + (b++)->first);
        } else if (b == before.entries.end() || a->first < b->first) {
            changes.push_back("added " + (a++)->first);
        } else {
            if (a->second != b->second) changes.push_back("changed " + a->first);
            ++a;
            ++b;
        }
    }
    return changes;
}

} // namespace kalv::test
