// The main of every test executable: GoogleTest, with the headless host that the control
// surface chooses.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
