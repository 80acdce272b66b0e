// The platform's null sound devices: DirectSound buffers whose play positions move at their
// sample rate, wave handles that give their buffers back in order, multimedia timers, the
// version of DSOUND.DLL, calls made to fail, and the mix a host takes.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "plat/dsound.h"
#include "plat/kernel.h"
#include "plat/mmsystem.h"
#include "plat/module.h"
#include "plat/testing/clock.h"
#include "plat/testing/sound.h"
#include "plat/version.h"
#include "plat/windows_folders.h"

namespace {

using namespace plat;

// Derives the dependent fields from the three given ones. A frame is channels * bits / 8 bytes:
// 16-bit stereo takes 4, so 44100 Hz needs 176400 bytes a second.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Time is virtual: play positions, wave buffers and timers move when a test calls Pass. A device
// that is not offered is absent, so DirectSound tests call OfferDirectSound before Create.
class SoundDevicesTest : public ::testing::Test {
protected:
    IDirectSound* Create() {
        auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(
            GetProcAddress(LoadLibraryA("DSOUND.DLL"), "DirectSoundCreate"));
        // EXPECT is used because gtest's ASSERT macros need a function that returns void. The
        // helper therefore goes on after a failure, and the -1 below makes a missing entry point a
        // failed comparison rather than a call through null.
        EXPECT_NE(create, nullptr);
        IDirectSound* ds = nullptr;
        EXPECT_EQ(create ? create(nullptr, &ds, nullptr) : -1, DS_OK);
        return ds;
    }
    // Makes a 16-bit mono buffer, 2 bytes to a frame. The default flags ask for no volume or pan
    // control, which the lock test relies on when it expects SetVolume to be refused.
    IDirectSoundBuffer* Buffer(IDirectSound* ds, DWORD bytes, DWORD flags = DSBCAPS_STATIC) {
        WAVEFORMATEX format = Pcm(1, 22050, 16);
        DSBUFFERDESC d;
        d.dwSize = kDirectSoundBufferDescSize;
        d.dwFlags = flags;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = &format;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        return b;
    }
    // The clock moves first, because Step plays the time that has passed since the step before. In
    // the other order the new time would wait for the next call.
    void Pass(DWORD ms) {
        clock.Advance(ms);
        devices.Step();
    }
    // A mono wave device playing the samples on its left side only; the header stays the
    // caller's, to be unprepared before the device closes.
    HWAVEOUT PlayLeftOnly(std::vector<std::int16_t>& samples, WAVEHDR& h) {
        const WAVEFORMATEX format = Pcm(1, 22050, 16);
        HWAVEOUT wave = nullptr;
        EXPECT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        waveOutSetVolume(wave, 0xFFFF); // left only
        // The header points into the vector's storage, so samples must not be resized or destroyed
        // while the buffer is queued. The length is in bytes: 2205 samples make 4410.
        h.lpData = reinterpret_cast<char*>(samples.data());
        h.dwBufferLength = static_cast<DWORD>(samples.size() * 2);
        // Preparing has to come before writing, since an unprepared header is refused with
        // WAVERR_UNPREPARED.
        waveOutPrepareHeader(wave, &h, sizeof h);
        waveOutWrite(wave, &h, sizeof h);
        return wave;
    }

    // Declared before devices, so the clock is built first and destroyed last.
    plat::testing::VirtualClock clock{5000};
    plat::testing::SoundDevices devices;
};

TEST_F(SoundDevicesTest, DirectSoundIsThereOnlyWhenOfferedWithItsVersion) {
    EXPECT_EQ(LoadLibraryA("DSOUND.DLL"), nullptr);
    char system[64];
    // On success the result is the length without the closing null, 17 characters here. When the
    // buffer is too small it is the size needed with the null, 18.
    ASSERT_EQ(GetSystemDirectoryA(system, sizeof system), 17u);
    EXPECT_STREQ(system, "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(GetSystemDirectoryA(system, 10), 18u) << "too small: the size it needs";
    const std::string path = std::string(system) + "\\dsound.dll";
    // A value other than 0 shows that the failed call really resets the handle.
    DWORD handle = 7;
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u);
    EXPECT_EQ(handle, 0u);

    devices.OfferDirectSound(4, 2, 95);
    // The name works in lower case and without its extension, as Windows adds .dll itself.
    HMODULE module = LoadLibraryA("dsound");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "DirectSoundCreate"), nullptr);
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> block(size);
    // The block must have the size asked for just before, and it must outlive info: VerQueryValueA
    // hands out pointers into the block rather than copies.
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), handle, size, block.data()));
    void* fixed = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo", &fixed, &length));
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &fixed, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* info = static_cast<VS_FIXEDFILEINFO*>(fixed);
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    // The major version is in the high word and the minor in the low one, so 4.2 reads 0x00040002.
    // The build number, 95, is in the low word of the second field.
    EXPECT_EQ(info->dwFileVersionMS, 0x00040002u);
    EXPECT_EQ(info->dwFileVersionLS, 95u);
    FreeLibrary(module);

    // After the withdrawal both the library and its version data are gone again, as at the start
    // of the test.
    devices.WithdrawDirectSound();
    EXPECT_EQ(LoadLibraryA("DSOUND.DLL"), nullptr);
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u);
}

