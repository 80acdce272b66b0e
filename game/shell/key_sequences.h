// The five hidden ten-press key sequences and the display and behaviour modes they switch: the
// figures' stretched limbs, the low eye height, the wide field of view, the wide screen and the
// crew's shared replies.
#pragma once

#include <cstdint>

// One detector: its toggle, how many steps were matched (10 once complete), and the pressed
// pad words of its steps, first press first.
struct KeySequence {
    static constexpr std::int32_t kSteps = 10;
    void (*toggle)();
    std::int32_t progress;
    std::uint16_t steps[kSteps];
};

constexpr std::int32_t kKeySequenceCount = 5;
// In the order they are checked.
extern KeySequence g_KeySequences[kKeySequenceCount];

// Once a frame: advances every detector by this frame's pressed pad word and calls the toggle
// of one that completes. A frame without a press changes nothing.
void CheckKeySequences();

// The fields of view (4096 to the turn) that the sequences choose between.
constexpr std::int32_t kNormalFieldOfView = 750;
constexpr std::int32_t kWideScreenFieldOfView = 1000;
constexpr std::int32_t kWideFieldOfView = 1500;

// Whether the view is drawn at 16:9.
extern std::int32_t g_WideScreen;
// The field of view last set through the sequences.
extern std::int32_t g_FieldOfView;

// The toggles, in the detectors' order.
void ToggleFigureLimbDoubling();
void ToggleEyeHeight();
void ToggleWideFieldOfView();
void ToggleWideScreen();
void ToggleReplyOverride();
