// The deck-transport panel's texts: the title shown without a destination, the four status
// texts with their colours, and where they stand in the HUD's text box.
#pragma once

#include <cstdint>

inline constexpr const char* kTransDeckTitle = "T r a n s D e c k";
struct TransDeckStatusText {
    const char* text;
    std::int32_t colour;
};
// 0 the deck may be chosen, 1 it may not, 2 a transfer confirmed, 3 idle.
inline constexpr TransDeckStatusText kTransDeckStatus[4] = {
    {"Access Granted", 4},
    {"Access Denied", 2},
    {"Transfer O.K.", 4},
    {"5 0 0 0", 3},
};
inline constexpr std::int32_t kTransDeckGranted = 0;
inline constexpr std::int32_t kTransDeckDenied = 1;
inline constexpr std::int32_t kTransDeckConfirmed = 2;
inline constexpr std::int32_t kTransDeckIdle = 3;
inline constexpr std::int32_t kTransDeckTextBox = 1;
inline constexpr std::int32_t kTransDeckFont = 0;
inline constexpr std::int32_t kTransDeckTitleColour = 3;
inline constexpr std::int32_t kTransDeckCentreX = 63;
inline constexpr std::int32_t kTransDeckTitleY = 20;
inline constexpr std::int32_t kTransDeckStatusY = 40;
