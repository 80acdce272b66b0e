// CMovieDecoder, the film player's client that plays a film: it reads the film's chunks from
// the player's ring, decodes each frame into its planes (Huffman or LZSS frames), keeps the
// frames to one every 66 ms, hands the audio blocks to the sound driver's stream, and converts
// the current frame into the display's rows when the film frame command draws it.
//
// Chunks: a 4-byte id read as a little-endian value whose high byte is the name's first letter
// (the file holds the letters in reverse order), then the chunk's own fields:
//   MOVI  the 16-byte header (no length);
//   HUFF  u32 length L, u16 root index, L - 2 bytes of tree;
//   VIDE  u32 coded bytes, u32 symbols, u32 not used, the coded bytes;
//   LZSS  u32 length, u32 not used, 16-byte frame header, three streams (literals, match codes,
//         flags), each a u32 length N, N bytes and padding to a multiple of 4;
//   AUDI  u32 length L, L bytes of audio, padding;  MPAL  u32 length L, L bytes, padding;
//   "END " nothing; any other id: u32 length and that many bytes.
//
// Threads: the decoder runs on the main thread (the player's pump and the frame command); the
// sound driver calls its feed from the driver's callback thread. The audio queue is guarded by
// the decoder's lock. Lock order: the decoder's, then the sound driver's.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/lockable.h"
#include "graphics/film_buffer.h"
#include "graphics/film_colour.h"
#include "graphics/film_planes.h"
#include "graphics/movie_stream.h"
#include "sound/sound_driver.h"

class CMovieResource;

// Chunk ids.
namespace FilmChunk {
constexpr std::uint32_t kMovie = 0x4D4F5649;   // MOVI
constexpr std::uint32_t kHuffman = 0x48554646; // HUFF
constexpr std::uint32_t kVideo = 0x56494445;   // VIDE
constexpr std::uint32_t kLzss = 0x4C5A5353;    // LZSS
constexpr std::uint32_t kAudio = 0x41554449;   // AUDI
constexpr std::uint32_t kPalette = 0x4D50414C; // MPAL
constexpr std::uint32_t kEnd = 0x454E4420;     // "END "
} // namespace FilmChunk

// The film header, as the MOVI chunk and the MOVI resource's type header hold it.
struct FilmHeader {
    std::uint8_t hasAudio = 0;
    std::uint8_t hasVideo = 0;
    std::uint8_t stereo = 0;
    std::uint8_t is16Bit = 0;
    std::uint8_t compressed = 0; // IMA ADPCM, four times smaller than the samples
    std::uint8_t keyInterval = 0;
    std::uint16_t word6 = 0; // carried, not used
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t rate = 0;
    std::uint16_t chunkSize = 0; // audio bytes a block, as stored
};
constexpr std::uint32_t kFilmHeaderBytes = 16;
FilmHeader ReadFilmHeader(const std::uint8_t* bytes);

// The LZSS frame header.
struct LzssFrameHeader {
    std::uint32_t flags = 0;
    std::uint16_t capacity = 0;  // of the block-pointer array
    std::uint16_t blockSize = 0; // films carry 8
    std::uint32_t unpackedSize = 0;
    std::uint32_t selectorOffset = 0;
};

// What the decoder wants of the ring, the period of its frames and its audio queue.
constexpr std::uint32_t kMovieDecoderBlockSize = 10240;
constexpr std::int32_t kFilmFramePeriod = 66;
constexpr std::uint32_t kMaxQueuedAudioBlocks = 5;

class CMovieDecoder;

// The decoder's audio interface, through which the sound driver pulls the queued blocks.
class CMovieFeed : public CSoundFeed {
public:
    explicit CMovieFeed(CMovieDecoder& decoder) : m_decoder(decoder) {}
    void DataWanted() override;
    void StreamEnded() override;

private:
    CMovieDecoder& m_decoder;
};

class CMovieDecoder : public CMovieClient, public CLockable {
public:
    // Reads the switches "dither" (default on) and "nosyncmovie" (default off).
    CMovieDecoder();
    // Closes an open film (its sound stream first), then frees the feed.
    ~CMovieDecoder() override;

    // ---- the client ----
    // Takes the film resource's header: the frame size, the sound stream when the film has
    // audio, and a fresh start of the chunk stream and the frame clock.
    void Start(CResource& film) override;
    // Idle: nothing. Stopping: closes once the audio is done. Playing: reads chunks while the
    // ring is active and not finishing; finished once it is, and closed once the audio is done.
    std::int32_t Tick(CMovieStream& ring) override;
    // While the audio is still busy or the decoder is stopping.
    std::int32_t IsBusy() override;
    // Stops: the queued audio goes and the sound driver stops.
    void Stop() override;
    void SetPixelMode(std::int32_t mode) override;
    // While a frame waits for its time, the milliseconds until it is due; while the audio
    // plays out after the film's end (or a stop), a short time to look again. 0 otherwise.
    std::uint32_t MsToNextFrame() override;

    // ---- the feed (the sound driver's callback thread) ----
    // Hands the queued blocks to the stream, oldest first, until one is refused, none is left,
    // or (after one was taken) the stream plays.
    void FeedQueued();
    // The stream ran dry: the frames are on time again.
    void StreamEnded() { m_lag = 0; }

