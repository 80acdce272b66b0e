// The waits between the empty turns of polling loops: on the platform's message wait, woken by
// input, messages and the file thread's finished requests.
#include "core/poll_wait.h"

#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/input_init.h"
#include "core/message_queue.h"
#include "plat/kernel.h"
#include "plat/window.h"

namespace {

// The file thread's event for a finished request, or null without a file system.
plat::HANDLE RequestDone() {
    return g_pFileSystem ? g_pFileSystem->Requests().DoneEvent() : nullptr;
}

bool InputQueued() {
    CInputQueue* queue = g_pMasterInputQueue;
    if (queue == nullptr) return false;
    CLockGuard guard(*queue);
    return queue->Count() != 0;
}

} // namespace

void WaitForPollWork(std::uint32_t milliseconds) {
    if (InputQueued()) return;
    plat::HANDLE done = RequestDone();
    plat::MsgWaitForMultipleObjects(done ? 1 : 0, &done, 0, milliseconds, plat::QS_ALLINPUT);
}

void WaitForFileRequest(std::uint32_t milliseconds) {
    plat::HANDLE done = RequestDone();
    if (done == nullptr || g_pFileSystem->Requests().ThreadId() == plat::GetCurrentThreadId()) {
        plat::SwitchToThread();
        return;
    }
    plat::MsgWaitForMultipleObjects(1, &done, 0, milliseconds, 0);
}

void WaitForTime(std::uint32_t milliseconds) {
    plat::MsgWaitForMultipleObjects(0, nullptr, 0, milliseconds, 0);
}
