// What the sound suites share: the library's memory and a resource manager over a root file of
// samples written for the test, the sound devices moved by hand on a virtual clock, the
// "Sound" subsystem started, a library window that DirectSound binds to, and a feed that
// counts what the stream asks of it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/memory_broker.h"
#include "core/sample_resource.h"
#include "core/subsystem.h"
#include "core/window.h"
#include "plat/testing/clock.h"
#include "plat/testing/sound.h"
#include "support/resource_test_support.h"
#include "sound/directsound_driver.h"
#include "sound/sound_selector.h"
#include "sound/waveout_driver.h"
#include "support/sound_subsystem.h"

namespace kalv::test {

using kalv::testkit::Bytes;
using kalv::testkit::SampleSpec;

// A sample entry of the root file: its format, its data and its own loop flag.
struct SampleEntry {
    SampleSpec spec;
    Bytes data;
    bool loop = false;
};

// A feed that counts the driver's calls and, when asked for data, may feed blocks.
class CountingFeed : public CSoundFeed {
public:
    void DataWanted() override {
        ++wanted;
        if (onWanted) onWanted();
    }
    void StreamEnded() override { ++ended; }
    CMEM* Handle() const { return CMemBroker::HandleOf(this); }

    std::atomic<int> wanted{0};
    std::atomic<int> ended{0};
    std::function<void()> onWanted;
};

class SoundWorld {
public:
    SoundWorld() {
        window = new CWindow;
        // DirectSound only needs the window's handle to bind to.
        window->hwnd = reinterpret_cast<plat::HWND>(0x5150);
        window->detached = 1;
    }
    ~SoundWorld() {
        if (g_pSoundSelector) g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0);
        window->hwnd = nullptr;
        delete window;
    }
    SoundWorld(const SoundWorld&) = delete;
    SoundWorld& operator=(const SoundWorld&) = delete;

    // Writes the samples into C:\ROOT.CTR (entries 1, 2 ...) and opens it.
    void Samples(const std::vector<SampleEntry>& samples) {
        kalv::testkit::CtrWriter w;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            kalv::testkit::TypeHeader header = kalv::testkit::SampleHeader(samples[i].spec);
            header[7] = samples[i].loop ? 1 : 0;
            w.Add("S" + std::to_string(i + 1), ResourceType::kEffect, samples[i].data, header);
        }
        resources.Save(w);
        ASSERT_TRUE(resources.Open());
    }
    static ResourceId Id(std::uint32_t entry) { return MakeResourceId(0, entry); }
    // The sample of an entry, loaded now (through the current driver, when there is one).
    CSampleResource& Sample(std::uint32_t entry) {
        CMEM* h = resources.manager->Get(Id(entry), ResourceType::kEffect, 1);
        EXPECT_NE(h, nullptr);
        return *static_cast<CSampleResource*>(ResourceOf(h));
    }
    // The driver of a device made current through the selector.
    std::int32_t Make(std::int32_t device, std::uint32_t options = SoundOption::kVolumeAndPan) {
        return g_pSoundSelector->CreateDriver(device, window, options);
    }
    // Time passes and the devices follow it.
    void Pass(plat::DWORD ms) {
        clock.Advance(ms);
        devices.Step();
    }
    std::string Errors() { return resources.Errors(); }
    std::string Reports() { return resources.streams.stream.Text(); }
    void ClearMessages() {
        resources.streams.error.Clear();
        resources.streams.stream.Clear();
    }

    plat::testing::VirtualClock clock{1000};
    plat::testing::SoundDevices devices;
    ResourceWorld resources;
    SoundSubsystem subsystem;
    CWindow* window = nullptr;
};

// A request as the port layer builds it.
inline SoundRequest Request(ResourceId sample, std::uint32_t priority = 0x7FFFFFFF,
                            std::int32_t mode = SoundMode::kEqualOrLower) {
    SoundRequest r;
    r.priority = priority;
    r.mode = mode;
    r.sample = sample;
    return r;
}

// 16-bit mono samples of a given length at 22050 Hz: 22 frames a millisecond.
inline SampleEntry Pcm16Mono(std::size_t frames, bool loop = false) {
    std::vector<std::int16_t> values(frames);
    for (std::size_t i = 0; i < frames; ++i)
        values[i] = static_cast<std::int16_t>(i * 7);
    return {{22050, true, false, false}, kalv::testkit::Pcm16(values), loop};
}

} // namespace kalv::test
