// The Direct3D tile, sprite, image and page renderers: each rectangle becomes a quad of two
// triangles, flat or textured, cut to the clip rectangle as the software renderers cut theirs.
#include <algorithm>
#include <cstring>

#include "core/memory_broker.h"
#include "core/resource_types.h"
#include "graphics/d3d_driver.h"
#include "graphics/d3d_renderers.h"
#include "graphics/image_data.h"
#include "graphics/offscreen_page.h"
#include "graphics/palette.h"
#include "graphics/raster_state.h"
#include "graphics/raw_surface.h"
#include "graphics/rect_clip.h"
#include "graphics/remap_table.h"
#include "graphics/screen_surface.h"
#include "graphics/soft_image.h"

namespace {

constexpr std::uint16_t kSemiTransparent = 0x2;
constexpr std::uint16_t kTextured = 0x8;
constexpr std::uint32_t kOpaque = 0xFF;
constexpr std::uint32_t kHalf = 0x80;

std::int16_t S16(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// The current surface held for one rectangle: locked, the rectangle moved by the draw offset
// and cut to the clip rectangle.
class HeldRectangle {
public:
    HeldRectangle(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y)
        : m_surface(g_pDrawSurface) {
        if (m_surface == nullptr) return;
        m_surface->Lock();
        rect = CRect(S16(width), S16(height), S16(x + m_surface->drawOffset.x),
                     S16(y + m_surface->drawOffset.y));
        clipped = ClipRectToSurface(*m_surface, rect, cut);
    }
    ~HeldRectangle() {
        if (m_surface) m_surface->Unlock();
    }
    HeldRectangle(const HeldRectangle&) = delete;
    HeldRectangle& operator=(const HeldRectangle&) = delete;

    // Nothing to draw: no surface, nothing left after the cut, or no buffer to take it.
    bool Empty() const {
        return m_surface == nullptr || rect.width <= 0 || rect.height <= 0 ||
               D3DOpaqueBuffer == nullptr || D3DTransparentBuffer == nullptr;
    }

    CRect rect;
    ClipCut cut;
    std::int32_t clipped = 0;

private:
    CRawSurface* m_surface;
};

// The texture size recorded for an id, each side at least 2 so that u and v never divide
// by zero; 0 and 0 when nothing is recorded.
void RecordedSize(ResourceId id, float& width, float& height) {
    std::int32_t w = 0, h = 0;
    if (CD3DDriver* d3d = PrimaryDirect3D()) d3d->RecordedTextureSize(id, w, h);
    width = w ? static_cast<float>(std::max(w, 2)) : 0;
    height = h ? static_cast<float>(std::max(h, 2)) : 0;
}

void PlaceQuad(CD3DQuad& quad, const CRect& rect) {
    quad.x = rect.x;
    quad.y = rect.y;
    quad.width = rect.width;
    quad.height = rect.height;
}

} // namespace

// ---- the quad -------------------------------------------------------------------------------

CD3DQuad::CD3DQuad() {
    vertexCount = 4;
    recordCount = 2;
    instructionBytes = 2 * sizeof(plat::D3DTRIANGLE);
}

void CD3DQuad::Build(void* vertices, void* instructions, std::uint32_t first) {
    const float z = static_cast<float>(D3DDepthCounter) * 0.0001f;
    const plat::D3DTLVERTEX v[4] = {
        {x, y, z, 0, colour, 0, u0, v0},
        {x + width, y, z, 0, colour, 0, u1, v0},
        {x + width, y + height, z, 0, colour, 0, u1, v1},
        {x, y + height, z, 0, colour, 0, u0, v1},
    };
    std::memcpy(vertices, v, sizeof v);
    const auto b = static_cast<std::uint16_t>(first);
    const plat::D3DTRIANGLE t[2] = {
        {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2), 0x700},
        {b, static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3), 0x71F},
    };
    std::memcpy(instructions, t, sizeof t);
    D3DDepthCounter += D3DDepthStep;
}

// ---- tiles and sprites ----------------------------------------------------------------------

void CD3DTile::DrawTile(const TileCommand& command) {
    HeldRectangle held(command.width, command.height, command.x, command.y);
    if (held.Empty()) return;
    PlaceQuad(quad, held.rect);
    quad.kind = 2;
    quad.spanKind = command.kind & ~kTextured;
    quad.texture = 0;
    // Palette indices mean nothing here: without its 15-bit colour a tile is black.
    const bool semi = command.kind & kSemiTransparent;
    quad.colour = D3DColour15(command.use15 ? command.colour15 : 0, semi ? kHalf : kOpaque);
    (semi ? D3DTransparentBuffer : D3DOpaqueBuffer)->AddPrimitive(quad);
}

void CD3DSprite::DrawSpriteCommand(const SpriteCommand& command) {
    HeldRectangle held(command.width, command.height, command.x, command.y);
    if (held.Empty()) return;
    // The source window moves in proportion to what the cut took off the destination.
    std::int32_t u = command.u, v = command.v;
    std::int32_t sw = command.sourceWidth, sh = command.sourceHeight;
    if (held.clipped && command.width > 0 && command.height > 0) {
        u += sw * held.cut.left / command.width;
        v += sh * held.cut.top / command.height;
        sw -= sw * held.cut.columns / command.width;
        sh -= sh * held.cut.rows / command.height;
    }
    float tw, th;
    RecordedSize(command.texture, tw, th);
    if (tw == 0) tw = th = 256;
    PlaceQuad(quad, held.rect);
    quad.u0 = static_cast<float>(u) / (tw - 1);
    quad.u1 = static_cast<float>(u + sw) / (tw - 1);
    quad.v0 = static_cast<float>(v) / (th - 1);
    quad.v1 = static_cast<float>(v + sh) / (th - 1);
    quad.kind = 3;
    quad.spanKind = command.kind | kTextured;
    quad.texture = command.texture;
    const bool semi = command.kind & kSemiTransparent;
    const CD3DDriver* d3d = PrimaryDirect3D();
    const bool stipple = d3d && d3d->stipple;
    quad.colour = D3DColour15(command.colour15, semi && !stipple ? kHalf : kOpaque);
    (semi ? D3DTransparentBuffer : D3DOpaqueBuffer)->AddPrimitive(quad);
}

