// Library files that carry a version: an "MZ" stub and, further on, the version resource
// "VS_VERSION_INFO" with its 52-byte fixed-info record, as Windows libraries hold it. The
// platform reads a file's version from that record, so a file written here has the version
// given wherever it is copied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalv::testkit {

struct FileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;

    std::uint32_t High() const { return static_cast<std::uint32_t>(major) << 16 | minor; }
    std::uint32_t Low() const { return static_cast<std::uint32_t>(build) << 16 | revision; }
};

// The fixed-info record alone: signature 0xFEEF04BD, structure version 1.0, the file and
// product versions, a 32-bit Windows library.
std::vector<std::uint8_t> FixedInfoRecord(const FileVersion& version);
// The bytes of a library of about `size` bytes (at least what the version resource needs)
// whose version resource starts at the middle.
std::vector<std::uint8_t> VersionedLibrary(const FileVersion& version, std::size_t size = 1024);
// Writes such a library at the host path, making its folders; false when it cannot.
bool WriteVersionedLibrary(const std::string& hostPath, const FileVersion& version);

} // namespace kalv::testkit
