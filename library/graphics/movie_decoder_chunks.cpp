// The film decoder's chunk loop: the header, Huffman trees and frames, LZSS frames, audio
// blocks, palettes and the end marker, and the frame clock that keeps one frame every 66 ms.
#include <algorithm>
#include <cstring>

#include "core/output_stream.h"
#include "graphics/film_huffman.h"
#include "graphics/film_lzss.h"
#include "graphics/movie_decoder.h"
#include "plat/kernel.h"

namespace {

// Internal: the chunk waits, unread, for a later tick.
constexpr std::int32_t kHold = 3;

// A Huffman tree's bytes at most: its indices are 16-bit, and its distances reach 16383 words
// beyond them.
constexpr std::uint32_t kMaxHuffmanTreeBytes = 2 * (65536 + 16384);

} // namespace

// Handles chunks until one asks to wait, is held or ends the film. Frames, audio blocks and
// palettes end the tick with kWait, while headers, trees and unknown chunks go straight on to the
// next. It returns only kWait or kDone.
std::int32_t CMovieDecoder::ReadChunks() {
    const std::uint32_t now = plat::GetTickCount();
    // Time since the last frame plus the lag carried over, taken once for the whole tick. A MOVI
    // chunk in the same tick makes it out of date, but sets m_firstFrame, and OnLzss then does not
    // use it.
    const std::int64_t due = std::int64_t{m_lag.load()} + (now - m_lastFrameTime);
    std::int32_t result = kNextChunk;
    while (result == kNextChunk) {
        // The id of a held chunk was read in an earlier tick and cannot be read twice, so it is
        // kept in m_chunk until the chunk is handled.
        if (!m_chunkPending) {
            if (!ReadU32(m_chunk)) return DataEnded();
            m_chunkPending = true;
        }
        switch (m_chunk) {
        case FilmChunk::kMovie: {
            result = OnMovie();
            // A good header restarts the frame clock and the key frame count, so the next LZSS
            // frame is shown without waiting.
            if (result != kDone) {
                m_firstFrame = 1;
                m_frameCount = m_keyIndex = 0;
                m_lastFrameTime = now;
                m_lag = 0;
                m_period = kFilmFramePeriod;
            }
            break;
        }
        case FilmChunk::kHuffman:
            result = OnHuffman();
            break;
        case FilmChunk::kVideo:
            result = OnVideo();
            break;
        case FilmChunk::kLzss:
            result = OnLzss(now, due);
            break;
        case FilmChunk::kAudio:
            result = OnAudio();
            break;
        case FilmChunk::kPalette:
            result = OnPalette();
            break;
        case FilmChunk::kEnd:
            DropBlock();
            result = kDone;
            break;
        default:
            result = OnUnknown(m_chunk);
            break;
        }
        // Returning before the flag is cleared is what keeps the chunk for the next tick. A
        // handler may therefore return kHold only while it has read nothing beyond the id.
        if (result == kHold) return kWait;
        m_chunkPending = false;
    }
    return result;
}

std::int32_t CMovieDecoder::OnMovie() {
    std::uint8_t bytes[kFilmHeaderBytes];
    if (!ReadBytes(bytes, kFilmHeaderBytes)) return DataEnded();
    // The film may carry the header that Start has already applied; the same frame size and sound
    // format then change nothing.
    ApplyHeader(ReadFilmHeader(bytes));
    return m_ended ? kDone : kNextChunk;
}

std::int32_t CMovieDecoder::OnHuffman() {
    std::uint32_t length;
    std::uint16_t root;
    if (!ReadU32(length)) return DataEnded();
    // The length counts the 2 bytes of the root index, so it is at least 2. It is checked before
    // memory is reserved, so a damaged length cannot ask for more than the film still holds.
    if (length < 2 || length > kMaxHuffmanTreeBytes || length > Remaining()) {
        return Damaged("HUFF", "the tree's length does not fit the film");
    }
    if (!ReadU16(root)) return DataEnded();
    const std::uint32_t bytes = length - 2;
    const std::uint32_t words = bytes / 2;
    if (!m_tree.Reserve(words * 2)) return Damaged("HUFF", "no memory for the tree");
    // An odd byte after the last whole word is skipped to keep the cursor at the chunk's end: a
    // length of 9 leaves 7 bytes, which are 3 words and 1 byte to skip.
    if (!ReadBytes(m_tree.Data(), words * 2) || !Skip(bytes % 2)) return DataEnded();
    // The words are stored little-endian; each is rebuilt in place.
    std::uint8_t* p = m_tree.Data();
    for (std::uint32_t i = 0; i < words; ++i) {
        const auto word = static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        std::memcpy(p + 2 * i, &word, 2);
    }
    // This also refuses an empty tree, since a root of 0 is not below 0 words. The word count is
    // cleared because the old tree's data has been overwritten.
    if (root >= words) {
        m_treeWords = 0;
        return Damaged("HUFF", "the root lies outside the tree");
    }
    // The tree stays for all the VIDE chunks that follow, until another HUFF chunk replaces it or
    // the film is closed.
    m_treeWords = words;
    m_treeRoot = root;
    return kNextChunk;
}

