// The game's initialisation object: sets the library's application settings (product name,
// release state and version, registry root, memory sizes, icon) before any library
// subsystem starts.
#include "core/output_stream.h"
#include "core/registry.h"
#include "core/subsystem.h"

namespace {

class CGameInit : public CSubSystemInit {
public:
    CGameInit() : CSubSystemInit("Kalvenor Initialisation", 5, 10000) {}

    int _Initialise(COutputStream&, COptionStore& options) override {
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetVersion(6, 1, 4); // "Master", minor 1, major 4
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
        g_LibMemorySettings.optionsAllowed = 1;
        g_LibMemorySettings.cmemCountGiven = 1;
        g_LibMemorySettings.cmemCount = 2500;
        g_LibMemorySettings.memorySizeGiven = 1;
        g_LibMemorySettings.memorySize = 0xE00000;
        g_LibIconSetting.iconId = 111;
        g_LibIconSetting.given = 1;
        // Nothing in the game reads "shademode"; the default is kept for the option store.
        options.AddValue("shademode", "pal", 128);
        return 1;
    }

    int _Quit(COutputStream&) override { return 1; }
    int _Poll() override { return 0; }
    void _Help(COutputStream& stream) override { stream << "Kalvenor Specific initialisation\n"; }
};

CGameInit g_GameInit;

} // namespace
