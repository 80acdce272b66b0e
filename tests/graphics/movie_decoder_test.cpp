// The film decoder playing written films through the player (reads complete at once here,
// without a file thread): every kind of chunk, the header the film resource gives and the one
// the film carries, the 66 ms frame clock, and damaged films that end with a message.
#include <gtest/gtest.h>

#include "film_fixture.h"
#include "graphics/film_frame_command.h"

namespace graphics_test {
namespace {

// Describes a film with video and no audio. The same description serves as the resource's header
// when given to FilmWriter and as the film's own header chunk when given to Movie.
MovieSpec Video(std::uint16_t w, std::uint16_t h, std::uint8_t keyInterval = 0) {
    MovieSpec s;
    s.hasVideo = 1;
    s.keyInterval = keyInterval;
    s.width = w;
    s.height = h;
    return s;
}

// A 16 x 16 key frame with four values in each block, different in every plane.
FilmFrame Pattern(std::uint32_t flags = 0) {
    // Plane p starts at 20 + 8p, and the low bits of x and y add 0 to 3. The last term adds 4 in
    // two opposite 8 x 8 quarters of a 16 x 16 plane. In plane 1, x = 3 and y = 2 give 8 + 1 + 0 +
    // 0 + 20 = 29.
    return MakeFrame(16, 16, flags, [](int p, std::uint32_t x, std::uint32_t y) {
        return 8 * p + (x & 1) + 2 * (y & 1) + 4 * ((x / 8) ^ (y / 8)) + 20;
    });
}

TEST(MovieDecoder, LzssFramesAndTheChunksAroundThem) {
    FilmWorld w;
    const FilmFrame key = Pattern();
    const FilmFrame delta =
        MakeFrame(16, 16, FilmFrameFlag::kDelta, [](int p, std::uint32_t x, std::uint32_t) {
            // The left half of plane 0 holds 20 to 27, so adding 62 asks for 82 to 89 and brings
            // in the clamping; everywhere else the change goes down by 4.
            return kalv::testkit::DeltaValue(p == 0 && x < 8 ? 62 : -4);
        });
    FilmWriter film(Video(16, 16));
    // The order of these chunks sets what each step below finds: the two frames are kept apart by
    // a palette, an unknown chunk and audio, and the end marker comes last.
    film.Movie()
        .Frame(key)
        .Palette(Bytes(10, 1))
        .Chunk(Code("ABCD"), Bytes(5, 0))
        .Audio(Bytes(7, 3))
        .Frame(delta)
        .End();
    w.Films({film});
    ASSERT_EQ(w.Player().Play(w.Id()), 1);
    EXPECT_TRUE(w.Player().IsPlaying());

    w.Step();
    EXPECT_EQ(w.Decoder().FrameCount(), 1u) << "the header, then the first frame at once";
    EXPECT_EQ(w.Planes(), Joined(key));
    EXPECT_FALSE(w.Decoder().CurrentFrameIsDelta());

    // After 66 ms the second frame is due by the clock, so what holds the count at 1 here is the
    // chunks lying before it.
    w.Step(66);
    EXPECT_EQ(w.Decoder().FrameCount(), 1u) << "the palette chunk takes a tick of its own";
    w.Step();
    EXPECT_EQ(w.Errors(), "Unknown movie chunk ID ABCD\n");
    EXPECT_EQ(w.Decoder().FrameCount(), 1u) << "the unknown chunk is skipped, then the audio";
    w.Step();
    ASSERT_EQ(w.Decoder().FrameCount(), 2u);
    EXPECT_TRUE(w.Decoder().CurrentFrameIsDelta());
    Bytes expected = Joined(key);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The planes are joined one after the other, and the first 256 bytes are plane 0 in rows
        // of 16. Index 20 is row 1, column 4, and so in the left half; the bytes from 256 on
        // belong to the smaller planes and all get -4.
        const bool left = i < 256 && (i % 16) < 8;
        expected[i] = ClampSample(expected[i] + (left ? 62 : -4));
    }
    EXPECT_EQ(w.Planes(), expected);

