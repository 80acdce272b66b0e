// The line store in its section, the word wrap over the stored text, and the balloon sizing.
#include "crew/speech_store.h"

#include <algorithm>
#include <cstring>

#include "port/screen_text.h"
#include "port/sections.h"

namespace {

// Keeps the texts of the speech slots in one locked section and breaks them into lines. The
// section is cut into chunks of 32 bytes, a two-byte owner tag and 30 bytes of text, and a text
// runs through its owner's chunks in ascending order with no links between them. StoreText fills
// the chunks, NextInStore steps through them, and WrapStoredText measures the text and writes its
// line breaks into the stored bytes. OpenLineStore has to succeed first; until then reads give 0
// and storing gives -1.
struct Store {
    std::int32_t section = -1;
    std::uint8_t* bytes = nullptr;
};
Store g_store;

// Read as signed, so that the tag 0xFFFF of a free chunk compares equal to -1. The store must be
// open.
std::int16_t ChunkOwner(std::int32_t chunk) {
    const std::uint8_t* p = g_store.bytes + chunk * kChunkBytes;
    return static_cast<std::int16_t>(p[0] | p[1] << 8);
}

void SetChunkOwner(std::int32_t chunk, std::int16_t owner) {
    std::uint8_t* p = g_store.bytes + chunk * kChunkBytes;
    p[0] = static_cast<std::uint8_t>(owner);
    p[1] = static_cast<std::uint8_t>(owner >> 8);
}

// The root rounded down, found by counting up, so the cost grows with the result; zero and
// negative input give 0.
std::int32_t IntegerRoot(std::int64_t n) {
    if (n <= 0) return 0;
    std::int64_t r = 0;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return static_cast<std::int32_t>(r);
}

} // namespace

bool OpenLineStore() {
    // The section of an earlier game went with that world (or with its sections memory).
    g_store = Store();
    g_store.section = Allocate(kLineStoreSectors);
    if (g_store.section < 0) return false;
    g_store.bytes =
        reinterpret_cast<std::uint8_t*>(SetSectionFlags(g_store.section, SectionFlag::kLocked));
    if (g_store.bytes == nullptr) {
        DeAllocate(g_store.section);
        g_store = Store();
        return false;
    }
    // StoreText takes just the chunks tagged -1, so the new section's tags must be set before its
    // first use.
    ClearLineStore();
    return true;
}

void CloseLineStore() {
    if (g_store.section >= 0) {
        ClearSectionFlags(g_store.section, SectionFlag::kLocked);
        DeAllocate(g_store.section);
    }
    g_store = Store();
}

void ClearLineStore() {
    if (g_store.bytes == nullptr) return;
    for (std::int32_t c = 0; c < kLineStoreChunks; ++c)
        SetChunkOwner(c, -1);
}

std::uint8_t StoreByte(std::int32_t position) {
    // A position inside an owner tag reads as 0, the same as a text's terminator, so a loop over
    // the text stops there.
    if (g_store.bytes == nullptr || position < 0 || position >= kLineStoreChunks * kChunkBytes ||
        position % kChunkBytes < 2)
        return 0;
    return g_store.bytes[position];
}

void SetStoreByte(std::int32_t position, std::uint8_t byte) {
    if (g_store.bytes != nullptr && position >= 0 && position < kLineStoreChunks * kChunkBytes &&
        position % kChunkBytes >= 2)
        g_store.bytes[position] = byte;
}

// The terminator does not stop this walk; the caller has to look for the 0 byte itself.
std::int32_t NextInStore(std::int32_t position, std::int32_t owner) {
    if (position < 0 || g_store.bytes == nullptr) return -1;
    if (position % kChunkBytes < kChunkBytes - 1) return position + 1;
    for (std::int32_t c = position / kChunkBytes + 1; c < kLineStoreChunks; ++c)
        if (ChunkOwner(c) == owner) return c * kChunkBytes + 2;
    return -1;
}

std::int32_t StoreText(std::int32_t owner, const std::uint8_t* text) {
    if (g_store.bytes == nullptr) return -1;
    // The terminator counts, so 60 characters need 61 bytes and take three chunks (30, 30 and 1),
    // and an empty text still takes one.
    const std::int32_t length =
        static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(text)) + 1);
    std::int32_t start = -1;
    std::int32_t copied = 0;
    for (std::int32_t c = 0; c < kLineStoreChunks && copied < length; ++c) {
        if (ChunkOwner(c) != -1) continue;
        SetChunkOwner(c, static_cast<std::int16_t>(owner));
        const std::int32_t n = std::min(kChunkText, length - copied);
        std::memcpy(g_store.bytes + c * kChunkBytes + 2, text + copied,
                    static_cast<std::size_t>(n));
        if (start < 0) start = c * kChunkBytes + 2;
        copied += n;
    }
    // This frees every chunk of the owner, also those of a text it stored before.
    if (copied < length) {
        FreeStoreText(owner);
        return -1;
    }
    return start;
}

void FreeStoreText(std::int32_t owner) {
    if (g_store.bytes == nullptr) return;
    for (std::int32_t c = 0; c < kLineStoreChunks; ++c)
        if (ChunkOwner(c) == owner) SetChunkOwner(c, -1);
}

std::int32_t GlyphAdvance(std::uint8_t byte, std::int32_t font) {
    std::uint8_t size[2] = {};
    GetGlyphSize(byte, font, size);
    // A space has no extra pixel after it, and takes 4 when the font gives it no width; other
    // glyphs add one pixel of gap.
    if (byte == ' ') return size[0] != 0 ? size[0] : 4;
    return size[0] + 1;
}

