// The DirectDraw driver's life: construction step by step, the background window, the display
// mode and the primary surface, the palette, pixel modes, lost surfaces, Suspend and Reinstate.
#include "graphics/ddraw_driver.h"

#include <cstring>
#include <vector>

#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/sound_window.h"
#include "core/subsystem.h"
#include "core/window_manager.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/span_dispatch.h"
#include "plat/module.h"
#include "plat/user.h"

namespace {

// DirectDraw accepts the exclusive level only together with the full-screen flag, and both the
// mode change and the flipping primary need that level.
constexpr plat::DWORD kFullScreenLevel = plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN; // 0x11

// The exact kind: 4, plus 1 when the width is not 640, plus 2 when windowed.
std::int32_t KindOf(CSize size, std::int32_t fullScreen) {
    // A width of 640 in full screen gives 4 + 0 + 0 = 4, and a width of 800 in a window gives 4 +
    // 1 + 2 = 7. Only the width is looked at, not the height.
    return DriverType::kDirectDrawFull640 + (size.width != 640 ? 1 : 0) + (fullScreen ? 0 : 2);
}

plat::DDSURFACEDESC NewDescription() {
    plat::DDSURFACEDESC d;
    // DirectDraw checks dwSize before it reads or fills a description and refuses one with another
    // size, so it is set here for the callers.
    d.dwSize = plat::kSurfaceDescSize;
    return d;
}

// The top-level library windows as they are now; closing one changes the list.
std::vector<CWindow*> TopLevelWindows() {
    std::vector<CWindow*> windows;
    // The list is linked by handles, so each one is turned into its object before its next link
    // can be read. Callers walk the copy and may close windows while they do.
    for (CMEM* h = g_TopLevelWindows.head; h;) {
        auto* w = static_cast<CWindow*>(CBaseWindow::FromHandle(h));
        windows.push_back(w);
        h = w->next;
    }
    return windows;
}

} // namespace

CGraphicsDriver* MakeDirectDrawDriver(std::int32_t kind, std::int32_t pixelMode, CSize size) {
    // Only the full-screen choice is taken from the kind; the constructor works out the exact kind
    // again from the size. The driver is returned even when a construction step failed, and
    // m_ready tells the difference.
    return new CDDrawDriver(pixelMode, size, kind == DriverType::kDirectDrawFull640 ? 1 : 0);
}

// ---- failures -------------------------------------------------------------------------------

DirectDrawErrorText::DirectDrawErrorText(plat::HRESULT code) {
    const char* prefix = "UNKNOWN DIRECT DRAW ERROR: ";
    std::size_t at = std::strlen(prefix);
    std::memcpy(text, prefix, at);
    char digits[8];
    std::size_t n = 0;
    // The low 12 bits hold the number DirectDraw gives its own errors: 0x887601C2 becomes 0x1C2,
    // written as 450. The largest value, 4095, has four digits, so the 27-character prefix, the
    // digits and the end mark fit in the 40 bytes of text.
    std::uint32_t value = static_cast<std::uint32_t>(code) & 0xFFF;
    // The test comes after the first digit so that a value of 0 still writes "0". Digits arrive
    // lowest first, and the loop below copies them out in reverse.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        text[at++] = digits[--n];
    text[at] = '\0';
}

COutputStream& operator<<(COutputStream& stream, const DirectDrawErrorText& error) {
    return stream << error.text;
}

void CDDrawDriver::Report(const char* prefix, plat::HRESULT code) {
    if (cerr) *cerr << prefix << DirectDrawErrorText(code) << "\n";
}

// ---- the background window ------------------------------------------------------------------

void CDDrawWindow::Leave() {
    // Other windows are matched by this window's own hwnd, so this runs before the base class
    // leaves. A window that was never armed, because its driver was not completed, skips the step.
    if (armed && hwnd) {
        for (CWindow* w : TopLevelWindows()) {
            if (w != this && w->hwnd == hwnd) w->hwnd = nullptr;
        }
    }
    CWindow::Leave();
}

