// A block of sample data handed to the decoders and to the sound stream.
#pragma once

#include <cstdint>

#include "sound/adpcm.h"

struct SoundSample {
    std::uint8_t* data = nullptr;   // the stored data
    std::uint32_t length = 0;       // length in bytes of the stored data
    std::int32_t stereo = 0;
    std::int32_t adpcm = 0;         // the data is IMA ADPCM
    std::int32_t packed = 0;        // still packed: decodes to four times its length

    // A packed block is decoded into a new block of four times its length (a fresh decoder
    // state), which replaces the old data; answers the new length.
    std::uint32_t DecodeInPlace();
    // Copies an unpacked block or decodes a packed one (a fresh decoder state) into output,
    // which must hold four times the stored length; answers the bytes written.
    std::uint32_t DecodeTo(std::uint8_t* output) const;
    // A part of the block: unpacked, outputBytes bytes from offset; packed, a quarter of
    // outputBytes stored bytes from offset (in stored bytes), continuing the given state.
    // Answers the bytes (unpacked) or stored bytes (packed) taken, never more than remain.
    std::uint32_t DecodePart(AdpcmState& state, std::uint8_t* output, std::uint32_t outputBytes,
                             std::uint32_t offset) const;
};
