// The desktop shared by the programs of one user.
//
// Every process that joined keeps three files in the folder "windows" of the per-user data
// folder, named by its process number:
//   <pid>.live  held locked (flock, exclusive) for as long as the process lives; a process
//               that ended, however it ended, holds no lock, so its files no longer count;
//   <pid>.win   the listing of its top-level windows, front to back: handle, class, title,
//               and when the process last took the front of the desktop;
//               written whole to a side file and renamed, so a reader never sees half of one;
//   <pid>.box   its mailbox, a named pipe of fixed-size letters (WM_USER to post, or a
//               request to raise a window) that the process takes in at its message pump.
// Other processes' windows get handles of their own that carry the process number and the
// window's handle in its process. A damaged listing, a letter of the wrong shape and the files
// of ended processes are ignored; their files are removed when they are met and when a program
// joins, so that runs that crashed or were killed leave nothing behind for long.
#include "plat/desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "desktop.h"
#include "host_memory.h"
#include "plat/folders.h"
#include "plat/kernel.h"
#include "window_system.h"

namespace plat::detail {

namespace {

constexpr char kListingMagic[8] = {'K', 'A', 'L', 'V', 'W', 'I', 'N', '2'};
constexpr std::size_t kTextSize = 256;      // class names and titles, with their terminator
constexpr std::uint32_t kMostWindows = 256; // a longer listing is taken as damaged
constexpr std::uint64_t kForeignTag = std::uint64_t{1} << 62;
constexpr std::uint64_t kHighestProcess = (std::uint64_t{1} << 30) - 1;
constexpr DWORD kAccessDenied = 5;
constexpr DWORD kMailboxFull = 1816; // ERROR_NOT_ENOUGH_QUOTA, as a full message queue answers

struct ListingHeader {
    char magic[8];
    std::uint32_t pid;
    std::uint32_t count;
    std::uint64_t frontAt; // the machine's monotonic clock in ns; 0: never took the front
};
struct ListingEntry {
    std::uint64_t handle; // the window's handle in its own process
    char className[kTextSize];
    char title[kTextSize];
};
static_assert(std::is_trivially_copyable_v<ListingHeader> && sizeof(ListingHeader) == 24);
static_assert(std::is_trivially_copyable_v<ListingEntry> && sizeof(ListingEntry) == 520);

constexpr std::uint32_t kLetterMagic = 0x4B4C5452;
enum LetterKind : std::uint32_t { kPostLetter = 1, kRaiseLetter = 2 };
struct Letter {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint64_t handle; // the window's handle in the receiving process
    std::uint32_t message;
    std::uint32_t unused;
    std::uint64_t wParam;
    std::uint64_t lParam;
};
static_assert(std::is_trivially_copyable_v<Letter> && sizeof(Letter) == 40);
static_assert(sizeof(Letter) <= PIPE_BUF, "a letter is written to the pipe in one piece");

struct Listed {
    std::uint64_t handle = 0;
    std::string className;
    std::string title;
    bool operator==(const Listed&) const = default;
};

struct Desktop {
    std::mutex mutex;
    std::atomic<bool> joined{false};
    std::string folder;
    pid_t pid = 0;
    int liveFd = -1;
    int boxFd = -1;
    bool listed = false;
    std::vector<Listed> listing; // what this process last listed
    std::uint64_t frontAt = 0;   // when this process last took the front
    std::uint64_t listedFrontAt = 0;
    std::string partial;        // the start of a letter still being read
    std::vector<Letter> raises; // waiting for their window's thread
    std::vector<HWND> foreign;  // the other processes' windows as last read, front to back
};

// Lives for the whole process: threads and exit handlers may still reach it late.
Desktop& Shared() {
    static Desktop* desktop = new Desktop;
    return *desktop;
}

std::string FileOf(const std::string& folder, std::uint64_t pid, const char* suffix) {
    return folder + "/" + std::to_string(pid) + suffix;
}

HWND ForeignHandle(std::uint64_t pid, std::uint64_t handle) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(kForeignTag | (pid << 32) | handle));
}

