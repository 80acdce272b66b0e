// The software bitmap renderer: a rectangle of an uncompressed bitmap resource copied into the
// current drawing surface, opaque or with colour 0 left out, top row first or bottom row first.
#include <algorithm>
#include <cstring>

#include "core/output_stream.h"
#include "core/resource_types.h"
#include "core/subsystem.h"
#include "graphics/image_data.h"
#include "graphics/palette.h"
#include "graphics/raster_state.h"
#include "graphics/rect_clip.h"
#include "graphics/rle_rows.h"
#include "graphics/screen_surface.h"
#include "graphics/soft_image.h"
#include "graphics/texture_hold.h"

namespace {

// A load or a driver conversion of the bitmap is still under way.
bool Pending(const CDriverResource& bitmap) {
    return bitmap.PendingLength() != 0 || bitmap.DriverPending() != 0;
}

// Whether the driver has the bitmap's image, polling while its load or conversion is under
// way. A bitmap with nothing under way that is still not ready failed to load or convert; it
// is asked once more only when its data is there (to convert it), never loaded again.
bool WaitUntilReady(CBitmapResource& bitmap) {
    bool ready = bitmap.IsReadyGraphics() != 0;
    bool waited = false;
    while (!ready && Pending(bitmap)) {
        SubSystemManager().Poll();
        if (cdebug) *cdebug << "Waiting to load Bitmap\n";
        waited = true;
    }
    // Asked once the wait saw nothing under way: the file thread may finish between any two
    // looks, so the answer is taken after the last one, not before it.
    if (!ready && waited)
        ready = bitmap.DriverLoaded() || (bitmap.IsResident() && bitmap.IsReadyGraphics());
    if (!ready && cerr) {
        *cerr << "CSoftBitmapImage::DrawBitmapResource - bitmap not loaded, not drawn ";
        cerr->PutResourceId(bitmap.Id());
        *cerr << "\n";
    }
    return ready;
}

// One row: width source pixels, each made a destination pixel by the conversion; with kKeyed
// a source value of 0 is left out.
template <typename Source, typename Target, bool kKeyed, typename Convert>
void CopyRow(std::uint8_t* to, const std::uint8_t* from, std::int32_t width, Convert convert) {
    for (std::int32_t i = 0; i < width; ++i) {
        const auto value = rle::Load<Source>(from + std::size_t(i) * sizeof(Source));
        if constexpr (kKeyed) {
            if (value == 0) continue;
        }
        rle::Store<Target>(to + std::size_t(i) * sizeof(Target), convert(value));
    }
}

// The rows of a copy: the first source row, its row length in bytes, and the destination rows
// top row first or bottom row first.
struct RowCopy {
    const std::uint8_t* source = nullptr;
    std::size_t sourcePitch = 0;
    const CLineTable* lines = nullptr;
    CRect rect;
    bool bottomUp = false;
    std::int32_t sourceX = 0; // in pixels
};

// Whole rows of bytes that lie one after the other in the source and in the surface, top row
// first: they are copied as one block.
bool CopyAsOneBlock(const RowCopy& copy) {
    const std::size_t width = std::size_t(copy.rect.width);
    if (copy.bottomUp || copy.rect.x != 0 || copy.sourceX != 0 || copy.sourcePitch != width)
        return false;
    std::uint8_t* first = copy.lines->Row(copy.rect.y);
    if (first == nullptr) return false;
    for (std::int32_t r = 1; r < copy.rect.height; ++r) {
        if (copy.lines->Row(copy.rect.y + r) != first + width * std::size_t(r)) return false;
    }
    std::memcpy(first, copy.source, width * std::size_t(copy.rect.height));
    return true;
}

template <typename Source, typename Target, bool kKeyed, typename Convert>
void CopyRows(const RowCopy& copy, Convert convert) {
    if constexpr (sizeof(Source) == 1 && sizeof(Target) == 1 && !kKeyed) {
        if (CopyAsOneBlock(copy)) return;
    }
    for (std::int32_t r = 0; r < copy.rect.height; ++r) {
        const std::int32_t y =
            copy.bottomUp ? copy.rect.y + copy.rect.height - 1 - r : copy.rect.y + r;
        std::uint8_t* row = copy.lines->Row(y);
        if (row == nullptr) continue;
        std::uint8_t* to = row + std::size_t(copy.rect.x) * sizeof(Target);
        const std::uint8_t* from = copy.source + copy.sourcePitch * std::size_t(r) +
                                   std::size_t(copy.sourceX) * sizeof(Source);
        if constexpr (sizeof(Source) == 1 && sizeof(Target) == 1 && !kKeyed) {
            std::memcpy(to, from, std::size_t(copy.rect.width));
        } else {
            CopyRow<Source, Target, kKeyed>(to, from, copy.rect.width, convert);
        }
    }
}

template <typename Source, typename Target, typename Convert>
void Copy(const RowCopy& copy, bool keyed, Convert convert) {
    if (keyed) {
        CopyRows<Source, Target, true>(copy, convert);
    } else {
        CopyRows<Source, Target, false>(copy, convert);
    }
}

} // namespace

