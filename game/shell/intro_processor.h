// The intro: the opening films, played one after the other at program start (and again when
// the front end has waited long enough), which Escape skips all at once.
#pragma once

#include <cstdint>

#include "graphics/raster_commands.h"
#include "shell/view_processor.h"

// One intro film: its number and the three values handed to PlayFilm.
struct IntroFilm {
    std::int32_t film;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
};
// The films in playing order, ended by film -1.
extern const IntroFilm kIntroFilms[];

// Blanks the view behind the films.
class CIntroView : public CView {
public:
    void Activate() override;
    void Render(CBaseWindow& window, const CRect& argument) override;

    TileCommand tile;
};

class CIntroProcessor : public CViewProcessor<CIntroView> {
public:
    // Clears the game's ordering table.
    CIntroProcessor();
    ~CIntroProcessor() override = default;

    int ProcessMsg(CMessage& message) override;
    // Plays the whole list within one call, then hands over to the front end.
    std::int32_t Process() override;

    std::int32_t skip = 0;
};

// The library key code of Escape.
constexpr std::uint32_t kKeyEscape = 93;

CProcessor* MakeIntroProcessor();
