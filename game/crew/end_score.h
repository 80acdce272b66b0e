// The player's score at the end of the game, 0..100, which the ending shows.
#pragma once

#include <cstdint>

std::int32_t EndScore();
