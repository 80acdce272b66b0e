// LZSS unpacking of film frames.
#include "graphics/film_lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>

std::uint64_t LzssLimit(const LzssStreams& s) {
    return std::uint64_t{s.literalCount} + std::uint64_t{s.codeBytes / 2} * 17;
}

const char* LzssUnpackByteWise(const LzssStreams& s, std::uint8_t* output, std::uint32_t size) {
    if (size != 0) std::memset(output, 0, size);
    if (s.literalCount == 0) return "no literal byte to start with";
    if (size == 0) return "the data unpacks beyond its size";
    std::uint32_t literal = 0, code = 0, flag = 0;
    std::uint32_t out = 0;
    output[out++] = s.literals[literal++];
    // The position within the current window and the window's start in the output.
    std::uint32_t p = 1;
    std::uint32_t base = 0;
    std::uint8_t flags = 0;
    int bitsLeft = 0;
    for (;;) {
        if (bitsLeft == 0) {
            if (flag >= s.flagCount) return "the flag bytes ran out";
            flags = s.flags[flag++];
            bitsLeft = 8;
        }
        const bool match = (flags & 0x80) != 0;
        flags = static_cast<std::uint8_t>(flags << 1);
        --bitsLeft;
        if (!match) {
            if (literal >= s.literalCount) return "the literal bytes ran out";
            if (out >= size) return "the data unpacks beyond its size";
            output[out++] = s.literals[literal++];
            p += 1;
        } else {
            if (s.codeBytes - code < 2 || code >= s.codeBytes) return "the match codes ran out";
            const auto c =
                static_cast<std::int16_t>(s.codes[code] | (std::uint32_t{s.codes[code + 1]} << 8));
            code += 2;
            if (c == 0) return nullptr;
            const std::uint32_t length = static_cast<std::uint32_t>(c & 15) + 2;
            std::int32_t offset = c >> 4;
            // An offset that is not below the current position lies in the previous window.
            if (offset >= static_cast<std::int32_t>(p))
                offset -= static_cast<std::int32_t>(kLzssWindow);
            const std::int64_t from = std::int64_t{base} + offset;
            if (from < 0) return "a back-reference points before the frame";
            if (length > size - out) return "the data unpacks beyond its size";
            // One byte at a time: a copy may read what it has just written.
            auto source = static_cast<std::uint32_t>(from);
            for (std::uint32_t i = 0; i < length; ++i)
                output[out++] = output[source++];
            p += length;
        }
        if (p >= kLzssWindow) {
            p -= kLzssWindow;
            base += kLzssWindow;
        }
    }
}

namespace {

// Ends an unpacking: what is left of the output after the written bytes is cleared.
const char* Finish(std::uint8_t* output, std::uint32_t written, std::uint32_t size,
                   const char* why) {
    if (written < size) std::memset(output + written, 0, size - written);
    return why;
}

} // namespace

const char* LzssUnpack(const LzssStreams& s, std::uint8_t* output, std::uint32_t size) {
    if (s.literalCount == 0) return Finish(output, 0, size, "no literal byte to start with");
    if (size == 0) return "the data unpacks beyond its size";
    std::uint32_t literal = 0, code = 0, flag = 0;
    std::uint32_t out = 0;
    output[out++] = s.literals[literal++];
    // The position within the current window and the window's start in the output.
    std::uint32_t p = 1;
    std::uint32_t base = 0;
    for (;;) {
        if (flag >= s.flagCount) return Finish(output, out, size, "the flag bytes ran out");
        const std::uint32_t flags = s.flags[flag++];
        // The bits still to read are bit..0, most significant first.
        for (int bit = 7; bit >= 0;) {
            const std::uint32_t ahead = flags & ((2u << bit) - 1);
            if (!(ahead >> bit & 1)) {
                // A run of literals up to the next match bit (or the byte's end): copied whole
                // when both the literals and the room last, otherwise as far as they do.
                const auto run = static_cast<std::uint32_t>(bit + 1 - std::bit_width(ahead));
                const std::uint32_t fit = std::min({run, s.literalCount - literal, size - out});
                if (literal + 8 <= s.literalCount && out + 8 <= size) {
                    // Eight at once where both sides have them: bytes past the run are
                    // written again later, or cleared at the end.
                    std::memcpy(output + out, s.literals + literal, 8);
                } else {
                    std::memcpy(output + out, s.literals + literal, fit);
                }
                out += fit;
                literal += fit;
                if (fit < run) {
                    return Finish(output, out, size,
                                  literal >= s.literalCount ? "the literal bytes ran out"
                                                            : "the data unpacks beyond its size");
                }
                p += run;
                bit -= static_cast<int>(run);
            } else {
                if (s.codeBytes - code < 2 || code >= s.codeBytes)
                    return Finish(output, out, size, "the match codes ran out");
                const auto c = static_cast<std::int16_t>(s.codes[code] |
                                                         (std::uint32_t{s.codes[code + 1]} << 8));
                code += 2;
                if (c == 0) return Finish(output, out, size, nullptr);
                const std::uint32_t length = static_cast<std::uint32_t>(c & 15) + 2;
                std::int32_t offset = c >> 4;
                // An offset that is not below the current position lies in the previous window.
                if (offset >= static_cast<std::int32_t>(p))
                    offset -= static_cast<std::int32_t>(kLzssWindow);
                const std::int64_t from = std::int64_t{base} + offset;
                if (from < 0)
                    return Finish(output, out, size, "a back-reference points before the frame");
                if (length > size - out)
                    return Finish(output, out, size, "the data unpacks beyond its size");
                // The source lies before the output position (base + offset < base + p); a
                // source closer than the length repeats what the copy itself writes, as the
                // byte-by-byte copy always did.
                const auto source = static_cast<std::uint32_t>(from);
                if (out - source >= 16 && size - out >= 16) {
                    // Sixteen at once, and the seventeenth when the code asks for it.
                    std::memcpy(output + out, output + source, 16);
                    if (length > 16) output[out + 16] = output[source + 16];
                } else if (out - source >= length) {
                    std::memcpy(output + out, output + source, length);
                } else {
                    // Pieces as long as the distance: each reads only bytes already final.
                    const std::uint32_t distance = out - source;
                    for (std::uint32_t i = 0; i < length; i += distance)
                        std::memcpy(output + out + i, output + source + i,
                                    std::min(distance, length - i));
                }
                out += length;
                p += length;
                --bit;
            }
            // A run or a match moves less than a window, so one step back is enough.
            if (p >= kLzssWindow) {
                p -= kLzssWindow;
                base += kLzssWindow;
            }
        }
    }
}
