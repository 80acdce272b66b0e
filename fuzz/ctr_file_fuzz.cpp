// CTR resource files: the input's first part is the root file and each further part the child
// file that the root's child table names (written where the name points on drive C:). The root
// is opened, its children opened, and every entry listed, named, read and attached by its id,
// with ids past the files and their entries as well.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ctr_file.h"
#include "support/file_test_support.h"
#include "core/memory_handle.h"
#include "fuzz_input.h"
#include "plat/testing/message_boxes.h"

namespace {

// Children opened and entries visited per file: enough to reach every road, few enough to
// keep each run short.
constexpr std::uint32_t kMostChildren = 8;
constexpr std::uint32_t kMostEntries = 64;
constexpr std::uint32_t kMostRead = 0x10000;

struct World {
    kalv::test::TestDriveC c;
    // A file that cannot be found would ask for the CD; no box waits for an answer here.
    plat::testing::MessageBoxScript boxes;
};

void Write(const std::string& path, const kalv::fuzz::Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The host path of a child name on drive C: ("C:\KIDS\ROOMS.CTR"), or empty when the name
// points elsewhere or holds anything but plain names.
std::string HostPathOf(const std::string& folder, const char* name) {
    const std::string n = name;
    if (n.size() < 4 || n.size() > 64 || std::toupper(static_cast<unsigned char>(n[0])) != 'C' ||
        n[1] != ':' || n[2] != '\\') {
        return {};
    }
    std::string path = folder;
    std::string part;
    for (std::size_t i = 3; i <= n.size(); ++i) {
        const char c = i < n.size() ? n[i] : '\\';
        if (c == '\\') {
            if (part.empty() || part == "." || part == "..") return {};
            path += "/" + part;
            part.clear();
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.') {
            part += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            return {};
        }
    }
    return path;
}

void VisitEntries(CResourceFile& owner, CResourceFile& file, std::uint32_t fileIndex) {
    static CMEM resource;
    std::vector<std::uint8_t> buffer(kMostRead);
    CTRDirEntry entry;
    std::uint32_t visited = 0;
    for (std::int32_t more = file.FirstEntry(entry, ResourceType::kAny);
         more != 0 && visited < kMostEntries; more = file.NextEntry(entry, ResourceType::kAny)) {
        ++visited;
        if (const char* name = file.EntryName(entry)) (void)std::strlen(name);
        const ResourceId id = MakeResourceId(fileIndex, entry.position + 1u);
        file.Read(buffer.data(), std::min(entry.size, kMostRead), entry.offset + 8, id);
        CTRDirEntry copy;
        if (owner.AttachEntry(copy, id, &resource) != 0) {
            owner.FindLoaded(id);
            owner.UnlinkId(id);
        }
    }
    // Ids past the entries and past the files are refused.
    CTRDirEntry copy;
    owner.AttachEntry(copy, MakeResourceId(fileIndex, file.EntryCount() + 1), nullptr);
    owner.AttachEntry(copy, MakeResourceId(fileIndex, 0), nullptr);
    owner.FindLoaded(MakeResourceId(owner.ChildCount() + 1, 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* const world = new World;
    const std::string& folder = world->c.folder.Path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
    const auto parts = kalv::fuzz::SplitParts(data, size);
    Write(folder + "/ROOT.CTR", parts[0]);

    kalv::test::LibraryStreams streams;
    CResourceFile root("C:\\ROOT.CTR");
    if (root.Failed()) return 0;
    const std::uint32_t children = std::min(root.ChildCount(), kMostChildren);
    for (std::uint32_t n = 0; n < children; ++n) {
        const char* name = root.ChildName(n);
        if (name == nullptr) continue;
        const std::string path = HostPathOf(folder, name);
        if (path.empty() || n + 1 >= parts.size()) continue;
        Write(path, parts[n + 1]);
        root.OpenChild(n);
    }
    VisitEntries(root, root, 0);
    for (std::uint32_t n = 0; n < children; ++n) {
        CResourceFile* child = root.Child(n);
        if (child == nullptr || child->Failed()) continue;
        VisitEntries(root, *child, n + 1);
        root.CloseChildStream(n);
    }
    root.Poll();
    return 0;
}