plat::LRESULT CDDrawWindow::HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                          plat::LPARAM lParam) {
    switch (message) {
    case plat::WM_CLOSE:
        // The loop walks a copy because each Close may change the list. The program is told to
        // quit only when no window is left open afterwards. Returning 0 here keeps the message
        // from the default handling, which would destroy the window.
        for (CWindow* w : TopLevelWindows())
            w->Close();
        if (g_OpenWindowCount == 0) g_WindowManagerQuit = 1;
        return 0;
    case plat::WM_DESTROY:
        // Only the driver destroys this window: the program goes on.
        Close();
        hwnd = nullptr;
        return 0;
    case plat::WM_ACTIVATEAPP:
        // Activation messages also arrive while the driver is still being built; until the window
        // is armed they go only to the base class.
        if (armed) {
            g_GdiOutput = 0;
            CDriverLock driver;
            if (driver) {
                auto* primary = static_cast<CWinDriver*>(driver.get());
                // A wParam of 0 means that the program is being switched away from. The surfaces
                // are marked lost before the windows are told, so anything they try to copy to the
                // screen meanwhile is refused by Blit and StretchBlit.
                if (wParam == 0) {
                    primary->LoseSurfaces();
                    primary->CaptureMouse(0);
                    captured = nullptr;
                    // The set-up programs' form does not tell the library's windows.
                    for (CWindow* w :
                         LibSetupForm() ? std::vector<CWindow*>{} : TopLevelWindows()) {
                        w->OnFocusLost();
                        w->OnFocusLost2();
                    }
                } else {
                    for (CWindow* w :
                         LibSetupForm() ? std::vector<CWindow*>{} : TopLevelWindows()) {
                        w->Activate();
                        w->OnActivated();
                    }
                    // The windows are activated first and the surfaces come back after them, the
                    // reverse of the branch above. The driver is then noted in captured, so that
                    // its destructor can leave the mouse capture if no deactivation comes first.
                    primary->RestoreSurfaces();
                    primary->CaptureMouse(1);
                    captured = primary;
                }
            }
        }
        return CWindow::HandleMessage(message, wParam, lParam);
    default:
        return CWindow::HandleMessage(message, wParam, lParam);
    }
}

// ---- construction ---------------------------------------------------------------------------

CDDrawDriver::CDDrawDriver(std::int32_t pixelMode, CSize size, std::int32_t fullScreen)
    : CWinDriver(pixelMode, KindOf(size, fullScreen)) {
    // The size and the full-screen choice are set before the steps below, which read them for the
    // window, the display mode and the primary surface.
    m_screen = size;
    m_fullScreen = fullScreen;
    // Each step uses what the one before it made, and the chain stops at the first 0. What was
    // made by then stays in the fields for the destructor, which tests each one. The desktop's
    // depth matters only in a window, since full screen sets its own.
    if (LoadDirectDraw() && CreateDirectDraw() && CreateBackgroundWindow("Direct Draw") &&
        CreatePrimary() && (m_fullScreen || DesktopTakesBitmaps())) {
        m_ready = 1;
        m_window->armed = 1;
    }
}

CDDrawDriver::CDDrawDriver(std::int32_t pixelMode, std::int32_t type)
    : CWinDriver(pixelMode, type) {
    // Here ready means only that the library and its entry point were found; no DirectDraw object,
    // window or surface exists yet, and the window stays unarmed.
    m_ready = LoadDirectDraw();
}

std::int32_t CDDrawDriver::LoadDirectDraw() {
    // The fields are reset before anything can fail, because the destructor decides from them what
    // has to be given back.
    m_nextContext = 1;
    m_primary = nullptr;
    m_directDraw = nullptr;
    m_backBuffer = nullptr;
    m_palette = nullptr;
    m_cleared = m_surfacesLost = m_modeSet = m_modeRestored = 0;
    windowWord = nullptr;
    stretch = 1;
    systemLibrary = plat::LoadLibraryA("DDRAW.DLL");
    if (systemLibrary == nullptr) return 0;
    // The entry point is looked up at run time, so a machine without the library or the function
    // gets a driver that is not ready instead of a program that does not start.
    m_create = reinterpret_cast<plat::DirectDrawCreateProc>(
        plat::GetProcAddress(systemLibrary, "DirectDrawCreate"));
    if (m_create == nullptr) return 0;
    // The window object is made only for a driver that can use it: a window object that comes
    // and goes changes what the library counts of its windows.
    m_window = new CDDrawWindow;
    return 1;
}

