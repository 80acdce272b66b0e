// Threads for tests: which of them are waiting.
#pragma once

namespace plat::testing {

// Threads blocked now in a wait without time limit on a thread, an event or a message, so
// that a test can tell that another thread has reached such a wait.
int ThreadsWaiting();

} // namespace plat::testing
