// The crew section of a saved game from any bytes (saved_section.h): every character with its
// position, shift, own script context, walker, conversation, needs and figure, the running
// scripts' head, the crew word, the machines' decay and the Locations' flags.
#include "crew/crew_save.h"
#include "saved_section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::RunSavedSection(
        data, size, [] { LoadCrew(g_CrewState); }, [] { SaveCrew(g_CrewState); });
    return 0;
}
