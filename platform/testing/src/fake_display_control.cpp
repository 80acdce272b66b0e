// The test control surface over the fake full-screen display devices.
#include "fake_ddraw.h"
#include "fake_devices.h"
#include "fake_vga.h"
#include "plat/testing/fake_display.h"

namespace plat::testing {

FakeDisplayDevices::FakeDisplayDevices(bool directDraw, bool displayDib) {
    detail::ResetFakeDevices();
    detail::OfferDirectDrawModule(directDraw);
    detail::OfferDisplayDibModule(displayDib);
}

FakeDisplayDevices::~FakeDisplayDevices() {
    detail::OfferDirectDrawModule(false);
    detail::OfferDisplayDibModule(false);
    detail::ResetFakeDevices();
}

void FakeDisplayDevices::OfferDirectDraw(bool present, const std::vector<std::string>& without) {
    detail::OfferDirectDrawModule(present, without);
}

void FakeDisplayDevices::OfferDisplayDib(bool present, const std::vector<std::string>& without) {
    detail::OfferDisplayDibModule(present, without);
}

void FailDisplayCall(const std::string& operation, int nth, LONG code) {
    detail::FailCall(operation, nth, code);
}

int DisplayCallCount(const std::string& operation) {
    return detail::CallCount(operation);
}

void LoseDirectDrawSurfaces() {
    detail::LoseDirectDrawSurfaces();
}

Picture ReadFullScreen() {
    detail::Picture p;
    if (!detail::FullScreenPicture(p)) return {};
    return {p.width, p.height, std::move(p.pixels)};
}

VgaState ReadVga() {
    const detail::VgaView v = detail::ReadVga();
    VgaState s;
    s.mode = v.mode == detail::VgaMode::Linear320x200   ? VgaMode::Linear320x200
             : v.mode == detail::VgaMode::Planar320x240 ? VgaMode::Planar320x240
                                                        : VgaMode::Desktop;
    s.started = v.started;
    s.mapMask = v.mapMask;
    s.startAddress = v.startAddress;
    s.dac = v.dac;
    s.displayDibCalls = v.displayDibCalls;
    return s;
}

std::vector<BYTE> ReadVgaMemory(int segment) {
    return detail::ReadVgaMemory(segment);
}

DirectDrawState ReadDirectDraw() {
    const detail::DirectDrawView v = detail::ReadDirectDraw();
    DirectDrawState s;
    s.objects = v.objects;
    s.surfaces = v.surfaces;
    s.palettes = v.palettes;
    s.exclusive = v.exclusive;
    s.window = v.window;
    s.level = v.level;
    s.modeSet = v.modeSet;
    s.width = v.width;
    s.height = v.height;
    s.bits = v.bits;
    s.primary = v.primary;
    s.switchedAway = v.switchedAway;
    return s;
}

} // namespace plat::testing
