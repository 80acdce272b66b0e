// Display driver changes at run time: the driver, its pixel mode and the window's layout.
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "graphics/graphics_device.h"
#include "graphics/screen_surface.h"
#include "port/graphics_glue.h"
#include "shell/game_window.h"
#include "shell/main_loop.h"
#include "sound/sound_selector.h"

std::int32_t DisplayModeIndexOf(std::int32_t type) {
    switch (type) {
    case DriverType::kModeX:
        return 1;
    case DriverType::kDirectDrawFull640:
        return 2;
    case DriverType::kDirect3DFull640:
        return 3;
    default:
        return 0;
    }
}

namespace {

bool IsDisplayType(std::int32_t type) {
    return type == DriverType::kCds || type == DriverType::kModeX ||
           type == DriverType::kDirectDrawFull640 || type == DriverType::kDirect3DFull640;
}

// The full-screen layout: the view at the top-left at the zoom.
void LayOutFullScreen(std::int32_t zoom) {
    if (CGameWindow* window = GameWindow())
        window->SetLayout(CRect(kGameViewWidth, kGameViewHeight, 0, 0), CRect(), zoom);
}

} // namespace

// The gamma slider's value for a brightness: g x 7.03125 - 900, truncated toward zero.
std::int32_t GammaSliderOf(std::int32_t gamma) {
    // 7.03125 is 225 / 32; the product is exact in integers.
    const std::int32_t scaled = gamma * 225 - 900 * 32;
    return scaled / 32;
}

void TrySwitchDriver(std::int32_t type) {
    CGraphicsDevice* device = g_pGraphicsDevice;
    if (device == nullptr) return;
    if (type == device->type) {
        if (type == DriverType::kCds) {
            // The windowed driver draws in 16 bits at most, or as the desktop when that is less.
            std::int32_t wanted = device->GetDesktopPixelMode();
            if (wanted < PixelMode::k16Bit) wanted = PixelMode::k16Bit;
            if (device->GetPixelMode() != wanted && device->SetPixelMode(PixelMode::k16Bit) == 0)
                device->SetPixelMode(PixelMode::k8Bit);
        }
    } else if (type == DriverType::kCds) {
        std::int32_t switched = 0;
        if (device->GetDesktopPixelMode() <= PixelMode::k16Bit)
            switched = device->SwitchDriver(DriverType::kCds, PixelMode::k16Bit);
        if (!switched) device->SwitchDriver(DriverType::kCds, PixelMode::k8Bit);
    } else if (type == DriverType::kModeX) {
        if (device->SwitchDriver(DriverType::kModeX, PixelMode::k8Bit)) LayOutFullScreen(1);
    } else if (type == DriverType::kDirectDrawFull640 || type == DriverType::kDirect3DFull640) {
        if (device->SwitchDriver(type, PixelMode::k16Bit)) LayOutFullScreen(2);
    }
    if (g_pSoundSelector) g_pSoundSelector->SetWindow(GameWindow());
    while (IsLoadingResources()) {
        BeginFrame();
        EndFrame();
        WaitForFileRequest(kPollWaitLookAgainMs);
    }
    ResetFrameTimer();
}

std::int32_t DisplaySwitch(std::int32_t type) {
    // The game never switches away from Direct3D.
    if (UsesDirect3D()) return DriverType::kDirect3DFull640;
    // A driver the command line chose that is none of the game's display types (the VGA
    // 320 x 200 one) gives way to the type asked for, such as the window that the front end
    // applies: the log says why it goes.
    if (const CGraphicsDevice* device = g_pGraphicsDevice;
        device && device->type != type && !IsDisplayType(device->type) && cstrm) {
        *cstrm << DriverTypeName(device->type)
               << " is none of the game's display types (window, Mode X, Direct Draw, Direct 3D): "
                  "it gives way to "
               << DriverTypeName(type == 0 ? DriverType::kDirect3DFull640 : type) << "\n";
    }
    TrySwitchDriver(type == 0 ? DriverType::kDirect3DFull640 : type);
    const std::int32_t now = g_pGraphicsDevice ? g_pGraphicsDevice->type : DriverType::kNone;
    g_DisplayModeIndex = DisplayModeIndexOf(now);
    if (g_pScreenSurface) g_pScreenSurface->SetBrightness(g_nGamma, 1);
    g_GammaSlider = GammaSliderOf(g_nGamma);
    return now;
}
