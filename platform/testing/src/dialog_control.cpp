// The test control surface of dialogs: reading open dialogs and their controls, pressing them,
// and the script of presses with its record of ended dialogs.
#include <mutex>
#include <utility>

#include "dialog_state.h"
#include "plat/testing/dialogs.h"

namespace plat::testing {

namespace {

using detail::Lock;

// Reads dialogs by looking through the window table under the system lock and copying what it
// finds into plain values, so results stay readable after a dialog has gone. Dialogs are matched
// by one string key, built from the numeric template id, or from the template name when the id is
// zero. A script object queues steps into a list shared with the dialog code, while an observer
// copies each ended dialog it can still read into a record. The step queue and the record each
// have their own mutex.
std::string KeyOf(const DialogName& name) {
    return name.id ? detail::DialogKey(name.id) : detail::DialogKey(name.text.c_str());
}

// The caller must hold the system mutex, since the window pointers are used directly. An unknown
// handle, or a window that carries no dialog data, gives nullopt.
std::optional<DialogState> ReadLocked(HWND dialog) {
    auto& s = detail::Sys();
    detail::Window* w = detail::FindWindowLocked(dialog);
    if (!w || !w->dialog) return std::nullopt;
    DialogState state;
    state.window = dialog;
    state.templateId = w->dialog->templateId;
    state.templateName = w->dialog->templateName;
    state.caption = w->title;
    state.shown = detail::IsShownLocked(dialog);
    state.modal = w->dialog->modal;
    state.rect = detail::ScreenRectLocked(*w);
    // Control rectangles are given relative to the client origin of the dialog: a control at
    // screen left 130 in a dialog whose origin is at 100 reads as left 30.
    const POINT origin = detail::ClientOriginOnScreenLocked(*w);
    for (HWND handle : w->dialog->controls) {
        detail::Window* c = detail::FindWindowLocked(handle);
        // A listed handle may no longer lead to a control, so such entries are left out of the
        // result.
        if (!c || !c->control) continue;
        DialogControlState control;
        control.id = static_cast<int>(c->id);
        control.kind = c->control->kind;
        control.text = c->title;
        control.shown = detail::IsShownLocked(handle);
        control.enabled = (c->style & WS_DISABLED) == 0;
        control.checked = c->control->checked;
        control.focused = s.focus == handle;
        const RECT r = detail::ScreenRectLocked(*c);
        control.rect = {r.left - origin.x, r.top - origin.y, r.right - origin.x,
                        r.bottom - origin.y};
        control.font = c->control->font;
        state.controls.push_back(std::move(control));
    }
    return state;
}

struct EndedRecord {
    std::mutex mutex;
    std::vector<EndedDialog> ended;
};
EndedRecord& Record() {
    static EndedRecord record;
    return record;
}

// Reading takes and releases the system lock before the record lock is taken, so this function
// never holds both.
void KeepEnded(HWND dialog, INT_PTR result) {
    auto state = ReadDialog(dialog);
    if (!state) return;
    std::lock_guard lock(Record().mutex);
    Record().ended.push_back({std::move(*state), result});
}

void AddStep(detail::DialogScriptStep step) {
    std::lock_guard lock(detail::DialogScriptMutex());
    detail::DialogScript().steps.push_back(std::move(step));
}

} // namespace

// Hidden dialogs are included too; the shown field tells them apart.
std::vector<DialogState> OpenDialogs() {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    std::vector<DialogState> dialogs;
    for (const auto& [key, window] : s.windows) {
        if (auto state = ReadLocked(window->handle)) dialogs.push_back(std::move(*state));
    }
    return dialogs;
}

// When several open dialogs share a key, the last one in the order of the window table is
// returned.
std::optional<DialogState> FindDialog(const DialogName& name) {
    const std::string key = KeyOf(name);
    std::optional<DialogState> found;
    for (DialogState& state : OpenDialogs()) {
        // This follows the same choice between id and name as KeyOf, or the keys would not
        // compare.
        const std::string stateKey = state.templateId
                                         ? detail::DialogKey(state.templateId)
                                         : detail::DialogKey(state.templateName.c_str());
        if (stateKey == key) found = std::move(state);
    }
    return found;
}

std::optional<DialogState> ReadDialog(HWND dialog) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return ReadLocked(dialog);
}

// If several controls share an id, the first in the dialog's control list is returned.
std::optional<DialogControlState> ReadDialogControl(HWND dialog, int id) {
    auto state = ReadDialog(dialog);
    if (!state) return std::nullopt;
    for (DialogControlState& control : state->controls) {
        if (control.id == id) return std::move(control);
    }
    return std::nullopt;
}

bool PressDialogControl(HWND dialog, int id) {
    return detail::PressControl(dialog, id);
}

bool PressDialogKey(HWND dialog, UINT virtualKey) {
    return detail::DialogKeyPress(dialog, virtualKey);
}

DialogScript::DialogScript() {
    {
        // The record is emptied before the observer is set, so results of an earlier script do not
        // mix with this one.
        std::lock_guard lock(Record().mutex);
        Record().ended.clear();
    }
    detail::SetDialogScriptActive(true);
    detail::SetDialogEndObserver(KeepEnded);
}

DialogScript::~DialogScript() {
    detail::SetDialogEndObserver(nullptr);
    detail::SetDialogScriptActive(false);
}

DialogScript& DialogScript::Press(const DialogName& name, int id) {
    AddStep({detail::DialogScriptStep::Kind::Press, KeyOf(name), id, {}});
    return *this;
}

// The key code travels in the same integer field that Press uses for the control id.
DialogScript& DialogScript::Key(const DialogName& name, UINT virtualKey) {
    AddStep({detail::DialogScriptStep::Kind::Key, KeyOf(name), static_cast<int>(virtualKey), {}});
    return *this;
}

DialogScript& DialogScript::Then(const DialogName& name, std::function<void(HWND)> step) {
    AddStep({detail::DialogScriptStep::Kind::Run, KeyOf(name), 0, std::move(step)});
    return *this;
}

// The queue is shared, so this counts all steps in it, whichever script object added them.
std::size_t DialogScript::Pending() const {
    std::lock_guard lock(detail::DialogScriptMutex());
    return detail::DialogScript().steps.size();
}

std::vector<EndedDialog> DialogScript::Ended() const {
    std::lock_guard lock(Record().mutex);
    return Record().ended;
}

} // namespace plat::testing
