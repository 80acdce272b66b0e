// The sound library across threads: a sample that arrives on the file thread starts the play
// that waited for it, a retry that finds the driver busy waits for the next service, the
// streams' timer and callback threads working while the main thread feeds and asks, and the
// null devices moving on their own on the real clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/file_requests.h"
#include "core/file_system.h"
#include "plat/kernel.h"
#include "support/sound_fixture.h"

namespace {

using namespace kalv::test;

// These tests run the driver from several threads at once: the main one, the file thread, the
// devices' timer and callback threads, and one that moves time on.
class SoundThreads : public ::testing::Test {
protected:
    // The order matters. The stream goes before the feed it calls, and the driver before the
    // manager is closed. The members are destroyed after this body, files before w, so the manager
    // in w has to be closed while the file system is still there, and the global pointer is
    // cleared before its object is freed.
    ~SoundThreads() override {
        if (CSoundDriverRef driver{}) driver->DestroyStream();
        delete feed;
        g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0);
        w.resources.manager->Close();
        g_pFileSystem = nullptr;
    }
    std::int32_t Play(const SoundRequest& r) { return g_pEffectPlayer->Play(&r); }
    // Another thread moves the devices through `ms` milliseconds, 10 at a time, while the
    // calling thread runs `work` until it is done.
    template <typename Work> void WhileTimePasses(plat::DWORD ms, Work&& work) {
        std::atomic<bool> done{false};
        std::thread stepper([&] {
            for (plat::DWORD t = 0; t < ms; t += 10)
                w.Pass(10);
            done = true;
        });
        while (!done)
            work();
        stepper.join();
    }

    SoundWorld w;
    std::unique_ptr<CFileSystem> files = [] {
        auto f = std::make_unique<CFileSystem>();
        g_pFileSystem = f.get();
        return f;
    }();
    CountingFeed* feed = new CountingFeed;
};

TEST_F(SoundThreads, ASampleArrivingOnTheFileThreadStartsThePlayThatWaitedForIt) {
    w.Samples({Pcm16Mono(2205)});
    ASSERT_EQ(w.Make(SoundDevice::kWaveOut), 1);
    w.resources.manager->SetAsync(1);
    // With the file thread held back the sample cannot arrive before the play is requested, so the
    // request is sure to find it missing.
    files->Requests().Pause(true);
    CSampleResource& sample = w.Sample(1);
    EXPECT_FALSE(sample.IsResident());
    EXPECT_EQ(Play(Request(w.Id(1))), -1) << "not there yet: it waits";
    // The waiting request already holds the sample. The count drops back to 0 once the sound has
    // played to its end.
    EXPECT_EQ(sample.PlayCount(), 1u);
    files->Requests().Pause(false);
    // The delivery ends under the sample's lock, after the driver has retried its queue.
    sample.WaitLoaded();
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 1);
    // An open handle shows that the sound has really started, since SoundIsPlaying would answer 1
    // for a queued request too.
    EXPECT_EQ(w.devices.WaveOuts().size(), 1u);
    w.Pass(100);
    EXPECT_EQ(SoundAnyVoiceActive(), 0);
    EXPECT_EQ(sample.PlayCount(), 0u);
}

TEST_F(SoundThreads, ARetryThatFindsTheDriverBusyWaitsForTheNextService) {
    w.devices.OfferDirectSound(4, 5);
    w.Samples({Pcm16Mono(2205)});
    ASSERT_EQ(w.Make(SoundDevice::kDirectSound), 1);
    EXPECT_EQ(Play(Request(w.Id(1))), -1) << "not loaded: it waits";
    w.Sample(1);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 1) << "queued";
    {
        CSoundDriverRef driver;
        // The main thread holds the driver's lock while the other thread tries the queue, and
        // joins that thread before unlocking. RetryQueue therefore has to give up at once when the
        // driver is busy; if it waited for the lock, the test would hang.
        driver->Lock();
        // Starting from -1, the 0 checked below can only have come from the call.
        std::int32_t retried = -1;
        std::thread other([&] { retried = driver->RetryQueue(); });
        other.join();
        driver->Unlock();
        EXPECT_EQ(retried, 0);
    }
    EXPECT_EQ(SoundAnyVoiceActive(), 1) << "the service ran the retry";
    EXPECT_EQ(w.devices.DirectSound().Secondary()[0].playing, true);
}

TEST_F(SoundThreads, TheDirectSoundStreamFollowsItsTimerWhileTheMainThreadFeeds) {
    w.devices.OfferDirectSound(4, 5);
    ASSERT_EQ(w.Make(SoundDevice::kDirectSound), 1);
    const SoundStreamFormat format{1, 1, 0, 22050};
    ASSERT_EQ(CSoundDriverRef()->CreateStream(8820, &format, feed->Handle()), 1);
    Bytes block(8820, 0x33);
    SoundSample s;
    s.data = block.data();
    s.length = 8820;
    // The main thread changes this flag while the feed may read it on another thread, so it is
    // atomic, here and in the waveOut test.
    std::atomic<bool> feeding{true};
    feed->onWanted = [&] {
        if (feeding) CSoundDriverRef()->FeedStream(&s);
    };
    // Four chunks are needed before the stream starts, and each lasts 100 ms.
    for (int i = 0; i < 4; ++i)
        CSoundDriverRef()->FeedStream(&s);
    std::uint16_t volume = 0;
    WhileTimePasses(1000, [&] {
        POLL();
        CSoundDriverRef driver;
        driver->IsStreamPlaying();
        // The volume grows by 0x100 with each call and wraps to 0 after 256 of them. Its value is
        // not checked; the calls are there to meet the timer's work.
        driver->SetStreamVolume(volume += 0x100);
    });
    feeding = false;
    POLL();
    // The ring holds at most 400 ms, so with feeding switched off 600 ms are sure to run it dry.
    w.Pass(600);
    EXPECT_GE(feed->wanted, 1);
    // More than one end is allowed, because the stepper may outrun the feeding thread and drain
    // the stream during the loop as well.
    EXPECT_GE(feed->ended, 1);
    EXPECT_EQ(CSoundDriverRef()->IsStreamPlaying(), 0);
}