std::int32_t CDDrawDriver::CreateDirectDraw() {
    const plat::HRESULT r = m_create(nullptr, &m_directDraw, nullptr);
    if (r != plat::DD_OK) {
        // The other methods take a null pointer here to mean that there is no DirectDraw object,
        // so a failed call must not leave anything in it.
        m_directDraw = nullptr;
        Report("Direct Draw Create Driver failed : ", r);
        return 0;
    }
    return 1;
}

std::int32_t CDDrawDriver::CreateBackgroundWindow(const char* title) {
    if (m_fullScreen) {
        const CSize size = GetScreenSize();
        m_window->Init(CRect(size.width, size.height, 0, 0), nullptr, title);
        windowWord = m_window->hwnd;
        if (windowWord == nullptr) return 0;
        // The window opens through messages, so they are pumped until it reports itself open. The
        // wait between two looks keeps the loop from taking the whole processor.
        while (!m_window->IsOpen()) {
            POLL();
            WaitForPollWork(kPollWaitLookAgainMs);
        }
        m_levelFlags = kFullScreenLevel;
    } else {
        // In a window DirectDraw gets no window handle at all, and the null also tells the
        // destructor that there is nothing to destroy.
        windowWord = nullptr;
        m_levelFlags = plat::DDSCL_NORMAL;
    }
    BindSoundWindow(*m_window);
    // A failure here is reported but does not end the construction. In full screen the mode change
    // that follows decides whether the driver can go on.
    const plat::HRESULT r = m_directDraw->SetCooperativeLevel(windowWord, m_levelFlags);
    if (r != plat::DD_OK) {
        Report(
            "Create Background Window :: Direct Draw Set Cooperative Level (DD object) failed : ",
            r);
    }
    if (!m_fullScreen) return 1;
    if (!SetDisplayMode(m_pixelMode)) return 0;
    plat::SetCursor(plat::LoadCursorA(nullptr, plat::IDC_ARROW));
    // ShowCursor moves a counter, so every hide needs exactly one show. The flag is set only after
    // the mode change worked, and the destructor undoes the hide once when it finds it.
    plat::ShowCursor(0);
    m_cursorHidden = 1;
    return 1;
}

std::int32_t CDDrawDriver::SetDisplayMode(std::int32_t mode) {
    // The modes from k32Bit to k16Bit, both ends included, ask for a 16-bit display, and the
    // others for 8 bits. GetBitmapFormat and CreateBitmap divide the modes the same way, so that
    // bitmaps and screen agree.
    const plat::DWORD bits = mode >= PixelMode::k32Bit && mode <= PixelMode::k16Bit ? 16 : 8;
    const plat::HRESULT r = m_directDraw->SetDisplayMode(
        static_cast<plat::DWORD>(m_screen.width), static_cast<plat::DWORD>(m_screen.height), bits);
    if (r != plat::DD_OK) {
        Report("Direct Draw Set Display Mode failed : ", r);
        return 0;
    }
    // The two flags together say whether the user's display mode still has to be given back.
    // Suspend sets the second once it has done so, and a new mode change clears it again.
    m_modeSet = 1;
    m_modeRestored = 0;
    return 1;
}

std::int32_t CDDrawDriver::CreatePrimary() {
    plat::DDSURFACEDESC d = NewDescription();
    d.dwFlags = plat::DDSD_CAPS;
    d.ddsCaps.dwCaps = plat::DDSCAPS_PRIMARYSURFACE;
    // In full screen the primary and its back buffer are made in one call as a flipping chain. In
    // a window the primary is simply the desktop, and there is no back buffer.
    if (m_fullScreen) {
        d.dwFlags |= plat::DDSD_BACKBUFFERCOUNT;
        d.ddsCaps.dwCaps |= plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX;
        d.dwBackBufferCount = 1;
    }
    if (!CreatePrimarySurface(d, m_fullScreen != 0)) return 0;
    if (m_fullScreen) {
        plat::DDSURFACEDESC back = NewDescription();
        if (!DescribeBackBuffer(back)) return 0;
    }
    return ClearScreen();
}

