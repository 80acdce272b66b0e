// Turning a Windows-style path of the program into a path on the host: the emulated current
// drive and folders, "." and "..", and case-insensitive lookup of every component.
#include "host_paths.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "plat/drives.h"
#include "short_names.h"

namespace plat::detail {

namespace {

namespace fs = std::filesystem;

// The longest full path the C runtime and the file calls accept (MAX_PATH less the terminator).
constexpr std::size_t kMaxFullPath = 259;

std::vector<std::string> SplitComponents(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// "." stays, ".." climbs, never above the root.
void Fold(std::vector<std::string>& parts, const std::vector<std::string>& more) {
    for (const auto& p : more) {
        if (p == ".") continue;
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(p);
    }
}

std::string HostWorkingFolder() {
    std::error_code error;
    const fs::path cwd = fs::current_path(error);
    return error ? std::string("/") : cwd.string();
}

// The entry of folder whose name equals name without regard to case; the exact name first,
// then the first match in sorted order, so that the answer never depends on the host's order;
// failing that, the long name whose short alias it is.
std::string FindComponent(const std::string& folder, const std::string& name) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder + "/" + name, error))) return name;
    std::vector<std::string> matches;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) == 0) matches.push_back(entry);
    }
    if (matches.empty()) {
        // A short alias ("STARTM~1") names the long entry it stands for.
        if (LooksLikeAlias(name)) {
            const std::string found = FindByAlias(folder, name);
            if (!found.empty()) return found;
        }
        return name;
    }
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

std::string HostPathOf(const std::string& base, const std::vector<std::string>& parts) {
    std::string host = base;
    bool exists = true;
    for (const auto& p : parts) {
        const std::string folder = host.empty() ? "/" : host;
        // Once a component is missing nothing below it can exist: keep the rest as given.
        const std::string name = exists ? FindComponent(folder, p) : p;
        std::error_code error;
        if (host.empty() || host.back() != '/') host += '/';
        host += name;
        exists = exists && fs::exists(fs::symlink_status(host, error));
    }
    return host.empty() ? "/" : host;
}

} // namespace

PathState& Paths() {
    // Made on first use, which comes before the program has changed any folder: the process
    // starts on the drive whose host folder holds the host's working folder, if any.
    static auto* state = [] {
        auto* start = new (std::malloc(sizeof(PathState))) PathState;
        char letter = 0;
        std::string folder;
        if (StartDrive(letter, folder)) {
            start->drive = letter;
            if (!folder.empty()) start->folders[letter] = ToHost(folder);
        }
        return start;
    }();
    return *state;
}

std::mutex& PathMutex() {
    static std::mutex m;
    return m;
}

std::string HostToWindows(const std::string& hostPath) {
    std::string w = hostPath;
    std::replace(w.begin(), w.end(), '/', '\\');
    return w.empty() ? "\\" : w;
}

bool ResolvePath(const char* path, ResolvedPath& out) {
    out = {};
    if (path == nullptr || path[0] == 0) return false;
    const std::string p(path);
    const bool hasDrive =
        p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
    const std::string rest = hasDrive ? p.substr(2) : p;
    const bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');

    std::unique_lock lock(PathMutex());
    const PathState& state = Paths();
    char drive =
        hasDrive ? static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))) : state.drive;
    std::vector<std::string> parts;
    std::string hostBase;
    if (drive != 0) {
        if (!rooted) {
            auto it = state.folders.find(drive);
            if (it != state.folders.end()) parts = SplitComponents(FromHost(it->second));
        }
    } else if (!rooted) {
        parts = SplitComponents(state.hostFolder.empty() ? HostWorkingFolder()
                                                         : FromHost(state.hostFolder));
    }
    lock.unlock();
    Fold(parts, SplitComponents(rest));

    std::string full = drive != 0 ? std::string(1, drive) + ":" : std::string();
    for (const auto& part : parts)
        full += "\\" + part;
    if (parts.empty()) full += "\\";
    if (full.size() > kMaxFullPath) return false;

    if (drive != 0) {
        DriveEntry entry;
        if (!FindDrive(drive, entry)) return false;
        std::error_code error;
        if (entry.createRoot && !fs::exists(entry.hostFolder, error)) {
            fs::create_directories(entry.hostFolder, error);
        }
        hostBase = entry.hostFolder;
        while (hostBase.size() > 1 && hostBase.back() == '/')
            hostBase.pop_back();
        out.writable = entry.writable;
    }
    out.full = full;
    out.drive = drive;
    out.host = HostPathOf(hostBase, parts);
    return true;
}

bool PassesSymbolicLink(const ResolvedPath& path) {
    DriveEntry entry;
    if (path.drive == 0 || !FindDrive(path.drive, entry)) return false;
    std::string base = entry.hostFolder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::error_code error;
    for (fs::path p(path.host); p.string().size() > base.size(); p = p.parent_path()) {
        if (fs::is_symlink(fs::symlink_status(p, error))) return true;
        if (!p.has_parent_path() || p.parent_path() == p) break;
    }
    return false;
}

namespace {

// Whether `inner` is `outer` or lies below it, compared component by component.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue; // the empty last component of a trailing "/"
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool StaysOnItsDrive(const ResolvedPath& path) {
    if (path.drive == 0) return true;
    DriveEntry entry;
    if (!FindDrive(path.drive, entry)) return false;
    std::string base = entry.hostFolder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::error_code error;
    for (fs::path p(path.host); p.string().size() > base.size(); p = p.parent_path()) {
        if (fs::is_symlink(fs::symlink_status(p, error)) && !fs::exists(p, error)) return false;
        if (!p.has_parent_path() || p.parent_path() == p) break;
    }
    const fs::path realBase = fs::weakly_canonical(base, error);
    if (error) return false;
    const fs::path real = fs::weakly_canonical(path.host, error);
    return !error && IsWithin(real, realBase);
}

} // namespace

bool ResolveFilePath(const char* path, ResolvedPath& out) {
    if (!ResolvePath(path, out)) return false;
    if (StaysOnItsDrive(out)) return true;
    std::fprintf(stderr, "%s leads out of drive %c:'s folder through a host link: it is refused.\n",
                 out.full.c_str(), out.drive);
    return false;
}

bool HostPathFor(const char* path, std::string& hostPath) {
    ResolvedPath resolved;
    if (!ResolvePath(path, resolved)) {
        hostPath.clear();
        return false;
    }
    hostPath = resolved.host;
    return true;
}

} // namespace plat::detail
