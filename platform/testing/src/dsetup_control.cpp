// The DirectX set-up module, for tests.
#include "dsetup_module.h"
#include "plat/module.h"
#include "plat/testing/dsetup.h"

namespace plat::testing {

DirectXSetupModule::DirectXSetupModule(DirectXSetupOffer offer, int result) {
    // The first load offers the platform's modules: make sure that has happened, so that it
    // does not undo the test's offer.
    if (HMODULE any = LoadLibraryA("DSETUP.DLL")) FreeLibrary(any);
    detail::ClearDirectXSetupCalls();
    detail::OfferDirectXSetupModule(offer != DirectXSetupOffer::Absent,
                                    offer == DirectXSetupOffer::Present, result);
}

DirectXSetupModule::~DirectXSetupModule() {
    detail::OfferDirectXSetupFromEnvironment();
    detail::ClearDirectXSetupCalls();
}

std::vector<DirectXSetupCall> DirectXSetupModule::Calls() const {
    std::vector<DirectXSetupCall> calls;
    for (const auto& c : detail::DirectXSetupCalls())
        calls.push_back({c.window, c.rootPath, c.flags});
    return calls;
}

} // namespace plat::testing
