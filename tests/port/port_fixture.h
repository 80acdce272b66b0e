// What the port-layer suites share: a recorder of the trace hook, a sound driver that records
// what the sample calls ask of it, sections memory made for one test, and numbered files in
// CTR files written for the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/subsystem.h"
#include "port/numbered_data.h"
#include "port/port_calls.h"
#include "port/sections.h"
#include "sound/sound_driver.h"
#include "support/resource_test_support.h"

namespace port_test {

using kalv::testkit::Bytes;

struct TraceCall {
    int group = 0;
    std::string name;
    int status = 0;
    bool operator==(const TraceCall&) const = default;
};

// While an object lives, every call's trace lands in its list.
class TraceRecorder {
public:
    TraceRecorder() {
        s_current = this;
        g_pPortTraceHook = [](int group, const char* name, int status) {
            s_current->calls.push_back({group, name, status});
        };
    }
    ~TraceRecorder() {
        g_pPortTraceHook = nullptr;
        s_current = nullptr;
    }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // The calls by name, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const TraceCall& c : calls)
            names.push_back(c.name);
        return names;
    }

    std::vector<TraceCall> calls;

private:
    static inline TraceRecorder* s_current = nullptr;
};

// A sound driver that plays every effect on one channel and keeps what it was asked.
class RecordingDriver : public CSoundDriver {
public:
    struct VolumeCall {
        std::int32_t channel;
        std::uint16_t left;
        std::uint16_t right;
        bool operator==(const VolumeCall&) const = default;
    };

    bool ReleaseResource(ResourceId id, CMEM*) override {
        Remove(id);
        return false;
    }
    // The sample is ready as it was loaded.
    void LoadEffect(ResourceData& out, CDriverResource& resource,
                    const ResourceData& data) override {
        out = data;
        resource.SetDriverLoaded(1);
        resource.SetDriverPending(0);
    }
    std::int32_t SetVoiceVolumes(std::int32_t ch, std::uint16_t left,
                                 std::uint16_t right) override {
        volumes.push_back({ch, left, right});
        return 1;
    }
    std::int32_t SetMasterVolume(std::uint16_t, std::uint16_t) override { return 1; }
    std::int32_t SetStreamVolume(std::uint16_t volume) override {
        streamVolumes.push_back(volume);
        return streamAnswer;
    }
    std::uint16_t GetVoiceLeft(std::int32_t) override { return 0; }
    std::uint16_t GetVoiceRight(std::int32_t) override { return 0; }
    const char* GetDeviceName() override { return "recording"; }
    std::int32_t PlayQueued(CQueuedRequest&) override { return 1; }
    std::int32_t PlayEffect(const SoundRequest* request) override {
        plays.push_back(*request);
        return channel;
    }
    std::int32_t Stop(ResourceId key) override {
        stops.push_back(key);
        return 1;
    }
    std::int32_t StopAll() override { return 1; }
    std::int32_t Reset() override {
        ++resets;
        return 1;
    }
    std::int32_t AnyVoiceActive() override { return 0; }
    std::int32_t VoiceCount() override { return 8; }

    bool RecordedNothing() const {
        return plays.empty() && stops.empty() && volumes.empty() && streamVolumes.empty() &&
               resets == 0;
    }

    std::int32_t channel = 3;
    std::int32_t streamAnswer = 1;
    std::vector<SoundRequest> plays;
    std::vector<ResourceId> stops;
    std::vector<VolumeCall> volumes;
    std::vector<std::uint16_t> streamVolumes;
    int resets = 0;
};

// Sections memory of the given size for one test, given back after it.
class SectionsMemory {
public:
    explicit SectionsMemory(std::int32_t bytes = 0x100000) { SetupMM(bytes); }
    ~SectionsMemory() { ResetBuffer(); }
    SectionsMemory(const SectionsMemory&) = delete;
    SectionsMemory& operator=(const SectionsMemory&) = delete;
};

// The option store of the program with the switch "async" given on or off for one scope.
class AsyncSwitch {
public:
    explicit AsyncSwitch(bool on) {
        SubSystemManager().Options().AddSwitch("async", on ? 1 : 0, 128);
    }
    ~AsyncSwitch() { SubSystemManager().Options().RemoveSwitch("async"); }
    AsyncSwitch(const AsyncSwitch&) = delete;
    AsyncSwitch& operator=(const AsyncSwitch&) = delete;
};

// Lets go of every numbered resource and of the resource list, as the game's shut-down does.
inline void ReleaseNumberedData() {
    Qeb_RSRC::ReleaseAll();
    Qeb_RSRC::Shutdown();
    Qeb_RSRC::InstallResourceList(nullptr);
}

// A root file whose child table names `children` children C0.CTR, C1.CTR ... on drive C:;
// only the children a test writes exist, since a child opens on its first use.
class NumberedFiles {
public:
    explicit NumberedFiles(std::uint32_t children = 1) {
        kalv::testkit::CtrWriter root;
        root.Add("ROOT", ResourceType::kBinary, Bytes{0});
        for (std::uint32_t c = 0; c < children; ++c)
            root.AddChild("C:\\C" + std::to_string(c) + ".CTR");
        world.Save(root);
    }
    ~NumberedFiles() { ReleaseNumberedData(); }
    NumberedFiles(const NumberedFiles&) = delete;
    NumberedFiles& operator=(const NumberedFiles&) = delete;

    // Writes child c with binary entries of these contents (entry 1, 2 ...); its resource ids
    // have the file value c + 1.
    void Child(std::uint32_t c, const std::vector<Bytes>& entries) {
        kalv::testkit::CtrWriter child;
        for (std::size_t e = 0; e < entries.size(); ++e)
            child.Add("E" + std::to_string(e + 1), ResourceType::kBinary, entries[e]);
        world.Save(child, "C" + std::to_string(c) + ".CTR");
    }
    // Opens the root and makes the list current: its ids, then the end mark.
    void Open(const std::vector<ResourceId>& ids) {
        ASSERT_TRUE(world.Open());
        list = ids;
        list.push_back(kResourceListEnd);
        Qeb_RSRC::InstallResourceList(list.data());
    }
    // The first bytes of a section's data.
    static Bytes SectionBytes(std::int32_t section, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(SectionAddress(section));
        return p ? Bytes(p, p + n) : Bytes{};
    }
    std::string Errors() { return world.streams.error.Text(); }

    kalv::test::ResourceWorld world;
    std::vector<ResourceId> list;
};

} // namespace port_test
