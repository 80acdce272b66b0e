// The software run-length image renderer: placing, clipping and recolouring an image, and
// choosing the row routine of its combination of mirrors, lookup, depth mode and clipping.
#include "graphics/soft_image.h"

#include <algorithm>

#include "core/memory_handle.h"
#include "core/resource_types.h"
#include "graphics/image_data.h"
#include "graphics/palette.h"
#include "graphics/rect_clip.h"
#include "graphics/remap_table.h"
#include "graphics/rle_decoded_images.h"
#include "graphics/rle_rows.h"
#include "graphics/screen_surface.h"
#include "graphics/texture_hold.h"

bool ImageUseFormerRows = false;

namespace {

// The remap table of a command, locked for one draw, as 256 entries (an entry past the
// table's rows keeps its index).
class CHeldRemap {
public:
    explicit CHeldRemap(CMEM* handle) : m_handle(handle) {
        if (m_handle == nullptr) return;
        const auto* remap = static_cast<const CRemapTable*>(m_handle->Lock());
        const std::uint8_t* table = remap ? remap->Table() : nullptr;
        if (table == nullptr) return;
        for (std::uint32_t i = 0; i < kPaletteEntries; ++i)
            entries[i] = static_cast<std::uint8_t>(i);
        std::copy_n(table, std::min<std::uint32_t>(remap->Length(), kPaletteEntries), entries);
        active = true;
    }
    ~CHeldRemap() {
        if (m_handle) m_handle->Unlock();
    }
    CHeldRemap(const CHeldRemap&) = delete;
    CHeldRemap& operator=(const CHeldRemap&) = delete;

