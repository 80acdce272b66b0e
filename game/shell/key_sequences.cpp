// The hidden key sequences.
#include "shell/key_sequences.h"

#include "crew/crew_globals.h"
#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "world/world_globals.h"

std::int32_t g_WideScreen = 0;
std::int32_t g_FieldOfView = kNormalFieldOfView;

// Several steps of the later sequences hold more than one bit: since the whole pressed word is
// compared, such a step needs exactly those keys going down in one frame.
KeySequence g_KeySequences[kKeySequenceCount] = {
    {&ToggleFigureLimbDoubling, 0, {0x8, 0x200, 0x4, 0x400, 0x1, 0x100, 0x2, 0x8, 0x200, 0x4}},
    {&ToggleEyeHeight, 0, {0x400, 0x1, 0x1, 0x100, 0x200, 0x8, 0x2, 0x2, 0x4, 0x100}},
    {&ToggleWideFieldOfView, 0, {0x9, 0x058, 0x5, 0x2, 0x562, 0x6, 0x414, 0x3, 0x316, 0x9}},
    {&ToggleWideScreen, 0, {0x274, 0x575, 0x2, 0x5, 0x838, 0x573, 0x2, 0x9, 0x5, 0x476}},
    {&ToggleReplyOverride, 0, {0x3, 0x7, 0x745, 0x433, 0x4, 0x4, 0x718, 0x386, 0x535, 0x2}},
};

void CheckKeySequences() {
    const std::uint32_t pressed = g_Pad.pressed & 0xFFFF;
    if (pressed == 0) return;
    for (KeySequence& sequence : g_KeySequences) {
        // The press after a completed sequence only starts it again; it is no first step.
        if (sequence.progress >= KeySequence::kSteps) {
            sequence.progress = 0;
            continue;
        }
        if (pressed != sequence.steps[sequence.progress]) {
            sequence.progress = 0;
            continue;
        }
        if (++sequence.progress == KeySequence::kSteps) sequence.toggle();
    }
}

void ToggleFigureLimbDoubling() {
    g_FigureLimbDoubling = g_FigureLimbDoubling ? 0 : 1;
}

void ToggleEyeHeight() {
    const std::int32_t height =
        g_DeckEyeHeight == kStandingEyeHeight ? kLowEyeHeight : kStandingEyeHeight;
    g_CameraHeight = height;
    g_DeckEyeHeight = height;
}

namespace {

void ApplyFieldOfView(std::int32_t angle) {
    g_FieldOfView = angle;
    SetFieldOfView(angle);
}

} // namespace

void ToggleWideFieldOfView() {
    if (g_FieldOfView != kWideFieldOfView) {
        ApplyFieldOfView(kWideFieldOfView);
    } else {
        ApplyFieldOfView(g_WideScreen ? kWideScreenFieldOfView : kNormalFieldOfView);
    }
}

void ToggleWideScreen() {
    g_WideScreen = g_WideScreen ? 0 : 1;
    if (g_WideScreen) {
        SetAspectRatio(16, 9);
    } else {
        SetAspectRatio(4, 3);
    }
    // The wide field of view stays whatever the screen's shape.
    if (g_FieldOfView != kWideFieldOfView)
        ApplyFieldOfView(g_WideScreen ? kWideScreenFieldOfView : kNormalFieldOfView);
}

void ToggleReplyOverride() {
    g_ReplyOverride = g_ReplyOverride ? 0 : 1;
}
