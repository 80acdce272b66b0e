// The film decoder as a client of the player: starting, ticking, stopping and closing a film,
// reading the ring, the audio queue and its feed, and the conversion of the current frame.
#include "graphics/movie_decoder.h"

#include "graphics/raw_surface.h"

#include <algorithm>
#include <cstring>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/resource_types.h"
#include "core/subsystem.h"
#include "graphics/graphics_device.h"
#include "graphics/palette.h"
#include "graphics/raster_state.h"
#include "plat/kernel.h"

// Decodes the 16-byte header byte by byte, so neither the alignment of the bytes nor the machine's
// byte order matters. The caller must supply all 16 bytes; nothing is checked here. Words are low
// byte first: the bytes 0x40 0x01 at offset 8 give a width of 320.
FilmHeader ReadFilmHeader(const std::uint8_t* b) {
    const auto le16 = [](const std::uint8_t* p) {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    };
    FilmHeader h;
    h.hasAudio = b[0];
    h.hasVideo = b[1];
    h.stereo = b[2];
    h.is16Bit = b[3];
    h.compressed = b[4];
    h.keyInterval = b[5];
    h.word6 = le16(b + 6);
    h.width = le16(b + 8);
    h.height = le16(b + 10);
    h.rate = le16(b + 12);
    h.chunkSize = le16(b + 14);
    return h;
}

// Runs on the sound driver's callback thread, so what it reaches in the decoder has to take the
// lock or use atomics.
void CMovieFeed::DataWanted() {
    m_decoder.FeedQueued();
}

void CMovieFeed::StreamEnded() {
    m_decoder.StreamEnded();
}

// ---- life ----------------------------------------------------------------------------------

CMovieDecoder::CMovieDecoder() : m_feed(new CMovieFeed(*this)) {
    blockSize = kMovieDecoderBlockSize;
    const COptionStore& options = SubSystemManager().Options();
    std::int32_t value = 0;
    // A switch that is not found leaves the member at its default, because value is copied only
    // when GetSwitch succeeds.
    if (options.GetSwitch("dither", value)) m_dither = value;
    if (options.GetSwitch("nosyncmovie", value)) m_noSync = value;
}

CMovieDecoder::~CMovieDecoder() {
    Close();
    // No call of the feed runs or comes once the stream is gone.
    delete m_feed;
    // Close keeps the palette, so that it lasts from one film to the next; it is freed only here
    // or when KeepPalette replaces it.
    FreeGraphicsBlock(m_palette);
}

void CMovieDecoder::Start(CResource& film) {
    // A film still open, or a stream left over, is closed first, so its queued audio and its ring
    // block do not leak into the new film.
    if (m_playing || m_streamCreated) Close();
    m_ring = nullptr;
    m_block = nullptr;
    m_position = m_end = m_consumed = 0;
    m_dataEnded = false;
    // This must be cleared before the header is applied: ApplyHeader can set it again for a frame
    // that is too large, and the first Tick then ends the film.
    m_ended = false;
    if (SameResourceType(film.Type(), ResourceType::kMovie)) {
        const auto& movie = static_cast<const CMovieResource&>(film);
        FilmHeader h;
        h.hasAudio = static_cast<std::uint8_t>(movie.Flag(0));
        h.hasVideo = static_cast<std::uint8_t>(movie.Flag(1));
        h.stereo = static_cast<std::uint8_t>(movie.Flag(2));
        h.is16Bit = static_cast<std::uint8_t>(movie.Flag(3));
        h.compressed = static_cast<std::uint8_t>(movie.Flag(4));
        h.keyInterval = movie.Byte5();
        // The resource's words begin at byte 6 of the header, so Word(0) is word6 and Word(1) the
        // width.
        h.word6 = movie.Word(0);
        h.width = movie.Word(1);
        h.height = movie.Word(2);
        h.rate = movie.Word(3);
        h.chunkSize = movie.Word(4);
        ApplyHeader(h);
    } else {
        if (cerr) *cerr << "CMovieDecoder::Start - the resource is not a film\n";
        m_ended = true;
    }
    // With pictures, feeding waits for the first frame so that sound and picture start together. A
    // film with audio alone has no such frame, so its blocks are fed as soon as they are queued.
    m_feeding = m_hasAudio && !m_hasVideo ? 1 : 0;
    m_firstFrame = 1;
    m_chunkPending = false;
    m_haveFrame = false;
    m_frameCount = 0;
    m_keyIndex = 0;
    m_lastFrameTime = m_startTime = plat::GetTickCount();
    m_lag = 0;
    m_period = kFilmFramePeriod;
    m_stopping = 0;
    m_playing = 1;
}

