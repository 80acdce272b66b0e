// The fake CD folder.
#include "testkit/fake_cd.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace kalv::testkit {

namespace {

// The host path of a name below the CD's folder, its "\" turned into "/".
std::filesystem::path HostPath(const std::filesystem::path& folder, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return folder / name;
}

// The parent folders are made first because a stream does not create them. Their error is not
// looked at: without the folder the stream fails to open, and that is reported and returned as
// false.
bool WriteBytes(const std::filesystem::path& path, const char* bytes, std::size_t size) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
    if (out) return true;
    std::cerr << "cannot write " << path.string() << "\n";
    return false;
}

} // namespace

// The size does not enter the seed, so a shorter file is the beginning of a longer one of the same
// name. No state outlives the call, so a test can call it again for the bytes to expect.
std::string CdDataBytes(const std::string& name, std::size_t size) {
    std::uint32_t state = 2166136261u; // FNV-1a of the name seeds the sequence
    for (unsigned char c : name)
        state = (state ^ c) * 16777619u;
    std::string bytes(size, 0);
    for (std::size_t i = 0; i < size; ++i) {
        // A linear congruential step modulo 2^32. The top byte is taken because the low bits of
        // such a sequence repeat after short periods.
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Stops at the first failure that it reports as false; what was written before that stays in the
// folder.
bool WriteFakeCd(const std::string& hostRoot, const FakeCd& cd) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(hostRoot) / cd.folder;
    std::error_code error;
    fs::create_directories(folder, error);
    const std::pair<const std::string*, const char*> programs[] = {
        {&cd.autorun, "AUTORUN.EXE"},
        {&cd.game, "WINKALV.EXE"},
        {&cd.installedGame, "KALVENOR.EXE"},
        {&cd.remover, "KALV_REM.EXE"}};
    for (const auto& [source, name] : programs) {
        if (source->empty()) continue;
        // A copy keeps the program's execute permission.
        fs::copy_file(*source, folder / name, fs::copy_options::overwrite_existing, error);
        if (error) {
            std::cerr << "cannot copy " << *source << " to " << (folder / name).string() << ": "
                      << error.message() << "\n";
            return false;
        }
    }
    if (cd.directDraw &&
        !WriteVersionedLibrary((folder / "DirectX" / "DDRAW.DLL").string(), *cd.directDraw)) {
        return false;
    }
    if (cd.autorunData) WriteAutorunData(folder.string(), cd.data);
    for (const auto& file : cd.dataFiles) {
        // The bytes are seeded by the name as given, before HostPath turns its separators, so
        // "A\B" and "A/B" land on one path with different bytes.
        const std::string bytes = CdDataBytes(file.name, file.size);
        if (!WriteBytes(HostPath(folder, file.name), bytes.data(), bytes.size())) return false;
    }
    for (const auto& library : cd.libraries) {
        if (!WriteVersionedLibrary(HostPath(folder, library.name).string(), library.version)) {
            std::cerr << "cannot write " << library.name << "\n";
            return false;
        }
    }
    if (cd.copyList && !cd.copyList->Save((folder / "FILES.SCP").string())) {
        std::cerr << "cannot write " << (folder / "FILES.SCP").string() << "\n";
        return false;
    }
    return true;
}

} // namespace kalv::testkit
