// The installer's flow between its screens: the window and the port layer it opens in the
// autorun's central area, the camera's flight from screen to screen, the items the user clicks,
// the cues, and the shutdown that waits for a running copy before anything is freed.
#include <cstdio>

#include "core/file_copier.h"
#include "core/file_system.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/registry.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "graphics/offscreen_page.h"
#include "install/install_screens.h"
#include "install/installer.h"
#include "install/installer_scene.h"
#include "menu/installer_layout.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "plat/kernel.h"
#include "port/coord_frame.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/particles.h"
#include "port/port_calls.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "sound/sound_selector.h"

namespace {

// Items of the screens.
constexpr std::int32_t kItemOk = 3;
constexpr std::int32_t kItemBack = 4;
constexpr std::int32_t kItemTypeLeft = 8;
constexpr std::int32_t kItemType = 9;

// Cues.
constexpr ResourceId kCueConfirmOptions = 0x7000e;
constexpr ResourceId kCueBack = 0x70007;
constexpr ResourceId kCueLeaveInstalled = 0x70008;
constexpr ResourceId kCueLeave = 0x70009;
constexpr ResourceId kCueType[3] = {0x7000a, 0x7000b, 0x7000c};
// How long a cue whose sample is being read is waited for at most, in milliseconds: a read
// takes a moment, one that never ends must not hold the installer.
constexpr std::uint32_t kCueReadWait = 10000;
// How long the shutdown waits for a cancelled copy to stop, in milliseconds.
constexpr std::uint32_t kCopyStopWait = 10000;

struct ScreenPlace {
    LongVector look;
    LongVector camera;
    ResourceId cue; // 0: none
};
// Indexed by screen number.
constexpr ScreenPlace kScreenPlaces[6] = {
    {{200, 0, 0}, {200, 0, 1100}, 0x70010},           {{1600, -900, -200}, {1600, -900, 900}, 0},
    {{1600, 1000, -200}, {1600, 1000, 900}, 0x7000f}, {{3000, -700, -500}, {3000, -700, 600}, 0},
    {{-1200, -700, 0}, {-1200, -700, 1100}, 0x7000d}, {{200, 1300, 0}, {200, 1300, 1100}, 0x70006},
};

constexpr LongVector kBackdropTarget{550, -350, -150};

// The port layer's set-up.
constexpr ResourceId kInstallerPalette = 14;
constexpr ResourceId kFirstGlyph = 0x40005;
constexpr ResourceId kLastGlyph = 0x40063;
constexpr std::int32_t kFontFile = 3;
constexpr ResourceId kTextPalette = 0x80001;
constexpr std::int32_t kSectionsMemory = 0x100000;
constexpr std::int32_t kPrimitiveSectors = 51;

// Whether the program is to go on polling; the processor is given up for a while first, as
// the waits that poll here wait for a cue to end or to load.
bool PollGoesOn() {
    POLL();
    if (SubSystemManager().LastPollResult() != 0) return false;
    WaitForPollWork(kPollWaitLookAgainMs);
    return true;
}

} // namespace

CInstallerSession* CreateInstaller(COptionStore& options, CMEM* windowHandle) {
    CInstallScreen* screen = new CInstallScreen;
    CInstaller* installer = new CInstaller(*screen);
    installer->Init(options, windowHandle);
    return installer;
}

