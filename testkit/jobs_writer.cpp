// The writer of JOBS.DAT.
#include "testkit/jobs_writer.h"

namespace kalv::testkit {

// Writes the index first, then the point lists in the same job order, which is what makes the
// offsets counted in the first loop match where the second appends.
std::optional<Bytes> JobsWriter::Build(std::string* error) const {
    Bytes out(4 + 4 * jobs.size(), 0);
    std::size_t list = 4 * jobs.size();
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const std::size_t count = jobs[j].size();
        if (list > 0xFFFF || count > 0xFFFF) {
            if (error) *error = "job " + std::to_string(j) + " does not fit the index";
            return std::nullopt;
        }
        // With jobs of one and two points the words are 0x00010008 and 0x0002000C.
        PutLE32(out, 4 + 4 * j, static_cast<std::uint32_t>(list | count << 16));
        list += 4 * count;
    }
    for (const auto& job : jobs)
        for (const JobPointDescription& p : job) {
            const Bytes place = LE16(p.place);
            out.insert(out.end(), place.begin(), place.end());
            out.push_back(p.value);
            out.push_back(p.deck);
        }
    return out;
}

} // namespace kalv::testkit
