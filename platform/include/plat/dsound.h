// DirectSound, as far as the sound drivers use it: the device object that DSOUND.DLL's
// DirectSoundCreate makes, its primary buffer (the device's own format, volume and pan) and
// secondary buffers of sample data (static, or streamed and looping) that play mixed into it.
//
// DSOUND.DLL is a module of the platform (plat/module.h) that is there only when a host or a
// test offers it. Its buffers are null devices: a playing buffer's play position moves at its
// sample rate on the platform clock (tests move it step by step, plat/testing/sound.h).
#pragma once

#include "plat/mmsystem.h"
#include "plat/types.h"

namespace plat {

using HRESULT = LONG;

constexpr HRESULT DS_OK = 0;

// The errors of DirectSound: its own codes carry the code in their low 12 bits; the general
// ones are the system's.
constexpr HRESULT MakeDirectSoundError(DWORD code) {
    return static_cast<HRESULT>(0x88780000u | code);
}
constexpr HRESULT DSERR_ALLOCATED = MakeDirectSoundError(10);
constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeDirectSoundError(30);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_INVALIDCALL = MakeDirectSoundError(50);
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeDirectSoundError(70);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DSERR_BADFORMAT = MakeDirectSoundError(100);
constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DSERR_NODRIVER = MakeDirectSoundError(120);
constexpr HRESULT DSERR_ALREADYINITIALIZED = MakeDirectSoundError(130);
constexpr HRESULT DSERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT DSERR_BUFFERLOST = MakeDirectSoundError(150);
constexpr HRESULT DSERR_OTHERAPPHASPRIO = MakeDirectSoundError(160);

// Cooperative levels.
constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;

// Buffer description flags.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x01;
constexpr DWORD DSBCAPS_STATIC = 0x02;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;

// Play flags and status bits.
constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;

// Volume in hundredths of a decibel (0 full, -10000 silent); pan from -10000 (left only) to
// 10000 (right only).
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_RIGHT = 10000;

// A secondary buffer holds between these many bytes.
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

// What CreateSoundBuffer makes: dwSize must be sizeof (20 bytes); a primary buffer has no
// size and no format (SetFormat gives it one).
struct DSBUFFERDESC {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwBufferBytes = 0;
    DWORD dwReserved = 0;
    WAVEFORMATEX* lpwfxFormat = nullptr;
};
constexpr DWORD kDirectSoundBufferDescSize = 20;

class IDirectSoundBuffer {
public:
    // Counted references: the buffer goes with its last one. Answers the references left.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    // The primary buffer's format (priority level needed).
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    // The play position (and the write position, here the same) in bytes.
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    // Gives the bytes from offset on to be written: a region that runs past the end goes on
    // from the start in the second part (null and 0 when there is none).
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                         DWORD* bytes2, DWORD flags) = 0;
    virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;

protected:
    virtual ~IDirectSoundBuffer() = default;
};

class IDirectSound {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    // The device has one primary buffer; each creation answers it with one more reference.
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                                      void* outer) = 0;
    // A new secondary buffer that plays the same data (not a static primary).
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                         IDirectSoundBuffer** duplicate) = 0;

protected:
    virtual ~IDirectSound() = default;
};

// DSOUND.DLL's entry point "DirectSoundCreate": a null device makes the default device.
using LPDIRECTSOUNDCREATE = HRESULT (*)(const void* device, IDirectSound** object, void* outer);

} // namespace plat