bool Decode(HWND window, std::uint64_t& pid, std::uint64_t& handle) {
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
    if ((value & ~(kForeignTag - 1)) != kForeignTag) return false;
    pid = (value >> 32) & kHighestProcess;
    handle = value & 0xFFFFFFFFu;
    return pid != 0 && handle != 0;
}

bool SameFile(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Whether the process still lives; the files of one that ended are removed on the way.
bool Alive(const std::string& folder, std::uint64_t pid) {
    const std::string live = FileOf(folder, pid, ".live");
    const int fd = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool alive = false;
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        // Nobody holds it: the process ended. While this lock is held no new process of the
        // same number can list anything, so its files may go; one that opened the lock file
        // meanwhile finds it gone once it holds the lock, and makes a new one.
        if (SameFile(fd, live)) {
            unlink(FileOf(folder, pid, ".win").c_str());
            unlink(FileOf(folder, pid, ".box").c_str());
            unlink(live.c_str());
        }
    } else {
        alive = errno == EWOULDBLOCK;
    }
    close(fd);
    return alive;
}

bool ReadWhole(const std::string& path, std::string& bytes, std::size_t most) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > most) break;
    }
    close(fd);
    return bytes.size() <= most;
}

std::optional<std::string> TextOf(const char (&field)[kTextSize]) {
    const void* end = std::memchr(field, '\0', kTextSize);
    if (!end) return std::nullopt;
    return std::string(field, static_cast<const char*>(end));
}

// A process's listing, or nothing when it is missing or damaged in any way.
std::optional<std::vector<Listed>> ReadListing(const std::string& folder, std::uint64_t pid,
                                               std::uint64_t* frontAt = nullptr) {
    std::string bytes;
    if (!ReadWhole(FileOf(folder, pid, ".win"), bytes,
                   sizeof(ListingHeader) + kMostWindows * sizeof(ListingEntry))) {
        return std::nullopt;
    }
    ListingHeader header{};
    if (bytes.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, kListingMagic, sizeof kListingMagic) != 0 || header.pid != pid ||
        header.count > kMostWindows ||
        bytes.size() != sizeof header + header.count * sizeof(ListingEntry)) {
        return std::nullopt;
    }
    std::vector<Listed> listing;
    for (std::uint32_t i = 0; i < header.count; ++i) {
        ListingEntry entry{};
        std::memcpy(&entry, bytes.data() + sizeof header + i * sizeof entry, sizeof entry);
        auto className = TextOf(entry.className);
        auto title = TextOf(entry.title);
        if (!className || !title || entry.handle == 0 || entry.handle > 0xFFFFFFFFu)
            return std::nullopt;
        listing.push_back({entry.handle, std::move(*className), std::move(*title)});
    }
    if (frontAt) *frontAt = header.frontAt;
    return listing;
}

// The numbers of the other processes that left a file of the suffix (by default a listing), in
// ascending order.
std::vector<std::uint64_t> ListingProcesses(const std::string& folder, pid_t own,
                                            const char* suffix = ".win") {
    std::vector<std::uint64_t> pids;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return pids;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t dot = name.find('.');
        if (dot == 0 || dot == std::string::npos || dot > 10 || name.substr(dot) != suffix ||
            name[0] == '0' || name.find_first_not_of("0123456789") != dot) {
            continue;
        }
        const std::uint64_t pid = std::stoull(name.substr(0, dot));
        if (pid <= kHighestProcess && pid != static_cast<std::uint64_t>(own)) pids.push_back(pid);
    }
    closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Removes the files of every other process that ended, whatever it left: the lock files are
// walked, as a process that was killed may have left nothing else.
void ClearEndedProcesses(const std::string& folder, pid_t own) {
    for (std::uint64_t pid : ListingProcesses(folder, own, ".live"))
        Alive(folder, pid);
}

