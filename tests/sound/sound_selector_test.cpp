// The sound selector: the driver of each device number, DirectSound refused and waveOut taken
// in its place, the "Sound" subsystem, and the forwarders with and without a driver.
#include <gtest/gtest.h>

#include "plat/testing/modules.h"
#include "support/sound_fixture.h"

namespace {

using namespace kalv::test;
using plat::testing::SoundDevices;

// gtest builds a new fixture for each test, so a device offered or a fault armed through w lasts
// for one test only. A test that makes several selections has to undo its own settings between
// them.
class SoundSelector : public ::testing::Test {
protected:
    SoundWorld w;
};

TEST_F(SoundSelector, DirectSoundFromVersion42) {
    // 4.2 is the lowest version this test file sees accepted; the refusal cases below use 4.1 and
    // 3.9. The third number turns up only at the end of the device name.
    w.devices.OfferDirectSound(4, 2, 95);
    // This is an ASSERT because the lines below go through the selector and the driver handle,
    // which are of use only once a driver is made.
    ASSERT_EQ(w.Make(SoundDevice::kDirectSound), 1);
    EXPECT_EQ(g_pSoundSelector->Device(), SoundDevice::kDirectSound);
    EXPECT_STREQ(SoundGetDeviceName(), "Direct Sound Version 4.2.95");
    // The name is reported as a line of its own, apart from the errors, so a successful selection
    // leaves the error text empty.
    EXPECT_EQ(w.Reports(), "Direct Sound Version 4.2.95\n");
    EXPECT_EQ(w.Errors(), "");
    EXPECT_EQ(SoundVoiceCount(), 8);
    // Bound to the window at priority level; the primary buffer plays in the best format.
    const auto ds = w.devices.DirectSound();
    EXPECT_EQ(ds.window, w.window->hwnd);
    EXPECT_EQ(ds.level, plat::DSSCL_PRIORITY);
    // The checks that follow dereference the primary buffer, so the test has to end here if there
    // is none.
    ASSERT_TRUE(ds.Primary());
    EXPECT_TRUE(ds.Primary()->playing);
    EXPECT_EQ(ds.Primary()->format.nSamplesPerSec, 44100u);
    EXPECT_EQ(ds.Primary()->format.wBitsPerSample, 16);
    EXPECT_EQ(ds.Primary()->format.nChannels, 2);
    // Between calls the driver's memory may move.
    EXPECT_EQ(g_hSoundDriver.load()->LockCount(), 0);
}

// A DirectSound that cannot be used leaves no driver and nothing of itself; waveOut is taken.
TEST_F(SoundSelector, DirectSoundRefusedAtEachStepFallsBackToWaveOut) {
    // Each row breaks one more step on the way to a working DirectSound driver: the library, its
    // version, the object, the cooperative level, the primary buffer, its format and its play. The
    // errors field is the whole text expected, so the empty one says that a missing library is
    // passed over in silence.
    struct Case {
        const char* what;
        std::function<void(SoundDevices&)> setUp;
        const char* errors;
    } cases[] = {
        {"no DSOUND.DLL", [](SoundDevices&) {}, ""},
        {"version 4.1", [](SoundDevices& d) { d.OfferDirectSound(4, 1); },
         "Direct Sound version too old\nDefaulting to windows sound device\n"},
        {"version 3.9", [](SoundDevices& d) { d.OfferDirectSound(3, 9); },
         "Direct Sound version too old\nDefaulting to windows sound device\n"},
        {"create",
         [](SoundDevices& d) {
             d.OfferDirectSound(4, 2);
             d.Fail("DirectSoundCreate", 1, plat::DSERR_NODRIVER);
         },
         "Direct Sound Create failed: DSERR_NODRIVER\n"},
        {"cooperative level",
         [](SoundDevices& d) {
             d.OfferDirectSound(4, 2);
             d.Fail("SetCooperativeLevel", 1, plat::DSERR_ALLOCATED);
         },
         "Effect Buffer Set Cooperative Level failed: DSERR_ALLOCATED\n"},
        {"primary buffer",
         [](SoundDevices& d) {
             d.OfferDirectSound(4, 2);
             d.Fail("CreateSoundBuffer", 1, plat::DSERR_OUTOFMEMORY);
         },
         "Primary Sound Buffer failed: DSERR_OUTOFMEMORY\n"},
        {"no format",
         [](SoundDevices& d) {
             d.OfferDirectSound(4, 2);
             // Mono, 8000 Hz and 8-bit is made the only format the primary buffer takes. The
             // driver does not try it, so it runs out of formats and gives up.
             plat::WAVEFORMATEX odd;
             odd.nChannels = 1;
             odd.nSamplesPerSec = 8000;
             odd.wBitsPerSample = 8;
             d.SetPrimaryFormats({odd});
         },
         "Unable to support any format on the Direct Sound Device\n"},
        {"primary play",
         [](SoundDevices& d) {
             d.OfferDirectSound(4, 2);
             d.Fail("Play", 1, plat::DSERR_BUFFERLOST);
         },
         "Primary Sound Buffer play: DSERR_BUFFERLOST\n"},
    };
    // The rows share one SoundWorld, so whatever a row sets has to be undone at the bottom of the
    // loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp(w.devices);
        // A refusal answers 0 and is not replaced by waveOut on its own; the caller makes that
        // second selection, as the ASSERT on kWaveOut does further down.
        EXPECT_EQ(w.Make(SoundDevice::kDirectSound), 0);
        EXPECT_EQ(g_hSoundDriver.load(), nullptr);
        EXPECT_EQ(g_pSoundSelector->Device(), SoundDevice::kNone);
        EXPECT_EQ(w.Errors(), c.errors);
        // A failure at a late step has to undo the earlier ones. When the primary buffer will not
        // play, for example, the buffer, the DirectSound object and the loaded library must all be
        // given up again.
        EXPECT_EQ(w.devices.DirectSound().devices, 0);
        EXPECT_TRUE(w.devices.DirectSound().buffers.empty());
        EXPECT_EQ(plat::testing::ModuleLoadCount("DSOUND.DLL"), 0);
        // Nothing is cleaned up between the two selections, so this also shows that the failed one
        // does not stand in the way of the next.
        ASSERT_EQ(w.Make(SoundDevice::kWaveOut), 1);
        EXPECT_STREQ(SoundGetDeviceName(), "Standard Windows Sound Device");
        EXPECT_EQ(SoundVoiceCount(), 1);
        // Dropping the waveOut driver here lets the next row start with no driver, as the first
        // one did.
        EXPECT_EQ(g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0), 1);
        w.devices.WithdrawDirectSound();
        // The empty list lifts the limit set by the "no format" row. The row after it must get
        // past the choice of format to fail in Play.
        w.devices.SetPrimaryFormats({});
        w.ClearMessages();
    }
}

