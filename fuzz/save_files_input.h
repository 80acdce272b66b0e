// The save files of a fuzz input: each part after the first becomes CTSG0001.SAV, CTSG0002.SAV
// ... of a folder that holds nothing else.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_input.h"

namespace kalv::fuzz {

inline void WriteSaveParts(const std::string& folder, const std::vector<Bytes>& parts,
                           std::size_t mostFiles) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
    for (std::size_t i = 1; i < parts.size() && i <= mostFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "CTSG%04zu.SAV", i);
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(parts[i].data()),
                  static_cast<std::streamsize>(parts[i].size()));
    }
}

} // namespace kalv::fuzz
