// CMovieWindow, the display window that plays films, and CWindowMask, its first base: a byte
// map of the window's size that derived windows read and write.
//
// A movie window of type 3 owns a film player (CMoviePlayer). PlayMovie starts a film; each
// Flush of the window pumps the player and draws the film's current frame into the window's
// surface (DrawMovieFrame); StopMovie stops the film and waits until the player is idle.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "graphics/display_window.h"

class CMoviePlayer;

class CWindowMask : public CHandleSortNode {
public:
    CWindowMask() : CHandleSortNode(2147483647) {}
    // Frees the map unless it is borrowed.
    ~CWindowMask() override;

    // A new map of width x height bytes, owned.
    void Allocate(CSize size);
    // Uses another's map.
    void Borrow(CMEM* map);

    std::int32_t borrowed = 0;
    std::int16_t maskWidth = 0;
    std::int16_t maskHeight = 0;
    CMEM* map = nullptr;

private:
    void Drop();
};

namespace MovieType {
constexpr std::int32_t kNone = 0;
constexpr std::int32_t kFilm = 3;
} // namespace MovieType

class CMovieWindow : public CWindowMask, public CDisplayWindow {
public:
    CMovieWindow() = default;
    ~CMovieWindow() override;

    void OnClose() override { StopMovie(); }
    void OnDriverChange() override;
    void OnBitDepthChange(std::int32_t pixelMode) override;
    void InitSurfaceWindow(const CRect& rect, CMEM* parentWindow, const char* windowTitle,
                           ResourceId palette) override;
    void DrawMovieFrame(const CRect& rect) override;

    // 3 asks for the film player, 0 for none; any other type is refused with a line on cerr.
    void SetMovieType(std::int32_t type);
    // Starts the film (type 3 only); a film that cannot be had leaves the player idle.
    void PlayMovie(ResourceId film);
    void StopMovie();
    std::int32_t IsPlaying();
    // How long the film that plays changes nothing on the screen, in milliseconds: a Flush
    // before then shows the same frame (0: no film plays, or its next frame may come at once).
    std::uint32_t MsToNextFilmFrame();
    // The player of type 3, or null.
    CMoviePlayer* Player() const;

    std::int32_t movieType = MovieType::kNone;
    CMEM* player = nullptr;

private:
    void DeletePlayer();
};
