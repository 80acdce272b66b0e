// The Activities section of a saved game from any bytes (saved_section.h): the pool's free list
// and its 256 records, which the crew's queues chain through.
#include "crew/activities.h"
#include "saved_section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::RunSavedSection(
        data, size, [] { LoadActivities(); }, [] { SaveActivities(); });
    return 0;
}
