// Sound-effect samples: their header, conversion between formats, IMA ADPCM decompression and
// the waits for plays before unloading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/memory_handle.h"
#include "core/sample_resource.h"
#include "core/subsystem.h"
#include "support/resource_test_support.h"

namespace {

using kalv::testkit::Bytes;
using kalv::testkit::SampleSpec;

// Runs sound-effect samples through loading, format conversion, ADPCM decompression and unloading.
// Make stores the samples in a root file and opens it, and Sample then fetches them by entry
// number, so Make has to come first. Conversion writes into a buffer of the caller and changes the
// sample's format and size, while decompression either returns a separate block or replaces the
// sample's own data. The manager's byte count is checked around decompression, since blocks of
// different sizes change places there. The last test drives the play count through a polled
// helper, because unloading waits for plays to end.
class SampleTest : public ::testing::Test {
protected:
    // Each sample is an entry of the root file, loaded through a fake sound driver.
    void Make(const std::vector<std::pair<SampleSpec, Bytes>>& samples) {
        kalv::testkit::CtrWriter w;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The sample at index i becomes entry i + 1, which is the number Sample takes.
            w.Add("S" + std::to_string(i), ResourceType::kEffect, samples[i].second,
                  kalv::testkit::SampleHeader(samples[i].first));
        }
        world.Save(w);
        ASSERT_TRUE(world.Open());
    }
    // Passing 0 leaves the data unloaded, for tests of the header alone or of what happens at the
    // moment of loading.
    CSampleResource& Sample(std::uint32_t entry, std::int32_t loadNow = 1) {
        CMEM* h = world.manager->Get(MakeResourceId(0, entry), ResourceType::kEffect, loadNow);
        EXPECT_NE(h, nullptr);
        return *static_cast<CSampleResource*>(ResourceOf(h));
    }
    // The bytes are copied while the lock is held, so the result stays valid after the block is
    // freed.
    static Bytes BlockBytes(CMEM* block, std::uint32_t size) {
        CMemLock data(block);
        return Bytes(data.get<std::uint8_t>(), data.get<std::uint8_t>() + size);
    }
    // Copying avoids reading 16-bit values through a byte pointer. An odd last byte would be
    // dropped.
    static std::vector<std::int16_t> Samples16(const Bytes& bytes) {
        std::vector<std::int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }

    kalv::test::ResourceWorld world;
    kalv::test::CurrentDriver<kalv::test::FakeSoundDriver> sound{g_hSoundDriver};
};

TEST_F(SampleTest, HeaderAndConvertedSizes) {
    Make({{{22050, false, false, false}, Bytes(1001, 0x80)},
          {{11025, true, true, true}, Bytes(8, 0)}});
    CSampleResource& adpcm = Sample(2, 0);
    EXPECT_TRUE(adpcm.HeaderTaken());
    EXPECT_TRUE(adpcm.IsAdpcm());
    EXPECT_EQ(adpcm.Format(), (SampleFormat{1, 1, 11025}));

    // One 8-bit mono frame is one byte, so the source has 1001 frames. At the same rate in 16-bit
    // stereo they take 1001 * 4 = 4004 bytes; at twice the rate in 16-bit mono, 2002 * 2 = 4004 as
    // well. Frames are truncated before they are multiplied by the frame size.
    CSampleResource& pcm = Sample(1);
    const struct {
        SampleFormat target;
        std::uint32_t bytes;
    } cases[] = {
        {{0, 0, 11025}, 500}, // 500.5 frames, truncated
        {{0, 0, 22050}, 1001}, {{1, 1, 22050}, 4004},
        {{1, 0, 44100}, 4004}, {{0, 1, 8000}, 2 * 363}, // 1001 / 22050 * 8000 = 363.17
    };
    for (const auto& c : cases)
        EXPECT_EQ(pcm.ConvertedSize(c.target), c.bytes) << c.target.rate;
}

