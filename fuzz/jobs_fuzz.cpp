// JOBS.DAT from any bytes: a new game on the demo set with the input as its job table, ticked for
// three game seconds while the crew go to their jobs and work machines between the job points;
// then every job and point the index may name, and beyond, is asked for.
#include <cstdint>

#include "demo_game.h"
#include "world/jobs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::DemoGame game(
        {{ResourceIdList[kJobsFile], kalv::testkit::Bytes(data, data + size)}});
    game.Tick(90);
    for (std::int32_t job = -1; job <= JobCount() + 1; ++job)
        for (std::int32_t i = -1; i <= JobPointCount(job) + 1; ++i)
            GetJobPoint(job, i);
    return 0;
}
