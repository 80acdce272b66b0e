// The surface-update command, the circles and font text.
#include "graphics/raster_drawables.h"

#include <algorithm>
#include <cstring>

#include "core/memory_handle.h"
#include "core/output_stream.h"
#include "core/resource_lists.h"
#include "graphics/film_frame_command.h"
#include "graphics/image_data.h"
#include "graphics/primitives.h"
#include "graphics/raster_state.h"
#include "graphics/screen_surface.h"

// ---- surface update -------------------------------------------------------------------------

std::int32_t CSurfaceUpdateCommand::Draw() {
    if (!armed) return 0;
    // Disarmed before the surface is looked for, so an armed command is used up even when there is
    // no surface to update.
    armed = 0;
    CRawSurface* s = g_pDrawSurface;
    if (s == nullptr) return 0;
    s->UpdateRect(CutToFrame(s->clip, width, height));
    return 1;
}

// ---- circles --------------------------------------------------------------------------------

namespace {

// The clip's last column and row count as outside: x 0 with width 10 accepts 0 to 8. Plotter::Run
// must keep to the same limits, or filled and outline circles would be cut differently.
bool Inside(const CRect& clip, std::int32_t x, std::int32_t y) {
    return clip.x <= x && x < clip.x + clip.width - 1 && clip.y <= y &&
           y < clip.y + clip.height - 1;
}

// Walks the outline by midpoint steps. Each point pair comes to the visitor as (dx, dy) from
// the centre: first the axis points (0, r) and (r, 0), then per step (j, i) and, while j < i,
// (i, j); the visitor mirrors them into the four quadrants.
template <typename Visit> void WalkCircle(std::int32_t r, Visit visit) {
    visit(0, r);
    visit(r, 0);
    // Between steps d is j * j + i * i - r * r, the error of the current point, and e is 2 * i -
    // 1, what d loses when i drops by one. Radius 3 starts with e 5; the first step gives d 1 and
    // visits (1, 3) and (3, 1); the second reaches d 4, drops i to 2 with d -1, and visits (2, 2),
    // which ends the walk.
    std::int32_t i = r, j = 0, d = 0, e = 2 * r - 1;
    while (j < i) {
        d += 2 * j + 1;
        // Compares doubled values to choose the nearer i without fractions; e must be used before
        // it is lowered for the new i.
        if (2 * d > e) {
            i -= 1;
            d -= e;
            e -= 2;
        }
        j += 1;
        // i can drop in the step that raises j, so the two may cross. Radius 1 goes straight to j
        // 1 and i 0, a point the axis visits have already covered.
        if (j > i) break;
        visit(j, i);
        // On the diagonal, j equal to i, the swapped pair is the same point and is left out.
        if (j < i) visit(i, j);
    }
}

// Writes the colour into the current surface's rows, tested against the clip rule or not.
template <bool kClipped> class Plotter {
public:
    Plotter(const CRect& clip, std::uint8_t colour) : m_clip(clip), m_colour(colour) {}

    void Point(std::int32_t x, std::int32_t y) const {
        // The unclipped form makes no test at all, so its caller must know that the whole circle
        // lies inside the clip rectangle.
        if (kClipped && !Inside(m_clip, x, y)) return;
        if (std::uint8_t* row = Row(y)) row[x] = m_colour;
    }
    // Pixels from x0 to x1 inclusive on row y.
    void Run(std::int32_t y, std::int32_t x0, std::int32_t x1) const {
        if constexpr (kClipped) {
            if (y < m_clip.y || y >= m_clip.y + m_clip.height - 1) return;
            x0 = std::max<std::int32_t>(x0, m_clip.x);
            // The last column that Inside accepts is clip x + width - 2, and x1 is inclusive.
            x1 = std::min<std::int32_t>(x1, m_clip.x + m_clip.width - 2);
        }
        std::uint8_t* row = Row(y);
        // A run wholly to one side of the clip ends up with x0 above x1; without the test its
        // negative length would turn into a huge unsigned count.
        if (row && x0 <= x1) std::memset(row + x0, m_colour, std::size_t(x1 - x0 + 1));
    }

private:
    static std::uint8_t* Row(std::int32_t y) {
        CRawSurface* s = g_pDrawSurface;
        return s ? s->lines.Row(y) : nullptr;
    }
    CRect m_clip;
    std::uint8_t m_colour;
};

template <bool kClipped>
void Outline(const CRect& clip, std::uint8_t colour, std::int32_t cx, std::int32_t cy,
             std::int32_t r) {
    const Plotter<kClipped> plot(clip, colour);
    WalkCircle(r, [&](std::int32_t dx, std::int32_t dy) {
        // On the axes some of the four mirrored points coincide; the byte is then written twice
        // with the same value.
        plot.Point(cx + dx, cy + dy);
        plot.Point(cx - dx, cy + dy);
        plot.Point(cx - dx, cy - dy);
        plot.Point(cx + dx, cy - dy);
    });
}

template <bool kClipped>
void Filled(const CRect& clip, std::uint8_t colour, std::int32_t cx, std::int32_t cy,
            std::int32_t r) {
    const Plotter<kClipped> plot(clip, colour);
    WalkCircle(r, [&](std::int32_t dx, std::int32_t dy) {
        // The walk can come to one row several times with different half widths. The runs overlap
        // and the widest one decides the row, which is harmless because the colour replaces and
        // does not blend.
        plot.Run(cy + dy, cx - dx, cx + dx);
        plot.Run(cy - dy, cx - dx, cx + dx);
    });
}

} // namespace