void CMovieDecoder::ApplyHeader(const FilmHeader& header) {
    m_header = header;
    m_hasVideo = header.hasVideo ? 1 : 0;
    // A frame that is too large marks the film as ended but does not return, so the audio fields
    // are still applied. OnMovie looks at m_ended afterwards to learn of it.
    if (m_hasVideo && !SetFrameSize(header.width, header.height)) {
        Damaged("MOVI", "the frame is larger than a film may be");
    }
    m_hasAudio = header.hasAudio ? 1 : 0;
    if (m_hasAudio) CreateStream();
}

// A size over the limit is refused before anything changes. A new size also drops the current
// frame, since its planes were laid out for the old one; the same size again keeps the picture.
bool CMovieDecoder::SetFrameSize(std::uint16_t width, std::uint16_t height) {
    if (width > kMaxFilmSide || height > kMaxFilmSide) return false;
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_tablesStale = true;
        m_haveFrame = false;
    }
    return true;
}

std::int32_t CMovieDecoder::Tick(CMovieStream& ring) {
    if (!m_playing) return MovieTick::kMore;
    // The ring is noted before the stopping case, because Close may have to give a held block back
    // to it.
    m_ring = &ring;
    if (m_stopping) {
        // A stop is completed here and not in Stop: the film stays open until the driver reports
        // that the stream no longer plays.
        if (!AudioBusy()) Close();
        return MovieTick::kMore;
    }
    // kDone is the starting value so that a film already ended, or a ring that is inactive or
    // finishing, goes straight to the closing steps below.
    std::int32_t result = kDone;
    if (!m_ended && ring.IsActive() && !ring.IsFinishing()) result = ReadChunks();
    if (result != kDone) return MovieTick::kMore;
    // The film has ended for the decoder: the ring can finish, and what audio is queued plays
    // out (also when no frame came to start the feeding).
    m_ended = true;
    // The held block goes back before the ring is told to finish. These steps run again on each
    // tick until the audio is done, and repeating them does no harm: the block is then null and
    // the feeding already on.
    DropBlock();
    if (ring.IsActive()) ring.Finish();
    if (m_hasAudio && !m_feeding) StartFeeding();
    if (!AudioBusy()) Close();
    return MovieTick::kFinished;
}

std::uint32_t CMovieDecoder::MsToNextFrame() {
    if (!m_playing) return 0;
    // The end of the audio sends no word.
    if (m_stopping || m_ended) return kPollWaitLookAgainMs;
    // Only an LZSS frame whose id has been read and which was held back has a time to wait for; in
    // the other cases the next tick can work at once.
    if (m_noSync || m_firstFrame || !m_chunkPending || m_chunk != FilmChunk::kLzss) return 0;
    // The lag counts as time already passed, so a late film waits less: with a lag of 10 and 40 ms
    // since the last frame, due is 50 and 16 ms remain. The tick difference is unsigned and stays
    // right when the counter wraps.
    const std::int64_t due = std::int64_t{m_lag.load()} + (plat::GetTickCount() - m_lastFrameTime);
    return due >= m_period ? 0 : static_cast<std::uint32_t>(m_period - due);
}

std::int32_t CMovieDecoder::IsBusy() {
    if (!m_playing) return 0;
    return m_stopping || AudioBusy() ? 1 : 0;
}

