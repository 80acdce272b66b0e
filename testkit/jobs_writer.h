// A writer of JOBS.DAT, the job table: per job the route places where it is worked.
//
//     JobsWriter jobs;
//     jobs.jobs = {{{4, 2, 3}}, {{0, 1, 3}, {3, 0, 3}}};
//     std::optional<Bytes> file = jobs.Build();
//
// The file: one word that is not read, the index (per job a word: the byte offset of its point
// list from the index start in the low 16 bits, its point count in the high 16), then the point
// lists, each point {u16 place, u8 value, u8 deck}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

struct JobPointDescription {
    std::uint16_t place = 0;
    std::uint8_t value = 0;
    std::uint8_t deck = 0;
};

struct JobsWriter {
    std::vector<std::vector<JobPointDescription>> jobs;

    // None (with the reason) when an offset or count does not fit its 16 bits.
    std::optional<Bytes> Build(std::string* error = nullptr) const;
};

} // namespace kalv::testkit