void CInstaller::Init(COptionStore& options, CMEM* parentHandle) {
    m_options = &options;
    m_parentHandle = parentHandle;
    m_ownScreen = &m_screen;
    m_cue.priority = 0x7FFFFFFF;
    m_cue.mode = SoundMode::kEqualOrLower;
    if (g_pRegistry) g_pRegistry->ClearPathVariables();
    // The port layer's numbered files are the autorun's: its menu images and its screen font.
    Qeb_RSRC::InstallResourceList(kalv::installer_layout::kResourceList.data());
    Qeb_RSRC::InitialiseResourceList();

    char title[64];
    std::snprintf(title, sizeof title, "Kalvenor Installer v%d.%d", 1, 4);
    m_screen.InitSurfaceWindow(CRect(320, 240, 89, 100), parentHandle, title, kInstallerPalette);
    m_screen.Setup();
    m_page = new COffscreenPage;

    if (cdebug) *cdebug << "Init: Qeb\n";
    SetupVR();
    ReserveTextureSpace(0, 0, 320, 272);
    ReserveTextureSpace(704, 0, 320, 240);
    SetupSPU();
    SetupGPU();
    SetupMM(kSectionsMemory);
    LoadFontGlyphs(kFirstGlyph, kLastGlyph);
    InitGeometry();
    SetScreenSize(320, 240, 0, 1);
    SetAspectRatio(4, 3);
    ResetRenderList();
    ResetFrames();
    ResetParticles();
    ResetModelCache();
    AllocPrimitiveBuffers(kPrimitiveSectors);
    if (cdebug) *cdebug << "Init: Text system\n";
    InitTextSystem(kFontFile, kTextPalette);
    DefineTextBox(0, 1, TextRect{0, 0, 320, 240});
    m_portUp = true;

    SetupInstallerScene();
    BuildScreens();
    SetScreen(kScreenMain);
    m_copying = false;
    m_result = 0;
    m_cancelRequested = false;
    m_installType = kInstallMinimum;
}

void CInstaller::BuildScreens() {
    for (std::uint8_t screen : kInstallScreenOrder) {
        BuildInstallScreen(m_screen, screen);
        m_lookAt[screen] = kScreenPlaces[screen].look;
        m_cameraAt[screen] = kScreenPlaces[screen].camera;
        if (screen == kScreenOptions) {
            ReadDriveTypes();
            InitSourceAndDest();
        }
    }
    m_placesKnown = true;
    SetMenuOffset(0, 0, 0);
    MoveMenuBackdrop(kBackdropTarget.x, kBackdropTarget.y, kBackdropTarget.z);
}

bool CInstaller::IsCameraAtScreen() const {
    if (!m_placesKnown || m_currentScreen >= 10) return false;
    return g_MenuScene.cameraNow == m_cameraAt[m_currentScreen] &&
           g_MenuScene.lookNow == m_lookAt[m_currentScreen];
}

std::int32_t CInstaller::Step() {
    BeginFrame();
    DrawMenuFrame();
    // The shown items' frame operations: the backdrop's eased move and the buttons' picture
    // changes run here, as in the front end's frame.
    UpdateVisibleSlots();
    EndFrame();
    if (m_cameraArrived) {
        if (m_copying) CopyStep();
        HandleItem(m_screen.TakeClickedItem());
    } else if (IsCameraAtScreen()) {
        m_cameraArrived = true;
        m_screen.TakeClickedItem();
        m_screen.ShowScreen(m_currentScreen);
        PlayScreenCue();
    }
    return m_result;
}

void CInstaller::HandleItem(std::int32_t id) {
    switch (id) {
    case kItemOk:
        Confirm();
        break;
    case kItemBack:
        Back();
        break;
    case kItemTypeLeft:
    case kItemType: {
        // A click while the type button still spins is undone with the change it asked for.
        const std::uint8_t type = static_cast<std::uint8_t>((m_installType + 1) % 3);
        if (m_screen.StartButtonPictureChange(kItemType, 0, 1, 39 + 2 * type, 38 + 2 * type, 4))
            m_installType = type;
        PlayCue(kCueType[m_installType]);
        break;
    }
    default:
        break;
    }
}

void CInstaller::Confirm() {
    switch (m_currentScreen) {
    case kScreenMain:
    case kScreenCancelled:
        SetScreen(kScreenOptions);
        break;
    case kScreenCompleted:
        SetScreen(kScreenMain);
        m_screen.SetItemText(44, kScreenCompleted, "");
        m_screen.SetItemText(45, kScreenCompleted, "");
        break;
    case kScreenError:
        SetScreen(m_screenBeforeError);
        break;
    case kScreenOptions:
        PlayCue(kCueConfirmOptions);
        ConfirmOptions();
        break;
    default:
        break;
    }
}

