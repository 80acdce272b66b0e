// The intro processor and its view.
#include "shell/intro_processor.h"

#include "core/subsystem.h"
#include "graphics/primitives.h"
#include "port/graphics_glue.h"
#include "shell/game_window.h"
#include "shell/key_pad.h"
#include "world/world_setup.h"

// Plays a fixed list of films in order and then names the front end as the next processor. Process
// and ProcessMsg share the skip flag: Escape during a film sets it, and Process tests it before
// starting each film. Other key events keep the pad words and the last key down current.
const IntroFilm kIntroFilms[] = {
    {179, 1, 0, 5}, {180, 1, 0, 5}, {181, 1, 0, 5}, {182, 1, 0, 5}, {146, 1, 0, 5}, {-1, 0, 0, 0},
};

// ---- CIntroView -----------------------------------------------------------------------------

void CIntroView::Activate() {
    ClearPadWords();
    tile.width = kGameViewWidth;
    tile.height = kGameViewHeight;
    tile.x = 0;
    tile.y = 0;
    CView::Activate();
}

void CIntroView::Render(CBaseWindow&, const CRect&) {
    if (g_pTile) g_pTile->DrawTile(tile);
}

// ---- CIntroProcessor ------------------------------------------------------------------------

CIntroProcessor::CIntroProcessor() {
    ClearOTag(g_OrderingTable, kOrderingTableSize);
}

int CIntroProcessor::ProcessMsg(CMessage& message) {
    if (message.type == kMsgKeyDown) return RememberKeyDown(message.param);
    if (message.type != kMsgKeyUp) return 0;
    ForgetKeyDown(message.param);
    if (message.param == kKeyEscape) {
        // Escape ends the whole intro, not only the film that plays.
        CGameWindow* const window = GameWindow();
        if (window && window->IsPlaying()) {
            // Both steps are needed: StopMovie ends the current film, and skip keeps Process from
            // starting the next.
            skip = 1;
            window->StopMovie();
        }
        return 1;
    }
    return ReleaseBoundKey(message.param) ? 1 : 0;
}

std::int32_t CIntroProcessor::Process() {
    if (SubSystemManager().LastPollResult() == 0) {
        for (const IntroFilm* f = kIntroFilms; f->film != -1; ++f) {
            CGameWindow* const window = GameWindow();
            // The window is looked up again for each film, since it may have closed during the
            // last one.
            if (window == nullptr || !window->IsOpen() || skip) break;
            PlayFilm(f->film, f->a, f->b, f->c);
            if (SubSystemManager().LastPollResult() != 0) break;
        }
    }
    // Reached however the loop ends. Returning 0 makes the main loop switch to this processor on
    // its next pass.
    next = PROC_FRONTEND;
    return 0;
}

CProcessor* MakeIntroProcessor() {
    return new CIntroProcessor;
}
