// The job table in its section: the index after the file's first word, each entry the byte
// offset of the job's point list from the index start (low 16 bits) and its point count (high).
#include "world/jobs.h"

#include <algorithm>

#include "core/output_stream.h"
#include "port/numbered_data.h"
#include "port/sections.h"

namespace {

// Gives the game bounds-checked reads of a table that stays in a memory section after LoadJobs.
// LoadJobs records the section, its generation and its usable size in g_jobs, and the readers
// fetch words through ReadU32, which asks JobBytes for the address anew. JobCount bounds the job
// number, JobPointCount bounds the point number, and GetJobPoint passes both checks before it
// unpacks a point. Before a load, after FreeJobs, or once the sections generation has changed, the
// readers report an empty table and no error.
constexpr std::uint32_t kIndexStart = 4;
constexpr std::uint32_t kPointSize = 4;

struct Jobs {
    std::int32_t section = -1;
    // Bytes that may be read: the file's length, cut to what the section holds.
    std::uint32_t size = 0;
    // The sections memory the section was taken from.
    std::uint32_t generation = 0;
};
Jobs g_jobs;

// The file's bytes, looked up at each use (the section may have moved).
const std::uint8_t* JobBytes() {
    // A section number means something only within the generation it was taken in; after a change
    // it could name another owner's memory, so the table counts as gone.
    if (g_jobs.section < 0 || g_jobs.generation != SectionsGeneration()) return nullptr;
    return static_cast<const std::uint8_t*>(SectionAddress(g_jobs.section));
}

// Reads a little-endian word byte by byte, so the offset needs no alignment. On failure out keeps
// its old value.
bool ReadU32(std::uint32_t at, std::uint32_t& out) {
    const std::uint8_t* bytes = JobBytes();
    // The test at > size comes first because the subtraction is unsigned: with size 10 and at 12
    // it would wrap to a huge number and pass.
    if (bytes == nullptr || at > g_jobs.size || g_jobs.size - at < 4) return false;
    // The top byte is widened to unsigned before its shift, so a value of 128 or more does not run
    // into the sign bit of an int.
    out = static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
          static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    return true;
}

} // namespace

std::int32_t LoadJobs() {
    // Gives back an earlier table first, so a second load does not leak its section, and a failed
    // load leaves g_jobs empty.
    FreeJobs();
    const std::int32_t section = Qeb_RSRC::LoadResource(kJobsFile);
    if (section == -1) {
        if (cerr)
            *cerr << "LoadJobs : JOBS.DAT (file " << kJobsFile << ") cannot be loaded: no jobs\n";
        return 0;
    }
    // The load may still be in progress when LoadResource returns; the loaded flag tells something
    // only after this wait.
    WaitSectionRead(section);
    if ((GetSectionFlags(section) & SectionFlag::kLoaded) == 0) {
        if (cerr) *cerr << "LoadJobs : JOBS.DAT (file " << kJobsFile << ") was not read: no jobs\n";
        DeAllocate(section);
        return 0;
    }
    // The sector count is taken as unsigned, so a count above 32767 does not turn negative, and
    // the shift is done in 64 bits so it cannot overflow.
    const std::int64_t room =
        std::int64_t{static_cast<std::uint16_t>(g_SectionRecords[section].sectors)} << kSectorShift;
    g_jobs.section = section;
    g_jobs.generation = SectionsGeneration();
    // A negative file size becomes 0, which makes the table empty instead of wrapping to a huge
    // unsigned size.
    g_jobs.size = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(Qeb_RSRC::FileSize(kJobsFile), 0, room));
    return 1;
}

void FreeJobs() {
    // A section from an earlier generation is not deallocated, since its number may belong to
    // something else by now. The record is cleared either way, so calling this twice does no harm.
    if (g_jobs.section >= 0 && g_jobs.generation == SectionsGeneration())
        DeAllocate(g_jobs.section);
    g_jobs = Jobs();
}

std::int32_t JobCount() {
    // The file stores no job count here, so the end of the index is found while walking it: each
    // entry pulls end down to the start of its own list if that lies lower. With a first offset of
    // 484, end becomes 488 and the walk stops at 121 entries, as 4 + 4 * 121 = 488. The lists need
    // not be in order, because the lowest start seen so far counts.
    std::uint32_t end = g_jobs.size;
    std::int32_t count = 0;
    for (std::uint32_t entry = 0; kIndexStart + 4 * std::uint64_t(count) < end; ++count) {
        // Also ends the count when the last entry is cut short by the end of the file, or when no
        // table is loaded.
        if (!ReadU32(kIndexStart + 4 * static_cast<std::uint32_t>(count), entry)) break;
        end = std::min(end, kIndexStart + (entry & 0xFFFF));
    }
    return count;
}

std::int32_t JobPointCount(std::int32_t job) {
    std::uint32_t entry = 0;
    if (job < 0 || job >= JobCount() ||
        !ReadU32(kIndexStart + 4 * static_cast<std::uint32_t>(job), entry))
        return 0;
    // This is the count as the entry states it, not checked against the file size; GetJobPoint
    // checks each point's bytes itself.
    return static_cast<std::int32_t>(entry >> 16);
}

std::optional<JobPoint> GetJobPoint(std::int32_t job, std::int32_t i) {
    std::uint32_t entry = 0, point = 0;
    // For entry 0x000301E4 the job has 3 points starting 484 bytes after the index start; point 2
    // is then read at 4 + 484 + 8 = 496.
    if (i < 0 || i >= JobPointCount(job) ||
        !ReadU32(kIndexStart + 4 * static_cast<std::uint32_t>(job), entry) ||
        !ReadU32(kIndexStart + (entry & 0xFFFF) + kPointSize * static_cast<std::uint32_t>(i),
                 point))
        return std::nullopt;
    // The low half is the place, then come value and deck: 0x02050013 gives place 19, value 5,
    // deck 2.
    return JobPoint{static_cast<std::uint16_t>(point), static_cast<std::uint8_t>(point >> 16),
                    static_cast<std::uint8_t>(point >> 24)};
}
