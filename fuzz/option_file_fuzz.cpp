// The option parser fed a default option file: the bytes are written as the current folder's
// option file and read the way the library reads it at start, then queried by every name the
// store holds.
#include <cstdint>
#include <fstream>
#include <memory>

#include "core/options.h"
#include "option_queries.h"
#include "support/child_process.h"

namespace {

constexpr char kOptionFile[] = "ctdef.cl";

// One folder for the whole run, current while the run lasts.
struct Folder {
    kalv::test::TempFolder folder;
    kalv::test::WorkingFolder current{folder.Path()};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder* const folder = new Folder;
    {
        std::ofstream out(folder->folder.File(kOptionFile), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    COptionStore store;
    ReadDefaultOptionFile(store, kOptionFile);
    kalv::fuzz::QueryOptions(store);
    return 0;
}