std::int32_t CMovieDecoder::OnVideo() {
    std::uint32_t coded, symbols, unused;
    // The third field is not used, but it has to be read for the cursor to reach the coded bytes.
    if (!ReadU32(coded) || !ReadU32(symbols) || !ReadU32(unused)) return DataEnded();
    if (coded > Remaining()) return Damaged("VIDE", "the coded bytes run past the film");
    if (!m_coded.Reserve(coded)) return Damaged("VIDE", "no memory for the coded bytes");
    if (!ReadBytes(m_coded.Data(), coded)) return DataEnded();
    if (m_treeWords == 0) return Damaged("VIDE", "no Huffman tree came before the frame");
    // The plane layout follows m_frameFlags, which only an LZSS frame sets, so this comes out as
    // the layout of the last such frame, or that of flags 0.
    if (!ReservePlanes()) return Damaged("VIDE", "no memory for the frame");
    FilmHuffmanTree tree;
    tree.words = reinterpret_cast<const std::uint16_t*>(m_tree.Data());
    tree.count = m_treeWords;
    tree.root = m_treeRoot;
    // A Huffman frame does not say what kind it is: its place in the key interval decides, and
    // place 0 is a key frame.
    const bool delta = m_keyIndex != 0;
    std::uint32_t used = 0;
    if (const char* why = DecodeHuffmanFrame(tree, m_coded.Data(), coded, symbols, delta,
                                             m_planes.Data(), m_geometry.TotalBytes(), used)) {
        return Damaged("VIDE", why);
    }
    // Huffman symbols write 8-bit samples (6-bit values times 4).
    FrameDone(delta, 2);
    return kWait;
}

// Decides whether the frame's time has come before any of its bytes are read, so that it can be
// held. With "nosyncmovie" each frame is decoded at once and the lag is left alone.
std::int32_t CMovieDecoder::OnLzss(std::uint32_t now, std::int64_t due) {
    if (!m_noSync) {
        if (m_firstFrame) {
            m_lag = 0;
        } else if (m_period > due) {
            if (cdebug) {
                *cdebug << "Waiting : FPS = ";
                // In the same millisecond as the start the elapsed time is 0 and the division is
                // left out. 30 frames in 2000 ms print 15.
                if (now != m_startTime) {
                    *cdebug << static_cast<std::uint32_t>(std::uint64_t{m_frameCount} * 1000 /
                                                          (now - m_startTime));
                }
                *cdebug << "\n";
            }
            return kHold;
        } else {
            // What goes beyond the period is carried to the next frame: a lag of 10 and 70 ms
            // elapsed make 80, so the new lag is 14 and the next frame is due 52 ms from now. The
            // value is capped to fit 32 bits.
            m_lag = static_cast<std::int32_t>(std::min<std::int64_t>(due - m_period, 0x7FFFFFFF));
        }
    }
    m_lastFrameTime = now;
    return DecodeLzssFrame();
}

// Reads one length-prefixed stream with its padding. On failure m_streamTooLong tells the caller
// whether the stream was refused or the ring ran out of data.
bool CMovieDecoder::ReadStream(CFilmBuffer& buffer, std::uint32_t limit, std::uint32_t& length) {
    if (!ReadU32(length)) return false;
    // The chunk's length bounds each stream by itself, and the film's remaining bytes bound it as
    // well.
    if (length > limit || length > Remaining()) {
        m_streamTooLong = true;
        return false;
    }
    if (!buffer.Reserve(length)) {
        m_streamTooLong = true;
        return false;
    }
    return ReadBytes(buffer.Data(), length) && SkipPadding(length);
}

