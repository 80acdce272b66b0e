// The copy list reader fed arbitrary bytes as FILES.SCP: each start section is read to its end
// the way the installer's size pass reads it, RENAME taking its new name as one more token.
#include <cstdint>
#include <fstream>

#include "install/copy_script.h"
#include "plat/testing/files.h"
#include "support/child_process.h"

namespace {

// One folder for the whole run, mapped as drive C:.
struct Drive {
    kalv::test::TempFolder folder;
    plat::testing::TestDrives drives;
    Drive() { drives.Map('C', folder.Path()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Drive* const drive = new Drive;
    {
        std::ofstream out(drive->folder.File("FILES.SCP"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* start : {"WIN_Minimum", "WIN_Medium", "WIN_Maximum"}) {
        CCopyScript script;
        if (script.Open("C:\\FILES.SCP") != kScriptToInstall) continue;
        if (script.FindSection(start) != kScriptToInstall) continue;
        char word[kScriptWordSize];
        for (;;) {
            const int token = script.ReadToken(word);
            if (token == kScriptStartEnd || token == kScriptEndOfFile) break;
            if (token == kScriptRename && script.ReadToken(word) == kScriptEndOfFile) break;
        }
    }
    return 0;
}
