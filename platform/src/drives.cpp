// The drive table: drive letters mapped to host folders with type, label and space, and the
// default table of a real run.
#include "plat/drives.h"
#include "plat/folders.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "drive_list.h"
#include "file_hooks.h"
#include "host_memory.h"
#include "host_paths.h"

namespace plat {

namespace {

// Keeps the process-wide table of drive letters and answers questions about type, label and space
// from it. The table is built on first use: Table() fills it from KALV_DRIVES, or else with a C:
// drive in the user's data folder and a D: drive when KALV_CDROM names a folder. Each reader and
// writer holds this mutex and copies entries in and out, so no caller keeps a pointer into the
// table. The current drive belongs to the path state under its own mutex, which LetterOf releases
// before the table is locked.
std::mutex& TableMutex() {
    static std::mutex m;
    return m;
}

// A drive as the table keeps it, in the host's memory.
struct StoredDrive {
    detail::HostString hostFolder;
    UINT type = DRIVE_FIXED;
    detail::HostString label;
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
    bool writable = true;
    bool createRoot = false;
};

// The values follow the member order of StoredDrive. Swapping the two byte counts or the two flags
// there would still compile, so both places must change together.
StoredDrive Store(const DriveEntry& e) {
    return {detail::ToHost(e.hostFolder),
            e.type,
            detail::ToHost(e.label),
            e.freeBytes,
            e.totalBytes,
            e.writable,
            e.createRoot};
}

// The letter is the map's key and not part of the stored drive, so it is passed in.
DriveEntry Load(char letter, const StoredDrive& d) {
    DriveEntry e;
    e.letter = letter;
    e.hostFolder = detail::FromHost(d.hostFolder);
    e.type = d.type;
    e.label = detail::FromHost(d.label);
    e.freeBytes = d.freeBytes;
    e.totalBytes = d.totalBytes;
    e.writable = d.writable;
    e.createRoot = d.createRoot;
    return e;
}

struct TableState {
    detail::HostMap<char, StoredDrive> drives;
    // Also set by ResetDrives to keep an emptied table empty.
    bool defaultsBuilt = false;
    bool ownDefaults = false; // built from the data folder and KALV_CDROM
};

// Never destroyed: threads and late calls may still read it while the process ends.
TableState& State() {
    static auto* state = new (std::malloc(sizeof(TableState))) TableState;
    return *state;
}

// A variable that is set but empty counts as not set.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] ? value : nullptr;
}

// The per-user data folder is made when missing; one that cannot be made or written is
// named on standard error, and the run goes on without keeping anything there.
void CheckDataFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The outcome is judged by the folder itself and not by the error of the call before. Making
    // files in a folder takes both write and search permission, hence the two access bits.
    if (std::filesystem::is_directory(folder, error) &&
        ::access(folder.c_str(), W_OK | X_OK) == 0) {
        return;
    }
    std::fprintf(stderr,
                 "The data folder %s cannot be created or written: settings and the registry "
                 "will not be kept.\n",
                 folder.c_str());
}

