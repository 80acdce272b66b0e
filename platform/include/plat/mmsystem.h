// Windows multimedia: wave output devices with their callbacks, and periodic multimedia
// timers.
//
// There is no sound card here: every wave device is a null device that takes its buffers at
// the sample rate on the platform clock and gives them back (WOM_DONE) on its callback
// thread; the timers fire on the platform's timer thread. Tests move the devices and the
// timers step by step (plat/testing/sound.h).
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace plat {

using MMRESULT = UINT;
using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

// ---- sample formats ------------------------------------------------------------------------

constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};

// ---- wave output ---------------------------------------------------------------------------

struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;

// Any device that can play the format.
constexpr UINT WAVE_MAPPER = 0xFFFFFFFF;

// The formats a device offers (WAVEOUTCAPSA::dwFormats): rate 1 11025, 2 22050, 4 44100 Hz;
// M mono, S stereo; 08 or 16 bits.
constexpr DWORD WAVE_FORMAT_1M08 = 0x001;
constexpr DWORD WAVE_FORMAT_1S08 = 0x002;
constexpr DWORD WAVE_FORMAT_1M16 = 0x004;
constexpr DWORD WAVE_FORMAT_1S16 = 0x008;
constexpr DWORD WAVE_FORMAT_2M08 = 0x010;
constexpr DWORD WAVE_FORMAT_2S08 = 0x020;
constexpr DWORD WAVE_FORMAT_2M16 = 0x040;
constexpr DWORD WAVE_FORMAT_2S16 = 0x080;
constexpr DWORD WAVE_FORMAT_4M08 = 0x100;
constexpr DWORD WAVE_FORMAT_4S08 = 0x200;
constexpr DWORD WAVE_FORMAT_4M16 = 0x400;
constexpr DWORD WAVE_FORMAT_4S16 = 0x800;

// What a device supports besides playing (WAVEOUTCAPSA::dwSupport).
constexpr DWORD WAVECAPS_VOLUME = 0x4;
constexpr DWORD WAVECAPS_LRVOLUME = 0x8;

struct WAVEOUTCAPSA {
    WORD wMid = 0;
    WORD wPid = 0;
    DWORD vDriverVersion = 0;
    char szPname[32] = {};
    DWORD dwFormats = 0;
    WORD wChannels = 0;
    WORD wReserved1 = 0;
    DWORD dwSupport = 0;
};

// One buffer of samples handed to a device. The device owns it from waveOutWrite until it
// gives it back done.
struct WAVEHDR {
    char* lpData = nullptr;
    DWORD dwBufferLength = 0;
    DWORD dwBytesRecorded = 0;
    DWORD_PTR dwUser = 0;
    DWORD dwFlags = 0;
    DWORD dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    DWORD_PTR reserved = 0;
};
constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

// waveOutOpen's flags: no callback, or a function called with every message of the handle.
constexpr DWORD CALLBACK_NULL = 0x00000;
constexpr DWORD CALLBACK_FUNCTION = 0x30000;

// Messages of a wave output handle.
constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;

// The callback of a handle: WOM_DONE comes with the header in param1. A buffer that a device
// played to its end comes back on the device's callback thread; the buffers that
// waveOutReset gives back come back on the thread that called it, before it returns.
using WAVEOUTPROC = void (*)(HWAVEOUT wave, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                             DWORD_PTR param2);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsA(UINT_PTR device, WAVEOUTCAPSA* caps, UINT size);
// Opens a device (or, with WAVE_MAPPER, the first one that offers the format) for the PCM
// format; WAVERR_BADFORMAT when it cannot play it.
MMRESULT waveOutOpen(HWAVEOUT* wave, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// WAVERR_STILLPLAYING while buffers are queued. A handle may be closed from its own callback.
MMRESULT waveOutClose(HWAVEOUT wave);
MMRESULT waveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size);
// WAVERR_STILLPLAYING while the buffer is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size);
// Queues a prepared buffer behind those already queued. A buffer flagged WHDR_BEGINLOOP and
// WHDR_ENDLOOP plays dwLoops times (at least once).
MMRESULT waveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT size);
// Stops playing and gives every queued buffer back done (see WAVEOUTPROC).
MMRESULT waveOutReset(HWAVEOUT wave);
// The volume of the handle's device: left in the low word, right in the high word, 0xFFFF
// full. A device that has no volume control answers MMSYSERR_NOTSUPPORTED.
MMRESULT waveOutGetVolume(HWAVEOUT wave, DWORD* volume);
MMRESULT waveOutSetVolume(HWAVEOUT wave, DWORD volume);

// ---- multimedia timers ---------------------------------------------------------------------

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

struct TIMECAPS {
    UINT wPeriodMin = 0;
    UINT wPeriodMax = 0;
};
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);

constexpr UINT TIME_ONESHOT = 0;
constexpr UINT TIME_PERIODIC = 1;

// Called on the timer thread with the timer's id and the caller's value.
using LPTIMECALLBACK = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR param1,
                                DWORD_PTR param2);
// Starts a timer that first fires after delay milliseconds (and, periodic, every delay
// milliseconds after that); answers its id, or 0 when the delay is outside the device's
// periods. The resolution is kept and not used.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// The timer fires no more; a callback that is already running ends by itself.
MMRESULT timeKillEvent(UINT id);

} // namespace plat
