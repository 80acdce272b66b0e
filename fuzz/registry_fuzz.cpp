// The registry store's text and the expansion of path macros. The input's parts: the store's
// text, a path to expand, and path variables one "name=value" a line. The text must read back
// to the same store once formatted, and every expansion stays within its buffer.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "core/registry.h"
#include "fuzz_input.h"
#include "plat/testing/registry.h"
#include "registry_store.h"
#include "support/child_process.h"
#include "support/library_heap.h"

namespace {

constexpr char kRootKey[] = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\";

// The library's memory (path variables live there) and the store's folder, for the whole run.
struct World {
    World() {
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey(kRootKey);
    }
    kalv::test::LibraryHeap heap{0x100000, 1024};
    kalv::test::TempFolder folder;
    plat::testing::DataFolder data{folder.Path()};
};

std::string Text(const kalv::fuzz::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void CheckTerminated(const char* out, std::size_t outSize) {
    if (std::memchr(out, 0, outSize) == nullptr) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* const world = new World;
    const auto parts = kalv::fuzz::SplitParts(data, size);
    const std::string store = Text(parts[0]);

    // The text form: whatever is read is written so that it reads back the same.
    plat::detail::RegKey root;
    plat::detail::ParseStore(store, root);
    const std::string formatted = plat::detail::FormatStore(root);
    plat::detail::RegKey again;
    plat::detail::ParseStore(formatted, again);
    if (plat::detail::FormatStore(again) != formatted) __builtin_trap();

    // The store as the registry object reads it.
    {
        std::ofstream out(world->folder.File("registry.txt"), std::ios::binary | std::ios::trunc);
        out << store;
    }
    CWin32Registry registry;
    if (parts.size() > 2) {
        const std::string variables = Text(parts[2]);
        std::size_t start = 0;
        while (start < variables.size()) {
            std::size_t end = variables.find('\n', start);
            if (end == std::string::npos) end = variables.size();
            const std::string line = variables.substr(start, end - start);
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) {
                registry.AddPathVariable(line.substr(0, equals).c_str(),
                                         line.substr(equals + 1).c_str());
            }
            start = end + 1;
        }
    }
    registry.SetKeyPath(kRootKey, "Kalvenor");
    const std::string path = parts.size() > 1 ? Text(parts[1]).c_str() : "<Kalvenor\\Root>";
    char out[CRegistry::kPathSize];
    registry.ExpandPath(path.c_str(), out, sizeof out);
    CheckTerminated(out, sizeof out);
    // A small buffer: the expansion must stop at its end.
    char small[9];
    registry.ExpandPath(path.c_str(), small, sizeof small);
    CheckTerminated(small, sizeof small);
    for (const char* c = std::strchr(path.c_str(), '<'); c != nullptr; c = std::strchr(c, '<')) {
        const char* cursor = c;
        registry.ExpandMacro(cursor, out, sizeof out);
        CheckTerminated(out, sizeof out);
        if (cursor <= c || cursor > path.c_str() + path.size()) __builtin_trap();
        c = cursor;
    }
    registry.FindPathVariable(path.c_str(), small, sizeof small);
    registry.GetVersionName("Kalvenor");
    registry.GetReleaseState("Kalvenor");
    return 0;
}
