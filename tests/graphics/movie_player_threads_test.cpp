// The film player across threads: the ring's reads on the file thread (read ahead, refilled in
// ring order), a film stopped while reads are in flight, and a film's audio blocks reaching
// the DirectSound and waveOut streams in order, fed from the drivers' own threads.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/file_requests.h"
#include "core/file_system.h"
#include "film_fixture.h"
#include "plat/testing/sound.h"
#include "sound/directsound_driver.h"
#include "sound/sound_selector.h"
#include "support/sound_subsystem.h"

namespace graphics_test {
namespace {

Bytes Counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 29 + i / 251);
    return b;
}

// A film world with the file thread running.
class FileThreadWorld {
public:
    ~FileThreadWorld() {
        world.DropPlayer();
        world.vezRes->Close();
        files.reset();
        g_pFileSystem = nullptr;
    }
    CFileRequestQueue& Requests() { return files->Requests(); }

    FilmWorld world;
    std::unique_ptr<CFileSystem> files = [] {
        auto f = std::make_unique<CFileSystem>();
        g_pFileSystem = f.get();
        return f;
    }();
};

TEST(MoviePlayerThreads, TheRingReadsAheadAndRefillsInRingOrder) {
    FileThreadWorld t;
    const Bytes film = Counting(300);
    kalv::testkit::CtrWriter ctr;
    ctr.Add("FILM", ResourceType::kMovie, film, kalv::testkit::MovieHeader({}));
    ASSERT_TRUE(t.world.OpenResources(ctr));
    CMovieStream ring;
    ASSERT_TRUE(ring.Allocate(4 * 16, 16));
    ASSERT_TRUE(ring.Open(FilmWorld::Id()));
    EXPECT_EQ(ring.CompletedReads(), 4u) << "Open waits for its reads";
    EXPECT_EQ(ring.PendingReads(), 0u);

    t.Requests().Pause(true);
    Bytes all;
    const std::uint8_t* address = nullptr;
    std::uint32_t length = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ring.NextBlock(address, length));
        all.insert(all.end(), address, address + length);
        ring.ReleaseBlock();
        ring.Service();
    }
    EXPECT_EQ(ring.PendingReads(), 3u) << "the given-back blocks are asked for again";
    EXPECT_EQ(ring.FilledBlocks(), 1u);
    t.Requests().Pause(false);
    while (ring.NextBlock(address, length)) {
        all.insert(all.end(), address, address + length);
        ring.ReleaseBlock();
        ring.Service();
    }
    EXPECT_EQ(all, film);
    EXPECT_FALSE(ring.IsActive());
}

TEST(MoviePlayerThreads, StopWaitsForTheReadsInFlight) {
    FileThreadWorld t;
    FilmWorld& w = t.world;
    MovieSpec spec;
    spec.hasVideo = 1;
    spec.width = spec.height = 16;
    FilmWriter film(spec);
    film.Movie().Frame(FlatFrame(16, 16, 20, 32, 32));
    // Audio in a film without sound is skipped, one chunk a tick.
    for (int i = 0; i < 60; ++i)
        film.Audio(Counting(8000));
    w.Films({film.End()});
    ASSERT_EQ(w.Player().Play(w.Id()), 1);
    CMovieStream& ring = *w.Player().Ring();
    EXPECT_EQ(ring.CompletedReads(), kMovieRingBlocks);
    for (int i = 0; i < 5; ++i)
        w.Step(66);
    t.Requests().Pause(true);
    for (int i = 0; i < 10 && ring.PendingReads() == 0; ++i)
        w.Step(66);
    ASSERT_GT(ring.PendingReads(), 0u);

    w.streams.stream.Clear();
    // The first POLL of the wait lets the file thread go on.
    PollHook resume([&] { t.Requests().Pause(false); }, w.manager.get());
    w.Player().Stop();
    EXPECT_FALSE(w.Player().IsPlaying());
    EXPECT_FALSE(ring.IsActive());
    EXPECT_EQ(ring.PendingReads(), 0u);
    EXPECT_EQ(w.Reports(), "Waiting for redundant read request to flush\n");
    EXPECT_EQ(w.vezRes->GetAsync(), 0);
    EXPECT_EQ(ResourceOf(w.vezRes->Find(w.Id()))->ReferenceCount(), 0u);
    w.Player().Stop();
    EXPECT_EQ(w.Reports(), "Waiting for redundant read request to flush\n") << "idle: nothing";
}

// ---- audio ---------------------------------------------------------------------------------

// 16-bit mono IMA ADPCM at 22050 Hz in blocks of 1000 stored bytes (4000 bytes of samples, about
// 91 ms).
constexpr std::uint32_t kStored = 1000;
constexpr std::uint32_t kChunk = 4 * kStored;
constexpr int kBlocks = 6;

class FilmAudio : public ::testing::Test {
protected:
    FilmAudio() {
        std::vector<std::int16_t> signal(2 * kStored * kBlocks);
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = static_cast<std::int16_t>(9000 * std::sin(static_cast<double>(i) / 17.0));
        packed = kalv::testkit::AdpcmData(signal, false);
        decoded.resize(4 * packed.size());
        SoundSample all;
        all.data = packed.data();
        all.length = static_cast<std::uint32_t>(packed.size());
        all.adpcm = all.packed = 1;
        all.DecodeTo(decoded.data());
        window = world.Open<CMovieWindow>(CRect(16, 16, 0, 0));
    }
    ~FilmAudio() override { world.DropPlayer(); }

