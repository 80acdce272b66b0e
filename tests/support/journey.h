// Journeys: the built programs started as a person starts them, on the demo data, and driven
// step by step through the platform's test control (platform/src/test_control.cpp): input
// events, runs on the program's clock, pictures compared with golden ones, and the program's
// heap report compared between rounds. A journey fails on a non-zero exit, a message box it did
// not expect, a sanitizer report, a heap that grew and a picture that differs.
//
// With a display (JourneySettings::screen) the programs run with the SDL host on the X server:
// keys and the mouse go in through the X server's test extension and the pictures are taken
// from the screen; the control still holds the programs between the steps.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/testing/gdi.h"
#include "support/child_process.h"

namespace kalv::test {

// A key as the platform's keyboard and the X server know it.
struct JourneyKey {
    unsigned virtualKey = 0;
    unsigned scanCode = 0;
    bool extended = false;
    unsigned long keysym = 0; // the X server's name of the key
};
namespace journey_keys {
inline constexpr JourneyKey kEnter{0x0D, 0x1C, false, 0xFF0D};
inline constexpr JourneyKey kEscape{0x1B, 0x01, false, 0xFF1B};
inline constexpr JourneyKey kUp{0x26, 0x48, true, 0xFF52};
inline constexpr JourneyKey kDown{0x28, 0x50, true, 0xFF54};
inline constexpr JourneyKey kLeft{0x25, 0x4B, true, 0xFF51};
inline constexpr JourneyKey kRight{0x27, 0x4D, true, 0xFF53};
inline constexpr JourneyKey kTab{0x09, 0x0F, false, 0xFF09};
inline constexpr JourneyKey kSpace{0x20, 0x39, false, 0x0020};
inline constexpr JourneyKey kF10{0x79, 0x44, false, 0xFFC7};
} // namespace journey_keys

// Where the game's player stands, as the program's place line gives it (valid false when the
// program has none): deck, cell, x and depth y in world units, heading 4096 to the turn.
struct JourneyPlace {
    bool valid = false;
    int deck = -1, cell = -1, x = 0, y = 0, heading = 0;
};

// A message box the program showed: the answer it took, its caption and text.
struct JourneyBox {
    int answer = 0;
    std::string caption;
    std::string text;
};

// The program's heap as its state report gives it.
struct HeapState {
    std::string report;
    long handlesInUse = -1;
    // Each heap of the memory broker: its size and its free bytes.
    std::vector<std::pair<long, long>> heaps;
    // Whether it holds more than before: more handles, another heap, or more bytes in use in
    // a heap (a cache given back may leave less).
    bool GrewFrom(const HeapState& before) const;
};
std::string Describe(const HeapState& heap);

// The X server's side of a journey with a display (journey_screen.h).
class JourneyScreen {
public:
    virtual ~JourneyScreen() = default;
    // What the screen shows of the program's windows: the rectangle around them all.
    virtual plat::testing::Picture Shot(int pid) = 0;
    virtual void Key(unsigned long keysym, bool down) = 0;
    // The mouse to a point of the picture Shot gives (the program's windows as they are now).
    virtual void Move(int pid, int x, int y) = 0;
    virtual void Button(int button, bool down) = 0;
};

struct JourneySettings {
    explicit JourneySettings(std::string journeyName) : name(std::move(journeyName)) {}
    std::string name;                      // the golden pictures are journey_<name>_<step>
    std::shared_ptr<JourneyScreen> screen; // a display: the SDL host; none: the headless host
    unsigned clockStep = 33;               // the virtual clock's step a POLL (0: the real clock)
    bool fakeDirectX = true;               // the display devices are offered
    Environment environment;               // more variables for the programs
};

class Journey;

// One running program under the control.
class JourneyProgram {
public:
    // Lets it run for the milliseconds of its clock.
    void Run(unsigned milliseconds);
    // Lets it run until a shown top-level window has the title, for at most the milliseconds;
    // false when the window did not come.
    bool RunUntilWindow(const std::string& title, unsigned milliseconds);
    // A key pressed and released; a click of the button at a point of the step's picture.
    void Press(const JourneyKey& key);
    // A key held down for the milliseconds of the program's clock, then released.
    void Hold(const JourneyKey& key, unsigned milliseconds);
    void Move(int x, int y);
    void Click(int x, int y, int button = 0);
    // The user chooses a menu item of the front window's menu bar by its id (headless only:
    // with a display the journey goes through the menu bar itself).
    void ChooseMenu(unsigned id);
    // The user asks the front window to close (its close box, Alt+F4).
    void Close();
    // The next message box takes this answer (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7).
    void AnswerNextBox(int answer);
    // What the person sees now: the front window or the full screen, and its title.
    plat::testing::Picture Shot(std::string* title = nullptr);
    HeapState Heap();
    JourneyPlace Place();
    // Lets the program run on until it ends, for at most the limit in real time; its exit code,
    // or -1 when it did not end.
    int WaitForExit(std::chrono::seconds limit = std::chrono::seconds(60));

