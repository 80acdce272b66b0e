// What the user hears and sees of the installer's screens: the cue of each arrival and of each
// button, Back on the main screen heard to its end (or not waited for without sound), the type
// button turned by the pointer and the keys with its pictures, and what each install type
// copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "autorun_fixture.h"
#include "core/key_translator.h"
#include "install/installer.h"
#include "menu/menu_items.h"
#include "sound/sound_selector.h"
#include "support/program_subsystem.h"

namespace autorun_test {
namespace {

constexpr std::int32_t kOk = 3;
constexpr std::int32_t kBack = 4;
constexpr std::int32_t kTypeLeft = 8;
constexpr std::int32_t kType = 9;

// Stands in the effect player's place while it lives, hands every request on and notes each
// cue the installer asks for with the screen shown then: "5:7000e".
class CueRecorder : public CEffectPlayer {
public:
    explicit CueRecorder(const AutorunRun& run) : m_run(run), m_inner(g_pEffectPlayer) {
        g_pEffectPlayer = this;
    }
    ~CueRecorder() override { g_pEffectPlayer = m_inner; }
    CueRecorder(const CueRecorder&) = delete;
    CueRecorder& operator=(const CueRecorder&) = delete;

    std::int32_t Play(const SoundRequest* request) override {
        const std::int32_t result = m_inner ? m_inner->Play(request) : -1;
        const CInstaller* installer = InstallerOf(AutorunWindow());
        if (installer == nullptr) return result;
        // A cue refused while its sample is read is asked for once more: one cue.
        const bool again = m_refused == request->sample;
        m_refused = result < 0 ? request->sample : 0;
        if (again) return result;
        char text[16];
        std::snprintf(text, sizeof text, "%s%u:%x", cues.empty() ? "" : " ",
                      static_cast<unsigned>(installer->CurrentScreen()), request->sample);
        cues += text;
        lastAt = m_run.Now();
        return result;
    }
    // The installer's cues that the sound devices are playing now are counted as heard.
    void Listen() {
        for (ResourceId id = 0x70006; id <= 0x70010; ++id)
            if (SoundIsPlaying(id)) heard.insert(id);
    }

