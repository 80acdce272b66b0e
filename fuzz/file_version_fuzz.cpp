// File versions read from a file's own bytes: the input is written as a library on drive C:
// and its version read through GetFileVersionInfoSizeA, GetFileVersionInfoA (whole and cut
// short) and VerQueryValueA, for the fixed part and for a string the block does not hold.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plat/version.h"
#include "support/file_test_support.h"

namespace {

void Query(const std::vector<std::uint8_t>& block) {
    void* value = nullptr;
    plat::UINT length = 0;
    if (plat::VerQueryValueA(block.data(), "\\", &value, &length)) {
        plat::VS_FIXEDFILEINFO info;
        std::memcpy(&info, value, std::min<std::size_t>(length, sizeof info));
        if (info.dwSignature != plat::VS_FFI_SIGNATURE) __builtin_trap();
    }
    plat::VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kalv::test::TestDriveC* const c = new kalv::test::TestDriveC;
    {
        std::ofstream out(c->folder.File("LIB.DLL"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    plat::DWORD handle = 0;
    const plat::DWORD needed = plat::GetFileVersionInfoSizeA("C:\\LIB.DLL", &handle);
    if (needed == 0) return 0;
    std::vector<std::uint8_t> block(needed);
    if (plat::GetFileVersionInfoA("C:\\LIB.DLL", handle, needed, block.data())) Query(block);
    // A block cut to a smaller buffer is still read only inside itself.
    std::vector<std::uint8_t> cut(needed / 2 + 1);
    if (plat::GetFileVersionInfoA("C:\\LIB.DLL", handle, static_cast<plat::DWORD>(cut.size()),
                                  cut.data()))
        Query(cut);
    return 0;
}
