// The autorun's initialisation object: it sets the library's application settings before any
// library subsystem starts, runs the library in the set-up programs' form and starts every
// library subsystem but the saved-game backups.
#include <iterator>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/registry.h"
#include "core/subsystem.h"

namespace {

// The library subsystems the autorun does without.
constexpr const char* kExcludedSubSystems[] = {"BackupSystem"};

class CAutorunInit : public CSubSystemInit {
public:
    CAutorunInit() : CSubSystemInit("Autorun Initialisation", 5, 10000) {}

    int _Initialise(COutputStream&, COptionStore&) override {
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetVersion(6, 4, 1); // "Master", minor 4, major 1
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
        g_LibMemorySettings.optionsAllowed = 1;
        g_LibMemorySettings.cmemCountGiven = 1;
        g_LibMemorySettings.cmemCount = 10000;
        g_LibMemorySettings.memorySizeGiven = 1;
        g_LibMemorySettings.memorySize = 0xB00000;
        g_LibIconSetting.iconId = 102;
        g_LibIconSetting.given = 1;
        g_LibFormSetting.form = LibForm::kSetup;
        g_LibSubSystemList.names = kExcludedSubSystems;
        g_LibSubSystemList.count = std::size(kExcludedSubSystems);
        g_LibSubSystemList.allowList = false;
        return 1;
    }
};

CAutorunInit g_AutorunInit;

} // namespace
