// Saved-game files written straight into a host folder for the save panel's tests and its
// fuzz target: an 80-byte header as the device writes it and the data behind it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/saved_games.h"

namespace kalv::test {

struct SaveFileSpec {
    std::uint32_t number = 1; // CTSG<number>.SAV
    std::string name;         // the stored saved-game name
    std::uint32_t value = 2;  // the caller value
    std::vector<std::uint8_t> data;
    // The header's data length; -1 for the data's own length.
    std::int64_t dataLength = -1;
};

inline std::string SaveFileName(std::uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "CTSG%04u.SAV", number);
    return name;
}

inline std::vector<std::uint8_t> SaveFileBytes(const SaveFileSpec& spec) {
    SaveFileHeader header;
    header.value = spec.value;
    const std::string comment = "Kalvenor (Corbel Tinworks Ltd)";
    std::memcpy(header.comment, comment.data(), comment.size());
    std::memcpy(header.name, spec.name.data(),
                std::min<std::size_t>(spec.name.size(), kSaveTextSize));
    header.dataLength = spec.dataLength < 0 ? static_cast<std::uint32_t>(spec.data.size())
                                            : static_cast<std::uint32_t>(spec.dataLength);
    std::uint8_t bytes[kSaveHeaderSize];
    header.Store(bytes);
    // Sized once, the header then the data copied in (growing the vector by insert draws a
    // false out-of-bounds warning from GCC 12 in the thread-sanitised build).
    std::vector<std::uint8_t> file(kSaveHeaderSize + spec.data.size());
    std::copy(bytes, bytes + kSaveHeaderSize, file.begin());
    std::copy(spec.data.begin(), spec.data.end(), file.begin() + kSaveHeaderSize);
    return file;
}

inline void WriteSaveFile(const std::string& folder, const SaveFileSpec& spec) {
    const std::vector<std::uint8_t> bytes = SaveFileBytes(spec);
    std::ofstream out(folder + "/" + SaveFileName(spec.number), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Data whose bytes count up from a seed, so that a copy shows where it came from.
inline std::vector<std::uint8_t> CountingData(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(seed + i);
    return data;
}

} // namespace kalv::test
