// The film-audio stream of both drivers: blocks fed into chunks, playback starting once the
// chunks are filled, the feed asked for more as chunks play, the underrun that stops it, IMA
// ADPCM blocks decoded with the stream's own state, and the stream stopped and closed.
#include <gtest/gtest.h>

#include <cmath>

#include "support/sound_fixture.h"
#include "testkit/resource_data.h"

namespace {

using namespace kalv::test;

// 22050 Hz 16-bit stereo: 8820 bytes are 100 ms.
constexpr SoundStreamFormat kStereo16{1, 1, 0, 22050};
// 22050 frames x 2 channels x 2 bytes is 88200 bytes a second. A block of this size fills one
// chunk exactly, so each Pass(100) in these tests plays one chunk.
constexpr std::uint32_t kChunk = 8820;

// Every byte has the same value, so any single byte read back from a device buffer tells which
// block was written there.
Bytes Filled(std::uint32_t bytes, std::uint8_t value) {
    return Bytes(bytes, value);
}

// The sample points into data and copies nothing, so the caller's bytes must outlive each use of
// it. The reference to a non-const vector keeps temporaries out. For packed data both flags are
// set.
SoundSample Block(Bytes& data, bool packed = false) {
    SoundSample s;
    s.data = data.data();
    s.length = static_cast<std::uint32_t>(data.size());
    s.adpcm = packed ? 1 : 0;
    s.packed = packed ? 1 : 0;
    return s;
}

// A sine of amplitude 7000, well inside 16 bits, with a period of about 82 samples. It changes all
// the time, so an ADPCM block decoded from the wrong starting state gives other samples than the
// right one.
std::vector<std::int16_t> Signal(std::size_t n) {
    std::vector<std::int16_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int16_t>(7000 * std::sin(i / 13.0));
    return v;
}

class StreamTest : public ::testing::Test {
protected:
    // The stream holds the feed's handle, so it has to go before the feed is deleted. This body
    // runs before the member w is destroyed, so the driver can still be reached. The condition
    // covers a test whose SetUp got no driver.
    ~StreamTest() override {
        if (CSoundDriverRef driver{}) driver->DestroyStream();
        delete feed;
    }
    // Answers 1 when the stream takes the block and 0 when it has no room for it. The SoundSample
    // is a local, so the driver cannot hold on to its address after the call.
    std::int32_t Feed(Bytes& data, bool packed = false) {
        SoundSample s = Block(data, packed);
        return CSoundDriverRef()->FeedStream(&s);
    }
    std::int32_t Playing() { return CSoundDriverRef()->IsStreamPlaying(); }

    SoundWorld w;
    CountingFeed* feed = new CountingFeed;
    // Block i is filled with the value i + 1, so blocks[4] shows up in a buffer as 5.
    Bytes blocks[6] = {Filled(kChunk, 1), Filled(kChunk, 2), Filled(kChunk, 3),
                       Filled(kChunk, 4), Filled(kChunk, 5), Filled(kChunk, 6)};
};

class DirectSoundStream : public StreamTest {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on an open,
    // empty stream with chunks of 100 ms.
    void SetUp() override {
        w.devices.OfferDirectSound(4, 5);
        ASSERT_EQ(w.Make(SoundDevice::kDirectSound), 1);
        ASSERT_EQ(CSoundDriverRef()->CreateStream(kChunk, &kStereo16, feed->Handle()), 1);
    }
    // The stream's buffer is taken to be the last secondary buffer made. With none there, an empty
    // record is returned, since back() must not be called on an empty vector.
    plat::testing::SoundBufferInfo StreamBuffer() {
        const auto buffers = w.devices.DirectSound().Secondary();
        return buffers.empty() ? plat::testing::SoundBufferInfo{} : buffers.back();
    }
};

TEST_F(DirectSoundStream, PlaysOnceFourChunksAreFilled) {
    const auto made = StreamBuffer();
    EXPECT_EQ(made.bytes, 4 * kChunk);
    EXPECT_EQ(made.flags, plat::DSBCAPS_CTRLVOLUME | plat::DSBCAPS_CTRLPAN);
    // Three of the four chunks are not enough to start. The fourth block starts the buffer, and it
    // loops because the chunks are used over and over as a ring.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Feed(blocks[i]), 1);
    EXPECT_EQ(Playing(), 0);
    EXPECT_FALSE(StreamBuffer().playing);
    ASSERT_EQ(Feed(blocks[3]), 1);
    EXPECT_EQ(Playing(), 1);
    EXPECT_TRUE(StreamBuffer().playing);
    EXPECT_TRUE(StreamBuffer().looping);
    EXPECT_EQ(Feed(blocks[4]), 0) << "no room: nothing changes";
    // The value at byte 100 of each chunk names its block: 1, 2, 3 and 4 at offsets 100, 8920,
    // 17740 and 26560.
    const auto data = StreamBuffer().data;
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(data[i * kChunk + 100], i + 1);
    // Half a chunk's playing time, at half that resolution.
    const auto timers = w.devices.Timers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].delay, 50u);
    EXPECT_EQ(timers[0].resolution, 25u);
    EXPECT_TRUE(timers[0].periodic);
}