std::int32_t CDDrawDriver::DesktopTakesBitmaps() {
    plat::DDSURFACEDESC d = NewDescription();
    // The bit count below has a meaning only when the flag says that the pixel format was filled
    // in. The primary must exist by now, which is why this is the last step of construction.
    if (m_primary->GetSurfaceDesc(&d) != plat::DD_OK || !(d.dwFlags & plat::DDSD_PIXELFORMAT)) {
        if (cerr) *cerr << "Failed to get surface description of primary buffer.\n";
        return 0;
    }
    const plat::DWORD bits = d.ddpfPixelFormat.dwRGBBitCount;
    if (bits == 8 || bits == 16) return 1;
    if (cerr) {
        *cerr << "Direct Draw windowed display: the desktop shows " << bits
              << " bits a pixel, the driver draws in 8 or 16 only\n";
    }
    return 0;
}

std::int32_t CDDrawDriver::CreatePrimarySurface(plat::DDSURFACEDESC& d, bool takeBackBuffer) {
    plat::HRESULT r = m_directDraw->CreateSurface(&d, &m_primary, nullptr);
    if (r != plat::DD_OK) {
        // A null primary makes copies, clearing and palette calls step aside. If only the back
        // buffer fails below, the primary stays set and is released later by ReleaseSurfaces.
        m_primary = nullptr;
        Report("Direct Draw Create Primary Surface failed : ", r);
        return 0;
    }
    if (!takeBackBuffer) return 1;
    plat::DDSCAPS caps;
    caps.dwCaps = plat::DDSCAPS_BACKBUFFER;
    r = m_primary->GetAttachedSurface(&caps, &m_backBuffer);
    if (r != plat::DD_OK) {
        m_backBuffer = nullptr;
        Report("Direct Draw Get Attached Surface failed : ", r);
        return 0;
    }
    return 1;
}

std::int32_t CDDrawDriver::DescribeBackBuffer(plat::DDSURFACEDESC& back) {
    if (m_backBuffer->GetSurfaceDesc(&back) != plat::DD_OK) {
        if (cerr) *cerr << "Failed to get surface description of back buffer.\n";
        return 0;
    }
    return 1;
}

std::int32_t CDDrawDriver::ClearScreen() {
    // Having nothing to clear counts as success. During Reinstate the surfaces are still marked
    // lost when CreatePrimary comes here, so the new primary is not filled at that point.
    if (m_primary == nullptr || m_surfacesLost) return 1;
    plat::DDBLTFX fill;
    fill.dwSize = plat::kBltFxSize;
    fill.dwFillColor = 0;
    // Without rectangles the fill covers the whole surface. The value 0 is black in 16 bits and
    // palette entry 0 in 8 bits.
    const plat::HRESULT r = m_primary->Blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL, &fill);
    if (r != plat::DD_OK) {
        Report("Direct Draw Initial rectangle blit failed : ", r);
        return 0;
    }
    return 1;
}

// ---- destruction ----------------------------------------------------------------------------

void CDDrawDriver::ReleaseSurfaces() {
    if (m_directDraw == nullptr || m_primary == nullptr) return;
    ClearScreen();
    // The back buffer goes with the primary: its pointer must not outlive it.
    const plat::ULONG left = m_primary->Release();
    if (left != 0)
        Report("Direct draw Primary Release failed : ", static_cast<plat::HRESULT>(left));
    m_primary = nullptr;
    m_backBuffer = nullptr;
}

void CDDrawDriver::ReleasePalette() {
    if (m_palette) m_palette->Release();
    m_palette = nullptr;
}

