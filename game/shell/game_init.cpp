// The game's initialisation object, which sets the library's application settings (product
// name, release state and version, registry root, memory sizes, icon) before any library
// subsystem starts; the processor switch, which starts empty; and the shell's small routines.
#include "shell/game_init.h"

#include <array>
#include <cstring>
#include <utility>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/registry.h"
#include "core/subsystem.h"
#include "port/port_calls.h"
#include "shell/processor.h"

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

// Built before the library starts, with no processor; a processor still current at exit goes
// through the switch to none.
CProcessorSwitch g_ProcessorSwitch;

// ---- the colour cube ------------------------------------------------------------------------

CColourCube::CColourCube() : m_table(static_cast<std::uint8_t*>(MemNew(kBytes))) {
    // The fourth byte of each entry and the bytes behind the last entry are not colours.
    std::memset(m_table, 0, kBytes);
    static constexpr std::uint8_t kRedBlue[6] = {0, 42, 85, 128, 170, 213};
    static constexpr std::uint8_t kGreen[7] = {0, 36, 73, 109, 146, 182, 219};
    std::uint8_t* entry = m_table;
    for (std::uint8_t red : kRedBlue) {
        for (std::uint8_t green : kGreen) {
            for (std::uint8_t blue : kRedBlue) {
                entry[0] = red;
                entry[1] = green;
                entry[2] = blue;
                entry += 4;
            }
        }
    }
}

CColourCube::~CColourCube() {
    MemDelete(m_table);
}

// ---- the debug handlers and the console settings ------------------------------------------

std::uint16_t g_DebugWord1 = 0;
std::uint16_t g_DebugWord2 = 0;
std::uint16_t g_ConsoleSetting1 = 0;
std::uint16_t g_ConsoleSetting2 = 0;

namespace {

// The debug option of each handler, in handler order.
constexpr std::array<std::int32_t, kDebugHandlerCount> kDebugOptions = {0, 1, 2, 3, 4, 5, 6, 7};

template <int kIndex> std::int32_t SelectDebugMode() {
    SelectDebugOption(kDebugOptions[kIndex]);
    if constexpr (kIndex < 4) {
        g_DebugWord1 = static_cast<std::uint16_t>(4096 + kIndex);
    } else {
        g_DebugWord2 = static_cast<std::uint16_t>(8192 + kIndex - 4);
    }
    return 1;
}

std::int32_t ReturnZero() {
    return 0;
}

template <std::size_t... I>
constexpr std::array<ConsoleStub, sizeof...(I)> StubTable(std::index_sequence<I...>) {
    return {((void)I, &ReturnZero)...};
}

} // namespace

const DebugHandler g_DebugHandlers[kDebugHandlerCount] = {
    &SelectDebugMode<0>, &SelectDebugMode<1>, &SelectDebugMode<2>, &SelectDebugMode<3>,
    &SelectDebugMode<4>, &SelectDebugMode<5>, &SelectDebugMode<6>, &SelectDebugMode<7>,
};

void SetConsoleSettings(std::uint16_t first, std::uint16_t second) {
    g_ConsoleSetting1 = first;
    g_ConsoleSetting2 = second;
}

const std::array<ConsoleStub, kConsoleStubCount> g_ConsoleStubs =
    StubTable(std::make_index_sequence<kConsoleStubCount>{});
