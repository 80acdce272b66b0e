// The scripts section of a saved game from any bytes (saved_section.h), over the demo's story: the
// scripts' runs and flags, the 100 contexts by script and cursor offset, the globals, the world
// state to return to and the free list's head.
#include "crew/script_machine.h"
#include "saved_section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::RunSavedSection(
        data, size, [] { LoadScripts(); }, [] { SaveScripts(); });
    return 0;
}