void CSoftBitmapImage::DrawBitmapResource(const BitmapCommand& command) {
    // The wait for the bitmap polls and may load or unload resources: no texture is kept
    // locked meanwhile.
    ReleaseKeptTexture();
    // The surface current at the call: the polls of the wait may lock and unlock others, which
    // leaves the last of them current, while the caller still holds this one's rows.
    CRawSurface* surface = g_pDrawSurface;
    auto* bitmap = FindImageResource<CBitmapResource>(command.bitmap);
    if (surface == nullptr || bitmap == nullptr) return;
    g_DrawCounter.fetch_add(1);
    if (!WaitUntilReady(*bitmap)) return;
    StampImageUse(*bitmap);
    CHeldImageData data(*bitmap);
    DrawBitmapPixels(
        *surface, command,
        {data.bytes, data.size, bitmap->Width(), bitmap->Height(), bitmap->BitsPerPixel()});
}

void DrawBitmapPixels(CRawSurface& surface, const BitmapCommand& command,
                      const BitmapData& bitmap) {
    const std::int32_t bytes = bitmap.bitsPerPixel / 8;
    const bool sixteen = surface.pixelMode == PixelMode::k16Bit && surface.lines.bytesPerPixel == 2;
    const bool eight = surface.pixelMode == PixelMode::k8Bit && surface.lines.bytesPerPixel == 1;
    // An 8-bit surface takes 8-bit bitmaps only; a 16-bit one also needs the pixel table.
    const bool drawable =
        (eight && bytes == 1) || (sixteen && (bytes == 1 || bytes == 2) && PixelTable != nullptr);
    if (bitmap.pixels == nullptr || !drawable) return;
    // Only whole rows within the data are read.
    const std::size_t pitch = std::size_t(bitmap.width) * std::size_t(bytes);
    const std::int32_t bitmapWidth = bitmap.width;
    const std::int32_t bitmapHeight =
        pitch ? static_cast<std::int32_t>(std::min<std::size_t>(bitmap.height, bitmap.size / pitch))
              : 0;
    std::int32_t width = command.width ? command.width : bitmapWidth;
    std::int32_t height = command.height ? command.height : bitmapHeight;
    std::int32_t x = command.x + surface.drawOffset.x, y = command.y + surface.drawOffset.y;
    std::int32_t sourceX = command.sourceX, sourceY = command.sourceY;
    // The source window is cut to the bitmap; a cut on its left or top moves the rectangle
    // with it, so that every pixel lands where the uncut window would put it.
    if (sourceX < 0) {
        width += sourceX;
        x -= sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        height += sourceY;
        if (!(command.flags & BitmapFlag::kBottomUp)) y -= sourceY;
        sourceY = 0;
    }
    width = std::min(width, bitmapWidth - sourceX);
    height = std::min(height, bitmapHeight - sourceY);
    if (width <= 0 || height <= 0) return;

    CRect rect(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height),
               static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    ClipCut cut;
    ClipRectToSurface(surface, rect, cut);
    if (rect.width <= 0 || rect.height <= 0) return;
    surface.UpdateRect(rect);

    RowCopy copy;
    copy.bottomUp = (command.flags & BitmapFlag::kBottomUp) != 0;
    // Bottom row first, the rows cut at the bottom of the rectangle are the first rows of the
    // source window.
    const std::int32_t firstRow = sourceY + (copy.bottomUp ? cut.rows - cut.top : cut.top);
    copy.source = bitmap.pixels + pitch * std::size_t(firstRow);
    copy.sourcePitch = pitch;
    copy.sourceX = sourceX + cut.left;
    copy.lines = &surface.lines;
    copy.rect = rect;
    const bool keyed = (command.flags & BitmapFlag::kKeyed) != 0;
    if (eight) {
        Copy<std::uint8_t, std::uint8_t>(copy, keyed, [](std::uint8_t v) { return v; });
    } else if (bytes == 2) {
        const std::uint16_t* pixels = PixelTable;
        Copy<std::uint16_t, std::uint16_t>(
            copy, keyed, [pixels](std::uint16_t v) { return pixels[v & kColour15Mask]; });
    } else {
        std::uint16_t table[kPaletteEntries];
        for (std::uint32_t i = 0; i < kPaletteEntries; ++i)
            table[i] = PixelTable[g_Colours.paletteKeys[i] & kColour15Mask];
        Copy<std::uint8_t, std::uint16_t>(copy, keyed,
                                          [&table](std::uint8_t v) { return table[v]; });
    }
}