std::int32_t CMovieDecoder::DecodeLzssFrame() {
    // From here on frames are timed; only the first one after a start or a header is free of the
    // wait.
    m_firstFrame = 0;
    std::uint32_t chunkLength, unused;
    std::uint8_t h[16];
    if (!ReadU32(chunkLength) || !ReadU32(unused) || !ReadBytes(h, sizeof h)) return DataEnded();
    m_frame.flags = std::uint32_t{h[0]} | (std::uint32_t{h[1]} << 8) | (std::uint32_t{h[2]} << 16) |
                    (std::uint32_t{h[3]} << 24);
    m_frame.capacity = static_cast<std::uint16_t>(h[4] | (h[5] << 8));
    m_frame.blockSize = static_cast<std::uint16_t>(h[6] | (h[7] << 8));
    m_frame.unpackedSize = std::uint32_t{h[8]} | (std::uint32_t{h[9]} << 8) |
                           (std::uint32_t{h[10]} << 16) | (std::uint32_t{h[11]} << 24);
    m_frame.selectorOffset = std::uint32_t{h[12]} | (std::uint32_t{h[13]} << 8) |
                             (std::uint32_t{h[14]} << 16) | (std::uint32_t{h[15]} << 24);

    LzssStreams s;
    CFilmBuffer* buffers[3] = {&m_literals, &m_codes, &m_flags};
    std::uint32_t lengths[3] = {};
    m_streamTooLong = false;
    // The order literals, match codes, flags is the order in the file. All three are read before
    // the header's values are checked.
    for (int i = 0; i < 3; ++i) {
        if (!ReadStream(*buffers[i], chunkLength, lengths[i])) {
            return m_streamTooLong ? Damaged("LZSS", "a stream runs past its chunk") : DataEnded();
        }
    }
    s.literals = m_literals.Data();
    s.literalCount = lengths[0];
    s.codes = m_codes.Data();
    s.codeBytes = lengths[1];
    s.flags = m_flags.Data();
    s.flagCount = lengths[2];

    if (m_frame.blockSize != kFilmBlockSide) return Damaged("LZSS", "the block size is not 8");
    // The size comes from the film, so it is held against what the three streams can produce
    // before memory is reserved for it.
    if (m_frame.unpackedSize > LzssLimit(s)) {
        return Damaged("LZSS", "the unpacked size is more than the streams hold");
    }
    // The selectors fill the data from this offset to its end. The check keeps the subtraction
    // below from wrapping: with 1000 bytes and an offset of 900, 100 bytes of selectors are left.
    if (m_frame.selectorOffset > m_frame.unpackedSize) {
        return Damaged("LZSS", "the selectors lie outside the frame's data");
    }
    // Unpacking writes every byte of the frame's data, zeros where the streams end early.
    if (!m_unpacked.Reserve(m_frame.unpackedSize)) {
        return Damaged("LZSS", "no memory for the frame's data");
    }
    std::uint8_t* data = m_unpacked.Data();
    if (m_frame.unpackedSize != 0) {
        if (const char* why = LzssUnpack(s, data, m_frame.unpackedSize)) {
            return Damaged("LZSS", why);
        }
    }
    // The flags must be stored before ReservePlanes, which works out the frame's geometry from
    // them.
    m_frameFlags = m_frame.flags;
    if (!ReservePlanes()) return Damaged("LZSS", "no memory for the frame");
    // Unlike a Huffman frame, an LZSS frame states in its own flags whether it is a delta; a delta
    // is decoded into the planes that hold the frame before it.
    const bool delta = (m_frame.flags & FilmFrameFlag::kDelta) != 0;
    const std::uint32_t selectors = m_frame.unpackedSize - m_frame.selectorOffset;
    if (const char* why =
            DecodeFilmBlocks(m_geometry, data, m_frame.selectorOffset,
                             data + m_frame.selectorOffset, selectors, delta, m_planes.Data())) {
        return Damaged("LZSS", why);
    }
    FrameDone(delta, 0);
    return kWait;
}