TEST_F(DirectSoundStream, PlayedChunksMakeRoomAndRunningDryStopsIt) {
    for (int i = 0; i < 4; ++i)
        Feed(blocks[i]);
    // The callback would feed the block of value 5. It is set before any time passes, so it would
    // run as soon as the stream asked for data.
    feed->onWanted = [&] { Feed(blocks[4]); };
    w.Pass(100);
    // After 100 ms chunk 1 has been played. This block of value 6 takes its place, and the ring is
    // full again, which is why the next feed is refused and the service after it asks for nothing.
    EXPECT_EQ(Feed(blocks[5]), 1) << "the first chunk played: room for one";
    EXPECT_EQ(Feed(blocks[5]), 0);
    SoundAnyVoiceActive();
    EXPECT_EQ(feed->wanted, 0) << "asked only while there is room";
    w.Pass(100);
    // At 200 ms chunk 2 is free as well. The poll asks the feed once, the callback fills the
    // chunk, and with no room left there is no second request.
    SubSystemManager().Poll();
    EXPECT_EQ(feed->wanted, 1);
    EXPECT_EQ(StreamBuffer().data[kChunk + 100], 5) << "the block it fed went into chunk 2";
    feed->onWanted = nullptr;
    // Fed no more, the stream plays out its four chunks and stops.
    w.Pass(350);
    // At 200 ms the ring held chunks 3 and 4 and the refilled 1 and 2, which is 400 ms of sound.
    // After 350 of them 50 ms are left; the next 50 use them up, and the end is told to the feed
    // once.
    EXPECT_EQ(Playing(), 1);
    EXPECT_EQ(feed->ended, 0);
    w.Pass(50);
    EXPECT_EQ(Playing(), 0);
    EXPECT_EQ(feed->ended, 1);
    EXPECT_FALSE(StreamBuffer().playing);
    // Filled again, it plays again.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Feed(blocks[i]), 1);
    EXPECT_EQ(Playing(), 1);
}

TEST_F(DirectSoundStream, PackedBlocksDecodeWithTheStreamsOwnState) {
    // The fixture has opened a stereo stream, which has to go before this test opens one of its
    // own.
    CSoundDriverRef()->DestroyStream();
    const SoundStreamFormat mono{0, 1, 1, 22050};
    // 1000 stored bytes decode to 4000.
    ASSERT_EQ(CSoundDriverRef()->CreateStream(1000, &mono, feed->Handle()), 1);
    // ADPCM stores two 16-bit samples in a byte, so 4000 samples pack into 2000 bytes. Cut in the
    // middle, each half is one chunk of 1000 bytes and decodes to 4000.
    Bytes packed = kalv::testkit::AdpcmData(Signal(4000), false);
    Bytes first(packed.begin(), packed.begin() + 1000);
    Bytes second(packed.begin() + 1000, packed.end());
    ASSERT_EQ(Feed(first, true), 1);
    ASSERT_EQ(Feed(second, true), 1);
    // The two blocks decode as one signal from a fresh state.
    Bytes whole(8000);
    // The expected bytes come from decoding both halves in one go. If the driver began the second
    // block from a fresh state, the last 4000 bytes would differ.
    SoundSample all = Block(packed, true);
    all.DecodeTo(whole.data());
    const auto data = StreamBuffer().data;
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8000), whole);
}