    bool active = false;
    std::uint8_t entries[kPaletteEntries]; // set when active

private:
    CMEM* m_handle;
};

// The depth mode the command asks for, when the surface has the 16-bit buffer rows to serve
// it over the whole rectangle; none otherwise (the image is drawn as without the flags).
rle::Depth DepthMode(std::uint32_t flags, CRawSurface& surface, const CRect& rect) {
    const rle::Depth asked = flags & ImageFlag::kDepthStamp  ? rle::Depth::kStamp
                             : flags & ImageFlag::kDepthTest ? rle::Depth::kTest
                                                             : rle::Depth::kNone;
    if (asked == rle::Depth::kNone) return asked;
    const CLineTable& deep = surface.deep.lines;
    const bool covered = surface.HasDeepBuffer() && deep.Row(rect.y) != nullptr &&
                         deep.Row(rect.y + rect.height - 1) != nullptr &&
                         rect.x + rect.width <= deep.Width();
    return covered ? asked : rle::Depth::kNone;
}

template <typename Pixel>
void DrawRows(const rle::ImageJob<Pixel>& job, bool lookup, bool mirrorX, rle::Depth depth,
              bool clipped) {
    rle::RowsRoutine<Pixel> routine;
    if constexpr (sizeof(Pixel) == 1) {
        routine = lookup ? rle::PickRows<Pixel, true>(mirrorX, depth, clipped)
                         : rle::PickRows<Pixel, false>(mirrorX, depth, clipped);
    } else {
        // 16-bit pixels always come through a table.
        routine = rle::PickRows<Pixel, true>(mirrorX, depth, clipped);
    }
    routine(job);
}

// Whether an image at rect (not yet clipped) is drawn whole, as most glyphs are: without a remap
// table, mirror or depth mode, wholly inside the clip rectangle. Its rows then take the quick
// row decoder and its 16-bit pixels the palette's own (the same pixels as the general draw).
bool DrawsWhole(const CRawSurface& surface, const ImageCommand& command, const CRect& rect) {
    constexpr std::uint32_t kForms =
        ImageFlag::kMirrorX | ImageFlag::kMirrorY | ImageFlag::kDepthStamp | ImageFlag::kDepthTest;
    const CRect& clip = surface.clip;
    return command.remap == nullptr && (command.flags & kForms) == 0 && rect.width > 0 &&
           rect.height > 0 && rect.x >= clip.x && rect.y >= clip.y &&
           rect.x + rect.width <= clip.x + clip.width &&
           rect.y + rect.height <= clip.y + clip.height;
}

// The pixel part of both pixel sizes.
template <typename Pixel>
std::int32_t DrawPixels(CRawSurface& surface, const ImageCommand& command,
                        const RleImageData& image) {
    if (image.width == 0 || image.height == 0 || image.code == nullptr) return 0;
    std::int32_t x = command.x + surface.drawOffset.x;
    std::int32_t y = command.y + surface.drawOffset.y;
    if (!(command.flags & ImageFlag::kAtCorner)) {
        x += image.x;
        y += image.y;
    }
    CRect rect(static_cast<std::int16_t>(image.width), static_cast<std::int16_t>(image.height),
               static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    if (!ImageUseFormerRows && DrawsWhole(surface, command, rect)) {
        surface.UpdateRect(rect);
        rle::ImageJob<Pixel> job;
        job.code = image.code;
        job.end = image.code + image.size;
        job.rows = rect.height;
        job.window = {0, rect.width};
        job.lines = &surface.lines;
        job.x = rect.x;
        job.y = rect.y;
        if constexpr (sizeof(Pixel) == 1) {
            if (!rle::DrawDecodedWhole(job)) rle::DrawRowsWhole<Pixel, false>(job);
        } else {
            // A surface made without a parent holds 15-bit pixels; any other the device's.
            job.table = surface.topLevel ? g_Colours.paletteKeys : g_Colours.palettePixels;
            if (!rle::DrawDecodedWhole(job)) rle::DrawRowsWhole<Pixel, true>(job);
        }
        return 1;
    }
    CHeldRemap remap(command.remap);
    ClipCut cut;
    const bool clipped = ClipRectToSurface(surface, rect, cut) != 0;
    if (rect.width <= 0 || rect.height <= 0) return 0;
    surface.UpdateRect(rect);

    const rle::Depth depth = DepthMode(command.flags, surface, rect);
    // The depth modes draw unmirrored.
    const bool mirrorX = depth == rle::Depth::kNone && (command.flags & ImageFlag::kMirrorX);
    const bool mirrorY = depth == rle::Depth::kNone && (command.flags & ImageFlag::kMirrorY);
    const std::int32_t cutRight = cut.columns - cut.left;
    const std::int32_t cutBottom = cut.rows - cut.top;

    rle::ImageJob<Pixel> job;
    job.code = image.code;
    job.end = image.code + image.size;
    job.skipRows = mirrorY ? cutBottom : cut.top;
    job.rows = rect.height;
    job.window = {mirrorX ? cutRight : cut.left, rect.width};
    job.lines = &surface.lines;
    job.deep = &surface.deep.lines;
    job.x = rect.x;
    job.y = rect.y;
    job.mirrorY = mirrorY;
    job.depth = command.depth;
    bool lookup = remap.active;
    Pixel table[kPaletteEntries];
    if constexpr (sizeof(Pixel) == 1) {
        job.table = remap.entries;
    } else {
        // A surface made without a parent holds 15-bit pixels; any other the device's.
        const std::uint16_t* convert =
            surface.topLevel ? g_Colours.paletteKeys : g_Colours.palettePixels;
        for (std::uint32_t i = 0; i < kPaletteEntries; ++i)
            table[i] = convert[remap.active ? remap.entries[i] : i];
        job.table = table;
        lookup = true;
    }
    DrawRows(job, lookup, mirrorX, depth, clipped);
    return 1;
}

// The resource part: readiness, the use stamp and the data held for the draw.
template <typename Pixel>
std::int32_t DrawRleImage(const ImageCommand& command, CZrleResource& image) {
    g_DrawCounter.fetch_add(1);
    CRawSurface* surface = g_pDrawSurface;
    if (surface == nullptr || !image.IsReadyGraphics()) return 0;
    StampImageUse(image);
    CHeldImageData data(image);
    return DrawPixels<Pixel>(
        *surface, command,
        {data.bytes, data.size, image.XOffset(), image.YOffset(), image.Width(), image.Height()});
}

} // namespace

std::int32_t DrawRlePixels(CRawSurface& surface, const ImageCommand& command,
                           const RleImageData& image) {
    if (surface.pixelMode == PixelMode::k16Bit && surface.lines.bytesPerPixel == 2)
        return DrawPixels<std::uint16_t>(surface, command, image);
    if (surface.pixelMode == PixelMode::k8Bit && surface.lines.bytesPerPixel == 1)
        return DrawPixels<std::uint8_t>(surface, command, image);
    return 0;
}

std::int32_t DrawRleImage8(const ImageCommand& command, CZrleResource& image) {
    return DrawRleImage<std::uint8_t>(command, image);
}

std::int32_t DrawRleImage16(const ImageCommand& command, CZrleResource& image) {
    return DrawRleImage<std::uint16_t>(command, image);
}

std::int32_t CSoftImage::Draw(const ImageCommand& command) {
    ReleaseKeptTexture();
    return DrawResource(command, FindImageResource<CZrleResource>(command.image));
}

std::int32_t CSoftImage::DrawResource(const ImageCommand& command, CZrleResource* image) {
    // The image's readiness and hold may load or unload resources: no texture is kept locked.
    ReleaseKeptTexture();
    const CRawSurface* surface = g_pDrawSurface;
    if (image == nullptr || surface == nullptr) return 0;
    switch (surface->pixelMode) {
    case PixelMode::k16Bit:
        return surface->lines.bytesPerPixel == 2 ? DrawRleImage16(command, *image) : 0;
    case PixelMode::k8Bit:
        return surface->lines.bytesPerPixel == 1 ? DrawRleImage8(command, *image) : 0;
    default:
        return 0;
    }
}