void CInstaller::Back() {
    switch (m_currentScreen) {
    case kScreenMain: {
        const ResourceId cue = m_installed ? kCueLeaveInstalled : kCueLeave;
        PlayCue(cue);
        while (SoundIsPlaying(cue) && PollGoesOn()) {
        }
        m_result = 1;
        break;
    }
    case kScreenCompleted:
        m_result = 1;
        break;
    case kScreenCopying:
        PlayCue(kCueBack);
        RequestCancel();
        break;
    case kScreenOptions:
        PlayCue(kCueBack);
        SetScreen(kScreenMain);
        break;
    default:
        break;
    }
}

void CInstaller::PlayScreenCue() {
    if (m_currentScreen < 6 && kScreenPlaces[m_currentScreen].cue != 0)
        PlayCue(kScreenPlaces[m_currentScreen].cue);
}

void CInstaller::PlayCue(ResourceId id) {
    if (SoundAnyVoiceActive()) SoundReset();
    m_cue.sample = id;
    if (g_pEffectPlayer == nullptr || g_pEffectPlayer->Play(&m_cue) >= 0) return;
    // A cue that cannot start is not left queued, where it would count as playing for ever.
    SoundStop(id);
    // The autorun only attaches the cues, so a cue's first use starts the read of its sample
    // and is refused until the sample is there: while it is read the cue is asked for again,
    // or the first OK, Back or arrival of a session would be silent. A cue missing from the
    // set is not waited for.
    const std::uint32_t start = plat::timeGetTime();
    bool reading = g_pVezRes && g_pVezRes->AnyLoadingRange(id, 1);
    while (reading && plat::timeGetTime() - start < kCueReadWait && PollGoesOn()) {
        reading = g_pVezRes->AnyLoadingRange(id, 1);
        if (g_pEffectPlayer == nullptr || g_pEffectPlayer->Play(&m_cue) >= 0) return;
        SoundStop(id);
    }
}

void CInstaller::Shutdown() {
    // A copy still running writes on the file thread: stop it and wait for its end before the
    // memory it uses goes, and give the thread its priority back. Its records stay.
    if (m_copying) {
        CFileCopier& copier = g_pFileSystem->Copier();
        copier.CancelAll();
        // A copy stuck on the file thread (a read that never returns) must not hold the
        // program: after a while it is left to the copier, which owns it and waits for it
        // when the file system goes, and the installer ends as a cancelled copy does.
        const std::uint32_t start = plat::timeGetTime();
        bool running = copier.Status() == CopyStatus::kRunning;
        while (running && plat::timeGetTime() - start < kCopyStopWait) {
            POLL();
            WaitForPollWork(kPollWaitLookAgainMs);
            running = copier.Status() == CopyStatus::kRunning;
        }
        if (running && cerr)
            *cerr << "The running copy did not stop within " << kCopyStopWait / 1000
                  << " seconds; the installer closes without it.\n";
        EndCopy();
    }
    if (m_ownScreen) {
        m_ownScreen->Close();
        delete m_ownScreen;
        m_ownScreen = nullptr;
    }
    TearDownInstallerScene();
    delete m_page;
    m_page = nullptr;
    m_placesKnown = false;
    if (!m_portUp) return;
    m_portUp = false;
    // The primitive buffers live in a section: let them go before every section is freed,
    // or their own release finds the section gone.
    FreePrimitiveBuffers();
    ResetBuffer();
    FreeZTable();
    FreeRendererTimers();
    UnloadSpriteSet(0);
    UnloadFontGlyphs(kFirstGlyph, kLastGlyph);
    FreeTextColours();
    Qeb_RSRC::ReleaseAll();
    Qeb_RSRC::Shutdown();
    Qeb_RSRC::InstallResourceList(nullptr);
}