TEST_F(DirectSoundStream, ABlockShortOfAChunkEndsInSilenceAndAnEmptyOneIsNotCounted) {
    Bytes empty;
    // An empty block is accepted, so the caller gets no refusal, but it fills no chunk.
    EXPECT_EQ(Feed(empty), 1);
    Bytes shortBlock(100, 9);
    EXPECT_EQ(Feed(shortBlock), 1);
    // The short block and these three make four. Had the empty one counted, the ring would have
    // been full one block earlier.
    for (int i = 0; i < 3; ++i)
        Feed(blocks[i]);
    EXPECT_EQ(Playing(), 1) << "four counted chunks";
    const auto data = StreamBuffer().data;
    // Byte 99 is the last one fed. From byte 100 the rest of the chunk is written as zero, which
    // is silence in 16-bit sound, so the short block still takes up a whole chunk of playing time.
    EXPECT_EQ(data[99], 9);
    EXPECT_EQ(data[100], 0);
}

TEST_F(DirectSoundStream, AChunkThatCannotBeLockedResetsTheStream) {
    Feed(blocks[0]);
    w.devices.Fail("Lock", 1, plat::DSERR_BUFFERLOST);
    // The feed answers 1 in spite of the failed lock, because the driver starts over and writes
    // the same block into the first chunk. The earlier block is lost, so 2 has replaced 1 there.
    EXPECT_EQ(Feed(blocks[1]), 1);
    EXPECT_EQ(w.Errors(), "Cannot lock, still playing [DSERR_BUFFERLOST]...\n");
    EXPECT_EQ(StreamBuffer().data[100], 2) << "written again from the first chunk";
    // After the reset only the second block counts, so three more are needed to reach the four
    // that start the stream.
    for (int i = 2; i < 5; ++i)
        Feed(blocks[i]);
    EXPECT_EQ(Playing(), 1);
}

TEST_F(DirectSoundStream, StopAllAndDestroyEndTheStreamAndItsTimer) {
    for (int i = 0; i < 4; ++i)
        Feed(blocks[i]);
    // SoundReset stops the stream along with the effects and ends its timer, but the stream's
    // buffer stays until DestroyStream, as the next lines show.
    SoundReset();
    EXPECT_EQ(Playing(), 0);
    EXPECT_FALSE(StreamBuffer().playing);
    EXPECT_TRUE(w.devices.Timers().empty());
    // This is longer than the 400 ms the ring can hold, so a stream still running would have gone
    // dry and told its feed.
    w.Pass(1000);
    EXPECT_EQ(feed->ended, 0) << "a stop is no underrun";
    EXPECT_EQ(CSoundDriverRef()->DestroyStream(), 1);
    EXPECT_TRUE(w.devices.DirectSound().Secondary().empty());
    // A destroyed stream must ask for nothing more, even when the driver is serviced.
    SubSystemManager().Poll();
    EXPECT_EQ(feed->wanted, 0);
}

class WaveOutStream : public StreamTest {
protected:
    // Only the driver is made here. Each test opens the stream itself, since one needs effects
    // playing first and another needs the opening to fail.
    void SetUp() override { ASSERT_EQ(w.Make(SoundDevice::kWaveOut), 1); }
    std::vector<plat::testing::WaveOutInfo> Waves() { return w.devices.WaveOuts(); }
};

TEST_F(WaveOutStream, OpeningItStopsTheEffectsAndKeepsThemOut) {
    w.Samples({Pcm16Mono(22050)});
    w.Sample(1);
    const SoundRequest first = Request(w.Id(1));
    ASSERT_EQ(g_pEffectPlayer->Play(&first), 1);
    // This request does not take the voice from the one playing, so it gets -1 and waits in the
    // queue. The test needs one effect playing and one waiting when the stream opens.
    SoundRequest waiting = Request(w.Id(1), 0x7FFFFFF5);
    ASSERT_EQ(g_pEffectPlayer->Play(&waiting), -1);
    ASSERT_EQ(CSoundDriverRef()->CreateStream(kChunk, &kStereo16, feed->Handle()), 1);
    EXPECT_EQ(SoundIsPlaying(0), 0);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 0) << "the waiting request went too";
    ASSERT_EQ(Feed(blocks[0]), 1);
    // Even the largest possible value does not get an effect past an open stream.
    SoundRequest later = Request(w.Id(1), 0xFFFFFFFF);
    EXPECT_EQ(g_pEffectPlayer->Play(&later), -1);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 0) << "refused and not queued";
}