    w.Step();
    EXPECT_FALSE(w.Player().IsPlaying()) << "the end marker ends the film";
    EXPECT_FALSE(w.Decoder().IsPlaying());
    EXPECT_FALSE(w.Player().Ring()->IsActive());
    // The errors are compared as a whole, so the same text as before shows that the audio, the
    // delta frame and the end added no message.
    EXPECT_EQ(w.Errors(), "Unknown movie chunk ID ABCD\n");
}

TEST(MovieDecoder, HuffmanFramesAlternateByTheKeyInterval) {
    // a = 5 (20) written eight times and b = 7 (28) once, then a single 20.
    const std::uint16_t run = 0x8000 | 7 << 12 | 5 << 6 | 7;
    const std::uint16_t one = 0x1000 | 5 << 6;
    const kalv::testkit::FilmHuffmanCode code({run, one});
    // An interval of 2 makes the second frame a delta (+40 each); 0 makes every frame a key.
    for (std::uint8_t interval : {2, 0}) {
        FilmWorld w;
        FilmWriter film(Video(8, 8, interval));
        // The tree has to come before the frames coded with it; a frame without one ends the film,
        // as the damaged films below show.
        film.Huffman(code);
        for (int frame = 0; frame < 3; ++frame)
            film.Video(code, {run, one});
        film.End();
        w.Films({film});
        ASSERT_EQ(w.Player().Play(w.Id()), 1);
        const Bytes keySamples = {20, 20, 20, 20, 20, 20, 20, 20, 28, 20};
        Bytes deltaSamples = keySamples;
        // A coded value of 5 gives the key sample 20 and 7 gives 28. As a delta they add 40 and
        // 56, making 60 and 84, which is three times the key sample in both cases.
        for (auto& s : deltaSamples)
            s = static_cast<std::uint8_t>(s * 3);
        // With an interval of 2 the frames go key, delta, key. The third must show the plain key
        // samples again, not a further sum.
        const Bytes* expected[] = {&keySamples, interval ? &deltaSamples : &keySamples,
                                   &keySamples};
        for (int frame = 0; frame < 3; ++frame) {
            w.Step();
            const Bytes planes = w.Planes();
            // An 8 x 8 frame has 64 samples in its first plane and 16 in each of the other two.
            // The two symbols write ten samples, so the comparison below stops there.
            ASSERT_EQ(planes.size(), 96u);
            EXPECT_EQ(Bytes(planes.begin(), planes.begin() + 10), *expected[frame])
                << "interval " << int{interval} << ", frame " << frame;
        }
        if (interval == 2) {
            // The tree was read, then the first key frame: shifted for conversion.
            EXPECT_EQ(w.Decoder().Planes().sampleShift, 2u);
        }
        EXPECT_TRUE(w.PlayOut(3));
        EXPECT_EQ(w.Errors(), "");
    }
}

TEST(MovieDecoder, TheFilmsOwnHeaderReplacesTheResources) {
    FilmWorld w;
    FilmWriter film(Video(16, 16));
    // The frame is 32 wide to agree with this header chunk and not with the 16 x 16 the resource
    // gives. The new width takes effect when the first step reads the chunk.
    film.Movie(Video(32, 16)).Frame(FlatFrame(32, 16, 9, 30, 31)).End();
    w.Films({film});
    ASSERT_EQ(w.Player().Play(w.Id()), 1);
    EXPECT_EQ(w.Decoder().FrameWidth(), 16) << "the resource's header at the start";
    w.Step();
    EXPECT_EQ(w.Decoder().FrameWidth(), 32);
    EXPECT_EQ(w.Planes(), Joined(FlatFrame(32, 16, 9, 30, 31)));
}

// ---- the frame clock ---------------------------------------------------------------------------

// Converts the decoder's frame into 16-bit rows; answers whether it wrote anything. (The world
// must have a 16-bit surface, whose pixel table the conversion takes.)
bool Converted(CMovieDecoder& d) {
    // The pixels start at zero and the first one is the sign of a conversion, so a frame used here
    // must not convert to the value 0 there.
    std::vector<std::uint16_t> pixels(16 * 16, 0);
    std::vector<std::uint8_t*> rows(16);
    for (int y = 0; y < 16; ++y)
        rows[y] = reinterpret_cast<std::uint8_t*>(pixels.data() + 16 * y);
    d.ConvertFrame(FilmTarget{rows.data(), CRect(16, 16, 0, 0), 2});
    return pixels[0] != 0;
}

TEST(MovieDecoder, FramesComeEvery66MillisecondsAndLateDeltaFramesAreNotDrawn) {
    FilmWorld w;
    FilmWriter film(Video(16, 16));
    film.Movie();
    // Frames 1 and 5 are keys and the rest are deltas, so the steps meet both a late delta, which
    // is not drawn, and a late key frame, which is.
    const std::uint32_t kinds[] = {
        0, FilmFrameFlag::kDelta, FilmFrameFlag::kDelta, FilmFrameFlag::kDelta,
        0, FilmFrameFlag::kDelta};
    for (std::uint32_t flags : kinds)
        film.Frame(FlatFrame(16, 16, flags ? 32 : 40, 32, 32, flags));
    film.End();
    w.Films({film});
    w.Open(CRect(16, 16, 0, 0));
    ASSERT_EQ(w.Player().Play(w.Id()), 1);
    // Frame 3 is due at 132 ms but comes at 200, a lag of 68; frame 4 is due at 198, a lag of 2.
    // Frame 5, due at 264, comes at 500, a lag of 236. The clock then restarts from there, which
    // makes frame 6 due at 566. The FPS is the frames so far over the time so far: 1 in 30 ms is
    // 33, 4 in 200 ms is 20, 5 in 500 ms is 10.
    struct Step {
        std::uint32_t advance;
        std::uint32_t frames;
        std::int32_t lag;
        bool drawn;
        const char* debug;
    } steps[] = {
        {0, 1, 0, true, ""},                      // the first frame at once
        {30, 1, 0, true, "Waiting : FPS = 33\n"}, // 30 ms: held
        {36, 2, 0, true, ""},                     // 66 ms after the first
        {134, 3, 68, false, ""},                  // 134 ms: late by 68, a delta not drawn
        {0, 4, 2, true, ""},                      // caught up at once
        {0, 4, 2, true, "Waiting : FPS = 20\n"},  // 200 ms in, 4 frames
        {300, 5, 236, true, ""},                  // late by 236: a key frame is drawn...
        {0, 5, 0, true, "Waiting : FPS = 10\n"},  // ...and the clock is right again
        {66, 6, 0, true, ""},
    };
    for (const Step& s : steps) {
        // Cleared before each step so that the text compared below comes from this step alone.
        w.streams.debug.Clear();
        w.Step(s.advance);
        EXPECT_EQ(w.Decoder().FrameCount(), s.frames) << "after " << s.advance;
        EXPECT_EQ(w.Decoder().Lag(), s.lag) << "frame " << s.frames;
        EXPECT_EQ(Converted(w.Decoder()), s.drawn) << "frame " << s.frames;
        EXPECT_EQ(w.Debug(), s.debug) << "frame " << s.frames;
    }
}

TEST(MovieDecoder, WithNoSyncEveryTickDecodesAFrame) {
    // The switch goes into the shared options, so it is set before the world is built and removed
    // after the inner block has destroyed it. Left in place, it would turn off the frame clock for
    // later tests.
    COptionRecord* option = SubSystemManager().Options().AddSwitch("nosyncmovie", 1, 128);
    {
        FilmWorld w;
        FilmWriter film(Video(16, 16));
        for (int i = 0; i < 4; ++i)
            film.Frame(FlatFrame(16, 16, i ? 32 : 10, 32, 32, i ? FilmFrameFlag::kDelta : 0));
        film.End();
        w.Films({film});
        w.Open(CRect(16, 16, 0, 0));
        ASSERT_EQ(w.Player().Play(w.Id()), 1);
        for (std::uint32_t frame = 1; frame <= 4; ++frame) {
            w.Step();
            EXPECT_EQ(w.Decoder().FrameCount(), frame);
        }
        // The last frame is a delta, which a running frame clock would leave undrawn when a second
        // late.
        w.clock.Advance(1000);
        EXPECT_TRUE(Converted(w.Decoder())) << "no late frames either";
        EXPECT_EQ(w.Debug(), "");
    }
    SubSystemManager().Options().Remove(option);
}

// ---- damaged films -----------------------------------------------------------------------------

struct Damage {
    const char* what;
    // Called when the case's turn comes. Some of these functions hold a reference to the test's
    // Huffman code, which must therefore outlive the table.
    std::function<Bytes()> film;
    // Compared with the whole error output, so an additional message fails the case as much as a
    // missing one.
    const char* message; // the line on cerr
};

// Puts the damage between a good header and an end marker. A decoder that overlooked it could
// reach the marker and end without a message, which the comparison would catch.
Bytes Valid(const std::function<void(FilmWriter&)>& more) {
    FilmWriter f(Video(16, 16));
    f.Movie();
    more(f);
    return f.End().Build();
}

// A sound chunk from which the cases below change one or two fields, so the message expected is
// owed to that change.
kalv::testkit::LzssChunk FrameChunk() {
    return kalv::testkit::LzssFrameChunk(Pattern());
}

// A ring that runs dry says so before the decoder gives up.
constexpr const char* kEndless =
    "Filling...\nCMovieDecoder - the film ends without its END chunk\n";

TEST(MovieDecoder, DamagedFilmsEndWithAMessage) {
    // With a single symbol in the code, each one read takes one bit. Nine symbols therefore outrun
    // the 8 bits of one byte, while 800 fit exactly into 100 bytes and instead overrun the 384
    // samples (256 + 64 + 64) of a 16 x 16 frame.
    const kalv::testkit::FilmHuffmanCode code({0x1000 | 5 << 6});
    const Damage cases[] = {
        {"a tree shorter than its root",
         [] {
             return Valid([](FilmWriter& f) {
                 // The chunk claims one byte of contents, too few to hold even the root's index.
                 f.Raw(kalv::testkit::LE32(Code("HUFF"))).Raw(kalv::testkit::LE32(1));
             });
         },
         "CMovieDecoder - damaged film, HUFF chunk: the tree's length does not fit the film\n"},
        {"a root outside the tree",
         [] { return Valid([](FilmWriter& f) {
                  f.Huffman({0, 0}, 5);
              }); },
         "CMovieDecoder - damaged film, HUFF chunk: the root lies outside the tree\n"},
        {"a frame before any tree",
         [&] { return Valid([&](FilmWriter& f) { f.Video(code, {0x1000 | 5 << 6}); }); },
         "CMovieDecoder - damaged film, VIDE chunk: no Huffman tree came before the frame\n"},
        {"symbols past the coded bytes",
         [&] { return Valid([&](FilmWriter& f) { f.Huffman(code).Video(Bytes{0}, 9); }); },
         "CMovieDecoder - damaged film, VIDE chunk: the coded bytes ran out\n"},
        {"symbols past the planes",
         [&] { return Valid([&](FilmWriter& f) { f.Huffman(code).Video(Bytes(100, 0), 800); }); },
         "CMovieDecoder - damaged film, VIDE chunk: the symbols write beyond the planes\n"},
        {"a child outside the tree",
         [] {
             return Valid([](FilmWriter& f) { f.Huffman({40 << 2, 0, 0}, 0).Video(Bytes{0}, 1); });
         },
         "CMovieDecoder - damaged film, VIDE chunk: a tree index lies outside the tree\n"},
        {"blocks of 16",
         [] {
             return Valid([](FilmWriter& f) {
                 auto c = FrameChunk();
                 c.blockSize = 16;
                 f.Lzss(c);
             });
         },
         "CMovieDecoder - damaged film, LZSS chunk: the block size is not 8\n"},
        {"an unpacked size the streams cannot hold",
         [] {
             return Valid([](FilmWriter& f) {
                 auto c = FrameChunk();
                 c.unpackedSize = 0x7FFFFFFF;
                 f.Lzss(c);
             });
         },
         "CMovieDecoder - damaged film, LZSS chunk: the unpacked size is more than the streams "
         "hold\n"},
        {"selectors past the data",
         [] {
             return Valid([](FilmWriter& f) {
                 auto c = FrameChunk();
                 // One past the end is the smallest offset that is wrong.
                 c.selectorOffset = c.unpackedSize + 1;
                 f.Lzss(c);
             });
         },
         "CMovieDecoder - damaged film, LZSS chunk: the selectors lie outside the frame's data\n"},
        {"data that unpacks past its size",
         [] {
             return Valid([](FilmWriter& f) {
                 auto c = FrameChunk();
                 c.unpackedSize -= 1;
                 // Moved to the start so that the selectors still lie inside the reduced size;
                 // otherwise the selector check could end the film before the data is unpacked.
                 c.selectorOffset = 0;
                 f.Lzss(c);
             });
         },
         "CMovieDecoder - damaged film, LZSS chunk: the data unpacks beyond its size\n"},
        {"a reference before the frame",
         [] {
             return Valid([](FilmWriter& f) {
                 kalv::testkit::LzssChunk c;
                 c.unpackedSize = 8;
                 c.streams = {Bytes{1}, Bytes{0xF0, 0xFF}, Bytes{0x80}};
                 f.Lzss(c);
             });
         },
         "CMovieDecoder - damaged film, LZSS chunk: a back-reference points before the frame\n"},
        {"too few blocks for the frame",
         [] {
             return Valid([](FilmWriter& f) {
                 kalv::testkit::LzssChunk c;
                 // The four packed bytes agree with this size, so unpacking succeeds. With the
                 // selectors starting at 2, just two bytes are left for block values, far fewer
                 // than the frame needs.
                 c.unpackedSize = 4;
                 c.selectorOffset = 2;
                 c.streams = kalv::testkit::LzssPack(Bytes{1, 2, 3, 4});
                 f.Lzss(c);
             });
         },
         "CMovieDecoder - damaged film, LZSS chunk: the block values run out\n"},
        {"a stream longer than its chunk",
         [] {
             kalv::testkit::FilmLayout layout;
             FilmWriter f(Video(16, 16));
             f.Movie().Frame(Pattern()).End();
             // Building fills in where each chunk starts. Chunk 0 is the film's header and chunk 1
             // the frame, so the length changed below lies 28 bytes into the frame's chunk.
             Bytes b = f.Build(&layout);
             // The literals' length: id, length, unused, frame header.
             kalv::testkit::PutLE32(b, layout.chunks[1] + 4 + 4 + 4 + 16, 0x00FFFFFF);
             return b;
         },
         "CMovieDecoder - damaged film, LZSS chunk: a stream runs past its chunk\n"},
        {"a frame larger than a film may be",
         [] { return Valid([](FilmWriter& f) { f.Movie(Video(2000, 16)); }); },
         "CMovieDecoder - damaged film, MOVI chunk: the frame is larger than a film may be\n"},
        {"audio past the end",
         [] {
             return Valid([](FilmWriter& f) {
                 // The length is 16 short of overflowing a signed 32-bit number, so adding it to a
                 // position in the film could wrap to a negative value and slip past a simple
                 // comparison. The palette case uses the same length.
                 f.Raw(kalv::testkit::LE32(Code("AUDI"))).Raw(kalv::testkit::LE32(0x7FFFFFF0));
             });
         },
         "CMovieDecoder - damaged film, AUDI chunk: the audio runs past the film\n"},
        {"a palette past the end",
         [] {
             return Valid([](FilmWriter& f) {
                 f.Raw(kalv::testkit::LE32(Code("MPAL"))).Raw(kalv::testkit::LE32(0x7FFFFFF0));
             });
         },
         "CMovieDecoder - damaged film, MPAL chunk: the palette runs past the film\n"},
        {"an unknown chunk past the end",
         [] {
             return Valid([](FilmWriter& f) {
                 // An unknown chunk that fits is skipped with a message and the film goes on; the
                 // second one, whose length does not fit, ends it. Both messages are expected, in
                 // this order.
                 f.Chunk(Code("XYZW"), Bytes{});
                 f.Raw(kalv::testkit::LE32(Code("QQQQ"))).Raw(kalv::testkit::LE32(1 << 30));
             });
         },
         "Unknown movie chunk ID XYZW\nUnknown movie chunk ID QQQQ\n"
         "CMovieDecoder - damaged film, unknown chunk: the chunk runs past the film\n"},
        {"no end marker", [] { return FilmWriter(Video(16, 16)).Movie().Frame(Pattern()).Build(); },
         kEndless},
        {"a frame cut short",
         [] {
             Bytes b = FilmWriter(Video(16, 16)).Movie().Frame(Pattern()).Build();
             // The last bytes of the frame's chunk are gone and no end marker follows, so the
             // decoder waits for data that cannot come and ends as a film without a marker does.
             b.erase(b.end() - 9, b.end());
             return b;
         },
         kEndless},
        {"nothing at all", [] { return Bytes{}; }, kEndless},
    };
    for (const Damage& c : cases) {
        // A new world for each case, so no errors or playing state carry over from the film
        // before.
        FilmWorld w;
        kalv::testkit::CtrWriter ctr;
        // The resource's header is sound in every case; the damage is in the film's data alone.
        ctr.Add("FILM", ResourceType::kMovie, c.film(), kalv::testkit::MovieHeader(Video(16, 16)));
        ASSERT_TRUE(w.OpenResources(ctr));
        // Starting succeeds even for an empty film, because the contents are first examined in the
        // steps that follow.
        ASSERT_EQ(w.Player().Play(w.Id()), 1) << c.what;
        EXPECT_TRUE(w.PlayOut(20)) << c.what << ": the film must end";
        EXPECT_EQ(w.Errors(), c.message) << c.what;
        // A film given up because of damage must let go of its ring just as one that reached its
        // end marker does.
        EXPECT_FALSE(w.Player().Ring()->IsActive()) << c.what;
    }
}

TEST(MovieDecoder, AFilmThatCannotBeHadLeavesThePlayerIdle) {
    FilmWorld w;
    kalv::testkit::CtrWriter ctr;
    ctr.Add("NOTFILM", ResourceType::kBinary, Bytes(4, 0));
    ASSERT_TRUE(w.OpenResources(ctr));
    // Resource 1 exists but is not a film, and resource 7 was not added. Both are refused in the
    // same way, with a 0 and a message that gives the id.
    EXPECT_EQ(w.Player().Play(w.Id(1)), 0);
    EXPECT_EQ(w.Player().Play(w.Id(7)), 0);
    EXPECT_FALSE(w.Player().IsPlaying());
    EXPECT_EQ(w.Errors(), "CMovieStream::Open - no film [0000:0001]\n"
                          "CMovieStream::Open - no film [0000:0007]\n");
    EXPECT_EQ(w.vezRes->GetAsync(), 0) << "the read setting is left alone";
}

} // namespace
} // namespace graphics_test
