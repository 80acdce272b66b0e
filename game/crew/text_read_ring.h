// Where the read ring's last read text lies, for the expander.
#pragma once

#include <cstdint>

// The text of the read at the read index and how many of its bytes are in memory; null (0
// bytes) when the read gave no text.
const std::uint8_t* ReadTextAt(std::int32_t* available);