TEST_F(SoundSelector, ThePrimaryBufferTakesTheBestFormatItAccepts) {
    w.devices.OfferDirectSound(4, 2);
    // a is mono 8-bit at 22050 Hz. b starts as a copy and becomes mono 16-bit at 11025 Hz, so each
    // format beats the other in one respect and the result shows which one counts first. Here
    // depth goes before rate, while the waveOut driver's choice puts rate before depth.
    plat::WAVEFORMATEX a;
    a.nChannels = 1;
    a.nSamplesPerSec = 22050;
    a.wBitsPerSample = 8;
    plat::WAVEFORMATEX b = a;
    b.nSamplesPerSec = 11025;
    b.wBitsPerSample = 16;
    w.devices.SetPrimaryFormats({a, b});
    ASSERT_EQ(w.Make(SoundDevice::kDirectSound), 1);
    const auto primary = w.devices.DirectSound().Primary();
    EXPECT_EQ(primary->format.nSamplesPerSec, 11025u) << "16-bit 11025 Hz before 8-bit 22050 Hz";
    EXPECT_EQ(primary->format.wBitsPerSample, 16);
}

TEST_F(SoundSelector, WaveOutWithoutAUsableDevice) {
    // No device at all, and then a device that offers no format, are both refused without a
    // message. The error text is checked before the third case, which does report.
    w.devices.SetWaveDevices({});
    EXPECT_EQ(w.Make(SoundDevice::kWaveOut), 0);
    w.devices.SetWaveDevices({{"No formats", 0, 0}});
    EXPECT_EQ(w.Make(SoundDevice::kWaveOut), 0);
    EXPECT_EQ(w.Errors(), "");
    w.devices.SetWaveDevices({plat::testing::WaveDeviceSpec{}});
    // The default device is good enough to be chosen, so the selection gets as far as opening it
    // and fails there. kWaveOutToo leads to the waveOut driver as well, as the message shows.
    w.devices.Fail("waveOutOpen", 1, plat::MMSYSERR_ALLOCATED);
    EXPECT_EQ(w.Make(SoundDevice::kWaveOutToo), 0);
    EXPECT_EQ(w.Errors(), "Standard Wave device in use by another application - no sound device "
                          "available\n");
    EXPECT_EQ(g_hSoundDriver.load(), nullptr);
}

