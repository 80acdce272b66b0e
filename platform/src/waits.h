// Waiting for a change instead of spinning: one count of the changes a waiting thread may be
// waiting for (a kernel object signalled, a message posted or sent, input queued), which a
// thread reads before it looks at what it waits for and compares while it waits, so that no
// change between its look and its wait goes unseen.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace plat::detail {

// How often a wait looks again for what wakes nobody: a letter that another program put into
// this process's mailbox, and (on the thread that pumps a host) a picture that another thread
// drew, which the host shows at its next pump.
constexpr DWORD kLookAgainMilliseconds = 50;

std::uint64_t ChangeCount();
// Counts a change and wakes every thread that waits for one (also from inside the host's
// event wait). Takes only locks of its own: callable with any other lock held.
void NoteChange();
// Waits until the count differs from `seen` or the milliseconds (INFINITE: no limit) have
// passed, on the real clock. With `host` (the calling thread pumps a host that shows windows)
// the real display's events end the wait too. While this process is on the desktop, or with
// `host`, a wait lasts kLookAgainMilliseconds at most.
void WaitForChange(std::uint64_t seen, DWORD milliseconds, bool host);

// The most objects a wait for messages and objects takes, as on the system it stands for.
constexpr DWORD kMostWaitObjects = 64;

// Under the kernel objects' lock: WAIT_OBJECT_0 + index when the objects are signalled as the
// wait asks (an automatic event is reset by taking it), WAIT_TIMEOUT when they are not, and
// WAIT_FAILED for a handle that names no object or more than kMostWaitObjects of them.
DWORD TakeSignalledObjects(DWORD count, const HANDLE* objects, bool waitAll);

// Whether a test's virtual clock stands in for the real one.
bool VirtualClockRunning();

// Whether the calling thread has something to take: a message sent or posted to it, input
// still to route, WM_QUIT, a window of it to paint, or a letter in the desktop mailbox.
bool InputWaiting();

} // namespace plat::detail