std::int32_t FontLineHeight(std::int32_t font) {
    std::uint8_t size[2] = {};
    GetGlyphSize('A', font, size);
    return size[1] != 0 ? size[1] : 10;
}

// Makes one pass over the text, breaking lines as it goes. The breaks stay in the store after a
// successful wrap, so a second wrap of the same text takes them for real line ends.
WrapResult WrapStoredText(std::int32_t owner, std::int32_t start, std::int32_t width,
                          std::int32_t font, WrappedLine* lines, std::int32_t capacity) {
    WrapResult result;
    std::int32_t replaced[kLineRecords];
    std::int32_t replacedCount = 0;
    WrappedLine line{start, 0, 0, 0};
    std::uint8_t code = 0, param = 0;
    std::int32_t lastSpace = -1, widthAtSpace = 0;
    const auto finish = [&](std::int32_t next) {
        // Lines past the capacity are counted but not stored, so result.lines can be larger than
        // the capacity.
        if (result.lines < capacity) lines[result.lines] = line;
        ++result.lines;
        result.widest = std::max<std::int32_t>(result.widest, line.width);
        line = {next, 0, code, param};
        lastSpace = -1;
    };
    for (std::int32_t p = start; p >= 0;) {
        std::uint8_t b = StoreByte(p);
        // The last line is finished even when it is empty, so an empty text gives one line.
        if (b == 0) {
            finish(-1);
            break;
        }
        std::int32_t next = NextInStore(p, owner);
        if (b == 10 || b == 11 || b == 13) {
            if (b == 13 && StoreByte(next) == 10) next = NextInStore(next, owner);
            finish(next);
            p = next;
            continue;
        }
        if (b < 32 && b != 9) {
            if (HasControlParameter(b)) {
                if (StoreByte(next) == 0) { // a code without its parameter ends the text
                    // The loop goes on with p unchanged and now finds the terminator there.
                    SetStoreByte(p, 0);
                    continue;
                }
                code = b;
                param = StoreByte(next);
                // The parameter is stepped over here, since its value could otherwise be taken for
                // a line end or a glyph.
                next = NextInStore(next, owner);
            }
            p = next;
            continue;
        }
        if (IsPauseMark(b) || IsFaceMark(b)) {
            p = next;
            continue;
        }
        if (b == 9) {
            SetStoreByte(p, ' ');
            b = ' ';
        }
        if (b == ' ') {
            lastSpace = p;
            widthAtSpace = line.width;
        }
        line.width = static_cast<std::int16_t>(line.width + GlyphAdvance(b, font));
        // A space may hang over the edge; the next glyph then breaks the line at that space.
        if (line.width > width && b != ' ') {
            if (lastSpace < 0) {
                // A word wider than the line: how wide its line would be up to the word's end.
                std::int32_t wanted = line.width;
                for (std::int32_t q = next; q >= 0; q = NextInStore(q, owner)) {
                    const std::uint8_t c = StoreByte(q);
                    if (c == ' ' || c < 32) break;
                    if (!IsPauseMark(c) && !IsFaceMark(c)) wanted += GlyphAdvance(c, font);
                }
                // A wrap at another width must find the spaces again. Tabs already turned into
                // spaces stay so.
                for (std::int32_t i = 0; i < replacedCount; ++i)
                    SetStoreByte(replaced[i], ' ');
                result.wanted = wanted;
                return result;
            }
            // The part of the word already measured moves to the next line. With a limit of 60, a
            // width of 45 before a space of 4 and a line now at 63, the finished line keeps 45 and
            // the next starts with 63 - 45 - 4 = 14.
            const std::int32_t carried = line.width - widthAtSpace - GlyphAdvance(' ', font);
            SetStoreByte(lastSpace, 13);
            if (replacedCount < kLineRecords) replaced[replacedCount++] = lastSpace;
            line.width = static_cast<std::int16_t>(widthAtSpace);
            // The carried code of the next line is the one in force at the break; a code in the
            // broken-off word is rare enough to be taken at its own place next time round.
            finish(NextInStore(lastSpace, owner));
            line.width = static_cast<std::int16_t>(carried);
        }
        p = next;
    }
    return result;
}

std::int32_t CountPrintable(const std::uint8_t* text) {
    std::int32_t n = 0;
    for (const std::uint8_t* p = text; *p != 0; ++p) {
        const std::uint8_t b = *p;
        if ((b >= 33 && b <= 144) || (b >= 156 && b <= 174) || b >= 185 || b == 9) ++n;
    }
    return n;
}

// Takes each character as 6 by lineHeight pixels and finds the height with that area at the given
// aspect, then again with four more characters for each 12 pixels of height. For n = 40, 200 × 84
// and lines of 10: e = 5040, f = 31, g = 3, h = 36, which gives 85 × 36. The width and height
// passed in must not be 0.
void SizeBalloon(std::int32_t n, std::int32_t width, std::int32_t height, std::int32_t lineHeight,
                 std::int32_t& outWidth, std::int32_t& outHeight) {
    const std::int64_t e = std::int64_t{height} * lineHeight * 6;
    const std::int32_t f = IntegerRoot(n * e / width);
    const std::int32_t g = (f + 11) / 12;
    const std::int32_t h = IntegerRoot((n + 4 * g) * e / width);
    outHeight = (h + 11) / 12 * 12;
    outWidth = outHeight * width / height;
    // Both sides are replaced together when either one passes a limit, so the aspect is given up
    // there.
    if (outHeight < 36 || outWidth < 80) {
        outWidth = 80;
        outHeight = 36;
    } else if (outHeight > 84 || outWidth > 200) {
        outWidth = 200;
        outHeight = 84;
    }
}
