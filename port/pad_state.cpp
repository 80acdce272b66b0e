// The pad queries.
#include "port/pad_state.h"

// Answers mask queries from the shared g_Pad words; only PadClear writes, so bits it takes are
// gone for later PadPressed calls.
std::uint32_t PadHeld(std::uint16_t mask) {
    return mask & g_Pad.held;
}

std::int32_t PadAllHeld(std::uint16_t mask) {
    return (g_Pad.held & mask) == mask ? 1 : 0;
}

std::uint32_t PadPressed(std::uint16_t mask) {
    return mask & g_Pad.pressed;
}

std::uint32_t PadClear(std::uint16_t mask) {
    g_Pad.pressed &= ~std::uint32_t{mask};
    return g_Pad.pressed;
}

void InitPad() {}
