// The layouts of the fuzz targets' inputs, shared by the targets and the seed writer: an input
// holding several parts splits at a separator, and a resource input is a type selector, the
// entry's 16-byte type header and its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::fuzz {

using Bytes = kalv::testkit::Bytes;

// Between the parts of an input (a root file and its children, a store and a path).
constexpr std::string_view kPartSeparator = "\n--PART--\n";

inline std::vector<Bytes> SplitParts(const std::uint8_t* data, std::size_t size) {
    std::vector<Bytes> parts;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = all.find(kPartSeparator, start);
        const std::size_t end = at == std::string_view::npos ? all.size() : at;
        parts.emplace_back(data + start, data + end);
        if (at == std::string_view::npos) return parts;
        start = at + kPartSeparator.size();
    }
}

inline Bytes JoinParts(const std::vector<Bytes>& parts) {
    Bytes all;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) all.insert(all.end(), kPartSeparator.begin(), kPartSeparator.end());
        all.insert(all.end(), parts[i].begin(), parts[i].end());
    }
    return all;
}

// A resource entry: byte 0 chooses the type (modulo the count of types), bytes 1 to 16 are its
// type header, the rest its data.
constexpr std::size_t kResourcePrefix = 1 + 16;

inline Bytes ResourceInput(std::uint8_t selector, const kalv::testkit::TypeHeader& header,
                           const Bytes& data) {
    Bytes input{selector};
    input.insert(input.end(), header.begin(), header.end());
    input.insert(input.end(), data.begin(), data.end());
    return input;
}

struct FuzzedEntry {
    std::uint8_t selector = 0;
    kalv::testkit::TypeHeader header{};
    Bytes data;
};

// Splits a resource input; false when it is too short to hold the prefix.
inline bool ReadResourceInput(const std::uint8_t* data, std::size_t size, FuzzedEntry& entry) {
    if (size < kResourcePrefix) return false;
    entry.selector = data[0];
    for (std::size_t i = 0; i < entry.header.size(); ++i)
        entry.header[i] = data[1 + i];
    entry.data.assign(data + kResourcePrefix, data + size);
    return true;
}

} // namespace kalv::fuzz