std::int32_t CMovieDecoder::OnAudio() {
    // A full queue holds the chunk before its length is read. Only this thread adds blocks, so
    // between this check and the insertion below the count can only fall and the slot stays free.
    if (m_hasAudio && QueuedAudioBlocks() >= kMaxQueuedAudioBlocks) return kHold;
    std::uint32_t length;
    if (!ReadU32(length)) return DataEnded();
    if (length > Remaining()) return Damaged("AUDI", "the audio runs past the film");
    if (!m_hasAudio) {
        // The audio of a silent film still has to be passed over, padding included, to reach the
        // next chunk id.
        if (!Skip(length) || !SkipPadding(length)) return DataEnded();
        return kWait;
    }
    CMEM* data = nullptr;
    if (length != 0) {
        data = NewGraphicsBlock(length);
        if (data == nullptr) return Damaged("AUDI", "no memory for the audio");
        // The data is read into its own block without the lock, so the callback thread is not kept
        // waiting by the ring. Until the block is queued, each failure has to free it here.
        if (!ReadBytes(BlockBytes(data), length)) {
            FreeGraphicsBlock(data);
            return DataEnded();
        }
    }
    if (!SkipPadding(length)) {
        FreeGraphicsBlock(data);
        return DataEnded();
    }
    {
        CLockGuard guard(*this);
        // The first free slot lies after the newest block: with first 3 and count 4 it is 7 modulo
        // 5, slot 2.
        AudioBlock& block = m_audio[(m_audioFirst + m_audioCount) % kMaxQueuedAudioBlocks];
        block.data = data;
        block.length = length;
        block.format = m_format;
        ++m_audioCount;
    }
    // Called after the guard's scope has ended; FeedQueued takes the lock itself. Before the first
    // frame the block simply waits in the queue.
    if (m_feeding) FeedQueued();
    return kWait;
}

std::int32_t CMovieDecoder::OnPalette() {
    // Skipped in every film: a film without pictures that kept it waiting would never end.
    std::uint32_t length;
    if (!ReadU32(length)) return DataEnded();
    if (length > Remaining()) return Damaged("MPAL", "the palette runs past the film");
    if (!Skip(length) || !SkipPadding(length)) return DataEnded();
    return kWait;
}

std::int32_t CMovieDecoder::OnUnknown(std::uint32_t id) {
    if (cerr) {
        *cerr << "Unknown movie chunk ID ";
        // The high byte holds the name's first letter, so going from shift 24 down prints the name
        // in reading order, with a question mark for bytes that cannot be printed.
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char c = static_cast<char>((id >> shift) & 0xFF);
            *cerr << (c >= 0x20 && c < 0x7F ? c : '?');
        }
        *cerr << "\n";
    }
    std::uint32_t length;
    if (!ReadU32(length)) return DataEnded();
    if (length > Remaining()) return Damaged("unknown", "the chunk runs past the film");
    // No padding is skipped here, unlike after audio and palettes: the length alone leads to the
    // next id.
    if (!Skip(length)) return DataEnded();
    return kNextChunk;
}

// ---- frames --------------------------------------------------------------------------------

bool CMovieDecoder::ReservePlanes() {
    const FilmGeometry g = FilmGeometry::Of(m_width, m_height, m_frameFlags);
    if (m_planes.Empty() || m_planes.Capacity() < g.TotalBytes()) {
        if (!m_planes.Reserve(g.TotalBytes(), true)) return false;
        // New planes hold no picture yet, so Planes gives out nothing until FrameDone.
        m_haveFrame = false;
    }
    // One column and one row more than the picture: 320 by 200 needs 321 times 201, which is 64521
    // bytes.
    const std::uint32_t work = (std::uint32_t{m_width} + 1) * (std::uint32_t{m_height} + 1);
    if ((m_work.Empty() || m_work.Capacity() < work) && !m_work.Reserve(work)) return false;
    m_geometry = g;
    return true;
}

// Runs only after a frame has been decoded whole, and makes it the one that ConvertFrame draws.
void CMovieDecoder::FrameDone(bool delta, std::uint32_t sampleShift) {
    m_haveFrame = true;
    m_currentDelta = delta;
    m_sampleShift = sampleShift;
    ++m_frameCount;
    // An interval of 0 would divide by zero: every Huffman frame is then a key frame.
    const std::uint32_t interval = m_header.keyInterval;
    // The index is that of the next frame. With an interval of 5 it runs 1, 2, 3, 4, 0, so one
    // Huffman frame in five is a key frame. LZSS frames advance it too.
    m_keyIndex = interval != 0 ? (m_keyIndex + 1) % interval : 0;
    // The audio starts with the first frame, whichever kind it is.
    if (m_hasAudio && !m_feeding) StartFeeding();
}
