// The test script of dialog presses: steps that wait until their dialog is shown, run from the
// modal dialog loop and from the message retrieval of the thread that made the dialog.
#include <atomic>

#include "dialog_state.h"
#include "host_memory.h"

namespace plat::detail {

namespace {

std::atomic<bool> g_scriptActive{false};
// A test's own step that pumps messages does not start the next step: it ends first. (A press
// may open another dialog, whose loop runs the steps that follow.)
thread_local bool t_stepRunning = false;
DialogEndObserver g_endObserver = nullptr;
std::mutex g_observerMutex;

// The open, shown dialog made from the template, the newest when there are several.
HWND ShownDialog(const std::string& key) {
    auto& s = Sys();
    Lock lock(s.mutex);
    HWND found = nullptr;
    for (const auto& [handle, window] : s.windows) {
        if (!window->dialog || window->dialog->ended) continue;
        const DialogPart& part = *window->dialog;
        const std::string partKey =
            part.templateId ? DialogKey(part.templateId) : DialogKey(part.templateName.c_str());
        if (partKey == key && IsShownLocked(window->handle)) found = window->handle;
    }
    return found;
}

} // namespace

std::mutex& DialogScriptMutex() {
    static std::mutex m;
    return m;
}

DialogScriptState& DialogScript() {
    static DialogScriptState state;
    return state;
}

bool DialogScriptActive() {
    return g_scriptActive.load();
}

void SetDialogScriptActive(bool active) {
    std::lock_guard lock(DialogScriptMutex());
    DialogScript().active = active;
    DialogScript().steps.clear();
    g_scriptActive = active;
}

bool DialogScriptStepReady() {
    if (!g_scriptActive.load() || t_stepRunning) return false;
    std::string dialog;
    {
        std::lock_guard lock(DialogScriptMutex());
        auto& script = DialogScript();
        if (!script.active || script.steps.empty()) return false;
        dialog = script.steps.front().dialog;
    }
    return ShownDialog(dialog) != nullptr;
}

bool RunDialogScriptStep() {
    if (!g_scriptActive.load() || t_stepRunning) return false;
    DialogScriptStep step;
    {
        std::lock_guard lock(DialogScriptMutex());
        auto& script = DialogScript();
        if (!script.active || script.steps.empty()) return false;
        step = script.steps.front();
    }
    HWND dialog = ShownDialog(step.dialog);
    if (!dialog) return false;
    {
        // Taken off before it runs: a step may open a dialog whose loop runs the next ones.
        std::lock_guard lock(DialogScriptMutex());
        auto& steps = DialogScript().steps;
        if (steps.empty()) return false;
        steps.pop_front();
    }
    switch (step.kind) {
    case DialogScriptStep::Kind::Press:
        PressControl(dialog, step.id);
        break;
    case DialogScriptStep::Kind::Key:
        DialogKeyPress(dialog, static_cast<UINT>(step.id));
        break;
    case DialogScriptStep::Kind::Run:
        t_stepRunning = true;
        if (step.run) {
            ProgramHeapScope program;
            step.run(dialog);
        }
        t_stepRunning = false;
        break;
    }
    return true;
}

void SetDialogEndObserver(DialogEndObserver observer) {
    std::lock_guard lock(g_observerMutex);
    g_endObserver = observer;
}

void NotifyDialogEnded(HWND dialog, INT_PTR result) {
    DialogEndObserver observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_endObserver;
    }
    if (observer) observer(dialog, result);
}

} // namespace plat::detail
