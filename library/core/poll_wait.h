// Waiting without spinning: a loop that waits, polling, gives up the processor after each empty
// turn until something it looks at may have changed, instead of polling again at once.
#pragma once

#include <cstdint>

// How long a wait lasts at most where what it waits for sends no word when it changes: a
// sound that ends, a window that opens, a load that the main thread finishes itself.
constexpr std::uint32_t kPollWaitLookAgainMs = 10;
// How long a wait for the user lasts at most: the user's input ends it at once.
constexpr std::uint32_t kPollWaitForUserMs = 100;

// After a POLL that found nothing to do: returns when input, a message or a letter from
// another program arrives for this thread, when a file request finishes, or when the
// milliseconds have passed (0: at once); at once too while the Master Input Queue holds
// messages that the next POLL dispatches. Under a test's virtual clock it lets other threads
// run and returns: the test's clock alone says when time passes.
void WaitForPollWork(std::uint32_t milliseconds);

// For a wait that does not poll: returns when a file request finishes or the milliseconds
// have passed. On the file thread itself it only lets other threads run.
void WaitForFileRequest(std::uint32_t milliseconds);

// For a loop that waits for the clock alone: gives up the processor for the milliseconds (the
// changes of other threads may end it early; the loop reads the clock again). Under a test's
// virtual clock it lets other threads run and returns.
void WaitForTime(std::uint32_t milliseconds);
