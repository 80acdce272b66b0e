// The facts section of a saved game from any bytes (saved_section.h): the fact pool's free list,
// the topics each character knows, the facts with their chains and owners, and their stamps.
#include "crew/knowledge.h"
#include "saved_section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::RunSavedSection(
        data, size, [] { LoadFacts(); }, [] { SaveFacts(); });
    return 0;
}
