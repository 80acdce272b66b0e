// Direct writes to the VGA's ports: the colour table (DAC), the CRT controller's start address
// and the sequencer's map mask, which the full-screen DisplayDib modes let a program program
// itself.
#pragma once

#include "plat/types.h"

namespace plat {

constexpr WORD kVgaSequencerIndex = 0x3C4; // 0x3C5 data; register 2 is the map mask
constexpr WORD kVgaDacWriteIndex = 0x3C8;
constexpr WORD kVgaDacData = 0x3C9;  // red, green, blue (6 bits each), then the next entry
constexpr WORD kVgaCrtIndex = 0x3D4; // 0x3D5 data; 0x0C and 0x0D the start address
constexpr BYTE kVgaMapMask = 0x02;
constexpr BYTE kVgaStartHigh = 0x0C;
constexpr BYTE kVgaStartLow = 0x0D;

void WritePortByte(WORD port, BYTE value);
// The low byte to the port, the high byte to the next port (an index and its data).
void WritePortWord(WORD port, WORD value);

} // namespace plat
