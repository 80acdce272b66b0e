// ClipRectToSurface: the clip of a rectangle to the draw surface's clip rectangle.
#include "graphics/rect_clip.h"

#include "graphics/raw_surface.h"

namespace {

// Cuts a rectangle in place to a surface's clip, left and top before right and bottom, so the
// later tests measure the rectangle already shifted; sums run in 32 bits and return to 16-bit
// fields through the cast.
std::int16_t S16(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

} // namespace

std::int32_t ClipRectToSurface(const CRawSurface& surface, CRect& rect, ClipCut& cut) {
    if (rect.width < 0 || rect.height < 0) {
        cut = ClipCut{rect.width, rect.height, rect.x, rect.y};
        return 1;
    }
    const CRect& clip = surface.clip;
    const std::int32_t clipRight = clip.x + clip.width - 1;
    const std::int32_t clipBottom = clip.y + clip.height - 1;
    if (rect.x > clipRight || rect.y > clipBottom || rect.x + rect.width - 1 < clip.x ||
        rect.y + rect.height - 1 < clip.y) {
        // The position and the cut stay as they were.
        rect.width = 0;
        rect.height = 0;
        return 1;
    }
    std::int32_t result = 0;
    // With clip x 0, width 100 and a rectangle at -10, width 150, the left cut of 10 leaves width
    // 140; the right test adds 40, so columns ends at 50 and width at 100.
    if (rect.x < clip.x) {
        cut.left = cut.columns = S16(clip.x - rect.x);
        rect.width = S16(rect.width - cut.left);
        rect.x = clip.x;
        result = 1;
    }
    if (rect.y < clip.y) {
        cut.top = cut.rows = S16(clip.y - rect.y);
        rect.height = S16(rect.height - cut.top);
        rect.y = clip.y;
        result = 1;
    }
    if (rect.x + rect.width - 1 > clipRight) {
        cut.columns = S16(cut.columns + (rect.x + rect.width - 1 - clipRight));
        rect.width = S16(clip.x + clip.width - rect.x);
        result = 1;
    }
    if (rect.y + rect.height - 1 > clipBottom) {
        cut.rows = S16(cut.rows + (rect.y + rect.height - 1 - clipBottom));
        rect.height = S16(clip.y + clip.height - rect.y);
        result = 1;
    }
    return result;
}
