// The journey tests' control of a running program (test_control.cpp): where the window system
// and the host hand it the main thread.
#pragma once

#include <atomic>
#include <optional>

namespace plat::detail {

// A journey test's program on the virtual clock: after this many reads of the clock in a row
// without POLL its main thread's clock moves on by the step (a wait that spins on the clock).
constexpr int kTestControlSpinReads = 4;

// Whether a journey test controls this program (KALV_TEST_CONTROL names its socket). Asked on
// the main thread, this connects on first use.
bool TestControlled();

// At a pump of the main thread: a run the test asked for goes on until its time is up; then
// the program stands still and takes the test's next commands until one lets it run again.
void ServeTestControl();

// Whether a test holds the program on the virtual clock (any thread may ask): the main thread
// then lets the other threads finish the work they have before its clock moves on, so that the
// work takes the same steps in every run.
bool TestControlSettles();
// Set by the clock when it starts virtual in a program that a test controls, and by the control.
extern std::atomic<bool> g_testControlSettles;
// On the main thread of such a program: waits until the other threads have settled. While the
// main thread holds critical sections a thread that waits to enter one of them counts as
// settled: it runs when the main thread leaves that section, which then settles again.
void TestControlSettle();
// The main thread entered (+1) or left (-1) a critical section.
void TestControlSectionHeld(int change);

// At every POLL of the main thread: on the virtual clock the sound devices move with it.
void TestControlPoll();

// The main thread found no message and would wait: on the virtual clock the wait is the hand
// that moves it (by one step), and the control is served again. True when the thread should
// look again at once instead of waiting.
bool TestControlWait();

// A message box of the main thread while a test controls the program: the answer the test
// gave ahead for the next box; none (the box then ends or declines) when it gave none.
std::optional<int> TakeTestControlAnswer();

// The program ends with the exit code: the test hears of it.
void TestControlExit(int code);

} // namespace plat::detail
