// JOBS.DAT from any bytes: a new game on the demo set with the input as its job table, ticked for
// three game seconds while the crew go to their jobs and work machines between the job points;
// then the first jobs, the last and one past it, with their first and last points and
// beyond, are asked for.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "demo_game.h"
#include "world/jobs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::DemoGame game(
        {{ResourceIdList[kJobsFile], kalv::testkit::Bytes(data, data + size)}});
    game.Tick(90);
    // The first jobs and points, and those at and past the ends (each ask walks the index).
    const std::int32_t jobs = JobCount();
    std::vector<std::int32_t> asked = {-1, jobs - 1, jobs, jobs + 1};
    for (std::int32_t job = 0; job < std::min(jobs, 64); ++job)
        asked.push_back(job);
    for (const std::int32_t job : asked)
        for (const std::int32_t i : {-1, 0, 1, 2, JobPointCount(job) - 1, JobPointCount(job)})
            GetJobPoint(job, i);
    return 0;
}