TEST_F(SoundSelector, DeviceNumbersAndTheirDrivers) {
    // A number without a driver is refused with the number in the message.
    EXPECT_EQ(w.Make(4), 0);
    EXPECT_EQ(w.Errors(), "Invalid Sound device driver specified : 4\n");
    EXPECT_EQ(g_hSoundDriver.load(), nullptr);
    // Selecting no device succeeds and leaves the handle null, so a result of 1 does not by itself
    // mean that there is a driver.
    EXPECT_EQ(w.Make(SoundDevice::kNone), 1);
    EXPECT_EQ(g_hSoundDriver.load(), nullptr);

    ASSERT_EQ(w.Make(SoundDevice::kWaveOut), 1);
    CMEM* driver = g_hSoundDriver.load();
    // The null window does no harm here because selecting the current device changes nothing. The
    // unchanged handle shows that the driver was not built anew.
    EXPECT_EQ(g_pSoundSelector->SelectDevice(SoundDevice::kWaveOut, nullptr, 0), 1);
    EXPECT_EQ(g_hSoundDriver.load(), driver) << "the current device: nothing changes";
    // DirectSound cannot be selected without a window: it fails and leaves no driver.
    w.devices.OfferDirectSound(4, 5);
    // The waveOut driver is given up and does not come back when its successor fails. A caller
    // that gets 0 has to select again to have any sound.
    EXPECT_EQ(g_pSoundSelector->SelectDevice(SoundDevice::kDirectSound, nullptr, 0), 0);
    EXPECT_EQ(g_hSoundDriver.load(), nullptr);
    EXPECT_TRUE(w.devices.WaveOuts().empty());
    EXPECT_EQ(w.devices.DirectSound().devices, 0);
}

TEST_F(SoundSelector, WithoutADriverEverythingIsSilent) {
    // No driver was selected in this test, so each call below must give its quiet answer: -1 for a
    // play that got no voice, 0 for counts and states, and null for the name.
    SoundRequest request;
    request.sample = w.Id(1);
    EXPECT_EQ(g_pEffectPlayer->Play(&request), -1);
    EXPECT_EQ(SoundVoiceCount(), 0);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 0);
    EXPECT_EQ(SoundStop(w.Id(1)), 0);
    EXPECT_EQ(SoundAnyVoiceActive(), 0);
    EXPECT_EQ(SoundGetDeviceName(), nullptr);
    SoundReset();
    // With no driver there is nothing to bind, and that counts as success. The same call answers 0
    // when a DirectSound driver is there and the window has no handle.
    EXPECT_EQ(g_pSoundSelector->SetWindow(w.window), 1);
    EXPECT_EQ(w.subsystem.Object()->_Poll(), 0);
}

TEST_F(SoundSelector, TheDisplaysWindowMovesDirectSoundsBinding) {
    w.devices.OfferDirectSound(4, 5);
    ASSERT_EQ(w.Make(SoundDevice::kDirectSound), 1);
    CWindow* other = new CWindow;
    // The value stands for no real window; it only has to be one the test can recognise in the
    // device's record.
    other->hwnd = reinterpret_cast<plat::HWND>(0x6160);
    other->detached = 1;
    EXPECT_EQ(g_pSoundSelector->SetWindow(other), 1);
    EXPECT_EQ(w.devices.DirectSound().window, other->hwnd);
    other->hwnd = nullptr;
    EXPECT_EQ(g_pSoundSelector->SetWindow(other), 0) << "no Windows window to bind to";
    delete other;
}

TEST_F(SoundSelector, TheSubsystemServicesTheDriverAndNeverEndsAPoll) {
    w.devices.OfferDirectSound(4, 5);
    w.Samples({Pcm16Mono(2205)});
    ASSERT_EQ(w.Make(SoundDevice::kDirectSound), 1);
    w.Sample(1);
    SoundRequest request = Request(w.Id(1));
    ASSERT_EQ(g_pEffectPlayer->Play(&request), 1);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 1);
    // The sample has 2205 frames at 22050 Hz, which is 100 ms, so the device has played all of it
    // by now. The driver still calls it playing because it looks at its buffers only when it is
    // serviced.
    w.Pass(100);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 1) << "until a service sees it end";
    // The poll is what services the driver. It must answer 0 even though a sound has just ended,
    // since the subsystem is not to cut a poll short.
    EXPECT_EQ(SubSystemManager().Poll(), 0);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 0);
    EXPECT_EQ(SoundAnyVoiceActive(), 0);
}

} // namespace