    std::string cues;
    std::set<ResourceId> heard;
    plat::DWORD lastAt = 0; // when the last cue was asked for

private:
    const AutorunRun& m_run;
    CEffectPlayer* m_inner;
    ResourceId m_refused = 0;
};

// True once at the first POLL after the camera has arrived at a screen; the screens arrived at
// are noted one digit each.
class Arrival {
public:
    bool operator()(const CInstaller& installer) {
        if (!installer.CameraArrived()) {
            m_seen = false;
            return false;
        }
        if (m_seen) return false;
        m_seen = true;
        screens += static_cast<char>('0' + installer.CurrentScreen());
        return true;
    }
    std::string screens;

private:
    bool m_seen = false;
};

void Post(std::uint16_t type, std::uint32_t param, std::uint32_t channel = 0) {
    CMessage m;
    m.type = type;
    m.param = param;
    m.channel = channel;
    g_pMasterInputQueue->Post(m);
}

CInstEditButton* ButtonOf(CInstaller& installer, std::int32_t id) {
    return static_cast<CInstEditButton*>(
        installer.Screen().FindItem(id, kInstButton, installer.CurrentScreen()));
}

// A pointer message at the middle of the shown button's projected rectangle.
void PostAtButton(CInstaller& installer, std::int32_t id, std::uint16_t type,
                  std::uint32_t channel = 0) {
    const CInstEditButton* b = ButtonOf(installer, id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->shown) << id;
    const CPoint at = installer.Screen().position;
    Post(type,
         PackPoint(static_cast<std::int16_t>(at.x + b->region.x + b->region.width / 2),
                   static_cast<std::int16_t>(at.y + b->region.y + b->region.height / 2)),
         channel);
}

// Runs the autorun, clicks Install once the greeting is over and shows the installer to the
// script at every POLL while it is open; the run ends once the installer has closed. Answers
// when it closed (0: it did not).
plat::DWORD RunInstaller(AutorunRun& run, CueRecorder& recorder,
                         const std::function<void(CInstaller&)>& script) {
    bool clicked = false, opened = false;
    plat::DWORD closedAt = 0;
    EXPECT_EQ(run.Run([&](CAutorunWindow* w) {
        recorder.Listen();
        if (!AutorunRun::InstallClicked(w, clicked)) return;
        if (CInstaller* installer = InstallerOf(w)) {
            opened = true;
            script(*installer);
        } else if (opened && closedAt == 0 && w->installer == nullptr) {
            closedAt = run.Now();
            RequestAutorunQuit();
        }
    }),
              0);
    EXPECT_FALSE(run.timedOut) << run.Debug();
    g_installationCompleted = false;
    return closedAt;
}

// What the user does on arrival at a screen: a click on an item, a key, or nothing (waits for
// the installer to move on by itself).
struct Act {
    std::uint8_t screen;
    std::int32_t item; // 0: the key instead, -1: nothing
    std::uint32_t key = 0;
};
constexpr std::int32_t kWait = -1;

// Does the next act of the road at each arrival.
class Road {
public:
    explicit Road(std::vector<Act> acts) : m_acts(std::move(acts)) {}
    void operator()(CInstaller& installer) {
        if (!arrival(installer) || m_next >= m_acts.size()) return;
        const Act& act = m_acts[m_next++];
        EXPECT_EQ(act.screen, installer.CurrentScreen()) << arrival.screens;
        if (act.item > 0)
            Post(kMsgInstClick, static_cast<std::uint32_t>(act.item));
        else if (act.item == 0)
            Post(kMsgKeyDown, act.key);
    }
    Arrival arrival;

private:
    std::vector<Act> m_acts;
    std::size_t m_next = 0;
};

// A CD whose copy list gives each install type more files than the one before.
kalv::testkit::FakeCd CdWithCopyList() {
    kalv::testkit::FakeCd cd;
    cd.dataFiles = {
        {"KALVENOR.EXE", 3000}, {"CTRS\\KALV_01.CTR", 5000}, {"FILMS\\KALV_02.CTR", 700}};
    cd.copyList = kalv::testkit::CopyListWriter()
                      .Begin("WIN_Minimum")
                      .Copy("PROGRAM")
                      .End()
                      .Begin("WIN_Medium")
                      .Copy("PROGRAM")
                      .File("CTRS\\KALV_01.CTR")
                      .End()
                      .Begin("WIN_Maximum")
                      .Copy("PROGRAM")
                      .File("CTRS\\KALV_01.CTR")
                      .File("FILMS\\KALV_02.CTR")
                      .End()
                      .Begin("PROGRAM")
                      .File("KALVENOR.EXE")
                      .End();
    return cd;
}

TEST(InstallerCues, EachArrivalAndEachButtonPlaysItsCue) {
    struct Case {
        const char* name;
        bool copyList;
        std::vector<Act> road;
        const char* screens;
        const char* cues;
    } const cases[] = {
        // Back during the copy cancels it; the copying and cancelled screens are silent.
        {"cancel",
         true,
         {{0, kOk}, {5, kOk}, {1, kBack}, {3, kOk}, {5, kBack}, {0, kBack}},
         "051350",
         "0:70010 5:70006 5:7000e 1:70007 5:70006 5:70007 0:70010 0:70009"},
        // Without a copy list the checks fail; Escape is Back where the screen has one.
        {"error",
         false,
         {{0, kOk}, {5, kOk}, {4, kOk}, {5, 0, kKeyEscape}, {0, 0, kKeyEscape}},
         "05450",
         "0:70010 5:70006 5:7000e 4:7000d 5:70006 5:70007 0:70010 0:70009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutorunRun run(c.copyList ? CdWithCopyList() : kalv::testkit::FakeCd{});
        run.world.drive.drives.SetSpace('C', 1ull << 30, 1ull << 31);
        // The copies run on the file system's thread, as in the program.
        kalv::test::ProgramSubsystem files("FileSystem");
        CueRecorder recorder(run);
        Road road(c.road);
        bool shownInFlight = false;
        ASSERT_NE(RunInstaller(run, recorder,
                               [&](CInstaller& installer) {
                                   // While the camera flies nothing is shown or clicked.
                                   if (!installer.CameraArrived())
                                       for (const CInstItem* item : installer.Screen().Items())
                                           shownInFlight |= item->shown != 0;
                                   road(installer);
                               }),
                  0u);
        EXPECT_EQ(road.arrival.screens, c.screens);
        EXPECT_EQ(recorder.cues, c.cues);
        EXPECT_FALSE(shownInFlight);
    }
}

TEST(InstallerCues, BackOnTheMainScreenClosesOnceItsCueIsHeard) {
    constexpr ResourceId kLeave = 0x70009;
    const plat::DWORD length = kalv::testkit::AutorunCueSamples(kLeave) * 1000 / 22050;
    struct Case {
        const char* name;
        bool devices;
        bool cueInSet;
        bool heard;
    } const cases[] = {
        {"with sound", true, true, true},
        // Nothing can play: the installer closes at once instead of waiting for ever.
        {"without sound devices", false, true, false},
        {"the cue missing from the set", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kalv::testkit::FakeCd cd;
        if (!c.cueInSet) cd.data.missing = {kLeave};
        AutorunRun run(cd);
        if (!c.devices) run.sounds->SetWaveDevices({});
        CueRecorder recorder(run);
        Road road({{0, kBack}});
        const plat::DWORD closedAt = RunInstaller(run, recorder, std::ref(road));
        ASSERT_NE(closedAt, 0u);
        // The installer asks for its cues with or without anything to play them.
        EXPECT_EQ(recorder.cues, "0:70010 0:70009");
        EXPECT_EQ(recorder.heard.count(kLeave), c.heard ? 1u : 0u);
        const plat::DWORD waited = closedAt - recorder.lastAt;
        if (c.heard) {
            EXPECT_GE(waited, length - AutorunRun::kStep);
            EXPECT_LE(waited, length + 2 * AutorunRun::kStep);
        } else {
            EXPECT_LE(waited, 2 * AutorunRun::kStep);
        }
    }
}

// The files below a host folder, relative to it, in lower case.
std::set<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::set<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        std::string name = std::filesystem::relative(entry.path(), folder, error).generic_string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        files.insert(name);
    }
    return files;
}

// The host folder of C:\GAMES\KALVENOR, in whatever case it was made.
std::filesystem::path InstallFolder(AutorunRun& run) {
    std::filesystem::path found;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(run.world.drive.folder.Path(), error)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        if (name == "KALVENOR" && entry.is_directory(error)) found = entry.path();
    }
    return found;
}

TEST(InstallerTypeButton, TheChosenTypeChoosesWhatIsCopied) {
    struct Case {
        std::uint8_t type;
        const char* name;
        std::set<std::string> files;
        const char* typeCues;
    } const cases[] = {
        {kInstallMinimum, "Minimum", {"kalvenor.exe"}, ""},
        {kInstallMedium, "Medium", {"kalvenor.exe", "ctrs/kalv_01.ctr"}, " 5:7000b"},
        {kInstallMaximum,
         "Maximum",
         {"kalvenor.exe", "ctrs/kalv_01.ctr", "films/kalv_02.ctr"},
         " 5:7000b 5:7000c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutorunRun run(CdWithCopyList());
        run.world.drive.drives.SetSpace('C', 1ull << 30, 1ull << 31);
        // The copies run on the file system's thread, as in the program.
        kalv::test::ProgramSubsystem files("FileSystem");
        CueRecorder recorder(run);
        Road road({{0, kOk}, {5, kWait}, {1, kWait}, {2, kOk}, {0, kBack}});
        int clicks = 0;
        ASSERT_NE(RunInstaller(run, recorder,
                               [&](CInstaller& installer) {
                                   road(installer);
                                   if (installer.CurrentScreen() != kScreenOptions ||
                                       !installer.CameraArrived())
                                       return;
                                   // One click on the type button at a time, each once the
                                   // one before has changed the type and its turn has ended;
                                   // then OK.
                                   const MenuItem& item =
                                       g_MenuTables.current[ButtonOf(installer, kType)->menuIndex];
                                   const bool turned = clicks == 0 || item.stepCounter > 0;
                                   if (installer.InstallType() != clicks || item.spinning ||
                                       !turned)
                                       return;
                                   if (clicks < c.type) {
                                       ++clicks;
                                       Post(kMsgInstClick, kType);
                                   } else if (clicks == c.type) {
                                       ++clicks;
                                       Post(kMsgInstClick, kOk);
                                   }
                               }),
                  0u);
        EXPECT_EQ(road.arrival.screens, "05120");
        EXPECT_EQ(recorder.cues,
                  std::string("0:70010 5:70006") + c.typeCues + " 5:7000e 2:7000f 0:70010 0:70008");
        const std::filesystem::path folder = InstallFolder(run);
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(FilesBelow(folder), c.files);
        char type[CRegistry::kPathSize] = {};
        ASSERT_TRUE(run.registry.QuerySubValue(nullptr, "InstallType", type, sizeof type - 1));
        EXPECT_STREQ(type, c.name);
    }
}

// Follows the type button's picture change: each change of its pictures with the spin step at
// which it came, "41/40@4".
class PictureWatch {
public:
    void Look(const MenuItem& item) {
        if (item.image == m_image && item.highlightImage == m_highlight) return;
        if (m_image != 0)
            changes += (changes.empty() ? "" : " ") + std::to_string(item.image) + "/" +
                       std::to_string(item.highlightImage) + "@" + std::to_string(item.stepCounter);
        m_image = item.image;
        m_highlight = item.highlightImage;
    }
    std::string changes;

private:
    std::int32_t m_image = 0, m_highlight = 0;
};

TEST(InstallerTypeButton, TurnsWithThePointerAndTheKeys) {
    AutorunRun run;
    CueRecorder recorder(run);
    Arrival arrival;
    PictureWatch pictures;
    enum Phase {
        kToOptions,
        kHover,
        kDoubleClick,
        kSecondPress,
        kArrowLeft,
        kReturn,
        kClickNine,
        kLeave,
        kDone
    };
    int phase = kToOptions;
    int wait = 0;
    std::string types; // the install type after each turn
    std::string hover; // what hovering did
    ASSERT_NE(RunInstaller(run, recorder,
                           [&](CInstaller& installer) {
                               const bool arrived = arrival(installer);
                               const std::uint8_t screen = installer.CurrentScreen();
                               if (screen == kScreenMain) {
                                   if (!arrived) return;
                                   Post(kMsgKeyDown, phase == kToOptions ? kKeyEnter : kKeyEscape);
                                   return;
                               }
                               if (screen != kScreenOptions || !installer.CameraArrived()) return;
                               CInstallScreen& s = installer.Screen();
                               const MenuItem& item =
                                   g_MenuTables.current[ButtonOf(installer, kType)->menuIndex];
                               pictures.Look(item);
                               // Each act is taken and its turn waited out before the next; the
                               // double click's second press follows its first at once.
                               if (phase != kDoubleClick && (item.spinning || ++wait < 3)) return;
                               wait = 0;
                               switch (phase) {
                               case kToOptions:
                                   PostAtButton(installer, kType, kMsgPointerMove);
                                   phase = kHover;
                                   break;
                               case kHover:
                                   hover = std::to_string(s.RememberedItem(kScreenOptions)) + " " +
                                           std::to_string(ButtonOf(installer, kType)->highlighted) +
                                           " " + std::to_string(installer.InstallType());
                                   PostAtButton(installer, kType, kMsgButtonDown, kChannelLeft);
                                   PostAtButton(installer, kType, kMsgButtonUp, kChannelLeft);
                                   phase = kDoubleClick;
                                   break;
                               case kDoubleClick:
                                   PostAtButton(installer, kType, kMsgButtonDown,
                                                kChannelLeftDouble);
                                   PostAtButton(installer, kType, kMsgButtonUp, kChannelLeft);
                                   phase = kSecondPress;
                                   break;
                               case kSecondPress:
                                   types += std::to_string(installer.InstallType());
                                   Post(kMsgKeyDown, kKeyLeft);
                                   phase = kArrowLeft;
                                   break;
                               case kArrowLeft:
                                   EXPECT_EQ(s.RememberedItem(kScreenOptions), kTypeLeft);
                                   Post(kMsgKeyDown, kKeyEnter);
                                   phase = kReturn;
                                   break;
                               case kReturn:
                                   types += std::to_string(installer.InstallType());
                                   PostAtButton(installer, kType, kMsgPointerMove);
                                   PostAtButton(installer, kType, kMsgButtonDown, kChannelLeft);
                                   PostAtButton(installer, kType, kMsgButtonUp, kChannelLeft);
                                   phase = kClickNine;
                                   break;
                               case kClickNine:
                                   types += std::to_string(installer.InstallType());
                                   Post(kMsgKeyDown, kKeyEscape);
                                   phase = kLeave;
                                   break;
                               default:
                                   break;
                               }
                           }),
              0u);
    // Hovering highlights the button and remembers it, without a click.
    EXPECT_EQ(hover, "9 1 0");
    // The double click changes the type once: its second click comes while the button turns.
    // Then the type button's neighbour turns it on, and the pointer once more.
    EXPECT_EQ(types, "120");
    EXPECT_EQ(recorder.cues, "0:70010 5:70006 5:7000b 5:7000b 5:7000c 5:7000a 5:70007 0:70010 "
                             "0:70009");
    // The pictures of the type come at the fourth step of each turn.
    EXPECT_EQ(pictures.changes, "41/40@4 43/42@4 39/38@4");
    EXPECT_EQ(arrival.screens, "050");
}

} // namespace
} // namespace autorun_test
