// The desktop shared by the programs of one user: another program's windows are walked after
// this program's own, answer their class and title, are raised in their own program and take
// WM_USER there; the windows of a program that ended, and damaged listings, are not seen.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "plat/desktop.h"
#include "plat/kernel.h"
#include "plat/testing/desktop.h"
#include "plat/testing/registry.h"
#include "plat/testing/windows.h"
#include "plat/window.h"
#include "support/child_process.h"

namespace {

using namespace plat;
namespace fs = std::filesystem;

LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string ClassOf(HWND window) {
    char text[256] = {};
    GetClassNameA(window, text, sizeof text);
    return text;
}

std::string TitleOf(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::vector<HWND> Walk() {
    std::vector<HWND> all;
    for (HWND w = GetTopWindow(nullptr); w && all.size() < 100; w = GetWindow(w, GW_HWNDNEXT))
        all.push_back(w);
    return all;
}

HWND FindClass(const std::string& name) {
    for (HWND w : Walk())
        if (ClassOf(w) == name) return w;
    return nullptr;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Takes every message waiting for this thread (dispatching them) and answers the WM_USERs.
std::vector<MSG> TakeUserMessages() {
    std::vector<MSG> user;
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_USER) {
            user.push_back(msg);
        } else {
            DispatchMessageA(&msg);
        }
    }
    return user;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Plain;
        for (const char* name : {"Own_Class", "Second_Class"}) {
            windowClass.lpszClassName = name;
            ASSERT_NE(RegisterClassA(&windowClass), 0);
        }
        ASSERT_TRUE(JoinUserDesktop());
    }
    void TearDown() override { plat::testing::LeaveUserDesktop(); }

    static HWND Make(const char* windowClass, const char* title, bool shown) {
        HWND w = CreateWindowExA(0, windowClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        if (shown) ShowWindow(w, SW_SHOW);
        return w;
    }

    fs::path Folder() const { return fs::path(data.Path()) / "windows"; }
    fs::path FileOf(long long pid, const char* suffix) const {
        return Folder() / (std::to_string(pid) + suffix);
    }
    // The processes' files of a kind in the folder.
    std::set<std::string> FilesOf(const char* suffix) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            if (entry.path().extension() == suffix) names.insert(entry.path().filename());
        return names;
    }
    // The processes whose listings lie in the folder.
    std::set<std::string> Listings() const { return FilesOf(".win"); }
    std::string OwnListing() const { return std::to_string(getpid()) + ".win"; }

    // Another program of the desktop, run while the function runs. The test waits for what it
    // does; only a program that hangs meets RunProgram's limit, which ends it.
    std::future<kalv::test::ChildResult> StartChild(std::vector<std::string> arguments) {
        return std::async(std::launch::async, [this, arguments] {
            return kalv::test::RunProgram(
                KALV_DESKTOP_CHILD, arguments, data.Path(),
                {{"KALV_DATA_DIR", data.Path()}, {"KALV_HOST", "headless"}});
        });
    }
    // The other program's window of the class, once it shows; null when the program ended
    // without it.
    static HWND WaitForClass(const std::future<kalv::test::ChildResult>& child,
                             const std::string& name) {
        HWND window = nullptr;
        kalv::test::SeenWhileRunning(child, [&] { return (window = FindClass(name)) != nullptr; });
        return window;
    }

    kalv::test::TempFolder data;
    plat::testing::DataFolder dataFolder{data.Path()};
    plat::testing::WindowSystemScope windows;
};

