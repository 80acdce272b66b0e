// The items section of a saved game from any bytes (saved_section.h): the item kinds' cover names
// and known bits, the classes known, the instances, their chains and the decks' heads.
#include "saved_section.h"
#include "world/items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::RunSavedSection(
        data, size, [] { LoadItems(); }, [] { SaveItems(); });
    return 0;
}
