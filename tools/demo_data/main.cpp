// kalv_demo_data: builds the demo data set into a folder, and prepares a run of the game from
// a CD folder (the demo set or the original CD's files): the registry's run-from-CD layout and
// the root file copied into the game's folder on drive C:.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <string>

#include "plat/drives.h"
#include "testkit/demo/demo_data.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: kalv_demo_data [--build <folder> [--autorun <file>] [--game <file>]\n"
    "                      [--remover <file>]] [--cd <folder>]\n"
    "  --build <folder>  writes the demo data set (the CD image) into the folder, with the\n"
    "                    installer's copy list FILES.SCP\n"
    "  --autorun, --game, --remover <file>\n"
    "                    with --build, puts that built program on the CD: the autorun as\n"
    "                    AUTORUN.EXE, the game as WINKALV.EXE and KALVENOR.EXE (the copy\n"
    "                    the installer takes), the uninstaller as KALV_REM.EXE\n"
    "  --cd <folder>     prepares a run from that CD folder: writes the registry layout of a\n"
    "                    run from the CD and copies its RAZIZIV.CTR into the game's folder\n"
    "                    C:\\KALVENOR, whose host path is then printed\n";

// Works on its own copy of the name, so the caller's string keeps its case. The lambda takes
// unsigned char because std::tolower is undefined for negative values, which a plain char above
// 127 can be.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The root file in the folder, its name compared without case; empty when there is none.
fs::path FindRootFile(const fs::path& folder) {
    // With the error code passed in, a folder that is missing or cannot be opened yields an end
    // iterator instead of an exception. The loop is then skipped and the caller gets the same
    // empty path as for a folder without the file.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error) &&
            Lower(entry.path().filename().string()) == Lower(kalv::testkit::kDemoRootFile))
            return entry.path();
    return {};
}

// Returns the process exit code: 0 when done, 1 after a message on stderr. The registry is written
// last, so a failed lookup or copy returns before touching it.
int Prepare(const fs::path& cd) {
    const fs::path root = FindRootFile(cd);
    if (root.empty()) {
        std::cerr << "kalv_demo_data: " << cd.string() << " holds no "
                  << kalv::testkit::kDemoRootFile << "\n";
        return 1;
    }
    plat::DriveEntry c;
    if (!plat::FindDrive('C', c)) {
        std::cerr << "kalv_demo_data: there is no drive C:\n";
        return 1;
    }
    const fs::path game = fs::path(c.hostFolder) / "KALVENOR";
    std::error_code error;
    fs::create_directories(game, error);
    // The target takes the constant's spelling, whatever case the source name had, and overwriting
    // lets the command be repeated. This call resets error, so the check below sees the copy's
    // result; a game folder that could not be created shows up there as a failed copy.
    fs::copy_file(root, game / kalv::testkit::kDemoRootFile, fs::copy_options::overwrite_existing,
                  error);
    if (error) {
        std::cerr << "kalv_demo_data: cannot copy the root file into " << game.string() << ": "
                  << error.message() << "\n";
        return 1;
    }
    if (!kalv::testkit::WriteRunFromCdRegistry()) {
        std::cerr << "kalv_demo_data: the registry could not be written\n";
        return 1;
    }
    // Only the path goes to stdout, so a script can capture it.
    std::cout << game.string() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string build, cd;
    kalv::testkit::DemoPrograms programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Stays null for an unknown option, and for --help and -h, which therefore reach the usage
        // branch below.
        std::string* value = arg == "--build"     ? &build
                             : arg == "--cd"      ? &cd
                             : arg == "--autorun" ? &programs.autorun
                             : arg == "--game"    ? &programs.game
                             : arg == "--remover" ? &programs.remover
                                                  : nullptr;
        // The next argument is taken as the value even if it starts with dashes: "--build --cd"
        // sets build to "--cd". A trailing "--cd" has no value, so it prints the usage and returns
        // 2. A repeated option keeps its last value.
        if (value != nullptr && i + 1 < argc) {
            *value = argv[++i];
        } else {
            std::cerr << kUsage;
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    // Program options alone give nothing to do, so they end here too.
    if (build.empty() && cd.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    if (!build.empty()) {
        try {
            kalv::testkit::BuildDemoData(build, programs);
        } catch (const std::exception& e) {
            std::cerr << "kalv_demo_data: " << e.what() << "\n";
            return 1;
        }
    }
    // Runs after the build, so one command can name the same folder for --build and --cd.
    return cd.empty() ? 0 : Prepare(cd);
}
