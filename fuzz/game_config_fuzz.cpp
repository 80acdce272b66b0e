// The configuration record: 116 bytes of input (zero-filled when shorter) become the front
// end's record in the scratch area, which the game takes, applies and writes back.
#include <cstdint>
#include <cstring>

#include "port/scratch_area.h"
#include "shell/game_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t* const record = ScratchBytes() + kGameConfigWord * 4;
    std::memset(record, 0, kGameConfigSize);
    std::memcpy(record, data, size < kGameConfigSize ? size : kGameConfigSize);
    ReadConfigRecord(record);
    if (TakeFrontEndSettings() != nullptr && g_ScratchWords[kGameConfigWord] != 0) __builtin_trap();
    WriteConfigRecord();
    // The written record holds the settings read, each within its range.
    const GameConfig c = ReadGameConfig(record);
    if (c.ambienceVolume < 0 || c.ambienceVolume > 4096 || c.filmVolume < 0 ||
        c.filmVolume > 32767 || c.tuning[5] < 10000 || c.tuning[5] > 100000)
        __builtin_trap();
    return 0;
}
