// The film frame command.
#include "graphics/film_frame_command.h"

#include <algorithm>

#include "graphics/movie_decoder.h"
#include "graphics/screen_surface.h"

namespace {
CFilmFrameCommand g_filmFrameCommand;
} // namespace

// Takes the address of the single command object above, so this pointer is valid as soon as
// statics are set up, while g_pFilmFrame stays null until it is set elsewhere.
CFilmFrameCommand* g_pFilmFrameCommand = &g_filmFrameCommand;
CFilmFrameCommand* g_pFilmFrame = nullptr;

// With a frame 320 wide, x = -10 and w = 100 give x = 0, w = 90; x = 300 and w = 50 give w = 20.
// An x of 330 leaves a negative width, which empties both sizes.
CRect CutToFrame(const CRect& clip, std::int32_t width, std::int32_t height) {
    std::int32_t x = clip.x, y = clip.y, w = clip.width, h = clip.height;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min(w, width - x);
    h = std::min(h, height - y);
    if (w < 0 || h < 0) w = h = 0;
    return CRect(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                 static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

std::int32_t CFilmFrameCommand::Draw() {
    if (!armed) return 0;
    // Disarmed before the surface is looked up, so a frame drawn with no surface is dropped, not
    // kept for the next call.
    armed = 0;
    CRawSurface* s = g_pDrawSurface;
    if (s == nullptr) return 0;
    const CRect area = CutToFrame(s->clip, frameWidth, frameHeight);
    const std::int32_t x = area.x, y = area.y, w = area.width, h = area.height;
    // Only rows the surface has are written.
    FilmTarget target;
    target.rows = s->lines.Rows();
    target.bytesPerPixel = s->lines.bytesPerPixel;
    target.area = CRect(static_cast<std::int16_t>(std::min<std::int32_t>(w, s->lines.Width() - x)),
                        static_cast<std::int16_t>(std::min<std::int32_t>(h, s->lines.Height() - y)),
                        area.x, area.y);
    // A clip that starts past the surface's rows or columns makes these sizes zero or negative,
    // and the conversion is skipped.
    if (decoder && target.rows && target.area.width > 0 && target.area.height > 0) {
        decoder->ConvertFrame(target);
    }
    s->UpdateRect(area);
    return 1;
}