CDDrawDriver::~CDDrawDriver() {
    // The capture is left only when this driver is the one that entered it. The window can be null
    // here, when the library did not load.
    if (m_window && m_window->captured == this) {
        CaptureMouse(0);
        m_window->captured = nullptr;
    }
    if (m_directDraw) {
        // Everything made by the DirectDraw object goes before the object itself, and the level
        // and display mode are given back while it can still be called.
        ReleaseSurfaces();
        ReleasePalette();
        plat::HRESULT r = m_directDraw->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL);
        if (r != plat::DD_OK)
            Report("Driver Destructor :: Direct draw Set Cooperative Level failed : ", r);
        // After a successful Suspend the user's mode is already back, so it is not restored a
        // second time.
        if (m_modeSet && !m_modeRestored) {
            r = m_directDraw->RestoreDisplayMode();
            if (r != plat::DD_OK) Report("Direct draw Restore Display Mode failed : ", r);
        }
        m_directDraw->Release();
        m_directDraw = nullptr;
        // The cursor comes back as often as the driver hid it.
        if (m_cursorHidden) plat::ShowCursor(1);
    }
    if (windowWord) {
        // The window's messages go to its own object while it goes, so that the library
        // windows that showed through it forget it and stay open.
        if (m_window) {
            plat::SetWindowLongPtrA(windowWord, plat::GWLP_USERDATA,
                                    reinterpret_cast<plat::LONG_PTR>(m_window->Handle()));
        }
        // DestroyWindow sends WM_DESTROY before it returns, and HandleMessage of the window object
        // answers it. The object can therefore be deleted only afterwards.
        plat::DestroyWindow(windowWord);
        windowWord = nullptr;
    }
    delete m_window;
    m_window = nullptr;
}

// ---- the mode -------------------------------------------------------------------------------

void CDDrawDriver::EnterMode() {
    if (m_window) BindSoundWindow(*m_window);
}

std::int32_t CDDrawDriver::SetPixelMode(std::int32_t mode) {
    if (mode < PixelMode::k32Bit || mode > PixelMode::k4BitDesktop) return 0;
    if (mode == m_pixelMode) return 1;
    // This is asked while m_pixelMode still holds the old mode, and the images are unloaded before
    // the surfaces go.
    const bool again = NeedsReconversion(*this, mode) != 0;
    if (again) UnloadAllImages();
    ReleaseSurfaces();
    // The new mode is passed in because m_pixelMode changes only further down. The old primary is
    // already released, since its format belongs to the old display mode.
    if (m_fullScreen) SetDisplayMode(mode);
    CreatePrimary();
    // The images load again for the new mode, so it is in force before they do.
    m_pixelMode = mode;
    if (again) ReloadAllImages();
    ApplyPalette();
    BindPrimitives();
    return 1;
}

void CDDrawDriver::ReadPixelFormat() {
    if (m_primary == nullptr) return;
    plat::DDSURFACEDESC d = NewDescription();
    if (m_primary->GetSurfaceDesc(&d) != plat::DD_OK) {
        if (cerr) *cerr << "Failed to get surface description of primary buffer.\n";
        return;
    }
    if (d.dwFlags & plat::DDSD_PIXELFORMAT) {
        // CreateBitmap gives its 16-bit surfaces these masks, so that they match the screen they
        // are copied to. A 5-6-5 screen reports 0xF800, 0x07E0 and 0x001F. If the description
        // cannot be read, the format known before stays.
        m_format =
            PixelFormat::FromMasks(d.ddpfPixelFormat.dwRBitMask, d.ddpfPixelFormat.dwGBitMask,
                                   d.ddpfPixelFormat.dwBBitMask);
    }
}

void CDDrawDriver::BindPrimitives() {
    // The common set is bound first, and the cases below then change what this display needs
    // differently.
    CGraphicsDriver::BindPrimitives();
    switch (m_pixelMode) {
    case PixelMode::k32Bit:
    case PixelMode::k24Bit: {
        if (cerr) *cerr << "No 24-Bit primitives defined yet!\n";
        // Whole images still draw on such a screen.
        CImageRenderer* image = g_pImage;
        UnbindPrimitivesFor24Bit();
        g_pImage = image;
        break;
    }
    case PixelMode::k16Bit:
        // The format is read again from the present primary before the bank is chosen, as a mode
        // change may have brought another layout.
        ReadPixelFormat();
        SelectRasterBank();
        break;
    default:
        RasterSelectBank(kRasterBank8, 0);
        break;
    }
}

// ---- the palette ----------------------------------------------------------------------------