    bool Ended() const { return m_ended; }
    int ExitCode() const { return m_exitCode; }
    int Pid() const { return m_pid; }
    const std::string& Name() const { return m_name; }

private:
    friend class Journey;
    JourneyProgram(Journey& journey, int socket, int pid, std::string name);

    std::string Command(const std::string& line);
    std::string ReadLine();
    void ReadBytes(char* data, std::size_t size);
    void TakeBye(const std::string& line);
    void Send(const std::string& line);
    void Key(const JourneyKey& key, bool down);
    // Sends a key or button through the X server and waits until the program has taken it, so
    // that it comes before the program's next run.
    template <class SendEvent> void ThroughScreen(SendEvent send);

    Journey& m_journey;
    int m_socket = -1;
    int m_pid = 0;
    std::string m_name;
    std::string m_input;
    bool m_ended = false;
    int m_exitCode = -1;
    bool m_started = false; // started by the journey itself (it can wait for it)
};

class Journey {
public:
    explicit Journey(JourneySettings settings);
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    // The demo CD (built by the journey suite's fixture) as drive D: labelled KALV14M.
    static std::string DemoCd();
    // The registry of a run from the CD, RAZIZIV.CTR in C:\KALVENOR; the game's folder.
    std::string PrepareRunFromCd();

    // Starts a program in the folder and waits until it reports to the control.
    JourneyProgram& Start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder);
    // The next program that reports to the control (one that a program started).
    JourneyProgram& NextProgram(std::chrono::seconds limit = std::chrono::seconds(60));

    // Takes the program's picture as this step of the journey and compares it with the golden
    // picture journey_<name>_<step>.
    void Step(JourneyProgram& program, const std::string& step);
    // Expects the heap to hold no more than it held before.
    void ExpectHeapAsBefore(const HeapState& before, const HeapState& now, const std::string& when);
    // The boxes expected so far: a box whose caption and text start with these is no fault.
    void ExpectBox(const std::string& caption, const std::string& textStart);

    // Checks the end: every program ended with 0, every box was expected and the programs'
    // error output holds no sanitizer report; prints how long the journey took.
    void Finish();

    const std::string& DataFolder() const { return m_data.Path(); }
    // A string value of the programs' registry (HKEY_LOCAL_MACHINE), as its file keeps it;
    // empty when there is none.
    std::string RegistryValue(const std::string& key, const std::string& name) const;
    // The host path of a file on the programs' drive C: ("C:\\WINDOWS\\kalv_rem.exe"), each
    // name found without case; empty when it is not there.
    std::string HostPathOnC(const std::string& path) const;
    std::string Errors() const;
    std::string Output() const;
    const JourneySettings& Settings() const { return m_settings; }
    JourneyScreen* Screen() { return m_settings.screen.get(); }
    void NoteBox(const JourneyBox& box);

private:
    JourneyProgram& Accept(std::chrono::seconds limit, int pid);

    JourneySettings m_settings;
    TempFolder m_data;
    TempFolder m_work;
    int m_listener = -1;
    std::string m_socketPath;
    std::vector<std::unique_ptr<JourneyProgram>> m_programs;
    std::vector<JourneyBox> m_boxes;
    std::vector<std::pair<std::string, std::string>> m_expectedBoxes;
    std::chrono::steady_clock::time_point m_began;
};

} // namespace kalv::test