TEST_F(SoundDevicesTest, BuffersLockAcrossTheirEndAndDuplicatesShareTheData) {
    devices.OfferDirectSound(4, 5);
    IDirectSound* ds = Create();
    IDirectSoundBuffer* b = Buffer(ds, 16);
    void* p1;
    void* p2;
    DWORD n1;
    DWORD n2;
    // Eight bytes from offset 12 of a 16-byte buffer run over its end, so the lock comes in two
    // pieces: 4 bytes up to the end and 4 from the start.
    ASSERT_EQ(b->Lock(12, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    std::memset(p1, 0x11, n1);
    std::memset(p2, 0x22, n2);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(b->Lock(16, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << "past the end";
    EXPECT_EQ(b->Lock(0, 17, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << "more than it holds";

    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(b, &copy), DS_OK);
    const auto buffers = devices.DirectSound().Secondary();
    ASSERT_EQ(buffers.size(), 2u);
    // The duplicate names the first buffer as the owner of its data, so there is one block of
    // sound behind both.
    EXPECT_EQ(buffers[1].dataId, buffers[0].id);
    // The second piece of the lock, 0x22, lies at the start of the buffer and the first, 0x11, at
    // its end.
    const std::vector<std::uint8_t> expected = {0x22, 0x22, 0x22, 0x22, 0,    0,    0,    0,
                                                0,    0,    0,    0,    0x11, 0x11, 0x11, 0x11};
    EXPECT_EQ(buffers[1].data, expected);

    // Volume and pan need the controls the buffer was made with.
    EXPECT_EQ(b->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    copy->Release();
    b->Release();
    EXPECT_TRUE(devices.DirectSound().Secondary().empty());
    // A count of 0 shows that the released buffers left no reference to the DirectSound object
    // behind.
    EXPECT_EQ(ds->Release(), 0u);
}

TEST_F(SoundDevicesTest, PlayPositionsMoveAtTheSampleRate) {
    devices.OfferDirectSound(4, 5);
    IDirectSound* ds = Create();
    // 22050 frames of 2 bytes a second: 100 ms are 2205 frames.
    IDirectSoundBuffer* once = Buffer(ds, 2 * 4410);
    IDirectSoundBuffer* looping = Buffer(ds, 2 * 4410, 0);
    ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(looping->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DWORD play = 0;
    DWORD status = 0;
    devices.Step();
    once->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u) << "nothing moves until time passes";

    Pass(100);
    once->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 2u * 2205);
    // The total is now 250 ms and the buffers hold 4410 frames, 200 ms. One has stopped at its
    // end, the other has started again.
    Pass(150);
    once->GetStatus(&status);
    EXPECT_EQ(status, 0u) << "stopped at its end";
    looping->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    looping->GetCurrentPosition(&play, nullptr);
    // 5512 - 4410 = 1102 frames into the second round, doubled because positions are in bytes.
    EXPECT_EQ(play, 2u * 1102) << "250 ms is 5512 frames, wrapped once";

    once->Release();
    looping->Release();
    ds->Release();
}

TEST_F(SoundDevicesTest, ThePrimaryBufferTakesAFormatAtPriorityLevel) {
    devices.OfferDirectSound(4, 5);
    // The device accepts this one primary format, so any other is refused even at priority level.
    devices.SetPrimaryFormats({Pcm(2, 22050, 8)});
    IDirectSound* ds = Create();
    DSBUFFERDESC d;
    d.dwSize = kDirectSoundBufferDescSize;
    // The primary buffer is described without a size or a format; the format is chosen afterwards
    // with SetFormat.
    d.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
    const WAVEFORMATEX wanted = Pcm(2, 22050, 8);
    // The same call with the same format succeeds below, once the cooperative level has been
    // raised.
    EXPECT_EQ(primary->SetFormat(&wanted), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    // The window is just a value to be recognised when the device reports it back.
    ASSERT_EQ(ds->SetCooperativeLevel(reinterpret_cast<HWND>(0x77), DSSCL_PRIORITY), DS_OK);
    const WAVEFORMATEX other = Pcm(2, 44100, 16);
    EXPECT_EQ(primary->SetFormat(&other), DSERR_BADFORMAT);
    EXPECT_EQ(primary->SetFormat(&wanted), DS_OK);
    // DirectSound volumes run from -10000 to 0, so this is one step below the floor.
    EXPECT_EQ(primary->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(primary->SetVolume(-300), DS_OK);
    EXPECT_EQ(devices.DirectSound().Primary()->volume, -300);
    EXPECT_EQ(devices.DirectSound().window, reinterpret_cast<HWND>(0x77));
    primary->Release();
    EXPECT_FALSE(devices.DirectSound().Primary());
    ds->Release();
}

TEST_F(SoundDevicesTest, TheNthCallFailsAsTheTestAsks) {
    devices.OfferDirectSound(4, 5);
    // Calls are counted by name and the failure happens once: the second CreateSoundBuffer fails
    // and the third works. The Create below does not count, as it calls DirectSoundCreate.
    devices.Fail("CreateSoundBuffer", 2, DSERR_OUTOFMEMORY);
    devices.Fail("waveOutOpen", 1, MMSYSERR_ALLOCATED);
    IDirectSound* ds = Create();
    WAVEFORMATEX format = Pcm(1, 22050, 16);
    DSBUFFERDESC d;
    d.dwSize = kDirectSoundBufferDescSize;
    d.dwBufferBytes = 8;
    d.lpwfxFormat = &format;
    IDirectSoundBuffer* b[3] = {};
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b[0], nullptr), DS_OK);
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b[1], nullptr), DSERR_OUTOFMEMORY);
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b[2], nullptr), DS_OK);
    // b[1] is left out because its creation failed and there is nothing to release.
    b[0]->Release();
    b[2]->Release();
    ds->Release();
    HWAVEOUT wave = nullptr;
    EXPECT_EQ(waveOutOpen(&wave, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    ASSERT_EQ(waveOutOpen(&wave, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(wave), MMSYSERR_NOERROR);
}

// What a wave callback saw: the message, the header and the thread.
struct WaveEvent {
    UINT message;
    WAVEHDR* header;
    DWORD thread;
};
// Guards both event lists. The callbacks may run on the devices' own threads while the test reads
// from its thread.
std::mutex g_eventMutex;
std::vector<WaveEvent> g_events;

void RecordWave(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR header, DWORD_PTR) {
    std::lock_guard lock(g_eventMutex);
    // For WOM_DONE the first message parameter is the finished header. The thread id has to be
    // taken here, inside the callback, to tell who called.
    g_events.push_back({message, reinterpret_cast<WAVEHDR*>(header), GetCurrentThreadId()});
}

// Empties the list as it reads it, so a call returns just what arrived since the one before.
std::vector<WaveEvent> TakeEvents() {
    std::lock_guard lock(g_eventMutex);
    return std::exchange(g_events, {});
}

TEST_F(SoundDevicesTest, WaveDevicesOfferTheirFormats) {
    // Old offers a single format and no volume. New offers the twelve standard formats and a
    // volume, but not WAVECAPS_LRVOLUME, so its two sides cannot differ.
    devices.SetWaveDevices({{"Old", WAVE_FORMAT_1M08, 0}, {"New", 0xFFF, WAVECAPS_VOLUME}});
    ASSERT_EQ(waveOutGetNumDevs(), 2u);
    WAVEOUTCAPSA caps;
    ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Old");
    EXPECT_EQ(caps.dwFormats, WAVE_FORMAT_1M08);
    EXPECT_EQ(waveOutGetDevCapsA(2, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

    const WAVEFORMATEX stereo = Pcm(2, 44100, 16);
    HWAVEOUT wave = nullptr;
    // Device 0 was named outright, so the open fails instead of moving on to a device that could
    // play the format. That search is left to WAVE_MAPPER.
    EXPECT_EQ(waveOutOpen(&wave, 0, &stereo, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    ASSERT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &stereo, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(devices.WaveOuts().size(), 1u);
    EXPECT_EQ(devices.WaveOuts()[0].device, 1u) << "the mapper takes a device that offers it";
    DWORD volume = 0;
    // The low word is the left side, 0x4000, and the high word the right, 0x8000. The device keeps
    // the left value for both.
    EXPECT_EQ(waveOutSetVolume(wave, 0x80004000), MMSYSERR_NOERROR);
    // A device id may stand in place of a handle: 1 is New, and 0 is Old, which has no volume to
    // report.
    EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(1), &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x40004000u) << "one volume for both sides without separate control";
    EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), &volume), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(waveOutClose(wave), MMSYSERR_NOERROR);
}

TEST_F(SoundDevicesTest, WaveBuffersComeBackInOrderOnTheWaveThread) {
    const WAVEFORMATEX format = Pcm(1, 22050, 16);
    HWAVEOUT wave = nullptr;
    ASSERT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&RecordWave), 0,
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    std::vector<std::uint8_t> data(2 * 2205 * 2);
    WAVEHDR first;
    WAVEHDR second;
    first.lpData = reinterpret_cast<char*>(data.data());
    first.dwBufferLength = 2 * 2205; // 100 ms
    // Copied before either header is prepared, so second does not inherit the prepared flag. Both
    // play from the same data.
    second = first;
    second.dwBufferLength = 2 * 1103; // 50 ms and a little
    EXPECT_EQ(waveOutWrite(wave, &first, sizeof first), WAVERR_UNPREPARED);
    // The order of writing is the order of playing, so first must finish before second starts.
    for (WAVEHDR* h : {&first, &second}) {
        ASSERT_EQ(waveOutPrepareHeader(wave, h, sizeof *h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(wave, h, sizeof *h), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(TakeEvents().size(), 1u) << "WOM_OPEN";
    // While a buffer is queued its header cannot be unprepared and the device cannot be closed.
    EXPECT_EQ(waveOutUnprepareHeader(wave, &first, sizeof first), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(wave), WAVERR_STILLPLAYING);

    // One millisecond short of the 100 ms that first lasts, so nothing may come back yet.
    Pass(99);
    EXPECT_TRUE(TakeEvents().empty());
    Pass(1);
    auto events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, WOM_DONE);
    EXPECT_EQ(events[0].header, &first);
    EXPECT_EQ(events[0].thread, devices.WaveThreadId());
    // The callback comes from another thread than the caller of Pass, yet it has been delivered by
    // the time Pass returns.
    EXPECT_NE(events[0].thread, GetCurrentThreadId());
    EXPECT_EQ(first.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    // The 1103 frames take 50.02 ms. After 50 ms just 1102.5 would have been played, so the extra
    // millisecond is needed.
    Pass(51);
    events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].header, &second);
    for (WAVEHDR* h : {&first, &second})
        EXPECT_EQ(waveOutUnprepareHeader(wave, h, sizeof *h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(wave), MMSYSERR_NOERROR);
    events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, WOM_CLOSE);
}

TEST_F(SoundDevicesTest, ALoopingBufferPlaysUntilResetWhichGivesItBackAtOnce) {
    const WAVEFORMATEX format = Pcm(1, 22050, 16);
    HWAVEOUT wave = nullptr;
    ASSERT_EQ(waveOutOpen(&wave, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&RecordWave), 0,
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // 220 frames are about 10 ms, so the second that passes below covers some hundred rounds.
    std::vector<std::uint8_t> data(2 * 220);
    WAVEHDR h;
    h.lpData = reinterpret_cast<char*>(data.data());
    h.dwBufferLength = static_cast<DWORD>(data.size());
    // Both flags on one header make that buffer a loop by itself, repeated dwLoops times.
    h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    h.dwLoops = 0xFFFFFFFF;
    waveOutPrepareHeader(wave, &h, sizeof h);
    waveOutWrite(wave, &h, sizeof h);
    // Drops the WOM_OPEN event, so the list is empty unless the loop ends.
    TakeEvents();
    Pass(1000);
    EXPECT_TRUE(TakeEvents().empty()) << "still looping";
    // The callback runs inside this call on the calling thread. A caller must not hold
    // g_eventMutex here, because the callback locks it and it is not recursive.
    ASSERT_EQ(waveOutReset(wave), MMSYSERR_NOERROR);
    const auto events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].header, &h);
    EXPECT_EQ(events[0].thread, GetCurrentThreadId()) << "before waveOutReset returned";
    EXPECT_TRUE(devices.WaveOuts()[0].queued.empty());
    waveOutUnprepareHeader(wave, &h, sizeof h);
    waveOutClose(wave);
}

std::vector<std::pair<UINT, DWORD>> g_ticks;
void RecordTick(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    std::lock_guard lock(g_eventMutex);
    g_ticks.push_back({id, GetCurrentThreadId()});
}

TEST_F(SoundDevicesTest, TimersFireOnTheTimerThreadUntilKilled) {
    TIMECAPS caps;
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    // A delay of 0 is refused, and 0 is also the id that reports failure.
    EXPECT_EQ(timeSetEvent(0, 0, &RecordTick, 0, TIME_PERIODIC), 0u);
    const UINT periodic = timeSetEvent(50, 25, &RecordTick, 0, TIME_PERIODIC);
    const UINT once = timeSetEvent(120, 0, &RecordTick, 0, TIME_ONESHOT);
    ASSERT_NE(periodic, 0u);
    ASSERT_NE(once, 0u);
    ASSERT_EQ(devices.Timers().size(), 2u);
    EXPECT_EQ(devices.Timers()[0].resolution, 25u);
    // One long step still fires the timers in the order of their due times: the one-shot at 120 ms
    // falls between the periodic ticks at 100 and 150.
    Pass(210);
    std::vector<UINT> fired;
    for (auto [id, thread] : g_ticks) {
        fired.push_back(id);
        EXPECT_EQ(thread, devices.TimerThreadId());
    }
    EXPECT_EQ(fired, (std::vector<UINT>{periodic, periodic, once, periodic, periodic}))
        << "in time order: 50, 100, 120, 150, 200";
    // Emptied so that a tick after the kill would show below.
    g_ticks.clear();
    EXPECT_EQ(timeKillEvent(periodic), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(once), MMSYSERR_INVALPARAM) << "a one-shot timer is gone";
    Pass(500);
    EXPECT_TRUE(g_ticks.empty());
}

TEST_F(SoundDevicesTest, TheHostsMixFollowsWhatPlaysAndItsVolume) {
    // Output is started before the sound, so the mix holds it from its first frame.
    devices.StartOutput();
    std::vector<std::int16_t> samples(2205, 1000);
    WAVEHDR h;
    HWAVEOUT wave = PlayLeftOnly(samples, h);
    ASSERT_NE(wave, nullptr);
    Pass(100);
    // Asks for ten frames more than the 2205 that were played, to see how the rest is filled.
    // Frames are interleaved: frame n has its left value at 2 * n and its right at 2 * n + 1.
    const auto mixed = devices.TakeOutput(2205 + 10);
    EXPECT_EQ(mixed[0], 1000);
    EXPECT_EQ(mixed[1], 0) << "the right side is silent";
    EXPECT_EQ(mixed[2 * 2204], 1000);
    EXPECT_EQ(mixed[2 * 2205], 0) << "silence after what was mixed";
    waveOutUnprepareHeader(wave, &h, sizeof h);
    waveOutClose(wave);
}

// A host that stopped taking for a while gets the last quarter of a second, left values first:
// the mix after a long step (the devices idle, then a sound) is made a piece at a time rather
// than in one buffer as long as the step, which the C library kept afterwards (megabytes of
// resident memory after a minute of silence).
TEST_F(SoundDevicesTest, AHostThatStoppedTakingGetsTheLastQuarterSecondInItsChannels) {
    devices.StartOutput();
    Pass(60000);
    // A minute is 1323000 frames, but no mix may be longer than a quarter of a second, 22050 / 4 =
    // 5512 frames, plus one.
    EXPECT_LE(devices.LargestMix(), std::size_t{22050 / 4 + 1});
    // One second of sound outlasts the 600 ms that pass, so the last quarter second, from 350 ms
    // on, is sound throughout.
    std::vector<std::int16_t> samples(22050, 1000);
    WAVEHDR h;
    HWAVEOUT wave = PlayLeftOnly(samples, h);
    ASSERT_NE(wave, nullptr);
    Pass(600); // the host takes nothing meanwhile
    EXPECT_LE(devices.LargestMix(), std::size_t{22050 / 4 + 1});
    const auto mixed = devices.TakeOutput(22050 / 4);
    // Looks at the first frame, one inside and the last. Dropping an odd number of old values
    // would swap the sides, and the silent right values would then turn up on the left.
    for (std::size_t frame : {std::size_t{0}, std::size_t{1000}, std::size_t{22050 / 4 - 1}}) {
        EXPECT_EQ(mixed[2 * frame], 1000) << frame;
        EXPECT_EQ(mixed[2 * frame + 1], 0) << frame << ": the right side is silent";
    }
    // 400 ms are still to play, and a queued header cannot be unprepared, so the reset gives it
    // back first.
    waveOutReset(wave);
    waveOutUnprepareHeader(wave, &h, sizeof h);
    waveOutClose(wave);
}

} // namespace
