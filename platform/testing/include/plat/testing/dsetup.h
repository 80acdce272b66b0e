// The DirectX set-up module for tests: offered with a chosen result, without its entry point
// or not at all, and the record of its calls.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::testing {

struct DirectXSetupCall {
    HWND window = nullptr;
    std::string rootPath;
    DWORD flags = 0;
};

enum class DirectXSetupOffer { Present, WithoutEntryPoint, Absent };

// While an object lives DSETUP.DLL is offered as asked, its DirectXSetupA answering the
// result; its calls are recorded from the object's start. When it goes the module is offered
// as a run starting now would have it (plat/dsetup.h).
class DirectXSetupModule {
public:
    explicit DirectXSetupModule(DirectXSetupOffer offer = DirectXSetupOffer::Present,
                                int result = 0);
    ~DirectXSetupModule();
    DirectXSetupModule(const DirectXSetupModule&) = delete;
    DirectXSetupModule& operator=(const DirectXSetupModule&) = delete;

    std::vector<DirectXSetupCall> Calls() const;
};

} // namespace plat::testing