    void Film(std::uint8_t hasVideo) {
        MovieSpec spec;
        spec.hasAudio = 1;
        spec.hasVideo = hasVideo;
        spec.is16Bit = 1;
        spec.compressed = 1;
        spec.rate = 22050;
        spec.chunkSize = kStored;
        spec.width = spec.height = 16;
        FilmWriter film(spec);
        film.Movie();
        for (int i = 0; i < kBlocks; ++i) {
            film.Audio(Bytes(packed.begin() + i * kStored, packed.begin() + (i + 1) * kStored));
            if (hasVideo && i == 1) film.Frame(FlatFrame(16, 16, 20, 32, 32));
        }
        world.Films({film.End()});
    }
    // Time passes: the devices follow it, POLL services the driver, the player steps.
    void Pass(std::uint32_t ms) {
        world.clock.Advance(ms);
        devices.Step();
        POLL();
        world.Player().Pump();
    }
    Bytes Decoded(int block) const {
        return Bytes(decoded.begin() + block * kChunk, decoded.begin() + (block + 1) * kChunk);
    }

    FilmWorld world;
    plat::testing::SoundDevices devices;
    kalv::test::SoundSubsystem sound;
    CMovieWindow* window = nullptr;
    Bytes packed;
    Bytes decoded;
};

TEST_F(FilmAudio, BlocksReachTheDirectSoundStreamInOrder) {
    devices.OfferDirectSound(4, 5);
    ASSERT_EQ(g_pSoundSelector->CreateDriver(SoundDevice::kDirectSound, window,
                                             SoundOption::kVolumeAndPan),
              1);
    Film(0);
    ASSERT_EQ(world.Player().Play(world.Id()), 1);
    ASSERT_TRUE(world.Decoder().HasAudio());
    const auto stream = [&] {
        const auto buffers = devices.DirectSound().Secondary();
        return buffers.empty() ? plat::testing::SoundBufferInfo{} : buffers.back();
    };
    ASSERT_EQ(stream().bytes, 4 * kChunk);
    // A film without pictures feeds at once: one audio chunk a tick.
    for (int i = 0; i < 4; ++i)
        world.Step();
    EXPECT_TRUE(stream().playing) << "four chunks filled";
    EXPECT_EQ(stream().data, Bytes(decoded.begin(), decoded.begin() + 4 * kChunk));
    world.Step();
    world.Step();
    EXPECT_EQ(world.Decoder().QueuedAudioBlocks(), 2u) << "no room: the blocks wait";
    world.Step();
    EXPECT_TRUE(world.Player().IsPlaying()) << "ended, but its audio still plays";

    // As each chunk plays out, the driver asks for the next block.
    for (std::uint32_t left = 1; left <= 2; ++left) {
        for (int i = 0; i < 10 && world.Decoder().QueuedAudioBlocks() > 2 - left; ++i)
            Pass(20);
        ASSERT_EQ(world.Decoder().QueuedAudioBlocks(), 2 - left);
        const Bytes data = stream().data;
        const auto chunk = data.begin() + (left - 1) * kChunk;
        EXPECT_EQ(Bytes(chunk, chunk + kChunk), Decoded(3 + static_cast<int>(left)))
            << "block " << 3 + left << " in chunk " << left - 1;
    }
    for (int i = 0; i < 20 && world.Player().IsPlaying(); ++i)
        Pass(100);
    EXPECT_FALSE(world.Player().IsPlaying()) << "the stream ran dry and the film closed";
    EXPECT_TRUE(devices.DirectSound().Secondary().empty()) << "the stream is gone";
}

TEST_F(FilmAudio, BlocksReachTheWaveOutStreamInOrderOnceTheFirstFrameCame) {
    ASSERT_EQ(g_pSoundSelector->CreateDriver(SoundDevice::kWaveOut, window, 0), 1);
    Film(1);
    ASSERT_EQ(world.Player().Play(world.Id()), 1);
    world.Step();
    world.Step(66);
    EXPECT_EQ(world.Decoder().QueuedAudioBlocks(), 2u) << "no frame yet: nothing is fed";
    EXPECT_TRUE(devices.WaveOuts().empty() || devices.WaveOuts()[0].queued.empty());
    world.Step(66);
    ASSERT_EQ(world.Decoder().FrameCount(), 1u);
    const auto queued = [&] {
        std::vector<Bytes> blocks;
        const auto waves = devices.WaveOuts();
        if (waves.empty()) return blocks;
        for (const plat::WAVEHDR* h : waves[0].queued)
            blocks.emplace_back(h->lpData, h->lpData + h->dwBufferLength);
        return blocks;
    };
    // The frame started the feeding: the first block plays at once, and once the stream
    // plays each feed hands over one block (the next audio chunk's feed fills the second
    // buffer).
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0], Decoded(0));
    for (int i = 0; i < 5; ++i)
        world.Step();
    EXPECT_EQ(world.Decoder().QueuedAudioBlocks(), 4u);
    ASSERT_EQ(queued().size(), 2u);
    EXPECT_EQ(queued()[1], Decoded(1));
    // Each buffer played hands over the next block from the callback thread: every block
    // passes through the two buffers, in order.
    std::vector<int> seen = {0, 1};
    for (int i = 0; i < 60 && world.Player().IsPlaying(); ++i) {
        Pass(20);
        for (const Bytes& data : queued()) {
            for (int block = seen.back() + 1; block < kBlocks; ++block)
                if (data == Decoded(block)) seen.push_back(block);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(world.Player().IsPlaying()) << "the stream ran out and the film closed";
    EXPECT_TRUE(devices.WaveOuts().empty());
}

} // namespace
} // namespace graphics_test