// Called with the table's lock held.
void BuildDefaults(TableState& state) {
    if (state.defaultsBuilt) return;
    // Set before the work, so the defaults are built and their warnings printed only once, even
    // when the list is refused.
    state.defaultsBuilt = true;
    const std::string dataFolder = UserDataFolder();
    CheckDataFolder(dataFolder);
    DriveEntry c;
    c.letter = 'C';
    c.hostFolder = dataFolder + "/C";
    c.type = DRIVE_FIXED;
    c.label = "KALVENOR";
    c.createRoot = true;
    if (const char* list = Environment("KALV_DRIVES")) {
        // A parent process's table (or the user's own) stands for the whole default table.
        std::vector<DriveEntry> drives;
        std::string error;
        if (detail::ParseDriveList(list, drives, error)) {
            for (const DriveEntry& d : drives)
                state.drives[d.letter] = Store(d);
            // Leaves with ownDefaults still false and without the C: entry prepared above: the
            // list alone decides which drives exist.
            return;
        }
        // A refused list is reported, and the run goes on with the defaults below.
        std::fprintf(stderr, "KALV_DRIVES is not a drive list (%s): it is not used.\n",
                     error.c_str());
    }
    state.ownDefaults = true;
    state.drives.emplace('C', Store(c));
    const char* cd = Environment("KALV_CDROM");
    std::error_code error;
    if (cd && !std::filesystem::is_directory(cd, error)) {
        std::fprintf(stderr, "KALV_CDROM names no folder (%s): there is no CD-ROM drive D:.\n", cd);
        cd = nullptr;
    }
    if (cd) {
        DriveEntry d;
        d.letter = 'D';
        d.hostFolder = cd;
        d.type = DRIVE_CDROM;
        d.writable = false;
        if (const char* label = Environment("KALV_CDROM_LABEL")) {
            d.label = label;
        } else {
            // Without a label of its own the disc is named after its folder: "/mnt/game" gives
            // "GAME".
            d.label = std::filesystem::path(cd).filename().string();
            for (char& ch : d.label)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        state.drives.emplace('D', Store(d));
    }
}

// The caller must hold TableMutex. Code that must not cause the defaults to be built, such as
// ResetDrives, uses State() instead.
TableState& Table() {
    TableState& state = State();
    BuildDefaults(state);
    return state;
}

char Upper(char c) {
    // The cast matters: toupper is undefined for negative values, which a plain char can hold.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The drive letter of a root; a null root is the current drive ('@' when none is current).
char LetterOf(const char* root) {
    if (root == nullptr) {
        std::lock_guard lock(detail::PathMutex());
        return detail::Paths().drive == 0 ? '@' : detail::Paths().drive;
    }
    // Returns 0 for anything that does not start with a letter and a colon. What follows is
    // ignored, so "d:\music" gives 'D'. An empty string stops at the first test, before root[1] is
    // read.
    if (!std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') return 0;
    return Upper(root[0]);
}

void CopyText(char* out, DWORD size, const std::string& text) {
    if (out == nullptr || size == 0) return;
    // One byte is kept for the terminator: with a size of 4, "KALVENOR" is cut to "KAL".
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

DWORD SaturatedClusters(std::uint64_t bytes) {
    // 4096 is the 8 sectors of 512 bytes that GetDiskFreeSpaceA reports, so the three numbers must
    // change together. Part clusters are dropped: 10000 bytes give 2. Counts past 32 bits are held
    // at the maximum instead of wrapping to a small number.
    const std::uint64_t clusters = bytes / 4096;
    return clusters > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(clusters);
}

// The space of the file system holding the folder, or of its nearest existing parent.
void HostSpace(std::string folder, std::uint64_t& freeBytes, std::uint64_t& totalBytes) {
    struct statvfs info {};
    for (;;) {
        if (statvfs(folder.c_str(), &info) == 0) {
            // Takes the blocks an ordinary user may still fill, counted in units of f_frsize.
            freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
            totalBytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
            return;
        }
        const auto slash = folder.find_last_of('/');
        if (slash == std::string::npos || folder.size() <= 1) break;
        // Climbs one level: "/data/C" is followed by "/data" and then "/". Cutting at position 0
        // would leave an empty path, so the root is written out.
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
    // Reached when even the root, or a relative name without a slash, cannot be measured.
    freeBytes = totalBytes = 0;
}

} // namespace

namespace detail {

std::vector<DriveEntry> AllDrives() {
    std::lock_guard lock(TableMutex());
    std::vector<DriveEntry> drives;
    for (const auto& [letter, stored] : Table().drives)
        drives.push_back(Load(letter, stored));
    return drives;
}

bool DefaultDriveTableInUse() {
    std::lock_guard lock(TableMutex());
    return Table().ownDefaults;
}

// With `useDefaults` the next use of the table builds the defaults again and reads the environment
// anew; without it the table stays empty until MapDrive fills it.
void ResetDrives(bool useDefaults) {
    {
        std::lock_guard lock(TableMutex());
        State().drives.clear();
        State().defaultsBuilt = !useDefaults;
        State().ownDefaults = false;
    }
    std::lock_guard lock(PathMutex());
    // The current drive and folders refer to the old table, so they are cleared as well.
    Paths() = {};
}

// Finds the drive whose folder holds the path, preferring the deepest: with C: on /data and D: on
// /data/cd, the path /data/cd/music belongs to D:. On failure `letter` is 0 and `folder` is empty.
bool DriveOfHostPath(const std::string& hostPath, char& letter, std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The path is only tidied as text, while the drive folders below have their links resolved;
    // callers should pass a path that is already resolved, as StartDrive does.
    const std::string working = fs::path(hostPath).lexically_normal().string();
    std::size_t deepest = 0;
    letter = 0;
    folder.clear();
    {
        std::lock_guard lock(TableMutex());
        for (const auto& [drive, stored] : Table().drives) {
            const fs::path root = fs::weakly_canonical(FromHost(stored.hostFolder), error);
            // A folder that cannot be resolved takes its drive out of the search without failing
            // the others.
            if (error) continue;
            std::string base = root.lexically_normal().string();
            // A trailing slash would shift the check of the character after the base by one place.
            while (base.size() > 1 && base.back() == '/')
                base.pop_back();
            // The path is the drive's folder or lies below it (not merely beside it with a
            // longer name).
            const bool inside =
                working.compare(0, base.size(), base) == 0 &&
                (working.size() == base.size() || working[base.size()] == '/' || base == "/");
            // Only a shorter match is skipped, so of two drives on the same folder the later in
            // table order wins.
            if (!inside || base.size() < deepest) continue;
            deepest = base.size();
            letter = drive;
            // For a drive on "/" the whole path is kept, because cutting off the base would also
            // remove the leading slash.
            folder = HostToWindows(working.substr(base == "/" ? 0 : base.size()));
        }
    }
    if (letter == 0) return false;
    if (folder == "\\") folder.clear();
    // "X:" and the folder (or "X:\" at the root) must fit the longest full path.
    if (2 + (folder.empty() ? 1 : folder.size()) > 259) {
        letter = 0;
        folder.clear();
        return false;
    }
    return true;
}

bool StartDrive(char& letter, std::string& folder) {
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    // False also covers a working folder that cannot be read, for example because it was removed.
    if (error) return false;
    return DriveOfHostPath(cwd.string(), letter, folder);
}

} // namespace detail

void MapDrive(const DriveEntry& entry) {
    detail::HostHeapScope hostHeap;
    DriveEntry e = entry;
    e.letter = Upper(e.letter);
    std::lock_guard lock(TableMutex());
    // Table() builds the defaults first, so the new drive joins them or replaces the one with its
    // letter.
    Table().drives[e.letter] = Store(e);
}

void UnmapDrive(char letter) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(TableMutex());
    // Because the defaults are built before the erase, an unmapped default drive does not come
    // back on the next use. A letter that is not mapped is ignored.
    Table().drives.erase(Upper(letter));
}

// Hands out a copy, and leaves `entry` untouched when the letter is not mapped.
bool FindDrive(char letter, DriveEntry& entry) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(TableMutex());
    auto& drives = Table().drives;
    auto it = drives.find(Upper(letter));
    if (it == drives.end()) return false;
    entry = Load(it->first, it->second);
    return true;
}

DWORD GetLogicalDrives() {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(TableMutex());
    DWORD mask = 0;
    for (const auto& [letter, entry] : Table().drives) {
        // Bit 0 is A:, so C: and D: together give 4 + 8 = 12. Keys outside A to Z have no bit and
        // are left out.
        if (letter >= 'A' && letter <= 'Z') mask |= 1u << (letter - 'A');
    }
    return mask;
}

UINT GetDriveTypeA(const char* root) {
    detail::HostHeapScope hostHeap;
    DriveEntry entry;
    const char letter = LetterOf(root);
    if (letter == '@') return DRIVE_FIXED; // the host's own file system
    if (letter == 0 || !FindDrive(letter, entry)) return DRIVE_NO_ROOT_DIR;
    return entry.type;
}

BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serialNumber, DWORD* maxComponentLength, DWORD* fileSystemFlags,
                           char* fileSystemName, DWORD fileSystemNameSize) {
    detail::HostHeapScope hostHeap;
    DriveEntry entry;
    const char letter = LetterOf(root);
    // When no drive is current, '@' stands for the host's file system, which has no volume data
    // here, so the call fails.
    if (letter == 0 || letter == '@' || !FindDrive(letter, entry)) return 0;
    CopyText(volumeName, volumeNameSize, entry.label);
    // Made from the letter, so it is the same on each call and differs between drives: D, 0x44,
    // gives 0x19970044.
    if (serialNumber) *serialNumber = 0x1997'0000u | static_cast<DWORD>(letter);
    if (maxComponentLength) *maxComponentLength = 255;
    if (fileSystemFlags) *fileSystemFlags = 0;
    CopyText(fileSystemName, fileSystemNameSize, entry.type == DRIVE_CDROM ? "CDFS" : "FAT");
    return 1;
}

BOOL GetDiskFreeSpaceA(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters) {
    detail::HostHeapScope hostHeap;
    const char letter = LetterOf(root);
    std::uint64_t freeBytes = 0, totalBytes = 0;
    // Outside the mapped drives the figures come from the file system of the current host folder.
    if (letter == '@') {
        std::string cwd;
        detail::HostPathFor(".", cwd);
        HostSpace(cwd, freeBytes, totalBytes);
    } else {
        DriveEntry entry;
        if (letter == 0 || !FindDrive(letter, entry)) return 0;
        // Each size is filled in on its own, so a drive with only a fixed total still reports the
        // host's free space.
        if (entry.freeBytes == 0 || entry.totalBytes == 0) {
            std::uint64_t hostFree = 0, hostTotal = 0;
            HostSpace(entry.hostFolder, hostFree, hostTotal);
            if (entry.freeBytes == 0) entry.freeBytes = hostFree;
            if (entry.totalBytes == 0) entry.totalBytes = hostTotal;
        }
        // A CD has no free space whatever the host folder has.
        freeBytes = entry.type == DRIVE_CDROM ? 0 : entry.freeBytes;
        totalBytes = entry.totalBytes;
    }
    if (sectorsPerCluster) *sectorsPerCluster = 8;
    if (bytesPerSector) *bytesPerSector = 512;
    if (freeClusters) *freeClusters = SaturatedClusters(freeBytes);
    if (totalClusters) *totalClusters = SaturatedClusters(totalBytes);
    return 1;
}

} // namespace plat
