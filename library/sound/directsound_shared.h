// What the DirectSound driver's two files share: the program's DirectSound object, its primary
// buffer and the stream timer's guard word, the PCM format of a sample format and the error
// report.
#pragma once

#include <atomic>
#include <cstdint>

#include "plat/dsound.h"

extern plat::IDirectSound* g_pDirectSound;
extern plat::IDirectSoundBuffer* g_pPrimaryBuffer;
// 1 while a stream timer callback runs or a stop holds it; changed only by exchange.
extern std::atomic<std::int32_t> g_StreamTimerGuard;

plat::WAVEFORMATEX PcmFormat(std::int32_t is16Bit, std::int32_t stereo, std::uint32_t rate);
// Writes the message, the error's name and a new line to cerr.
void ReportDirectSoundError(const char* message, plat::HRESULT error);
