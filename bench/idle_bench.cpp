// The idle benchmark: runs the game and the autorun headless on the demo data set for a while in
// three places where nobody acts (the main menu, the game view, the autorun's idle cycle of
// animation and film) and prints, for each, the processor time the program used per second
// of run (user + system, from getrusage of the child) and the frames it drew per second (the
// count the programs write for a measurement, KALV_FRAME_COUNT_FILE), as medians of several
// runs, beside the most processor time each place may take.
//
//   idle_bench [--seconds N] [--runs N] [--place menu|game|autorun|modex|ddraw]...
//
// A program that waits between its frames instead of spinning uses a small part of a second;
// one that spins uses a whole one. Pin it to cores of its own for steady figures
// (taskset -c 2,3 idle_bench).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Place {
    std::string name;  // as --place names it
    std::string title; // as the table shows it
    bool autorun = false;
    std::vector<std::string> arguments;
    double mostCpu = 0;   // processor seconds a second at most
    bool directX = false; // the full-screen display devices offered (DirectDraw, DisplayDib)
};

const std::vector<Place> kPlaces = {
    {"menu", "main menu", false, {"/-intro"}, 0.10},
    {"game", "game view", false, {"/-intro", "/-frontend"}, 0.15},
    {"autorun", "autorun idle cycle", true, {}, 0.10},
    // The main menu through the full-screen drivers a player can choose instead of the window.
    {"modex", "main menu, mode X", false, {"/-intro", "/driver=vgax"}, 0.10, true},
    {"ddraw", "main menu, DirectDraw", false, {"/-intro", "/driver=ddf640"}, 0.10, true},
};

struct Options {
    int seconds = 20;
    int runs = 7;
    std::vector<std::string> places;
};

// One run's figures.
struct Figures {
    double cpuPerSecond = 0;        // over the whole run
    double steadyCpuPerSecond = -1; // over its second half, once started (-1: not measured)
    double framesPerSecond = -1;    // over its second half (-1: no frames counted)
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "idle_bench: %s\n", why.c_str());
    std::exit(1);
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

// Runs a command line to its end and answers its standard output.
std::string Output(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) Fail("cannot run " + command);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (::pclose(pipe) != 0) Fail("failed: " + command);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The processor time of a running child from /proc, in seconds (user + system).
double CpuOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The frames a program counted and the milliseconds since its first, as it last wrote them.
bool FramesOf(const std::string& file, double& frames, double& milliseconds) {
    std::ifstream in(file);
    return static_cast<bool>(in >> frames >> milliseconds);
}

std::vector<char*> Environment(const std::map<std::string, std::string>& set) {
    static std::vector<std::string> kept;
    kept.clear();
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (set.count(name) || name == "KALV_TEST_CLOCK_STEP" || name == "KALV_DRIVES") continue;
        kept.push_back(entry);
    }
    for (const auto& [name, value] : set)
        kept.push_back(name + "=" + value);
    std::vector<char*> pointers;
    for (std::string& entry : kept)
        pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

