// The player's conversation state as the world asks for it.
#pragma once

#include <cstdint>

// 1 when the player cannot start a conversation.
std::int32_t IsPlayerBusy();
