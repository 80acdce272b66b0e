// The main of every test executable: GoogleTest, with the headless host that the control
// surface chooses.
#include <gtest/gtest.h>

#include "plat/testing/exit_trap.h"

#if defined(__SANITIZE_THREAD__)
// The resource manager's main thread may wait for one resource while it holds another (a load
// that unloads a victim), so two resources can be taken in either order on that thread; the
// file thread only ever tries a resource's lock while it holds one and passes over a resource
// it cannot take, so no two threads can wait on each other through them.
extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:CVezRes::UnloadVictim\n"
           "deadlock:CVezRes::WaitAndUnload\n";
}
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A program's ExitProcess reached in a test without a trap of its own would end the whole
    // run with the program's code, 0 passing every test not yet run; trapped here, it fails
    // the test that reached it instead.
    plat::testing::ExitTrap exitsFailTheirTest;
    return RUN_ALL_TESTS();
}
