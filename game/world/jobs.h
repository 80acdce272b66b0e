// The job table JOBS.DAT: per job the route places at which it is worked, each with a value and
// its deck. Loaded at a new game and kept in its section; every read is bounds-checked.
#pragma once

#include <cstdint>
#include <optional>

constexpr std::int32_t kJobsFile = 93;

struct JobPoint {
    std::uint16_t place = 0;
    std::uint8_t value = 0;
    std::uint8_t deck = 0;
};

// Loads the table (1); a table that cannot come leaves the world without jobs (0, with a line on
// cerr), and the new game goes on.
std::int32_t LoadJobs();
void FreeJobs();
// How many jobs the index holds (the index ends where the first point list starts).
std::int32_t JobCount();
// The job's point count, 0 for a job outside the index.
std::int32_t JobPointCount(std::int32_t job);
// Point i of the job; none outside the job or the file.
std::optional<JobPoint> GetJobPoint(std::int32_t job, std::int32_t i);
