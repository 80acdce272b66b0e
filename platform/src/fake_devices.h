// The display devices that cannot exist here, DirectDraw and the DisplayDib VGA, stood in for by
// fakes that draw into memory: which of their modules LoadLibraryA offers, the calls a test has
// told to fail, and the full screen they show.
//
// The modules are offered where a host shows the full screen (the SDL host, which also offers
// DirectSound), as on a machine with DirectX; elsewhere they are not, as on a machine without
// it. The environment variable KALV_FAKE_DIRECTX=0 takes them away everywhere, =1 offers them
// everywhere; tests offer them through the test control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gdi_state.h"
#include "plat/ddraw.h"

namespace plat::detail {

// Offers the modules as the host and the environment say; done once, at the first load.
void OfferFakeDevicesFromEnvironment();

// DDRAW.DLL and DSPDIB32.DLL become loadable with every entry point except those named, or
// are taken away.
void OfferDirectDrawModule(bool present, const std::vector<std::string>& without = {});
void OfferDisplayDibModule(bool present, const std::vector<std::string>& without = {});

// ---- injected failures ----------------------------------------------------------------------

// The n-th call of the operation (1 the next one) answers the code instead of working.
void FailCall(const std::string& operation, int nth, HRESULT code);
// Counts a call of the operation; true, with the code, when it is to fail.
bool CallFails(const char* operation, HRESULT& code);
int CallCount(const std::string& operation);
void ResetCalls();

// ---- the full screen ------------------------------------------------------------------------

// Whether a DisplayDib mode is on or an exclusive program's DirectDraw primary surface shows:
// the full screen then covers the desktop. A windowed program's primary does not: its
// picture shows beside the desktop's windows.
bool FullScreenShown();
// What the full screen shows while a DisplayDib mode is on or DirectDraw has a primary
// surface; false when neither holds it.
bool FullScreenPicture(Picture& picture);
// A fingerprint of what the full screen shows, taken from the device's memory and colours
// without making the picture; nothing while neither device holds the full screen. A host shows
// the full screen again only when it changed: a paused game redraws the same picture.
std::optional<std::uint64_t> FullScreenStamp();
// Bytes mixed into a fingerprint.
std::uint64_t StampBytes(std::uint64_t stamp, const void* bytes, std::size_t count);
constexpr std::uint64_t kStampStart = 0xCBF29CE484222325ull;
// The window that takes the input while the full screen shows (null: none).
HWND FullScreenWindow();

// Back to no devices at all: every fake object, mode and count goes.
void ResetFakeDevices();

} // namespace plat::detail