// Averages are truncated: 50 and 61 give 55. Eight-bit samples are centred on 128, so 0xFF becomes
// (255 - 128) * 256 = 32512, and back again 256 becomes 1 + 128 = 129.
TEST_F(SampleTest, ConvertChangesRateWidthAndChannels) {
    const Bytes pcm16 = kalv::testkit::Pcm16({0, 32767, -32768, 256});
    const Bytes stereo16 = kalv::testkit::Pcm16({100, -5, 200, -6});
    struct Case {
        const char* what;
        SampleSpec source;
        Bytes data;
        SampleFormat target;
        // The output size is given and need not match the length of the source. Three frames at
        // half rate fill one byte of three, while three frames at four times the rate would need
        // 12 bytes and are cut at 5.
        std::uint32_t newSize;
        Bytes expected;
    } cases[] = {
        {"half rate averages pairs",
         {22050, false, false, false},
         {10, 20, 30, 40, 50, 61},
         {0, 0, 11025},
         3,
         {15, 35, 55}},
        {"double rate repeats",
         {11025, false, false, false},
         {10, 20},
         {0, 0, 22050},
         4,
         {10, 10, 20, 20}},
        {"8 to 16 bits",
         {22050, false, false, false},
         {0x80, 0xFF, 0x00},
         {1, 0, 22050},
         6,
         kalv::testkit::Pcm16({0, 32512, -32768})},
        {"16 to 8 bits", {22050, true, false, false}, pcm16, {0, 0, 22050}, 4, {128, 255, 0, 129}},
        {"mono feeds both channels",
         {22050, false, false, false},
         {1, 2},
         {0, 1, 22050},
         4,
         {1, 1, 2, 2}},
        {"a mono target takes the left",
         {22050, true, true, false},
         stereo16,
         {1, 0, 22050},
         4,
         kalv::testkit::Pcm16({100, 200})},
        // Three source frames make one frame at half the rate; the rest of a larger output is
        // silence, never a frame averaged from past the data.
        {"the source's end",
         {22050, false, false, false},
         {10, 20, 30},
         {0, 0, 11025},
         3,
         {15, 128, 128}},
        {"never past the output",
         {11025, false, false, false},
         {7, 9, 11},
         {0, 0, 44100},
         5,
         {7, 7, 7, 7, 9}},
    };
    std::vector<std::pair<SampleSpec, Bytes>> samples;
    for (const auto& c : cases)
        samples.push_back({c.source, c.data});
    Make(samples);
    std::uint32_t entry = 1;
    for (const auto& c : cases) {
        CSampleResource& sample = Sample(entry++);
        // Exactly the new size, so that a write past it is caught.
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[c.newSize]);
        ASSERT_EQ(sample.Convert(c.target, out.get(), c.newSize), 1) << c.what;
        EXPECT_EQ(Bytes(out.get(), out.get() + c.newSize), c.expected) << c.what;
        EXPECT_EQ(sample.Format(), c.target) << c.what;
        EXPECT_EQ(sample.GetSize(), c.newSize) << c.what;
    }
    // Its own format: nothing to do.
    CSampleResource& first = Sample(1);
    // The sample was already converted to 11025 Hz in the loop, and that is now its own format.
    // Convert reports success and leaves the buffer alone.
    std::uint8_t untouched[2] = {0xEE, 0xEE};
    EXPECT_EQ(first.Convert(first.Format(), untouched, 2), 1);
    EXPECT_EQ(untouched[0], 0xEE);
}