TEST_F(SoundThreads, TheWaveOutStreamIsFedFromItsCallbackThread) {
    w.Samples({Pcm16Mono(2205)});
    ASSERT_EQ(w.Make(SoundDevice::kWaveOut), 1);
    // The sample is loaded so that the effect refused below is turned away because of the stream
    // and not for want of data.
    w.Sample(1);
    const SoundStreamFormat format{1, 1, 0, 22050};
    // 4410 bytes are 50 ms at this format, so the 500 ms below play through about ten blocks if
    // the callback keeps up.
    ASSERT_EQ(CSoundDriverRef()->CreateStream(4410, &format, feed->Handle()), 1);
    Bytes block(4410, 0x44);
    SoundSample s;
    s.data = block.data();
    s.length = 4410;
    std::atomic<bool> feeding{true};
    std::atomic<int> fed{0};
    std::atomic<plat::DWORD> thread{0};
    feed->onWanted = [&] {
        // The thread is noted to prove that the request for data comes from the device's own
        // callback thread, which then calls back into the driver with FeedStream.
        thread = plat::GetCurrentThreadId();
        if (feeding) fed += CSoundDriverRef()->FeedStream(&s);
    };
    CSoundDriverRef()->FeedStream(&s);
    CSoundDriverRef()->FeedStream(&s);
    const SoundRequest effect = Request(w.Id(1), 0xFFFFFFFF);
    WhileTimePasses(500, [&] {
        CSoundDriverRef driver;
        driver->IsStreamPlaying();
        driver->SetStreamVolume(0x8000);
        EXPECT_EQ(driver->PlayEffect(&effect), -1) << "no effects while the stream plays";
    });
    EXPECT_GE(fed.load(), 1);
    EXPECT_EQ(thread.load(), w.devices.WaveThreadId());
    feeding = false;
    // Two buffers hold 100 ms at most, so nothing is left to play after this.
    w.Pass(200);
    EXPECT_EQ(CSoundDriverRef()->IsStreamPlaying(), 0);
}

// Without a test moving them, the devices follow the real clock by themselves.
plat::HANDLE g_fired = nullptr;
// The timer takes a plain function pointer, which cannot carry a capture, so the event to signal
// is a global.
void Fire(plat::UINT, plat::UINT, plat::DWORD_PTR, plat::DWORD_PTR, plat::DWORD_PTR) {
    plat::SetEvent(g_fired);
}
void FireWave(plat::HWAVEOUT, plat::UINT message, plat::DWORD_PTR, plat::DWORD_PTR,
              plat::DWORD_PTR) {
    // The callback is also told when the device opens and closes. Without this test the opening
    // would set the event, and the wait would end before a buffer had been played.
    if (message == plat::WOM_DONE) plat::SetEvent(g_fired);
}

TEST(NullSoundDevices, RunOnTheirOwnOnTheRealClock) {
    // The event resets itself when a wait succeeds, so the timer's signal is used up by the first
    // wait and the second one needs the buffer's own.
    g_fired = plat::CreateEventA(nullptr, 0, 0, nullptr);
    const plat::UINT timer = plat::timeSetEvent(2, 1, &Fire, 0, plat::TIME_ONESHOT);
    ASSERT_NE(timer, 0u);
    // The ten seconds are only a limit for a stuck test; the timer is due after 2 ms.
    EXPECT_EQ(plat::WaitForSingleObject(g_fired, 10000), plat::WAIT_OBJECT_0);

    plat::WAVEFORMATEX f;
    f.wFormatTag = plat::WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 11025;
    f.wBitsPerSample = 8;
    f.nBlockAlign = 1;
    f.nAvgBytesPerSec = 11025;
    plat::HWAVEOUT wave = nullptr;
    ASSERT_EQ(plat::waveOutOpen(&wave, plat::WAVE_MAPPER, &f,
                                reinterpret_cast<plat::DWORD_PTR>(&FireWave), 0,
                                plat::CALLBACK_FUNCTION),
              plat::MMSYSERR_NOERROR);
    // 8-bit wave data is unsigned with its middle at 0x80, so this is silence, and 55 bytes at
    // 11025 a second last about 5 ms.
    Bytes data(55, 0x80); // 5 ms
    plat::WAVEHDR h;
    h.lpData = reinterpret_cast<char*>(data.data());
    h.dwBufferLength = 55;
    plat::waveOutPrepareHeader(wave, &h, sizeof h);
    plat::waveOutWrite(wave, &h, sizeof h);
    EXPECT_EQ(plat::WaitForSingleObject(g_fired, 10000), plat::WAIT_OBJECT_0);
    EXPECT_TRUE(h.dwFlags & plat::WHDR_DONE);
    // The header has to be unprepared before its device is closed and before h and data go out of
    // scope.
    plat::waveOutUnprepareHeader(wave, &h, sizeof h);
    plat::waveOutClose(wave);
    plat::CloseHandle(g_fired);
}

} // namespace