std::int32_t CCircleCommand::Draw() {
    CRawSurface* s = g_pDrawSurface;
    // The circle writes bytes; a negative radius has no square.
    if (s == nullptr || s->pixelMode != PixelMode::k8Bit || s->lines.bytesPerPixel != 1 ||
        radius < 0) {
        return 0;
    }
    // The centre, clip and colour must be set before either drawing operation is called, since
    // both take them from the members.
    m_cx = x + s->drawOffset.x;
    m_cy = y + s->drawOffset.y;
    clip = s->clip;
    // The mask keeps the lookup within the 32768 table entries. Without a table the palette index
    // is used even when use15 is set.
    m_colour = use15 && InverseColourTable ? InverseColourTable[colour15 & kColour15Mask] : index;
    const bool first = Inside(clip, m_cx - radius, m_cy - radius);
    const bool last = Inside(clip, m_cx + radius, m_cy + radius);
    if (!first && !last) return 0;
    // Two opposite corners inside mean that the whole square is inside, which is what lets the
    // unclipped form write without tests.
    if (first && last) {
        DrawUnclipped();
    } else {
        DrawClipped();
    }
    // The limits are inclusive, so the size adds 1: centre x 10 with radius 3 covers 7 to 13, a
    // width of 7. Here the clip's own last column and row still count, so the reported area can be
    // one pixel larger than what clipped drawing touches.
    const std::int32_t x0 = std::max<std::int32_t>(m_cx - radius, clip.x);
    const std::int32_t y0 = std::max<std::int32_t>(m_cy - radius, clip.y);
    const std::int32_t x1 = std::min<std::int32_t>(m_cx + radius, clip.x + clip.width - 1);
    const std::int32_t y1 = std::min<std::int32_t>(m_cy + radius, clip.y + clip.height - 1);
    s->UpdateRect(CRect(static_cast<std::int16_t>(x1 - x0 + 1),
                        static_cast<std::int16_t>(y1 - y0 + 1), static_cast<std::int16_t>(x0),
                        static_cast<std::int16_t>(y0)));
    return 1;
}

void CCircleCommand::DrawUnclipped() {
    Outline<false>(clip, m_colour, m_cx, m_cy, radius);
}

void CCircleCommand::DrawClipped() {
    Outline<true>(clip, m_colour, m_cx, m_cy, radius);
}

// Only the two drawing operations differ from the outline circle; placement, colour choice and the
// update report stay in the inherited Draw.
void CFilledCircleCommand::DrawUnclipped() {
    Filled<false>(clip, m_colour, m_cx, m_cy, radius);
}

void CFilledCircleCommand::DrawClipped() {
    Filled<true>(clip, m_colour, m_cx, m_cy, radius);
}

// ---- text -----------------------------------------------------------------------------------