std::vector<HWND> ReadForeignWindows(const std::string& folder, pid_t own) {
    std::vector<HWND> windows;
    for (std::uint64_t pid : ListingProcesses(folder, own)) {
        if (!Alive(folder, pid)) continue;
        if (auto listing = ReadListing(folder, pid)) {
            for (const Listed& listed : *listing)
                windows.push_back(ForeignHandle(pid, listed.handle));
        }
    }
    return windows;
}

std::vector<Listed> OwnWindows() {
    auto& s = Sys();
    Lock lock(s.mutex);
    std::vector<Listed> listing;
    for (HWND top : s.topLevel) {
        const Window* w = FindWindowLocked(top);
        if (!w || w->destroying || listing.size() == kMostWindows) continue;
        listing.push_back({reinterpret_cast<std::uintptr_t>(top), w->windowClass->name,
                           w->title.substr(0, kTextSize - 1)});
    }
    return listing;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void WriteListingLocked(Desktop& d, const std::vector<Listed>& listing) {
    ListingHeader header{};
    std::memcpy(header.magic, kListingMagic, sizeof kListingMagic);
    header.pid = static_cast<std::uint32_t>(d.pid);
    header.count = static_cast<std::uint32_t>(listing.size());
    header.frontAt = d.frontAt;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const Listed& listed : listing) {
        ListingEntry entry{};
        entry.handle = listed.handle;
        listed.className.copy(entry.className, kTextSize - 1);
        listed.title.copy(entry.title, kTextSize - 1);
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    const std::string side = FileOf(d.folder, static_cast<std::uint64_t>(d.pid), ".new");
    const int fd = open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    close(fd);
    if (written &&
        rename(side.c_str(), FileOf(d.folder, static_cast<std::uint64_t>(d.pid), ".win").c_str()) ==
            0) {
        d.listing = listing;
        d.listedFrontAt = d.frontAt;
        d.listed = true;
    } else {
        unlink(side.c_str());
    }
}

// Writes the letter into the window's process's mailbox; a pipe whose reader went while
// writing fails the write instead of ending this process.
bool Deliver(HWND window, const Letter& letter) {
    auto& d = Shared();
    std::uint64_t pid = 0;
    std::uint64_t handle = 0;
    std::string folder;
    {
        std::lock_guard lock(d.mutex);
        folder = d.folder;
    }
    bool listed = false;
    if (DesktopJoined() && Decode(window, pid, handle) && Alive(folder, pid)) {
        if (auto listing = ReadListing(folder, pid)) {
            for (const Listed& l : *listing)
                listed = listed || l.handle == handle;
        }
    }
    if (!listed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    const int fd = open(FileOf(folder, pid, ".box").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Letter sent = letter;
    sent.handle = handle;
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    ssize_t n = 0;
    do {
        n = write(fd, &sent, sizeof sent);
    } while (n < 0 && errno == EINTR);
    const int error = errno;
    if (n < 0 && error == EPIPE) {
        const timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(fd);
    if (n != static_cast<ssize_t>(sizeof sent)) {
        // A full mailbox, or the process went meanwhile.
        SetLastError(n < 0 && error == EAGAIN ? kMailboxFull : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

// The window is one of this process's top-level windows that still lives.
bool OwnTopLevel(std::uint64_t handle, DWORD* thread) {
    auto& s = Sys();
    Lock lock(s.mutex);
    const Window* w = FindWindowLocked(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)));
    if (!w || w->parent || w->destroying) return false;
    if (thread) *thread = w->thread;
    return true;
}

void LeaveAtExit() {
    LeaveDesktop();
}

} // namespace

bool IsForeignWindow(HWND window) {
    std::uint64_t pid = 0;
    std::uint64_t handle = 0;
    return Decode(window, pid, handle);
}

bool DesktopJoined() {
    return Shared().joined.load(std::memory_order_acquire);
}

HWND FirstForeignWindow() {
    if (!DesktopJoined()) return nullptr;
    auto& d = Shared();
    std::lock_guard lock(d.mutex);
    d.foreign = ReadForeignWindows(d.folder, d.pid);
    return d.foreign.empty() ? nullptr : d.foreign.front();
}

HWND ForeignWindowAfter(HWND window) {
    if (!DesktopJoined()) return nullptr;
    auto& d = Shared();
    std::lock_guard lock(d.mutex);
    for (int pass = 0; pass < 2; ++pass) {
        auto it = std::find(d.foreign.begin(), d.foreign.end(), window);
        if (it != d.foreign.end()) return it + 1 < d.foreign.end() ? *(it + 1) : nullptr;
        // Not among the windows last read: the walk may have begun before it came.
        if (pass == 0) d.foreign = ReadForeignWindows(d.folder, d.pid);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

bool ForeignWindowText(HWND window, std::string& className, std::string& title) {
    std::uint64_t pid = 0;
    std::uint64_t handle = 0;
    if (DesktopJoined() && Decode(window, pid, handle)) {
        auto& d = Shared();
        std::lock_guard lock(d.mutex);
        if (Alive(d.folder, pid)) {
            if (auto listing = ReadListing(d.folder, pid)) {
                for (const Listed& listed : *listing) {
                    if (listed.handle != handle) continue;
                    className = listed.className;
                    title = listed.title;
                    return true;
                }
            }
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

bool PostToForeignWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only WM_USER crosses to another process: its parameters are plain numbers there, while
    // other messages may carry pointers that mean nothing in another process.
    if (message != WM_USER) {
        SetLastError(kAccessDenied);
        return false;
    }
    Letter letter{kLetterMagic,
                  kPostLetter,
                  0,
                  message,
                  0,
                  static_cast<std::uint64_t>(wParam),
                  static_cast<std::uint64_t>(lParam)};
    return Deliver(window, letter);
}

bool RaiseForeignWindow(HWND window) {
    return Deliver(window, Letter{kLetterMagic, kRaiseLetter, 0, 0, 0, 0, 0});
}

void PublishDesktopWindows() {
    if (!DesktopJoined()) return;
    const std::vector<Listed> listing = OwnWindows();
    auto& d = Shared();
    std::lock_guard lock(d.mutex);
    if (d.joined && (!d.listed || listing != d.listing || d.frontAt != d.listedFrontAt))
        WriteListingLocked(d, listing);
}

bool ServeDesktop() {
    if (!DesktopJoined()) return false;
    PublishDesktopWindows();
    auto& d = Shared();
    std::vector<Letter> posts;
    std::vector<HWND> raises;
    {
        std::lock_guard lock(d.mutex);
        if (d.boxFd < 0) return false;
        char buffer[sizeof(Letter) * 16];
        for (;;) {
            const ssize_t n = read(d.boxFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            d.partial.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t at = 0;
        for (; at + sizeof(Letter) <= d.partial.size(); at += sizeof(Letter)) {
            Letter letter{};
            std::memcpy(&letter, d.partial.data() + at, sizeof letter);
            if (letter.magic != kLetterMagic) continue;
            if (letter.kind == kPostLetter && letter.message == WM_USER) posts.push_back(letter);
            if (letter.kind == kRaiseLetter) d.raises.push_back(letter);
        }
        d.partial.erase(0, at);
        // A raise runs on its window's own thread; those of windows that went are dropped.
        const DWORD me = GetCurrentThreadId();
        std::erase_if(d.raises, [&](const Letter& letter) {
            DWORD thread = 0;
            if (!OwnTopLevel(letter.handle, &thread)) return true;
            if (thread != me) return false;
            raises.push_back(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(letter.handle)));
            return true;
        });
    }
    bool delivered = false;
    for (const Letter& letter : posts) {
        if (!OwnTopLevel(letter.handle, nullptr)) continue;
        PostMessageA(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(letter.handle)), WM_USER,
                     static_cast<WPARAM>(letter.wParam), static_cast<LPARAM>(letter.lParam));
        delivered = true;
    }
    for (HWND window : raises) {
        // Another program of the user handed this one the front: as if the user had.
        ActivateTopLevel(window, WA_ACTIVE, Initiator::User);
        auto& s = Sys();
        Lock lock(s.mutex);
        s.raiseOnHost = window;
        delivered = true;
    }
    return delivered;
}

bool DesktopLetterWaiting() {
    if (!DesktopJoined()) return false;
    auto& d = Shared();
    std::lock_guard lock(d.mutex);
    if (d.boxFd < 0) return false;
    // A mailbox whose last writer went answers POLLHUP, which is no letter.
    pollfd box{d.boxFd, POLLIN, 0};
    return poll(&box, 1, 0) > 0 && (box.revents & POLLIN) != 0;
}

void NoteFrontTaken() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto& d = Shared();
    std::lock_guard lock(d.mutex);
    d.frontAt = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

HWND FrontDesktopWindow() {
    if (!DesktopJoined()) return nullptr;
    PublishDesktopWindows();
    auto& d = Shared();
    std::lock_guard lock(d.mutex);
    std::uint64_t latest = d.frontAt;
    HWND front = latest != 0 && !d.listing.empty()
                     ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(d.listing.front().handle))
                     : nullptr;
    for (std::uint64_t pid : ListingProcesses(d.folder, d.pid)) {
        std::uint64_t frontAt = 0;
        if (!Alive(d.folder, pid)) continue;
        auto listing = ReadListing(d.folder, pid, &frontAt);
        if (!listing || listing->empty() || frontAt <= latest) continue;
        latest = frontAt;
        front = ForeignHandle(pid, listing->front().handle);
    }
    return front;
}

void LeaveDesktop() {
    auto& d = Shared();
    std::lock_guard lock(d.mutex);
    if (!d.joined) return;
    d.joined.store(false, std::memory_order_release);
    const auto pid = static_cast<std::uint64_t>(d.pid);
    unlink(FileOf(d.folder, pid, ".win").c_str());
    unlink(FileOf(d.folder, pid, ".box").c_str());
    unlink(FileOf(d.folder, pid, ".live").c_str());
    if (d.boxFd >= 0) close(d.boxFd);
    if (d.liveFd >= 0) close(d.liveFd);
    d.boxFd = d.liveFd = -1;
    d.listed = false;
    d.listing.clear();
    d.partial.clear();
    d.raises.clear();
    d.foreign.clear();
}

} // namespace plat::detail

namespace plat {

bool JoinUserDesktop() {
    detail::HostHeapScope hostHeap;
    auto& d = detail::Shared();
    {
        std::lock_guard lock(d.mutex);
        if (d.joined) return true;
        const std::string folder = UserDataFolder() + "/windows";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const pid_t pid = getpid();
        const auto number = static_cast<std::uint64_t>(pid);
        const std::string live = detail::FileOf(folder, number, ".live");
        // Another program may take the lock file of an ended process of this number away
        // between its opening and its locking here: then the lock is taken on a new one.
        int liveFd = -1;
        int locked = -1;
        for (int attempt = 0; attempt < 8 && locked != 0; ++attempt) {
            if (liveFd >= 0) close(liveFd);
            liveFd = open(live.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (liveFd < 0) return false;
            do {
                locked = flock(liveFd, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
            if (locked == 0 && !detail::SameFile(liveFd, live)) {
                flock(liveFd, LOCK_UN);
                locked = -1;
            }
        }
        // Files left by an ended process of the same number go before anything is listed.
        const std::string box = detail::FileOf(folder, number, ".box");
        unlink(detail::FileOf(folder, number, ".win").c_str());
        unlink(box.c_str());
        const int boxFd = locked == 0 && mkfifo(box.c_str(), 0600) == 0
                              ? open(box.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                              : -1;
        if (boxFd < 0) {
            unlink(box.c_str());
            close(liveFd);
            return false;
        }
        d.folder = folder;
        d.pid = pid;
        d.liveFd = liveFd;
        d.boxFd = boxFd;
        d.joined.store(true, std::memory_order_release);
        static const bool atExit = std::atexit(detail::LeaveAtExit) == 0;
        (void)atExit;
        detail::ClearEndedProcesses(folder, pid);
    }
    detail::PublishDesktopWindows();
    return true;
}

} // namespace plat
