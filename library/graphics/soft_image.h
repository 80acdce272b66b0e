// CSoftImage, the software renderer of run-length images (text glyphs, pointer frames, list
// frames), and CSoftBitmapImage, the software renderer of whole bitmap resources. Both draw
// straight into the current drawing surface's rows, clipped to its clip rectangle, as 8-bit
// palette indices or 16-bit pixels by the surface's pixel mode; the caller has the surface's
// pixels locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/raster_commands.h"

class CRawSurface;
class CZrleResource;

// ImageCommand flags.
namespace ImageFlag {
constexpr std::uint32_t kMirrorX = 0x1;
constexpr std::uint32_t kMirrorY = 0x2;
constexpr std::uint32_t kAtCorner = 0x400; // the image's own offsets are not added
constexpr std::uint32_t kDepthStamp = 0x40000;
constexpr std::uint32_t kDepthTest = 0x80000;
} // namespace ImageFlag

// BitmapCommand flags.
namespace BitmapFlag {
constexpr std::uint32_t kBottomUp = 0x2;
constexpr std::uint32_t kKeyed = 0x800; // colour 0 is left out
} // namespace BitmapFlag

class CSoftImage : public CImageRenderer {
public:
    void DrawSelf() override { Draw(command); }
    // The image of the command's id (nothing when it is not loaded).
    std::int32_t Draw(const ImageCommand& command) override;
    // By the surface's pixel mode: 16-bit pixels or 8-bit indices; other modes draw nothing.
    // Answers 1 when something was drawn.
    std::int32_t DrawResource(const ImageCommand& command, CZrleResource* image) override;

    // The command DrawSelf draws.
    ImageCommand command;
};

std::int32_t DrawRleImage8(const ImageCommand& command, CZrleResource& image);
std::int32_t DrawRleImage16(const ImageCommand& command, CZrleResource& image);

// An image's data as the draws read it: the coded rows and their size in bytes, the image's
// offsets and size.
struct RleImageData {
    const std::uint8_t* code = nullptr;
    std::size_t size = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};
// Set, run-length images are drawn as they first were: every draw through the row routine of
// its combination of mirrors, lookup, depth mode and clipping, a 16-bit draw's colour table
// built anew. Clear (as it starts), an image drawn whole (no remap, mirror or depth mode, inside
// the clip rectangle) takes quicker rows (rle::DrawRowsWhole) and the palette's pixels as they
// are. Both write the same pixels; the former rows stay as the reference the quick ones are
// checked and timed against.
extern bool ImageUseFormerRows;

// The drawing part of the run-length renderer, without the resource: the image into the
// surface, whose rows are locked, by its pixel mode. Answers 1 when something was drawn.
std::int32_t DrawRlePixels(CRawSurface& surface, const ImageCommand& command,
                           const RleImageData& image);

// A bitmap's pixels as the draws read them: rows of width pixels of 8 or 16 bits.
struct BitmapData {
    const std::uint8_t* pixels = nullptr;
    std::size_t size = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bitsPerPixel = 0;
};
// The drawing part of the bitmap renderer, without the resource.
void DrawBitmapPixels(CRawSurface& surface, const BitmapCommand& command, const BitmapData& bitmap);

class CSoftBitmapImage : public CBitmapImageRenderer {
public:
    // Waits, polling, while the bitmap is still loading or converting; a bitmap that cannot
    // be had (not loaded, or its load or conversion failed) draws nothing.
    void DrawBitmapResource(const BitmapCommand& command) override;
};