    // ---- the picture ----
    // Converts the current frame into the target's rows (called by the film frame command).
    // Unless "nosyncmovie", a late delta frame is not drawn and a late key frame puts the
    // clock right again.
    void ConvertFrame(const FilmTarget& target);
    // A palette of 256 entries (a block of library memory) the tables are built from instead of
    // the library's working palette; the decoder frees it.
    void KeepPalette(CMEM* block);
    CMEM* Palette() const { return m_palette; }

    // ---- state ----
    bool IsPlaying() const { return m_playing != 0; }
    const FilmHeader& Header() const { return m_header; }
    std::uint16_t FrameWidth() const { return m_width; }
    std::uint16_t FrameHeight() const { return m_height; }
    std::uint32_t FrameCount() const { return m_frameCount; }
    std::int32_t Lag() const { return m_lag.load(); }
    bool HasAudio() const { return m_hasAudio != 0; }
    std::uint32_t QueuedAudioBlocks();
    // The planes of the current frame (null before the first frame).
    FilmPlaneView Planes() const;
    bool CurrentFrameIsDelta() const { return m_currentDelta; }

private:
    // Chunk results.
    static constexpr std::int32_t kNextChunk = 2;
    static constexpr std::int32_t kWait = 0;
    static constexpr std::int32_t kDone = 1;

    struct AudioBlock {
        CMEM* data = nullptr;
        std::uint32_t length = 0;
        SoundStreamFormat format;
    };

    // ---- reading the ring ----
    bool Advance();
    bool ReadBytes(void* destination, std::uint32_t n);
    bool Skip(std::uint32_t n);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    bool SkipPadding(std::uint32_t n);
    std::uint32_t Remaining() const;
    void DropBlock();

    // ---- the chunks ----
    std::int32_t ReadChunks();
    std::int32_t OnMovie();
    std::int32_t OnHuffman();
    std::int32_t OnVideo();
    std::int32_t OnLzss(std::uint32_t now, std::int64_t due);
    std::int32_t OnAudio();
    std::int32_t OnPalette();
    std::int32_t OnUnknown(std::uint32_t id);
    std::int32_t DecodeLzssFrame();
    bool ReadStream(CFilmBuffer& buffer, std::uint32_t limit, std::uint32_t& length);
    // A damaged film: the reason on cerr; the film ends.
    std::int32_t Damaged(const char* chunk, const char* reason);
    std::int32_t DataEnded();

    // ---- frames ----
    void ApplyHeader(const FilmHeader& header);
    bool SetFrameSize(std::uint16_t width, std::uint16_t height);
    bool ReservePlanes();
    void FrameDone(bool delta, std::uint32_t sampleShift);
    bool PrepareTables(std::int32_t bytesPerPixel);

    // ---- audio ----
    void CreateStream();
    void DestroyStream();
    void StartFeeding();
    bool AudioBusy();
    void ClearAudio();
    void Close();

    CMovieFeed* m_feed;
    std::int32_t m_hasAudio = 0;
    std::int32_t m_hasVideo = 0;
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    CMEM* m_palette = nullptr;
    FilmHeader m_header;

    // The read cursor over the ring.
    CMovieStream* m_ring = nullptr;
    const std::uint8_t* m_block = nullptr;
    std::uint32_t m_position = 0;
    std::uint32_t m_end = 0;
    std::uint32_t m_consumed = 0; // film bytes read so far
    bool m_dataEnded = false;
    bool m_streamTooLong = false;

    CFilmColourTables m_tables;
    bool m_tablesStale = true;
    CFilmBuffer m_work;
    CFilmBuffer m_planes;
    FilmGeometry m_geometry;
    CFilmBuffer m_tree;
    std::uint32_t m_treeWords = 0;
    std::uint32_t m_treeRoot = 0;
    CFilmBuffer m_unpacked;
    CFilmBuffer m_literals;
    CFilmBuffer m_codes;
    CFilmBuffer m_flags;
    CFilmBuffer m_coded;
    LzssFrameHeader m_frame;
    std::uint32_t m_frameFlags = 0;
    std::uint32_t m_sampleShift = 0;
    bool m_haveFrame = false;
    bool m_currentDelta = false;

    std::uint32_t m_frameCount = 0;
    std::uint32_t m_keyIndex = 0;

    AudioBlock m_audio[kMaxQueuedAudioBlocks];
    std::uint32_t m_audioFirst = 0;
    std::uint32_t m_audioCount = 0;
    SoundStreamFormat m_format;
    std::uint32_t m_chunkSize = 0;
    std::int32_t m_streamCreated = 0;
    std::int32_t m_feeding = 0;
    std::int32_t m_inFeed = 0;
    std::int32_t m_feedAgain = 0;

    bool m_chunkPending = false;
    std::uint32_t m_chunk = 0;

    std::int32_t m_dither = 1;
    std::int32_t m_noSync = 0;

    std::uint32_t m_lastFrameTime = 0;
    std::atomic<std::int32_t> m_lag{0};
    std::int32_t m_period = kFilmFramePeriod;
    std::uint32_t m_startTime = 0;
    std::int32_t m_pixelMode = 0;

    std::int32_t m_playing = 0;
    std::atomic<std::int32_t> m_stopping{0};
    std::int32_t m_firstFrame = 0;
    bool m_ended = false; // the film has ended for this decoder (its end, or damage)
};