std::int32_t CDDrawDriver::SetPalette(const PaletteEntry* entries) {
    if (cerr) *cerr << "DD :: Set Palette\n";
    plat::PALETTEENTRY colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {entries[i].red, entries[i].green, entries[i].blue, 0};
    // A palette object that exists is changed in place, and the surfaces it is attached to show
    // the new colours without being given it again. Only a new object goes through ApplyPalette.
    if (m_palette) {
        const plat::HRESULT r = m_palette->SetEntries(0, 0, 256, colours);
        if (r != plat::DD_OK) {
            Report("Direct Draw Set Palette Entries failed: ", r);
            return 0;
        }
        return 1;
    }
    if (m_directDraw == nullptr) return 0;
    // Without the ALLOW256 flag, DirectDraw keeps entries 0 and 255 for black and white; with it
    // all 256 colours are the caller's.
    const plat::HRESULT r = m_directDraw->CreatePalette(
        plat::DDPCAPS_8BIT | plat::DDPCAPS_INITIALIZE | plat::DDPCAPS_ALLOW256, colours, &m_palette,
        nullptr);
    if (r != plat::DD_OK) {
        m_palette = nullptr;
        Report("Direct Draw Create Palette failed: ", r);
        return 0;
    }
    return ApplyPalette();
}

std::int32_t CDDrawDriver::ApplyPalette() {
    // Without a primary (given up, or between two) there is nothing to colour yet.
    if (m_palette == nullptr || m_pixelMode != PixelMode::k8Bit || m_primary == nullptr) return 1;
    plat::HRESULT r = m_primary->SetPalette(m_palette);
    if (r != plat::DD_OK) {
        Report("Direct Draw Set Palette failed: ", r);
        return 0;
    }
    // The back buffer is a surface of its own and needs the palette as well.
    if (m_backBuffer) {
        r = m_backBuffer->SetPalette(m_palette);
        if (r != plat::DD_OK) {
            Report("Direct Draw Set Palette failed: ", r);
            return 0;
        }
    }
    return 1;
}

// ---- lost surfaces, Suspend and Reinstate ---------------------------------------------------

void CDDrawDriver::RestoreSurfaces() {
    // Without a primary there is nothing to restore yet; the flag waits for one.
    if (!m_surfacesLost || m_primary == nullptr) return;
    // The flag is cleared before the device refreshes its surfaces, because Blit and StretchBlit
    // refuse to copy while it is set.
    m_surfacesLost = 0;
    const plat::HRESULT r = m_primary->Restore();
    if (r != plat::DD_OK) Report("Failed to restore primary surface : ", r);
    if (g_pGraphicsDevice) g_pGraphicsDevice->RefreshSurfaces();
}

void CDDrawDriver::Suspend() {
    if (m_directDraw == nullptr) return;
    // Marking the surfaces lost first stops copies until Reinstate, and it also makes
    // ReleaseSurfaces skip the clearing of the screen.
    LoseSurfaces();
    ReleaseSurfaces();
    ReleasePalette();
    if (g_pGraphicsDevice) g_pGraphicsDevice->RebindSurfaces(*this);
    plat::HRESULT r = m_directDraw->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL);
    if (r != plat::DD_OK) Report("Suspend Mode :: Direct draw Set Cooperative Level failed : ", r);
    if (m_modeSet && !m_modeRestored) {
        r = m_directDraw->RestoreDisplayMode();
        if (r != plat::DD_OK) {
            Report("Direct draw Restore Display Mode failed : ", r);
        } else {
            // Set only on success, so that after a failure the destructor tries to restore the
            // mode again.
            m_modeRestored = 1;
        }
    }
    MinimiseAllWindows();
}

void CDDrawDriver::Reinstate() {
    if (m_directDraw == nullptr) return;
    // The window and flags are those of construction. The level comes before the display mode,
    // which can be changed only by the program that holds the display exclusively.
    const plat::HRESULT r = m_directDraw->SetCooperativeLevel(windowWord, m_levelFlags);
    if (r != plat::DD_OK)
        Report("Reinstate Mode :: Direct draw Set Cooperative Level failed : ", r);
    RestoreAllWindows();
    if (m_modeSet) SetDisplayMode(m_pixelMode);
    // A primary must exist before RestoreSurfaces is called, since without one it returns at once
    // and leaves the surfaces marked lost.
    CreatePrimary();
    // The new primary takes the palette, and the surfaces, which gave their bitmaps up with
    // the display, get them again: without both nothing would show.
    ApplyPalette();
    RestoreSurfaces();
    // The device is told of the pixel mode only when this driver is its primary one; a secondary
    // driver must not change it.
    if (g_pGraphicsDevice && g_hPrimaryDriver.load() == Handle())
        g_pGraphicsDevice->SetPixelMode(m_pixelMode);
}