Figures RunOnce(const Place& place, const Options& options, const fs::path& work,
                const fs::path& cd, int run) {
    const fs::path data = work / (place.name + "-" + std::to_string(run));
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string frameFile = (data / "frames").string();
    std::map<std::string, std::string> set = {{"KALV_HOST", "headless"},
                                              {"KALV_DATA_DIR", data.string()},
                                              {"KALV_CDROM", cd.string()},
                                              {"KALV_CDROM_LABEL", "KALV14M"},
                                              {"KALV_FRAME_COUNT_FILE", frameFile}};
    if (place.directX) set["KALV_FAKE_DIRECTX"] = "1";
    std::string folder = cd.string();
    std::string program = KALV_AUTORUN;
    if (!place.autorun) {
        // The registry of a run from the CD and the game's folder, as the run command makes them.
        folder = Output("KALV_DATA_DIR=" + Quoted(data.string()) +
                        " KALV_CDROM=" + Quoted(cd.string()) + " KALV_CDROM_LABEL=KALV14M " +
                        Quoted(KALV_DEMO_TOOL) + " --cd " + Quoted(cd.string()));
        program = KALV_WINKALV;
    }

    std::vector<std::string> argumentText = {program};
    argumentText.insert(argumentText.end(), place.arguments.begin(), place.arguments.end());
    std::vector<char*> arguments;
    for (std::string& a : argumentText)
        arguments.push_back(a.data());
    arguments.push_back(nullptr);
    std::vector<char*> environment = Environment(set);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) Fail("cannot start " + program + ": " + std::strerror(failed));

    // The second half of the run: the program has started and settled by then.
    const auto half = start + std::chrono::milliseconds(options.seconds * 500);
    const auto end = start + std::chrono::seconds(options.seconds);
    std::this_thread::sleep_until(half);
    double frames0 = 0, ms0 = 0, frames1 = 0, ms1 = 0;
    const bool counted0 = FramesOf(frameFile, frames0, ms0);
    const double cpu0 = CpuOf(pid);
    const auto at0 = Clock::now();
    std::this_thread::sleep_until(end);
    const bool counted1 = FramesOf(frameFile, frames1, ms1);
    const double cpu1 = CpuOf(pid);
    const auto at1 = Clock::now();

    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) Fail("lost the child " + std::to_string(pid));
    const double ran = std::chrono::duration<double>(Clock::now() - start).count();
    if (WIFEXITED(status)) Fail(place.title + ": the program ended by itself before its time");

    Figures f;
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    f.cpuPerSecond = (seconds(usage.ru_utime) + seconds(usage.ru_stime)) / ran;
    const double between = std::chrono::duration<double>(at1 - at0).count();
    if (cpu0 >= 0 && cpu1 >= 0 && between > 0) f.steadyCpuPerSecond = (cpu1 - cpu0) / between;
    if (counted0 && counted1 && ms1 > ms0)
        f.framesPerSecond = (frames1 - frames0) * 1000 / (ms1 - ms0);
    fs::remove_all(data);
    return f;
}

double Median(std::vector<double> values) {
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--seconds" && hasValue) {
            options.seconds = std::max(4, std::atoi(argv[++i]));
        } else if (a == "--runs" && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--place" && hasValue) {
            options.places.push_back(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: idle_bench [--seconds N] [--runs N] [--place "
                         "menu|game|autorun|modex|ddraw]...\n"
                         "  runs each place N times (default 7) for N seconds (default 20)\n");
            std::exit(a == "--help" || a == "-h" ? 0 : 2);
        }
    }
    if (options.places.empty()) {
        for (const Place& p : kPlaces)
            options.places.push_back(p.name);
    }
    return options;
}

std::string Shown(double value, const char* format) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    const fs::path work =
        fs::temp_directory_path() / ("kalv-idle-bench-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path cd = work / "KALV14M";
    Output(Quoted(KALV_DEMO_TOOL) + " --build " + Quoted(cd.string()) + " --autorun " +
           Quoted(KALV_AUTORUN) + " --game " + Quoted(KALV_WINKALV) + " --remover " +
           Quoted(KALV_REMOVER) + " >/dev/null");

    std::printf("idle_bench: %d s a run, %d run(s) a place, medians; the programs headless on "
                "the demo data\n",
                options.seconds, options.runs);
    std::printf("%-20s %10s %12s %10s %10s\n", "place", "cpu s/s", "steady s/s", "frames/s",
                "cpu limit");
    bool over = false;
    for (const std::string& name : options.places) {
        auto place = std::find_if(kPlaces.begin(), kPlaces.end(),
                                  [&](const Place& p) { return p.name == name; });
        if (place == kPlaces.end()) Fail("no place named " + name);
        std::vector<double> cpu, steady, frames;
        for (int run = 0; run < options.runs; ++run) {
            const Figures f = RunOnce(*place, options, work, cd, run);
            cpu.push_back(f.cpuPerSecond);
            steady.push_back(f.steadyCpuPerSecond);
            frames.push_back(f.framesPerSecond);
        }
        const double medianCpu = Median(cpu);
        const bool fits = medianCpu <= place->mostCpu;
        over = over || !fits;
        std::printf("%-20s %10s %12s %10s %7.2f %s\n", place->title.c_str(),
                    Shown(medianCpu, "%.3f").c_str(), Shown(Median(steady), "%.3f").c_str(),
                    Shown(Median(frames), "%.1f").c_str(), place->mostCpu, fits ? "ok" : "OVER");
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return over ? 1 : 0;
}