TEST_F(WaveOutStream, EachBlockPlaysAtOnceAndEachBufferBackAsksForTheNext) {
    ASSERT_EQ(CSoundDriverRef()->CreateStream(kChunk, &kStereo16, feed->Handle()), 1);
    Bytes empty;
    // As with DirectSound, an empty block is accepted and starts nothing.
    EXPECT_EQ(Feed(empty), 1);
    EXPECT_EQ(Playing(), 0);
    // One block is enough to start here, while the DirectSound stream waits for four. There are
    // two buffers, so a third block is refused until one comes back.
    ASSERT_EQ(Feed(blocks[0]), 1);
    EXPECT_EQ(Playing(), 1);
    ASSERT_EQ(Waves().size(), 1u);
    EXPECT_EQ(Waves()[0].queued.size(), 1u);
    ASSERT_EQ(Feed(blocks[1]), 1);
    EXPECT_EQ(Feed(blocks[2]), 0) << "both buffers are queued";
    int fedInCallback = 0;
    // The result of the feed is added up, so 1 proves that the returned buffer was already free
    // when the callback asked for data.
    feed->onWanted = [&] { fedInCallback += Feed(blocks[2]); };
    w.Pass(100);
    EXPECT_EQ(feed->wanted, 1);
    EXPECT_EQ(fedInCallback, 1);
    const auto queued = Waves()[0].queued;
    ASSERT_EQ(queued.size(), 2u);
    // Block 1 has been played; blocks 2 and 3 are queued in that order. The cast is there because
    // lpData is a char pointer and the blocks hold unsigned bytes.
    EXPECT_EQ(static_cast<std::uint8_t>(queued[0]->lpData[0]), 2);
    EXPECT_EQ(static_cast<std::uint8_t>(queued[1]->lpData[0]), 3);
    feed->onWanted = nullptr;
    // The two queued buffers last 200 ms. Each asks once when it comes back, which takes the count
    // from 1 to 3, and nobody answers, so the stream falls silent.
    w.Pass(200);
    EXPECT_EQ(feed->wanted, 3);
    EXPECT_EQ(Playing(), 0) << "nothing queued or in play";
}

TEST_F(WaveOutStream, PackedBlocksDecodeWithTheStreamsOwnState) {
    const SoundStreamFormat mono{0, 1, 1, 22050};
    ASSERT_EQ(CSoundDriverRef()->CreateStream(1000, &mono, feed->Handle()), 1);
    Bytes packed = kalv::testkit::AdpcmData(Signal(4000), false);
    Bytes first(packed.begin(), packed.begin() + 1000);
    Bytes second(packed.begin() + 1000, packed.end());
    ASSERT_EQ(Feed(first, true), 1);
    ASSERT_EQ(Feed(second, true), 1);
    Bytes whole(8000);
    SoundSample all = Block(packed, true);
    all.DecodeTo(whole.data());
    const auto queued = Waves()[0].queued;
    // Both entries are read below, so the test must not go on with fewer.
    ASSERT_EQ(queued.size(), 2u);
    const auto* a = reinterpret_cast<const std::uint8_t*>(queued[0]->lpData);
    const auto* b = reinterpret_cast<const std::uint8_t*>(queued[1]->lpData);
    EXPECT_EQ(queued[1]->dwBufferLength, 4000u);
    EXPECT_EQ(Bytes(a, a + 4000), Bytes(whole.begin(), whole.begin() + 4000));
    // Each block decodes into a buffer of its own. The second matches the second half of the whole
    // only if the decoder's state was carried over from the first.
    EXPECT_EQ(Bytes(b, b + 4000), Bytes(whole.begin() + 4000, whole.end()));
}

TEST_F(WaveOutStream, StopAllStopsItAndDestroyClosesIt) {
    ASSERT_EQ(CSoundDriverRef()->CreateStream(kChunk, &kStereo16, feed->Handle()), 1);
    Feed(blocks[0]);
    Feed(blocks[1]);
    // The reset takes the buffers back but leaves the stream's handle open, since Waves() still
    // has an entry to look at. DestroyStream then closes it.
    SoundReset();
    EXPECT_EQ(Playing(), 0);
    EXPECT_TRUE(Waves()[0].queued.empty());
    EXPECT_EQ(CSoundDriverRef()->DestroyStream(), 1);
    EXPECT_TRUE(Waves().empty());
}

TEST_F(WaveOutStream, NoStreamWithoutADeviceToPlayIt) {
    // The driver itself was made in SetUp, so the failure strikes when the stream opens the
    // device. After that a feed is refused and nothing counts as playing.
    w.devices.Fail("waveOutOpen", 1, plat::MMSYSERR_ALLOCATED);
    EXPECT_EQ(CSoundDriverRef()->CreateStream(kChunk, &kStereo16, feed->Handle()), 0);
    EXPECT_EQ(Feed(blocks[0]), 0);
    EXPECT_EQ(Playing(), 0);
}

} // namespace
