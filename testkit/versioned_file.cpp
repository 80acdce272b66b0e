// Library files with a version resource.
#include "testkit/versioned_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kalv::testkit {

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

} // namespace

std::vector<std::uint8_t> FixedInfoRecord(const FileVersion& version) {
    std::vector<std::uint8_t> record;
    const std::uint32_t fields[13] = {0xFEEF04BD,
                                      0x00010000,
                                      version.High(),
                                      version.Low(), // file version
                                      version.High(),
                                      version.Low(), // product version
                                      0x3F,
                                      0,          // flags mask and flags
                                      0x00040004, // 32-bit Windows
                                      0x00000002, // a library
                                      0,
                                      0,
                                      0};
    for (std::uint32_t f : fields)
        Put32(record, f);
    return record;
}

std::vector<std::uint8_t> VersionedLibrary(const FileVersion& version, std::size_t size) {
    // The resource: its length, the record's length, a binary-data type, the key in UTF-16
    // padded to 32 bits, then the record.
    std::vector<std::uint8_t> resource;
    const std::u16string key = u"VS_VERSION_INFO";
    const auto record = FixedInfoRecord(version);
    // Holds the place of the first two bytes, because the total is known only once the key,
    // padding and record are in.
    Put16(resource, 0); // the whole length, filled in below
    Put16(resource, static_cast<std::uint16_t>(record.size()));
    Put16(resource, 0);
    for (char16_t c : key)
        Put16(resource, static_cast<std::uint16_t>(c));
    // The key's terminating zero. Three 2-byte fields, 15 characters and this make 38 bytes, so
    // the loop below adds two and the record starts at byte 40.
    Put16(resource, 0);
    while (resource.size() % 4 != 0)
        resource.push_back(0);
    resource.insert(resource.end(), record.begin(), record.end());
    // Patches the length in low byte first, as Put16 would: 40 + 52 = 92 gives 0x5C, 0.
    resource[0] = static_cast<std::uint8_t>(resource.size());
    resource[1] = static_cast<std::uint8_t>(resource.size() >> 8);

    std::vector<std::uint8_t> file = {'M', 'Z'};
    // Rounded down to a multiple of 4, so that the record, aligned within the resource, is aligned
    // in the file too. The default 1024 gives 512; a size under 128 gives 64.
    const std::size_t at = std::max(size / 2, std::size_t{64}) / 4 * 4;
    file.resize(at, 0);
    file.insert(file.end(), resource.begin(), resource.end());
    // Only ever lengthens: a size of 100 still yields 64 + 92 = 156 bytes, with the resource
    // whole.
    if (file.size() < size) file.resize(size, 0);
    return file;
}

bool WriteVersionedLibrary(const std::string& hostPath, const FileVersion& version) {
    std::error_code error;
    const std::filesystem::path path(hostPath);
    // The error code keeps a failure here from throwing; if the folder is then missing, the open
    // below fails and the result is false.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto bytes = VersionedLibrary(version);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace kalv::testkit