TEST_F(SampleTest, AdpcmDecompressesToFourTimesItsSize) {
    std::vector<std::int16_t> signal;
    for (int i = 0; i < 2000; ++i)
        signal.push_back(static_cast<std::int16_t>(6000 * std::sin(i / 11.0)));
    const Bytes packed = kalv::testkit::AdpcmData(signal, false);
    ASSERT_EQ(packed.size(), 1000u);
    Make({{{22050, true, false, true}, packed},
          {{22050, true, false, true}, {0x77, 0x00}},
          {{22050, false, false, true}, {0x77, 0x77}}});

    // The known start of a fresh decoder: 0x77 gives 11 and 41. Each whole decode has a state
    // of its own, so two decodes agree.
    CSampleResource& known = Sample(2);
    // The first nibble 7 meets step 7: 7 + 3 + 1 + 0 = 11. The step index then rises by 8 to step
    // 16, and the second 7 adds 16 + 8 + 4 + 2 = 30, giving 41.
    CMEM* a = known.Decompress(0);
    CMEM* b = known.Decompress(0);
    ASSERT_TRUE(a && b);
    const auto first = Samples16(BlockBytes(a, 8));
    EXPECT_EQ(first[0], 11);
    EXPECT_EQ(first[1], 41);
    EXPECT_EQ(BlockBytes(a, 8), BlockBytes(b, 8));
    EXPECT_TRUE(known.IsStillPacked()) << "without replace the sample keeps its data";
    for (CMEM* block : {a, b}) {
        // Without replace the block belongs to the caller, who also gives back the bytes counted
        // for it. If the 8 bytes were not released, the exact totals checked below would be too
        // high.
        world.manager->ReleaseBytes(8);
        world.manager->Free(block);
    }

    CSampleResource& sample = Sample(1);
    EXPECT_EQ(world.manager->BytesUsed(), 2u + 1000u);
    ASSERT_NE(sample.Decompress(1), nullptr);
    EXPECT_EQ(sample.GetSize(), 4000u);
    EXPECT_FALSE(sample.IsStillPacked());
    EXPECT_EQ(world.manager->BytesUsed(), 2u + 4000u) << "the packed block went back";
    const auto decoded = Samples16(kalv::test::ResourceWorld::DataOf(sample));
    ASSERT_EQ(decoded.size(), signal.size());
    double error = 0;
    // The decoder starts with a tiny step and needs some samples to catch up with the signal, so
    // the first 100 are left out of the mean error.
    for (std::size_t i = 100; i < signal.size(); ++i)
        error += std::abs(decoded[i] - signal[i]);
    EXPECT_LT(error / (signal.size() - 100), 200.0) << "the decoded signal follows the original";

    sample.Unload();
    EXPECT_EQ(sample.GetSize(), 1000u) << "the packed size again";
    EXPECT_EQ(world.manager->BytesUsed(), 2u);
    sample.LoadNow();
    EXPECT_TRUE(sample.IsStillPacked());
    EXPECT_EQ(kalv::test::ResourceWorld::DataOf(sample), packed);

    // An 8-bit sample marked packed has nothing to decode to: silence, four times the size.
    CSampleResource& narrow = Sample(3);
    ASSERT_NE(narrow.Decompress(1), nullptr);
    EXPECT_EQ(kalv::test::ResourceWorld::DataOf(narrow), Bytes(8, 0));
}

// Ends one play at each POLL, ahead of every library subsystem.
class PlayEnder : public CSubSystemInit {
public:
    explicit PlayEnder(CSampleResource& sample)
        : CSubSystemInit("Play Ender", -1000, -1000), m_sample(sample) {}
    // The helper is a local of the test, so it has to leave the manager before it is destroyed, or
    // a later poll would reach a dead object.
    ~PlayEnder() override { SubSystemManager().Remove(this); }
    int _Poll() override {
        ++polls;
        // Polls may go on after the last play has ended, so the count is not lowered below 0.
        if (m_sample.PlayCount() != 0) m_sample.LowerPlayCount();
        return 1;
    }
    int polls = 0;

private:
    CSampleResource& m_sample;
};

TEST_F(SampleTest, PlaysEndBeforeTheSampleUnloadsAndWaitingPlaysAreRetried) {
    Make({{{22050, false, false, false}, Bytes(16, 0x80)}});
    CSampleResource& sample = Sample(1, 0);
    EXPECT_FALSE(sample.IsResident());
    // This play is raised before there is any data. Loading runs the driver's queue once for it,
    // and the play still counts afterwards, so the next raise makes two.
    sample.RaisePlayCount();
    sample.LoadNow();
    EXPECT_EQ(sound.driver->queueRuns, 1) << "a play was waiting for the data";
    EXPECT_FALSE(sample.StopFlag());

    sample.RaisePlayCount();
    // Unload polls until the play count is 0, and nothing else in this test lowers it, so the
    // helper has to be in place first. Two plays take two polls.
    PlayEnder ender(sample);
    sample.Unload();
    EXPECT_EQ(ender.polls, 2);
    EXPECT_TRUE(sample.StopFlag()) << "no new play starts";
    EXPECT_FALSE(sample.IsResident());
    sample.LoadNow();
    EXPECT_FALSE(sample.StopFlag()) << "loaded again, it may play again";
    EXPECT_EQ(sound.driver->queueRuns, 1);
}

} // namespace