// ---- images ---------------------------------------------------------------------------------

std::int32_t CD3DImage::Draw(const ImageCommand& drawn) {
    return DrawResource(drawn, FindImageResource<CZrleResource>(drawn.image));
}

std::int32_t CD3DImage::DrawResource(const ImageCommand& drawn, CZrleResource* image) {
    CD3DDriver* d3d = PrimaryDirect3D();
    if (image == nullptr || d3d == nullptr || image->Width() == 0 || image->Height() == 0) return 0;
    const bool atCorner = drawn.flags & ImageFlag::kAtCorner;
    const std::int32_t x = drawn.x + (atCorner ? 0 : image->XOffset());
    const std::int32_t y = drawn.y + (atCorner ? 0 : image->YOffset());
    HeldRectangle held(image->Width(), image->Height(), x, y);
    if (held.Empty()) return 0;
    // A frame without a texture draws nothing rather than a white quad; asking also marks
    // the image as drawn now, and uploads a list's image that has no texture yet.
    const plat::D3DTEXTUREHANDLE handle = d3d->TextureHandleFor(*image);
    std::int32_t recordedWidth = 0, recordedHeight = 0;
    d3d->RecordedTextureSize(*image, recordedWidth, recordedHeight);
    if (handle == 0 || recordedWidth == 0 || recordedHeight == 0) return 0;
    const auto tw = static_cast<float>(std::max(recordedWidth, 2));
    const auto th = static_cast<float>(std::max(recordedHeight, 2));
    std::uint16_t colour = 0x7FFF;
    if (drawn.remap) {
        // The colour a glyph is drawn in: the palette entry at entry 10 of the remap table.
        const auto* remap = static_cast<const CRemapTable*>(drawn.remap->Lock());
        if (remap && remap->Table() && remap->Length() > 10)
            colour = g_Colours.paletteKeys[remap->Table()[10]] & kColour15Mask;
        drawn.remap->Unlock();
    }
    // The quad covers what is left of the frame after the cut, and shows the texels under it:
    // texel i of the texture lands on the frame's pixel i.
    PlaceQuad(quad, held.rect);
    quad.u0 = static_cast<float>(held.cut.left) / tw;
    quad.v0 = static_cast<float>(held.cut.top) / th;
    quad.u1 = static_cast<float>(held.cut.left + held.rect.width) / tw;
    quad.v1 = static_cast<float>(held.cut.top + held.rect.height) / th;
    quad.kind = 3;
    quad.spanKind = kTextured;
    quad.texture = image->Id();
    quad.colour = D3DColour15(colour, kOpaque);
    // A list's image has no id: its texture goes in by handle, for this quad only.
    CD3DExecuteBuffer& buffer = *D3DOpaqueBuffer;
    const bool byHandle = image->Id() == 0;
    if (byHandle) {
        buffer.hasFallback = 1;
        buffer.fallbackHandle = handle;
    }
    buffer.AddPrimitive(quad);
    if (byHandle) {
        buffer.hasFallback = 0;
        buffer.fallbackHandle = 0;
    }
    return 1;
}

// ---- the off-screen page --------------------------------------------------------------------

void CD3DRenderPage::BeginPage(COffscreenPage* page) {
    CRawSurface* current = g_pDrawSurface;
    CD3DDriver* d3d = PrimaryDirect3D();
    if (page == nullptr || page->surface == nullptr || page->active || current == nullptr ||
        d3d == nullptr) {
        return;
    }
    CRawSurface* target = page->Hold();
    auto* bitmap = dynamic_cast<CD3DBitmap*>(target->bitmap);
    if (bitmap == nullptr || bitmap->buffer == nullptr) {
        page->surface->Unlock();
        page->address = nullptr;
        return;
    }
    target->ShareColourTables(current);
    page->previous = current;
    current->UnlockPixels(0);
    target->LockPixels(1);
    d3d->SelectBitmapDevice(*bitmap);
    bitmap->buffer->Reset();
    page->active = 1;
}

void CD3DRenderPage::EndPage(COffscreenPage* page) {
    CD3DDriver* d3d = PrimaryDirect3D();
    if (page == nullptr || page->surface == nullptr || !page->active || d3d == nullptr) return;
    CRawSurface* target = page->Hold();
    auto* bitmap = static_cast<CD3DBitmap*>(target->bitmap);
    bitmap->buffer->Submit(1);
    d3d->RestoreDevice(*bitmap);
    // Polygons without a texture id that name the page's surface sample it by this handle.
    bitmap->textureHandle = d3d->GetOffscreenTextureHandle(bitmap->surface);
    page->textureHandle = bitmap->textureHandle;
    target->UnlockPixels(1);
    if (page->previous) page->previous->LockPixels(0);
    page->surface->Unlock();
    page->address = nullptr;
    page->active = 0;
}
