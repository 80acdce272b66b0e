// Movie windows and window masks.
#include "graphics/movie_window.h"

#include "core/output_stream.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_memory.h"

// ---- CWindowMask ----------------------------------------------------------------------------

CWindowMask::~CWindowMask() {
    Drop();
}

void CWindowMask::Drop() {
    if (!borrowed) FreeGraphicsBlock(map);
    map = nullptr;
    borrowed = 0;
}

void CWindowMask::Allocate(CSize size) {
    Drop();
    maskWidth = size.width;
    maskHeight = size.height;
    const std::int32_t bytes = std::int32_t{size.width} * size.height;
    if (bytes > 0) map = NewClearedGraphicsBlock(static_cast<std::uint32_t>(bytes));
}

void CWindowMask::Borrow(CMEM* other) {
    Drop();
    map = other;
    borrowed = 1;
}

// ---- CMovieWindow ---------------------------------------------------------------------------

CMovieWindow::~CMovieWindow() {
    if (movieType != MovieType::kNone) StopMovie();
}

void CMovieWindow::InitSurfaceWindow(const CRect& rect, CMEM* parentWindow, const char* windowTitle,
                                     ResourceId id) {
    CDisplayWindow::InitSurfaceWindow(rect, parentWindow, windowTitle, id);
    CWindowMask::Allocate(CSize{width, height});
}

void CMovieWindow::SetMovieType(std::int32_t type) {
    if (type == MovieType::kFilm || type == MovieType::kNone) {
        movieType = type;
        return;
    }
    if (cerr) *cerr << "Invalid movie type specified\n";
    movieType = MovieType::kNone;
}

void CMovieWindow::PlayMovie(ResourceId) {
    // Without a player there is no film to play.
}

void CMovieWindow::StopMovie() {}

std::int32_t CMovieWindow::IsPlaying() {
    return 0;
}

void CMovieWindow::DrawMovieFrame(const CRect&) {
    // Frames come from the player; without one there is none to draw.
}

void CMovieWindow::OnDriverChange() {
    if (movieType == MovieType::kNone || cerr == nullptr) return;
    const std::int32_t mode =
        g_pGraphicsDevice ? g_pGraphicsDevice->GetPixelMode() : PixelMode::k8Bit;
    *cerr << "Driver change :" << mode << "\n";
}

void CMovieWindow::OnBitDepthChange(std::int32_t pixelMode) {
    if (movieType == MovieType::kNone || cerr == nullptr) return;
    *cerr << "Bit depth change :" << pixelMode << "\n";
}
