// What a program offers the journey tests' control (platform/src/test_control.cpp) beside its
// windows: a report of its own state, which a test compares between the rounds of a journey, and
// a line of where its player stands, by which a test steers a walk.
#pragma once

#include <cstddef>

namespace plat {

// Writes the report into the text given (at most `size` bytes with the terminating zero). It
// runs on the main thread while the program stands still, and must not allocate from the
// program's own heap, which the report describes.
using TestStateReport = void (*)(char* text, std::size_t size);
// The report that the control hands a test; null for none.
void SetTestStateReport(TestStateReport report);
// Where the player stands, written the same way (one line, read only); null for none.
void SetTestPlaceReport(TestStateReport report);

} // namespace plat
