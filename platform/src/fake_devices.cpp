// The fake display devices' modules, the failures tests inject into their calls, and the full
// screen they show.
#include "fake_devices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "fake_ddraw.h"
#include "fake_vga.h"
#include "host_backend.h"
#include "modules.h"
#include "system_modules.h"

namespace plat::detail {

namespace {

constexpr const char* kDirectDrawModule = "DDRAW.DLL";
constexpr const char* kDisplayDibModule = "DSPDIB32.DLL";

struct Failure {
    int remaining = 0; // calls still to pass before the one that fails
    HRESULT code = DDERR_GENERIC;
};

struct Calls {
    std::mutex mutex;
    std::map<std::string, int> counts;
    std::multimap<std::string, Failure> failures;
};

Calls& CallState() {
    static Calls* calls = new Calls;
    return *calls;
}

template <typename F> FARPROC Entry(F function) {
    return reinterpret_cast<FARPROC>(function);
}

ModuleExports Without(ModuleExports all, const std::vector<std::string>& without) {
    std::erase_if(all, [&](const auto& e) {
        return std::find(without.begin(), without.end(), e.first) != without.end();
    });
    return all;
}

} // namespace

void OfferFakeDevicesFromEnvironment() {
    const char* value = std::getenv("KALV_FAKE_DIRECTX");
    bool offer = HostShowsFullScreen();
    if (value && std::strcmp(value, "0") == 0) offer = false;
    if (value && std::strcmp(value, "1") == 0) offer = true;
    PlaceDisplayModuleStubs(offer);
    if (!offer) return;
    OfferDirectDrawModule(true);
    OfferDisplayDibModule(true);
}

void OfferDirectDrawModule(bool present, const std::vector<std::string>& without) {
    GiveSystemModuleVersion(kDirectDrawModule, present);
    if (!present) {
        UnregisterModule(kDirectDrawModule);
        return;
    }
    RegisterModule(kDirectDrawModule,
                   Without({{"DirectDrawCreate", Entry(&FakeDirectDrawCreate)},
                            {"DirectDrawEnumerateA", Entry(&FakeDirectDrawEnumerateA)}},
                           without));
}

void OfferDisplayDibModule(bool present, const std::vector<std::string>& without) {
    GiveSystemModuleVersion(kDisplayDibModule, present);
    GiveSystemModuleVersion("DISPDIB.DLL", present);
    if (!present) {
        UnregisterModule(kDisplayDibModule);
        return;
    }
    RegisterModule(kDisplayDibModule,
                   Without({{"DisplayDibStart32", Entry(&FakeDisplayDibStart32)},
                            {"DisplayDibEnd32", Entry(&FakeDisplayDibEnd32)},
                            {"DisplayDibGetAddress32", Entry(&FakeDisplayDibGetAddress32)},
                            {"DisplayDib32", Entry(&FakeDisplayDib32)}},
                           without));
}

void FailCall(const std::string& operation, int nth, HRESULT code) {
    auto& c = CallState();
    std::lock_guard lock(c.mutex);
    c.failures.insert({operation, {nth - 1, code}});
}

bool CallFails(const char* operation, HRESULT& code) {
    auto& c = CallState();
    std::lock_guard lock(c.mutex);
    ++c.counts[operation];
    bool fails = false;
    auto [first, last] = c.failures.equal_range(operation);
    for (auto it = first; it != last;) {
        if (it->second.remaining-- == 0) {
            if (!fails) code = it->second.code;
            fails = true;
            it = c.failures.erase(it);
        } else {
            ++it;
        }
    }
    return fails;
}

int CallCount(const std::string& operation) {
    auto& c = CallState();
    std::lock_guard lock(c.mutex);
    auto it = c.counts.find(operation);
    return it == c.counts.end() ? 0 : it->second;
}

void ResetCalls() {
    auto& c = CallState();
    std::lock_guard lock(c.mutex);
    c.counts.clear();
    c.failures.clear();
}

bool FullScreenShown() {
    return ReadVga().mode != VgaMode::Desktop || DirectDrawShown();
}

bool FullScreenPicture(Picture& picture) {
    return VgaPicture(picture) || DirectDrawPicture(picture);
}

HWND FullScreenWindow() {
    const VgaView vga = ReadVga();
    return vga.mode != VgaMode::Desktop ? vga.owner : DirectDrawWindow();
}

void ResetFakeDevices() {
    ResetDirectDraw();
    ResetVga();
    ResetCalls();
}

} // namespace plat::detail
