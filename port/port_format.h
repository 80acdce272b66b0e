// Text forms the port layer's messages share.
#pragma once

#include <cstdint>

#include "core/output_stream.h"

// Eight upper-case hexadecimal digits, as the console library wrote codes and resource ids.
inline COutputStream& PutHex8Upper(COutputStream& stream, std::uint32_t value) {
    char digits[9];
    for (int i = 7; i >= 0; --i) {
        digits[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    digits[8] = '\0';
    return stream << digits;
}