void CMovieDecoder::Stop() {
    if (!m_playing) return;
    // The flag is set before the queue is cleared, so that a FeedQueued running on the callback
    // thread leaves its loop and later calls return at once.
    m_stopping = 1;
    if (m_hasAudio) {
        ClearAudio();
        if (CSoundDriverRef driver{}) driver->StopAll();
    }
}

void CMovieDecoder::SetPixelMode(std::int32_t mode) {
    m_pixelMode = mode;
    m_tablesStale = true;
}

// Returns the decoder to idle and may be called when nothing is open. The stream goes first, so
// that no feed call can still be using the queue when it is cleared. The frame buffers go too,
// while the palette and the pixel mode stay.
void CMovieDecoder::Close() {
    DestroyStream();
    ClearAudio();
    DropBlock();
    m_tables.Free();
    m_work.Free();
    m_planes.Free();
    m_tree.Free();
    m_treeWords = m_treeRoot = 0;
    m_unpacked.Free();
    m_literals.Free();
    m_codes.Free();
    m_flags.Free();
    m_coded.Free();
    m_width = m_height = 0;
    m_tablesStale = true;
    m_haveFrame = false;
    m_hasAudio = 0;
    m_feeding = 0;
    m_playing = 0;
    m_stopping = 0;
}

// ---- reading the ring ----------------------------------------------------------------------

void CMovieDecoder::DropBlock() {
    // The ring gets back only a block that is really held, so a second call releases nothing.
    if (m_block && m_ring) m_ring->ReleaseBlock();
    m_block = nullptr;
    m_position = m_end = 0;
}

// Moves the cursor to the next block that holds data, giving the old one back first. Pointers into
// the old block are invalid from then on, which is why ReadBytes copies. Returns false when there
// is no ring or it has no further block.
bool CMovieDecoder::Advance() {
    DropBlock();
    if (m_ring == nullptr) {
        m_dataEnded = true;
        return false;
    }
    for (;;) {
        const std::uint8_t* address = nullptr;
        std::uint32_t length = 0;
        if (!m_ring->NextBlock(address, length)) {
            m_dataEnded = true;
            return false;
        }
        m_block = address;
        m_end = length;
        m_position = 0;
        if (length != 0) return true;
        // An empty block is released and passed over, so that a true result promises at least one
        // byte to read.
        DropBlock();
    }
}

// Copies n bytes across as many blocks as needed, or only passes over them when destination is
// null. With one byte left in a block, a 4-byte field takes 1 byte, advances, then takes 3. On
// failure the bytes already taken stay consumed, so the read cannot be retried. Zero bytes succeed
// without touching the ring.
bool CMovieDecoder::ReadBytes(void* destination, std::uint32_t n) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (n != 0) {
        if (m_position >= m_end && !Advance()) return false;
        const std::uint32_t take = std::min(n, m_end - m_position);
        if (out) {
            std::memcpy(out, m_block + m_position, take);
            out += take;
        }
        m_position += take;
        m_consumed += take;
        n -= take;
    }
    return true;
}

bool CMovieDecoder::Skip(std::uint32_t n) {
    return ReadBytes(nullptr, n);
}

bool CMovieDecoder::SkipPadding(std::uint32_t n) {
    // Takes the length of the data just read and skips to the next multiple of 4: a length of 5
    // skips 3 bytes, a length of 8 none.
    return n % 4 == 0 || Skip(4 - n % 4);
}