namespace {

// The text of a record, its handle locked while it is read.
class CHeldText {
public:
    explicit CHeldText(const TextRecord& record) {
        // A direct string wins over the handle and needs no lock. With neither, length stays 0 and
        // the drawing loop does not run.
        if (record.text) {
            text = record.text;
            length = std::strlen(record.text);
            return;
        }
        if (record.textHandle == nullptr) return;
        // Set only on the path that locks, so the destructor undoes just that lock.
        m_handle = record.textHandle;
        text = static_cast<const char*>(m_handle->Lock());
        // The block's size counts its header, which lies before the address; the text ends
        // at its zero or the block's end, whichever comes first.
        const std::uint32_t size = m_handle->GetSize(), offset = m_handle->GetOffset();
        // Both values are unsigned, so the test prevents a wrap: size 100 with offset 16 leaves 84
        // bytes to search.
        const std::size_t room = size > offset ? size - offset : 0;
        length = static_cast<std::size_t>(std::find(text, text + room, '\0') - text);
    }
    ~CHeldText() {
        if (m_handle) m_handle->Unlock();
    }
    CHeldText(const CHeldText&) = delete;
    CHeldText& operator=(const CHeldText&) = delete;

    const char* text = nullptr;
    std::size_t length = 0;

private:
    CMEM* m_handle = nullptr;
};

} // namespace

void CTextPrim::Draw(TextRecord& record) {
    // The flag is cleared on the command itself, so later draws also go by glyph size until a
    // caller sets it again.
    if (record.extraX * record.extraY == 0) fixedAdvance = 0;
    auto* font = FindImageResource<CFontResource>(record.font);
    if (font == nullptr) return;
    CLockGuard fontLock(*font);
    // A font not built yet is loaded on first use; the second test gives up when loading did not
    // build it.
    if (!font->IsBuilt()) font->Load();
    if (!font->IsBuilt()) return;
    current = &record;
    const std::int16_t startX = record.image.x, startY = record.image.y;
    const std::uint32_t flags = record.image.flags;
    // Moving left or up, the step comes before the glyph, so the first glyph lies beside the
    // starting point and not on it. kUp2 also moves up, but after drawing.
    const bool advanceFirst = flags & (TextFlag::kLeft | TextFlag::kUp);
    const CHeldText text(record);
    for (std::size_t n = 0; n < text.length; ++n) {
        const auto character = static_cast<std::uint8_t>(text.text[n]);
        const std::int32_t index = font->GlyphIndex(character);
        bool draw = index >= 0;
        if (draw) {
            glyph = font->Glyph(static_cast<std::uint32_t>(index));
        } else {
            const std::int32_t stand = font->GlyphIndex('I');
            glyph = font->Glyph(stand >= 0 ? static_cast<std::uint32_t>(stand) : 0);
            if (character != ' ' && cdebug) {
                *cdebug << "Letter '" << static_cast<char>(character) << "' not found in font ";
                cdebug->PutResourceId(record.font);
                *cdebug << "\n";
            }
        }
        if (glyph == nullptr) continue;
        auto advance = [&] {
            // Without a fixed advance one pixel of space follows each glyph: width 7 moves on by
            // 8, or by 10 with kAddExtra and an extraX of 2.
            std::int32_t w = fixedAdvance ? record.extraX : glyph->Width() + 1;
            std::int32_t h = fixedAdvance ? record.extraY : glyph->Height() + 1;
            if (flags & TextFlag::kAddExtra) {
                w += record.extraX;
                h += record.extraY;
            }
            // Left wins when both horizontal flags are set; with neither, x stays where it is.
            if (flags & TextFlag::kLeft) {
                record.image.x = static_cast<std::int16_t>(record.image.x - w);
            } else if (flags & TextFlag::kRight) {
                record.image.x = static_cast<std::int16_t>(record.image.x + w);
            }
            if (flags & (TextFlag::kUp | TextFlag::kUp2))
                record.image.y = static_cast<std::int16_t>(record.image.y - h);
        };
        // A character without its own glyph falls to the other branch, where it only moves the
        // position on.
        if (draw && advanceFirst) {
            advance();
            if (g_pImage) g_pImage->DrawResource(record.image, glyph);
        } else {
            if (draw && g_pImage) g_pImage->DrawResource(record.image, glyph);
            advance();
        }
    }
    // The glyphs were placed by changing the caller's record, so its starting position is put
    // back.
    record.image.x = startX;
    record.image.y = startY;
    current = nullptr;
    glyph = nullptr;
}
