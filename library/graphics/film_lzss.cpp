// LZSS unpacking of film frames.
#include "graphics/film_lzss.h"

std::uint64_t LzssLimit(const LzssStreams& s) {
    return std::uint64_t{s.literalCount} + std::uint64_t{s.codeBytes / 2} * 17;
}

const char* LzssUnpack(const LzssStreams& s, std::uint8_t* output, std::uint32_t size) {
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
