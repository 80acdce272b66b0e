// The test control surface over fonts, the clipboard, global memory, failing resources and
// waiting threads.
#include "clipboard_state.h"
#include "gdi_text.h"
#include "hooks.h"
#include "plat/testing/clipboard.h"
#include "plat/testing/resource_faults.h"
#include "plat/testing/text.h"
#include "plat/testing/threads.h"
#include "resource_faults.h"

namespace plat::testing {

// Switches resource failures on for the life of a scope object and reports what is still in use.
// The failure scopes set shared flags, the clipboard scopes call into the clipboard state, and the
// counting functions read current figures without changing them.
WindowCreationFailure::WindowCreationFailure() {
    detail::g_failWindowCreation = true;
}
WindowCreationFailure::~WindowCreationFailure() {
    // The flag is a plain switch, not a count, so when two such scopes overlap, the first to end
    // turns the failure off for both.
    detail::g_failWindowCreation = false;
}

FontCreationFailure::FontCreationFailure() {
    detail::g_failFontCreation = true;
}
FontCreationFailure::~FontCreationFailure() {
    detail::g_failFontCreation = false;
}

GlobalAllocFailure::GlobalAllocFailure() {
    detail::g_failGlobalAlloc = true;
}
GlobalAllocFailure::~GlobalAllocFailure() {
    detail::g_failGlobalAlloc = false;
}

// Resetting at both ends keeps earlier clipboard contents out of the test and the test's own
// contents out of later ones.
ClipboardScope::ClipboardScope() {
    detail::ResetClipboard();
}
ClipboardScope::~ClipboardScope() {
    detail::ResetClipboard();
}

std::optional<std::string> ClipboardText() {
    return detail::ClipboardText();
}

ClipboardHeldElsewhere::ClipboardHeldElsewhere() {
    detail::SetClipboardHeldElsewhere(true);
}
ClipboardHeldElsewhere::~ClipboardHeldElsewhere() {
    detail::SetClipboardHeldElsewhere(false);
}

int LiveGlobalBlocks() {
    return detail::LiveGlobalBlocks();
}

int LiveFonts() {
    return detail::LiveFontCount();
}

int ThreadsWaiting() {
    // The number is a snapshot, and threads may start or stop waiting right after it is read.
    return detail::g_threadsWaiting.load();
}

} // namespace plat::testing
