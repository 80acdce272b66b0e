// The DirectX set-up module the platform offers, and the record of its calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::detail {

struct DirectXSetupCall {
    HWND window = nullptr;
    std::string rootPath;
    DWORD flags = 0;
};

// Offers DSETUP.DLL answering the result (none: the environment's KALV_TEST_DSETUP_RESULT, else
// 0), with or without its entry point; or takes it away.
void OfferDirectXSetupModule(bool present, bool withEntryPoint = true,
                             std::optional<int> result = std::nullopt);
// As a run starts: offered when the drive table has a CD-ROM drive or the environment sets
// KALV_TEST_DSETUP_RESULT.
void OfferDirectXSetupFromEnvironment();
std::vector<DirectXSetupCall> DirectXSetupCalls();
void ClearDirectXSetupCalls();

} // namespace plat::detail
