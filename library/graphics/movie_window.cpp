// Movie windows and window masks.
#include "graphics/movie_window.h"

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "graphics/film_frame_command.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_memory.h"
#include "graphics/movie_player.h"

// ---- CWindowMask ----------------------------------------------------------------------------

CWindowMask::~CWindowMask() {
    Drop();
}

// Frees the map only when this mask owns it, then returns to the state of a new mask: null and not
// borrowed. Allocate, Borrow and the destructor all pass through here, so a block is given back
// once and a borrowed one is left to its owner.
void CWindowMask::Drop() {
    if (!borrowed) FreeGraphicsBlock(map);
    map = nullptr;
    borrowed = 0;
}

void CWindowMask::Allocate(CSize size) {
    Drop();
    maskWidth = size.width;
    maskHeight = size.height;
    // The product is taken in 32 bits: a 640 x 480 window needs 307200 bytes, which 16 bits could
    // not hold. When either side is 0 no block is asked for and map stays null although the size
    // is recorded, so test map before indexing it.
    const std::int32_t bytes = std::int32_t{size.width} * size.height;
    if (bytes > 0) map = NewClearedGraphicsBlock(static_cast<std::uint32_t>(bytes));
}

// maskWidth and maskHeight keep their earlier values here. The lender must outlive the loan, and
// other must not be the block this mask owns, because Drop frees that one first.
void CWindowMask::Borrow(CMEM* other) {
    Drop();
    map = other;
    borrowed = 1;
}

// ---- CMovieWindow ---------------------------------------------------------------------------

CMovieWindow::~CMovieWindow() {
    // Runs in the destructor body, while the CWindowMask base still exists, so the listener that
    // DeletePlayer takes out is still a live object.
    DeletePlayer();
}

void CMovieWindow::InitSurfaceWindow(const CRect& rect, CMEM* parentWindow, const char* windowTitle,
                                     ResourceId id) {
    CDisplayWindow::InitSurfaceWindow(rect, parentWindow, windowTitle, id);
    CWindowMask::Allocate(CSize{width, height});
}

CMoviePlayer* CMovieWindow::Player() const {
    return movieType == MovieType::kFilm ? static_cast<CMoviePlayer*>(MoviePlayerOf(player))
                                         : nullptr;
}

void CMovieWindow::DeletePlayer() {
    if (CMoviePlayer* p = Player()) {
        // The player stops its film before it goes.
        p->RemoveListener(static_cast<CWindowMask*>(this));
        delete p;
    }
    // With the type back at none, Player returns null, which makes a second call harmless.
    player = nullptr;
    movieType = MovieType::kNone;
}

void CMovieWindow::SetMovieType(std::int32_t type) {
    // The old player goes before the type is looked at, so asking for the same type builds a fresh
    // player and a refused type leaves the window with none.
    DeletePlayer();
    if (type == MovieType::kNone) return;
    if (type != MovieType::kFilm) {
        if (cerr) *cerr << "Invalid movie type specified\n";
        return;
    }
    auto* p = new CMoviePlayer;
    // DeletePlayer removes the listener through this same base pointer; the two casts must stay
    // alike.
    p->AddListener(static_cast<CWindowMask*>(this));
    std::int32_t debug = 0;
    SubSystemManager().Options().GetSwitch("moviedebug", debug);
    p->debug = debug;
    player = CMemBroker::HandleOf(p);
    movieType = MovieType::kFilm;
}

void CMovieWindow::PlayMovie(ResourceId film) {
    if (CMoviePlayer* p = Player()) p->Play(film);
}

void CMovieWindow::StopMovie() {
    if (CMoviePlayer* p = Player()) p->Stop();
}

std::int32_t CMovieWindow::IsPlaying() {
    CMoviePlayer* p = Player();
    return p ? p->playing : 0;
}

std::uint32_t CMovieWindow::MsToNextFilmFrame() {
    CMoviePlayer* p = Player();
    return p ? p->MsToNextFrame() : 0;
}

void CMovieWindow::DrawMovieFrame(const CRect&) {
    CMoviePlayer* p = Player();
    if (p == nullptr || !p->playing) return;
    p->PrepareFrame();
    g_pFilmFrame = g_pFilmFrameCommand;
    if (g_pFilmFrame) g_pFilmFrame->Draw();
    // A zoom of 0 or less counts as 1, which also keeps the divisions below from dividing by zero.
    // A width of 640 at zoom 2 gives 320.
    const std::int32_t z = zoom > 0 ? zoom : 1;
    p->DrawRingIndicator(
        CRect(static_cast<std::int16_t>(width / z), static_cast<std::int16_t>(height / z), 0, 0));
}

void CMovieWindow::OnDriverChange() {
    if (movieType == MovieType::kNone) return;
    const std::int32_t mode =
        g_pGraphicsDevice ? g_pGraphicsDevice->GetPixelMode() : PixelMode::k8Bit;
    if (cerr) *cerr << "Driver change :" << mode << "\n";
    if (CMoviePlayer* p = Player()) p->NotifyListeners(mode);
}

void CMovieWindow::OnBitDepthChange(std::int32_t pixelMode) {
    if (movieType == MovieType::kNone) return;
    if (cerr) *cerr << "Bit depth change :" << pixelMode << "\n";
    if (CMoviePlayer* p = Player()) p->NotifyListeners(pixelMode);
}
