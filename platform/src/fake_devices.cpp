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

// Registers the fake entry points under their modules' names or takes them away, as the host, the
// environment or a test decides. A separate table under its own mutex counts calls by operation
// name and holds the failures still to come: FailCall enters them, and CallFails counts a call and
// uses them up. The remaining functions present two devices as one full screen, asking the VGA
// first and DirectDraw only when the VGA has nothing to show.
constexpr const char* kDirectDrawModule = "DDRAW.DLL";
constexpr const char* kDisplayDibModule = "DSPDIB32.DLL";

struct Failure {
    int remaining = 0; // calls still to pass before the one that fails
    HRESULT code = DDERR_GENERIC;
};

struct Calls {
    std::mutex mutex;
    std::map<std::string, int> counts;
    // A multimap, so several failures can wait for the same operation at once.
    std::multimap<std::string, Failure> failures;
};

Calls& CallState() {
    // Never deleted, so calls made while the program's static objects are being destroyed still
    // find it.
    static Calls* calls = new Calls;
    return *calls;
}

template <typename F> FARPROC Entry(F function) {
    // The signature is lost in this cast; whoever looks the entry up must cast it back to the
    // right type before calling.
    return reinterpret_cast<FARPROC>(function);
}

ModuleExports Without(ModuleExports all, const std::vector<std::string>& without) {
    // Names that match no entry are ignored.
    std::erase_if(all, [&](const auto& e) {
        return std::find(without.begin(), without.end(), e.first) != without.end();
    });
    return all;
}

} // namespace

void OfferFakeDevicesFromEnvironment() {
    const char* value = std::getenv("KALV_FAKE_DIRECTX");
    bool offer = HostShowsFullScreen();
    // Only the exact values 0 and 1 overrule the host; any other text leaves its choice standing.
    if (value && std::strcmp(value, "0") == 0) offer = false;
    if (value && std::strcmp(value, "1") == 0) offer = true;
    // Done before the early return, so the stubs learn of a refusal too.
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
    // This second name only gets its version set; no module is registered under it here.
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
    // Stored as the calls to let pass: nth 1 becomes 0 and fails the next call, nth 3 becomes 2.
    c.failures.insert({operation, {nth - 1, code}});
}

bool CallFails(const char* operation, HRESULT& code) {
    auto& c = CallState();
    std::lock_guard lock(c.mutex);
    ++c.counts[operation];
    bool fails = false;
    auto [first, last] = c.failures.equal_range(operation);
    for (auto it = first; it != last;) {
        // Each waiting failure is compared and then counted down: one stored as 2 sees 2, 1, 0 and
        // strikes on the third call.
        if (it->second.remaining-- == 0) {
            // If several fall due on one call, the one entered first gives the code, and all of
            // them are used up.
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
    // Looked up with find, so asking about an operation never called adds no entry.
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

std::optional<std::uint64_t> FullScreenStamp() {
    if (std::optional<std::uint64_t> stamp = VgaStamp()) return stamp;
    return DirectDrawStamp();
}

// Four lanes of eight bytes, so that the multiplications do not wait for one another: a
// screen's memory is read at a small part of the cost of making its picture.
std::uint64_t StampBytes(std::uint64_t stamp, const void* bytes, std::size_t count) {
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    // Different starting values keep equal data in two lanes from giving equal results.
    std::uint64_t lanes[4] = {stamp, stamp ^ 1, stamp ^ 2, stamp ^ 3};
    std::size_t done = 0;
    // Whole blocks of 32 bytes go through the lanes and the rest through the last loop: 70 bytes
    // make two blocks and 6 single bytes.
    for (; done + 32 <= count; done += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            // Copied instead of read through a cast pointer, since the bytes need not be aligned
            // for eight-byte reads.
            std::memcpy(&word, at + done + 8 * lane, sizeof word);
            lanes[lane] = (lanes[lane] ^ word) * kPrime;
        }
    }
    std::uint64_t mixed = stamp ^ count;
    // Folding the lanes in one after another makes their order count.
    for (std::uint64_t lane : lanes)
        mixed = (mixed ^ lane) * kPrime;
    for (; done < count; ++done)
        mixed = (mixed ^ at[done]) * kPrime;
    return mixed;
}

HWND FullScreenWindow() {
    const VgaView vga = ReadVga();
    // Follows the same precedence as the picture: a VGA mode's owner first, even if it is null,
    // otherwise DirectDraw's window.
    return vga.mode != VgaMode::Desktop ? vga.owner : DirectDrawWindow();
}

void ResetFakeDevices() {
    ResetDirectDraw();
    ResetVga();
    ResetCalls();
}

} // namespace plat::detail
