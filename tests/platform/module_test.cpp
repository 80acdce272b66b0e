// Modules loaded at run time: the system's optional libraries are not there, and a module
// that is there is found by any spelling of its file name, gives its entry points by name and
// counts its loads.
#include <gtest/gtest.h>

#include "plat/kernel.h"
#include "plat/module.h"
#include "plat/testing/modules.h"

namespace {

using namespace plat;

int g_calls = 0;
void Entry() {
    ++g_calls;
}

TEST(Modules, TheSystemsOptionalLibrariesAreNotThere) {
    for (const char* name : {"DDRAW.DLL", "DSPDIB32.DLL", "DSOUND.DLL", "DSETUP.DLL",
                             "W32SKRNL.DLL", "ddraw", "C:\\WINDOWS\\SYSTEM\\DDRAW.DLL", ""}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(Modules, AModuleIsFoundByAnySpellingAndCountsItsLoads) {
    plat::testing::FakeModule module("TESTMOD.DLL", {{"Entry", &Entry}});
    HMODULE first = LoadLibraryA("TESTMOD.DLL");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadLibraryA("testmod"), first) << "without case or extension";
    EXPECT_EQ(LoadLibraryA("D:\\SETUP\\TestMod.dll"), first) << "the folder is not looked at";
    EXPECT_EQ(plat::testing::ModuleLoadCount("TESTMOD.DLL"), 3);

    FARPROC entry = GetProcAddress(first, "Entry");
    ASSERT_NE(entry, nullptr);
    g_calls = 0;
    entry();
    EXPECT_EQ(g_calls, 1);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(first, "entry"), nullptr) << "names keep their case";
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(first, reinterpret_cast<const char*>(1)), nullptr) << "by number";

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(plat::testing::ModuleLoadCount("TESTMOD.DLL"), 0);
    EXPECT_FALSE(FreeLibrary(first)) << "freed once too often";
    EXPECT_EQ(GetProcAddress(first, "Entry"), nullptr) << "not loaded any more";
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1234), "Entry"), nullptr);
}

} // namespace
