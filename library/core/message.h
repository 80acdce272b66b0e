// CMessage: the 20-byte input message that every producer posts into the input queues, its
// types, the button channels and the packing of a screen position into its param.
#pragma once

#include <cstdint>

// Message types.
constexpr std::uint16_t kMsgRawKeyUp = 1;        // param: the platform's virtual key
constexpr std::uint16_t kMsgRawKeyDown = 2;      // param: the platform's virtual key
constexpr std::uint16_t kMsgKeyUp = 3;           // param: library key code
constexpr std::uint16_t kMsgKeyDown = 4;         // param: library key code
constexpr std::uint16_t kMsgButtonUp = 5;        // param: position; channel: button
constexpr std::uint16_t kMsgButtonDown = 6;      // also double clicks
constexpr std::uint16_t kMsgPointerMove = 7;     // param: position
constexpr std::uint16_t kMsgEmulatedDown = 8;    // a button pressed from the keyboard
constexpr std::uint16_t kMsgEmulatedUp = 9;      // a button released from the keyboard
constexpr std::uint16_t kMsgPointerKeyMove = 10; // the pointer moved by keys; param: position
constexpr std::uint16_t kMsgMenuCommand = 15;    // param: library command code

// Button channels: library key codes shared with the key translator's number space.
constexpr std::uint32_t kChannelLeft = 67;
constexpr std::uint32_t kChannelRight = 68;
constexpr std::uint32_t kChannelMiddle = 69;
constexpr std::uint32_t kChannelLeftDouble = 70;
constexpr std::uint32_t kChannelRightDouble = 71;
constexpr std::uint32_t kChannelMiddleDouble = 72;

struct CMessage {
    std::uint16_t type = 0;
    // Milliseconds; queues compare times by their signed 32-bit difference, so the order
    // holds across the clock's wrap.
    std::uint32_t time = 0;
    std::uint32_t param = 0;
    std::uint32_t channel = 0;
    // Set by a handler that saw the message and wants the regions and the pointer to leave
    // it alone without consuming it.
    std::uint32_t handled = 0;
};
static_assert(sizeof(CMessage) == 20);

// x in the low 16 bits, y in the high 16 bits, both signed 16-bit screen pixels.
constexpr std::uint32_t PackPoint(std::int16_t x, std::int16_t y) {
    return static_cast<std::uint16_t>(x) | (std::uint32_t{static_cast<std::uint16_t>(y)} << 16);
}
constexpr std::int16_t PackedX(std::uint32_t packed) {
    return static_cast<std::int16_t>(packed & 0xFFFF);
}
constexpr std::int16_t PackedY(std::uint32_t packed) {
    return static_cast<std::int16_t>(packed >> 16);
}