// Fields are read byte by byte, so a field that crosses from one block to the next is read
// whole.
bool CMovieDecoder::ReadU16(std::uint16_t& value) {
    std::uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool CMovieDecoder::ReadU32(std::uint32_t& value) {
    std::uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    value = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
            (std::uint32_t{b[3]} << 24);
    return true;
}

// The film bytes not yet read, the upper bound for a length found in a chunk. It stops at 0 rather
// than wrapping, and without a ring it is 0, so any length but 0 is refused.
std::uint32_t CMovieDecoder::Remaining() const {
    const std::uint32_t length = m_ring ? m_ring->FilmLength() : 0;
    return length > m_consumed ? length - m_consumed : 0;
}

// Reports and marks the end but frees nothing; Tick does the closing. The kDone it returns lets a
// chunk handler pass the result straight on.
std::int32_t CMovieDecoder::Damaged(const char* chunk, const char* reason) {
    if (cerr) *cerr << "CMovieDecoder - damaged film, " << chunk << " chunk: " << reason << "\n";
    m_ended = true;
    return kDone;
}

std::int32_t CMovieDecoder::DataEnded() {
    if (cerr) *cerr << "CMovieDecoder - the film ends without its END chunk\n";
    m_ended = true;
    return kDone;
}

// ---- audio ---------------------------------------------------------------------------------

void CMovieDecoder::CreateStream() {
    const SoundStreamFormat format{m_header.stereo ? 1 : 0, m_header.is16Bit ? 1 : 0,
                                   m_header.compressed ? 1 : 0, m_header.rate};
    const std::uint32_t chunk = m_header.chunkSize;
    if (m_streamCreated) {
        // The header read again from the film's own MOVI chunk keeps the stream it describes.
        if (chunk == m_chunkSize && format.stereo == m_format.stereo &&
            format.is16Bit == m_format.is16Bit && format.compressed == m_format.compressed &&
            format.rate == m_format.rate) {
            return;
        }
        DestroyStream();
    }
    m_format = format;
    m_chunkSize = chunk;
    CSoundDriverRef driver;
    // Without a driver, or a block size to make the stream for, the film plays silent.
    m_hasAudio = driver && chunk != 0 &&
                         driver->CreateStream(chunk, &m_format, CMemBroker::HandleOf(m_feed)) != 0
                     ? 1
                     : 0;
    m_streamCreated = m_hasAudio;
}

void CMovieDecoder::DestroyStream() {
    if (!m_streamCreated) return;
    m_streamCreated = 0;
    // Not under the decoder's lock: the driver waits for the feed's calls, which take it.
    if (CSoundDriverRef driver{}) driver->DestroyStream();
}

void CMovieDecoder::StartFeeding() {
    m_feeding = 1;
    FeedQueued();
}

bool CMovieDecoder::AudioBusy() {
    if (!m_hasAudio) return false;
    CSoundDriverRef driver;
    // Blocks that no driver can take keep nothing busy.
    if (!driver) return false;
    // The queue is asked as well as the driver, since blocks may wait while the stream is not
    // playing yet.
    if (QueuedAudioBlocks() != 0) return true;
    return driver->IsStreamPlaying() != 0;
}

std::uint32_t CMovieDecoder::QueuedAudioBlocks() {
    // The callback thread also changes the count, so even reading it needs the lock.
    CLockGuard guard(*this);
    return m_audioCount;
}

void CMovieDecoder::ClearAudio() {
    CLockGuard guard(*this);
    for (std::uint32_t i = 0; i < m_audioCount; ++i) {
        // The queue is circular, so the blocks are reached from the oldest on: with first 3 and
        // count 4 the slots are 3, 4, 0 and 1.
        AudioBlock& block = m_audio[(m_audioFirst + i) % kMaxQueuedAudioBlocks];
        FreeGraphicsBlock(block.data);
        block = AudioBlock{};
    }
    m_audioFirst = m_audioCount = 0;
}

void CMovieDecoder::FeedQueued() {
    if (m_stopping) return;
    CLockGuard guard(*this);
    // The driver may ask again from inside FeedStream: the running pass goes round once more.
    if (m_inFeed) {
        m_feedAgain = 1;
        return;
    }
    m_inFeed = 1;
    do {
        m_feedAgain = 0;
        while (m_audioCount != 0 && !m_stopping) {
            CSoundDriverRef driver;
            if (!driver) break;
            AudioBlock& block = m_audio[m_audioFirst];
            SoundSample sample;
            sample.data = BlockBytes(block.data);
            sample.length = block.length;
            sample.stereo = block.format.stereo;
            sample.adpcm = block.format.compressed;
            sample.packed = block.format.compressed;
            // A refused block stays at the head of the queue and is offered again at the next
            // call; only an accepted one is freed and removed, which keeps the order.
            if (!driver->FeedStream(&sample)) break;
            FreeGraphicsBlock(block.data);
            block = AudioBlock{};
            m_audioFirst = (m_audioFirst + 1) % kMaxQueuedAudioBlocks;
            --m_audioCount;
            // Once the stream plays, the driver asks for the rest through DataWanted, unless it
            // has already asked during this pass.
            if (driver->IsStreamPlaying()) break;
        }
    } while (m_feedAgain && m_audioCount != 0 && !m_stopping);
    m_inFeed = 0;
}

// ---- the picture ---------------------------------------------------------------------------

FilmPlaneView CMovieDecoder::Planes() const {
    FilmPlaneView view;
    if (m_haveFrame && !m_planes.Empty()) {
        view.planes = m_planes.Data();
        view.geometry = m_geometry;
        view.sampleShift = m_sampleShift;
    }
    return view;
}

void CMovieDecoder::KeepPalette(CMEM* block) {
    // Handing over the block already held must not free it. A null block brings back the library's
    // working palette.
    if (block != m_palette) FreeGraphicsBlock(m_palette);
    m_palette = block;
    m_tablesStale = true;
}

// Makes the colour tables fit the target's pixel size and rebuilds them only when they are stale
// or the mode has changed. A pixel size other than 1 or 2 bytes gives mode 0 and fails.
bool CMovieDecoder::PrepareTables(std::int32_t bytesPerPixel) {
    std::int32_t mode = m_pixelMode;
    if (mode == 0) mode = g_pGraphicsDevice ? g_pGraphicsDevice->GetPixelMode() : PixelMode::k8Bit;
    const bool indexed = mode == PixelMode::k8Bit || mode == PixelMode::k4BitDesktop;
    // The rows decide the pixel size: tables for the other size would write past them.
    if (bytesPerPixel != (indexed ? 1 : 2)) {
        mode = bytesPerPixel == 1 ? PixelMode::k8Bit : bytesPerPixel == 2 ? PixelMode::k16Bit : 0;
    }
    if (mode == 0) return false;
    if (!m_tablesStale && m_tables.Mode() == mode) return true;
    const PaletteEntry* palette = m_palette
                                      ? reinterpret_cast<const PaletteEntry*>(BlockBytes(m_palette))
                                      : g_Colours.workingPalette;
    // The drawing surface's inverse table, published while the surface is locked for drawing;
    // without one (a surface with no tables publishes a stand-in) it is worked out from the
    // palette.
    const std::uint8_t* inverse = InverseColourTable;
    // Declared outside the branch because inverse may point into it until Build has run.
    CFilmBuffer computed;
    if ((inverse == nullptr || IsStandInInverseTable(inverse)) && bytesPerPixel == 1) {
        if (!computed.Reserve(kInverseTableBytes)) return false;
        ComputeInverseTable(palette, computed.Data());
        inverse = computed.Data();
    }
    const bool built = m_tables.Build(mode, palette, inverse, g_Colours.workingPixels);
    // A failed build leaves the tables stale, so the next frame tries again.
    m_tablesStale = !built;
    return built;
}

void CMovieDecoder::ConvertFrame(const FilmTarget& target) {
    if (!m_haveFrame || m_planes.Empty()) return;
    // Late means more than one whole period behind, that is a lag above 66 ms.
    if (!m_noSync && m_lag > m_period) {
        // Late: a delta frame is left undrawn; a key frame is drawn and the clock is right again.
        if (m_currentDelta) return;
        m_lag = 0;
    }
    if (!PrepareTables(target.bytesPerPixel)) return;
    // Dithering applies to 8-bit targets only and needs the work buffer that ReservePlanes sets
    // up; otherwise Convert is given null.
    const bool dither = m_dither && target.bytesPerPixel == 1 && !m_work.Empty();
    m_tables.Convert(Planes(), target, dither ? m_work.Data() : nullptr);
}
