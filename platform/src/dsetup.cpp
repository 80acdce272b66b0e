// DSETUP.DLL: the DirectX set-up, which has nothing to install here; it keeps each call, says
// so to the user in a box, and answers the result it was given.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "drive_list.h"
#include "dsetup_module.h"
#include "host_memory.h"
#include "modules.h"
#include "plat/dsetup.h"
#include "plat/user.h"

namespace plat::detail {

namespace {

struct SetupState {
    std::mutex mutex;
    std::optional<int> result;
    std::vector<DirectXSetupCall> calls;
};
SetupState& State() {
    static auto* state = new SetupState;
    return *state;
}

// A decimal result, possibly negative; anything else is success.
int EnvironmentResult() {
    const char* value = std::getenv("KALV_TEST_DSETUP_RESULT");
    if (value == nullptr || *value == 0) return DSETUPERR_SUCCESS;
    char* end = nullptr;
    const long result = std::strtol(value, &end, 10);
    if (*end != 0 || result < -0x7FFFFFFFL || result > 0x7FFFFFFFL) return DSETUPERR_SUCCESS;
    return static_cast<int>(result);
}

// The set-up's own word to the user: there is nothing to install here, or it could not run.
void TellTheUser(HWND window, int result) {
    char text[128];
    if (result >= DSETUPERR_SUCCESS) {
        std::snprintf(text, sizeof text,
                      "DirectX is installed on this computer: there is nothing to set up.");
    } else {
        std::snprintf(text, sizeof text, "DirectX could not be set up (error %d).", result);
    }
    MessageBoxA(window, text, "DirectX Setup",
                MB_OK | (result >= DSETUPERR_SUCCESS ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

int FakeDirectXSetupA(HWND window, const char* rootPath, DWORD flags) {
    int result;
    {
        HostHeapScope hostHeap;
        auto& state = State();
        std::lock_guard lock(state.mutex);
        state.calls.push_back({window, rootPath ? rootPath : "", flags});
        result = state.result ? *state.result : EnvironmentResult();
    }
    TellTheUser(window, result);
    return result;
}

} // namespace

void OfferDirectXSetupFromEnvironment() {
    // The set-up comes with a CD: a table with a CD-ROM drive has it, and so has a run that
    // sets its result.
    bool present = std::getenv("KALV_TEST_DSETUP_RESULT") != nullptr;
    for (const DriveEntry& drive : AllDrives())
        present = present || drive.type == DRIVE_CDROM;
    OfferDirectXSetupModule(present);
}

void OfferDirectXSetupModule(bool present, bool withEntryPoint, std::optional<int> result) {
    {
        std::lock_guard lock(State().mutex);
        State().result = result;
    }
    if (!present) {
        UnregisterModule("DSETUP.DLL");
        return;
    }
    ModuleExports exports;
    if (withEntryPoint) {
        exports.emplace_back("DirectXSetupA", reinterpret_cast<FARPROC>(&FakeDirectXSetupA));
    }
    RegisterModule("DSETUP.DLL", std::move(exports));
}

std::vector<DirectXSetupCall> DirectXSetupCalls() {
    std::lock_guard lock(State().mutex);
    return State().calls;
}

void ClearDirectXSetupCalls() {
    std::lock_guard lock(State().mutex);
    State().calls.clear();
}

} // namespace plat::detail