TEST_F(Desktop, AnotherProgramsWindowIsWalkedRaisedAndToldThere) {
    HWND own = Make("Own_Class", "Own", true);
    auto child = StartChild({"Child_Class", "Kalvenor child"});
    HWND other = WaitForClass(child, "Child_Class");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Walk(), (std::vector<HWND>{own, other}));
    EXPECT_EQ(TitleOf(other), "Kalvenor child");

    // Only WM_USER crosses: other messages may carry what means nothing in another program.
    EXPECT_EQ(PostMessageA(other, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(GetLastError(), 5u);
    EXPECT_EQ(SetForegroundWindow(other), 1);
    EXPECT_EQ(PostMessageA(other, WM_USER, 7, 9), 1);
    const kalv::test::ChildResult result = child.get();
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "activated\nWM_USER 7 9\n");

    // It ended and tidied up: nothing of it is seen or reached any more.
    EXPECT_EQ(Walk(), std::vector<HWND>{own});
    EXPECT_EQ(GetWindowTextA(other, nullptr, 0), 0);
    EXPECT_EQ(PostMessageA(other, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(Listings(), std::set<std::string>{OwnListing()});
}

TEST_F(Desktop, TheFrontIsTheWindowLastActivatedOrRaisedAcrossPrograms) {
    HWND own = Make("Own_Class", "Own", true);
    plat::testing::ActivateWindow(own);
    TakeUserMessages();
    EXPECT_EQ(plat::testing::FrontWindow(), own);
    auto child = StartChild({"Child_Class", "Kalvenor child"});
    HWND other = WaitForClass(child, "Child_Class");
    ASSERT_NE(other, nullptr);
    // A window that only came is not in front.
    EXPECT_EQ(plat::testing::FrontWindow(), own);

    // Raised by this program, it comes in front once its program takes the request.
    EXPECT_EQ(SetForegroundWindow(other), 1);
    EXPECT_TRUE(kalv::test::SeenWhileRunning(
        child, [other] { return plat::testing::FrontWindow() == other; }));

    // The user goes back to this program's window.
    plat::testing::ActivateWindow(own);
    TakeUserMessages();
    EXPECT_EQ(plat::testing::FrontWindow(), own);
    EXPECT_EQ(PostMessageA(other, WM_USER, 0, 0), 1);
    EXPECT_EQ(child.get().exitCode, 0);
}

TEST_F(Desktop, AKilledProgramsWindowsVanish) {
    auto child = StartChild({"Child_Class", "Doomed", "crash"});
    HWND other = WaitForClass(child, "Child_Class");
    ASSERT_NE(other, nullptr);
    // With no window of its own, the walk starts with the other program's.
    EXPECT_EQ(GetTopWindow(nullptr), other);
    EXPECT_EQ(PostMessageA(other, WM_USER, 1, 2), 1);
    const kalv::test::ChildResult result = child.get();
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.output, "WM_USER 1 2\n");
    EXPECT_EQ(GetTopWindow(nullptr), nullptr);
    EXPECT_EQ(SetForegroundWindow(other), 0);
    // The walk removed the files it left behind, its lock file with them.
    EXPECT_EQ(Listings(), std::set<std::string>{OwnListing()});
    EXPECT_EQ(FilesOf(".live"), std::set<std::string>{std::to_string(getpid()) + ".live"});
}

// The files of programs that crashed or were killed, however many and whatever each left, are
// gone once the next program joins; a living program's stay.
TEST_F(Desktop, JoiningClearsTheFilesOfEndedPrograms) {
    plat::testing::LeaveUserDesktop();
    struct Left {
        long long pid;
        std::vector<const char*> files;
        bool alive;
    } const programs[] = {
        {999000011, {".live"}, false},
        {999000012, {".live", ".win", ".box"}, false},
        {999000013, {".live", ".win"}, false},
        {999000014, {".live", ".win"}, true},
    };
    std::vector<int> locks;
    for (const Left& p : programs) {
        for (const char* suffix : p.files)
            WriteFile(FileOf(p.pid, suffix), "");
        if (p.alive) {
            const int fd = open(FileOf(p.pid, ".live").c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    ASSERT_TRUE(JoinUserDesktop());
    for (const Left& p : programs) {
        SCOPED_TRACE(p.pid);
        for (const char* suffix : p.files)
            EXPECT_EQ(fs::exists(FileOf(p.pid, suffix)), p.alive) << suffix;
    }
    EXPECT_TRUE(fs::exists(FileOf(getpid(), ".live")));
    EXPECT_TRUE(fs::exists(FileOf(getpid(), ".box")));
    for (int fd : locks)
        close(fd);
    for (const char* suffix : {".live", ".win"})
        fs::remove(FileOf(999000014, suffix));
}

TEST_F(Desktop, AProgramThatDidNotJoinSeesOnlyItsOwnWindows) {
    auto child = StartChild({"Child_Class", "Alone"});
    HWND other = WaitForClass(child, "Child_Class");
    ASSERT_NE(other, nullptr);
    HWND own = Make("Own_Class", "Own", true);
    plat::testing::LeaveUserDesktop();
    EXPECT_EQ(Walk(), std::vector<HWND>{own});
    EXPECT_EQ(ClassOf(other), "");
    EXPECT_EQ(PostMessageA(other, WM_USER, 0, 0), 0);
    ASSERT_TRUE(JoinUserDesktop());
    EXPECT_EQ(PostMessageA(other, WM_USER, 0, 0), 1);
    EXPECT_EQ(child.get().exitCode, 0);
}

// A made-up program of the desktop whose files the test writes itself: its listing is this
// program's own with the process number changed, and it lives while the test holds its lock.
class MadeUpProgram {
public:
    static constexpr long long kPid = 999000001;

    MadeUpProgram(const fs::path& folder, std::string listing, bool alive) : m_folder(folder) {
        const std::uint32_t pid = kPid;
        std::memcpy(listing.data() + 8, &pid, sizeof pid);
        WriteFile(File(".win"), listing);
        m_live = open(File(".live").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (alive) flock(m_live, LOCK_EX);
    }
    ~MadeUpProgram() {
        close(m_live);
        for (const char* suffix : {".win", ".live", ".box"})
            fs::remove(File(suffix));
    }
    fs::path File(const char* suffix) const { return m_folder / (std::to_string(kPid) + suffix); }

private:
    fs::path m_folder;
    int m_live = -1;
};

TEST_F(Desktop, DamagedListingsAndEndedProgramsAreNotSeen) {
    HWND own = Make("Own_Class", "Listed title", true);
    const std::string listing = ReadFile(FileOf(getpid(), ".win"));
    ASSERT_EQ(listing.size(), 24u + 520u);
    // The entry: the handle (8 bytes), the class name (256), the title (256).
    constexpr std::size_t kEntry = 24;
    constexpr std::size_t kTitle = kEntry + 8 + 256;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        bool alive;
        bool seen;
    } const cases[] = {
        {"Intact", [](std::string&) {}, true, true},
        {"ProgramEnded", [](std::string&) {}, false, false},
        {"OneByteShort", [](std::string& b) { b.pop_back(); }, true, false},
        {"OneByteLong", [](std::string& b) { b.push_back('\0'); }, true, false},
        {"WrongMark", [](std::string& b) { b[0] ^= 1; }, true, false},
        {"MoreWindowsThanWritten", [](std::string& b) { b[12] = 2; }, true, false},
        {"NoWindowAtAll", [](std::string& b) { b.resize(kEntry), b[12] = 0; }, true, false},
        {"UnendedTitle", [&](std::string& b) { std::fill(b.begin() + kTitle, b.end(), 'x'); }, true,
         false},
        {"NoHandle", [](std::string& b) { std::fill_n(b.begin() + kEntry, 8, '\0'); }, true, false},
        {"HandleTooLarge", [](std::string& b) { b[kEntry + 5] = 1; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = listing;
        c.damage(bytes);
        MadeUpProgram program(Folder(), bytes, c.alive);
        const std::vector<HWND> walk = Walk();
        ASSERT_EQ(walk.size(), c.seen ? 2u : 1u);
        EXPECT_EQ(walk[0], own);
        if (c.seen) {
            EXPECT_NE(walk[1], own);
            EXPECT_EQ(ClassOf(walk[1]), "Own_Class");
            EXPECT_EQ(TitleOf(walk[1]), "Listed title");
        }
        // An ended program's listing goes with the walk; a living one's stays, damaged or not.
        EXPECT_EQ(fs::exists(program.File(".win")), c.alive);
    }
}

TEST_F(Desktop, FilesOfOtherNamesAreNotListings) {
    HWND own = Make("Own_Class", "Own", true);
    const std::string listing = ReadFile(FileOf(getpid(), ".win"));
    MadeUpProgram program(Folder(), listing, true);
    for (const char* name : {"0999000001.win", "999000001.win.new", "x999000001.win",
                             "99999999999999999999.win", ".win"}) {
        SCOPED_TRACE(name);
        fs::rename(program.File(".win"), Folder() / name);
        EXPECT_EQ(Walk(), std::vector<HWND>{own});
        fs::rename(Folder() / name, program.File(".win"));
    }
    EXPECT_EQ(Walk().size(), 2u);
}

// The made-up program's mailbox is this program's own, so what is sent to the made-up copy of
// a window reaches the window itself through the mailbox.
TEST_F(Desktop, LettersArriveAtThePumpAndOnlyWellFormedOnes) {
    HWND target = Make("Own_Class", "Target", false);
    HWND front = Make("Second_Class", "Front", true);
    ASSERT_EQ(GetForegroundWindow(), front);
    const std::string listing = ReadFile(FileOf(getpid(), ".win"));
    MadeUpProgram program(Folder(), listing, true);
    fs::create_symlink(FileOf(getpid(), ".box"), program.File(".box"));
    const std::vector<HWND> walk = Walk();
    ASSERT_EQ(walk.size(), 4u);
    HWND copy = walk[3]; // the made-up program lists the target behind the front window
    ASSERT_EQ(TitleOf(copy), "Target");

    // Whole letters of nonsense are passed over; the letter after them still arrives.
    const int box = open(FileOf(getpid(), ".box").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(box, 0);
    for (char fill : {'\0', '\xFF'}) {
        const std::string nonsense(40, fill);
        ASSERT_EQ(write(box, nonsense.data(), nonsense.size()), 40);
    }
    close(box);
    EXPECT_EQ(PostMessageA(copy, WM_USER, 5, -6), 1);
    const std::vector<MSG> arrived = TakeUserMessages();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].hwnd, target);
    EXPECT_EQ(arrived[0].wParam, 5u);
    EXPECT_EQ(arrived[0].lParam, -6);

    // A raise brings the window to the front at the pump, as the user would.
    EXPECT_EQ(SetForegroundWindow(copy), 1);
    EXPECT_EQ(GetForegroundWindow(), front);
    TakeUserMessages();
    EXPECT_EQ(GetForegroundWindow(), target);

    // Letters for a window that went meanwhile come to nothing.
    EXPECT_EQ(PostMessageA(copy, WM_USER, 1, 1), 1);
    EXPECT_EQ(SetForegroundWindow(copy), 1);
    DestroyWindow(target);
    EXPECT_TRUE(TakeUserMessages().empty());
    EXPECT_EQ(GetForegroundWindow(), front);
}

} // namespace
