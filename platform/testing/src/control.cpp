// The test control surface over the platform's internal switches.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hooks.h"
#include "plat/testing/capture.h"
#include "plat/testing/clock.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/faults.h"
#include "plat/testing/help.h"
#include "plat/testing/message_boxes.h"

namespace plat::testing {

// Switches to virtual time and sets the start under one lock, so no thread that takes the clock
// mutex sees the switch on with an old time.
VirtualClock::VirtualClock(DWORD start) {
    std::lock_guard lock(detail::ClockMutex());
    detail::Clock().virtualClock = true;
    detail::Clock().virtualNow = start;
}
// Puts the step settings back to zero so that they don't carry over into the next clock. The spin
// count, read count and thread may stay, because SetStepWhileSpinning writes all of them again.
VirtualClock::~VirtualClock() {
    std::lock_guard lock(detail::ClockMutex());
    detail::Clock().virtualClock = false;
    detail::Clock().stepPerPoll = 0;
    detail::Clock().spinStep = 0;
    detail::Clock().waitsTakeTime = false;
}
void VirtualClock::SetStepPerPoll(DWORD milliseconds) {
    std::lock_guard lock(detail::ClockMutex());
    detail::Clock().stepPerPoll = milliseconds;
}
void VirtualClock::SetStepWhileSpinning(DWORD milliseconds, int reads) {
    std::lock_guard lock(detail::ClockMutex());
    detail::Clock().spinStep = milliseconds;
    // A count below 1 is raised to 1, so 0 and -5 both store 1.
    detail::Clock().spinReads = reads < 1 ? 1 : reads;
    detail::Clock().readsSincePoll = 0;
    // The calling thread is the one recorded, so it matters which thread makes this call.
    detail::Clock().spinThread = std::this_thread::get_id();
}
void VirtualClock::SetWaitsTakeTime(bool on) {
    std::lock_guard lock(detail::ClockMutex());
    detail::Clock().waitsTakeTime = on;
}
// The hook shares the clock's mutex but not a VirtualClock's life: it stays until another call
// replaces it, and an empty function clears it.
void SetPollHook(std::function<void()> hook) {
    std::lock_guard lock(detail::ClockMutex());
    detail::PollHook() = std::move(hook);
}
void VirtualClock::Advance(DWORD milliseconds) {
    std::lock_guard lock(detail::ClockMutex());
    // DWORD arithmetic wraps at 32 bits: 0xFFFFFFF0 advanced by 0x20 gives 0x10.
    detail::Clock().virtualNow += milliseconds;
}
void VirtualClock::Set(DWORD now) {
    std::lock_guard lock(detail::ClockMutex());
    detail::Clock().virtualNow = now;
}
DWORD VirtualClock::Now() const {
    std::lock_guard lock(detail::ClockMutex());
    return detail::Clock().virtualNow;
}

MessageBoxScript::MessageBoxScript() {
    std::lock_guard lock(detail::MessageBoxMutex());
    // Drops answers, callbacks and records left from before. The flag must be set after this,
    // since the assignment overwrites the whole state.
    detail::MessageBoxes() = {};
    detail::MessageBoxes().scripted = true;
}
MessageBoxScript::~MessageBoxScript() {
    std::lock_guard lock(detail::MessageBoxMutex());
    detail::MessageBoxes() = {};
}
void MessageBoxScript::Answer(int answer, std::function<void()> afterwards) {
    std::lock_guard lock(detail::MessageBoxMutex());
    detail::MessageBoxes().answers.push_back(answer);
    // Pushed even when empty, so that both queues stay the same length and each callback keeps its
    // answer's place.
    detail::MessageBoxes().afterwards.push_back(std::move(afterwards));
}
std::vector<ShownBox> MessageBoxScript::Shown() const {
    std::lock_guard lock(detail::MessageBoxMutex());
    std::vector<ShownBox> shown;
    for (const auto& r : detail::MessageBoxes().shown) {
        shown.push_back({detail::FromHost(r.caption), detail::FromHost(r.text), r.type, r.answer});
    }
    return shown;
}

// The initialiser saves the earlier hook before the body installs its own. The new hook throws
// ProcessExit with the code, so an exit unwinds the stack to whoever catches it.
ExitTrap::ExitTrap() : m_previous(std::move(detail::g_exitHook)) {
    detail::g_exitHook = [](UINT code) { throw ProcessExit{code}; };
}
// Restores the hook saved at construction, so nested traps must end in reverse order.
ExitTrap::~ExitTrap() {
    detail::g_exitHook = std::move(m_previous);
}
// Clears only the current hook; a trap still alive puts its saved hook back when it is destroyed.
void DropExitTraps() {
    detail::g_exitHook = nullptr;
}

// Debugger and console captures share one mutex and state but have separate flags and texts, so
// one of each can live together.
DebuggerCapture::DebuggerCapture() {
    std::lock_guard lock(detail::CaptureMutex());
    detail::Capture().debuggerCaptured = true;
    detail::Capture().debugger.clear();
}
DebuggerCapture::~DebuggerCapture() {
    std::lock_guard lock(detail::CaptureMutex());
    detail::Capture().debuggerCaptured = false;
    detail::Capture().debugger.clear();
}
std::string DebuggerCapture::Text() const {
    std::lock_guard lock(detail::CaptureMutex());
    return detail::Capture().debugger;
}
void DebuggerCapture::Clear() {
    std::lock_guard lock(detail::CaptureMutex());
    detail::Capture().debugger.clear();
}

ConsoleCapture::ConsoleCapture() {
    std::lock_guard lock(detail::CaptureMutex());
    detail::Capture().consoleCaptured = true;
    detail::Capture().console.clear();
}
ConsoleCapture::~ConsoleCapture() {
    std::lock_guard lock(detail::CaptureMutex());
    detail::Capture().consoleCaptured = false;
    detail::Capture().console.clear();
}
std::string ConsoleCapture::Text() const {
    std::lock_guard lock(detail::CaptureMutex());
    return detail::Capture().console;
}
void ConsoleCapture::Clear() {
    std::lock_guard lock(detail::CaptureMutex());
    detail::Capture().console.clear();
}

} // namespace plat::testing

namespace plat::testing {

HeapAllocLimit::HeapAllocLimit(std::size_t largestBytes) {
    // Zero is what the destructor stores to lift the limit, so a requested limit of 0 becomes 1
    // instead.
    detail::g_heapAllocLimit = largestBytes == 0 ? 1 : largestBytes;
}
HeapAllocLimit::~HeapAllocLimit() {
    detail::g_heapAllocLimit = 0;
}

} // namespace plat::testing

namespace plat::testing {

HelpRecorder::HelpRecorder() {
    std::lock_guard lock(detail::HelpMutex());
    detail::Help() = {};
    detail::Help().recording = true;
}
HelpRecorder::~HelpRecorder() {
    std::lock_guard lock(detail::HelpMutex());
    // Clears the requests along with the recording flag, so a test must read Requests() before the
    // recorder goes.
    detail::Help() = {};
}
std::vector<HelpRequest> HelpRecorder::Requests() const {
    std::lock_guard lock(detail::HelpMutex());
    std::vector<HelpRequest> requests;
    for (const auto& r : detail::Help().requests)
        requests.push_back({r.file, r.command, r.keyword});
    return requests;
}

} // namespace plat::testing
