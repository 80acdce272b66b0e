// The ending processor and its view.
#include "shell/ending_processor.h"

#include <algorithm>
#include <cstdio>

#include "core/resource_manager.h"
#include "crew/end_score.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/screen_surface.h"
#include "plat/kernel.h"
#include "port/graphics_glue.h"
#include "port/screen_text.h"
#include "shell/game_window.h"
#include "shell/intro_processor.h"
#include "shell/key_pad.h"
#include "shell/shell_pending.h"
#include "world/world_setup.h"
#include "world/world_state.h"

namespace {

FrameDrawContext g_EndingTextContext;

bool Past(std::uint32_t now, std::uint32_t deadline) {
    // The signed difference keeps the comparison right when the tick count wraps: now 0x10 against
    // deadline 0xFFFFFFF0 gives 32, which is past. It holds for times less than 2^31 ms (about 24
    // days) apart, and the deadline itself does not yet count as past.
    return static_cast<std::int32_t>(now - deadline) > 0;
}

// Paired with GiveBack on the same id: the palette is held from the processor's constructor to the
// view's destructor, the picture and panel from Activate to Deactivate. The ids are worked out
// anew from g_EndingNumber each time, so that number must not change in between.
void Hold(ResourceId id, std::uint32_t type) {
    if (g_pVezRes) g_pVezRes->Get(id, type, 1);
}

void GiveBack(ResourceId id) {
    if (g_pVezRes) g_pVezRes->Release(id);
}

// Draws a picture into the game window's surface. The surface is made current again first: a
// palette change may have left another one current.
void DrawPicture(CGameWindow& window, ResourceId picture, CPoint at) {
    CRawSurface* const surface = window.Surface();
    if (surface == nullptr || g_pBitmapImage == nullptr) return;
    BitmapCommand command;
    command.x = at.x;
    command.y = at.y;
    command.bitmap = picture;
    surface->LockPixels(0);
    g_pBitmapImage->DrawBitmapResource(command);
    surface->UnlockPixels(0);
}

// Lets Render stop drawing the ending once Process has chosen the front end. The answer stays
// false if no processor is handed to the callback.
bool NextIsFrontEnd() {
    bool frontEnd = false;
    g_ProcessorSwitch.WithProcessor([&](CProcessor& p) { frontEnd = p.next == PROC_FRONTEND; });
    return frontEnd;
}

} // namespace

CPoint ScoreTextPosition(std::int32_t ending) {
    if (ending == 2 || ending == 8 || ending == 12) return CPoint(269, 204);
    return CPoint(63, 21);
}

// For ending 2 the score text is low (y 204) and the panel at the top (y 4); for the endings with
// the default text position it is the reverse, y 21 and y 218.
CPoint ScorePanelPosition(std::int32_t ending) {
    return ending == 2 ? CPoint(80, 4) : CPoint(80, 218);
}

// ---- CEndingView ----------------------------------------------------------------------------

CEndingView::~CEndingView() {
    if (g_EndingNumber > 0) GiveBack(kEndingPaletteBase + static_cast<ResourceId>(g_EndingNumber));
}

void CEndingView::Activate() {
    ReadyFullScreenView(tile);
    CView::Activate();
    showTime = plat::GetTickCount();
    // The panel's wait runs from activation, while the wait for a key runs from the processor's
    // Start, so the two deadlines are separate.
    panelDeadline = showTime + kEndingWaitMilliseconds;
    const std::int32_t n = g_EndingNumber;
    if (n <= 0) return;
    Hold(kScorePanel, ResourceType::kBitmap);
    if (CGameWindow* window = GameWindow()) window->SetPalette(kEndingPaletteBase + n);
    Hold(kEndingPictureBase + n, ResourceType::kBitmap);
}

void CEndingView::Deactivate() {
    CView::Deactivate();
    const std::int32_t n = g_EndingNumber;
    if (n > 0) {
        GiveBack(kScorePanel);
        GiveBack(kEndingPictureBase + n);
    }
    CGameWindow* const window = GameWindow();
    // The ending's palette is replaced by the game's only while the window is still open, since
    // the view can also be deactivated after it has closed.
    if (window && window->IsOpen()) window->SetPaletteOnBase(kGamePalette);
}

void CEndingView::Render(CBaseWindow&, const CRect&) {
    const std::int32_t n = g_EndingNumber;
    CGameWindow* const window = GameWindow();
    if (n <= 0 || window == nullptr || NextIsFrontEnd()) return;
    ScreenClearFlag = 0;
    const bool direct3D = UsesDirect3D() != 0;
    // Under Direct3D the pictures are drawn between the two Set2DMode calls, so no return may be
    // added in between.
    if (direct3D) g_pGraphicsDevice->Set2DMode(1);
    DrawPicture(*window, kEndingPictureBase + n, CPoint(0, 0));
    window->SetPalette(kEndingPaletteBase + n);
    if (Past(plat::GetTickCount(), panelDeadline))
        DrawPicture(*window, kScorePanel, ScorePanelPosition(n));
    if (direct3D) g_pGraphicsDevice->Set2DMode(0);
    // Draws the score text that Process queued, after the picture and panel so that they do not
    // cover it.
    DrawOTag(g_OrderingTable);
}

// ---- CEndingProcessor -----------------------------------------------------------------------

CEndingProcessor::CEndingProcessor() {
    // Numbers above 13 become 13, which gives picture 0x4A000D and palette 0x4A001E. Zero or less
    // means no ending: nothing is held here, and Process leaves at once.
    g_EndingNumber = std::min(g_EndingNumber, kLastEnding);
    const std::int32_t n = g_EndingNumber;
    if (n <= 0) return;
    const ResourceId palette = kEndingPaletteBase + n;
    Hold(palette, ResourceType::kPalette);
    if (CGameWindow* window = GameWindow()) window->SetPalette(palette);
    std::snprintf(view.scoreText, sizeof view.scoreText, "%d", static_cast<int>(EndScore()));
    const CPoint at = ScoreTextPosition(n);
    scoreX = at.x;
    scoreY = at.y;
}

int CEndingProcessor::ProcessMsg(CMessage& message) {
    if (message.type == kMsgKeyDown) return RememberKeyDown(message.param);
    if (message.type != kMsgKeyUp) return 0;
    ForgetKeyDown(message.param);
    // Any key counts once the picture has been shown long enough, bound or not.
    if (view.waited) view.keyReleased = 1;
    return ReleaseBoundKey(message.param) ? 1 : 0;
}

void CEndingProcessor::Start() {
    CViewProcessor::Start();
    view.firstFrame = 1;
    view.startTime = plat::GetTickCount();
    view.inputDeadline = view.startTime + kEndingWaitMilliseconds;
    view.waited = 0;
    view.keyReleased = 0;
}

// Returns 1 to stay and 0 to leave, with next set before each 0. The ordering table is emptied and
// the score queued anew on each call that gets past the first test.
std::int32_t CEndingProcessor::Process() {
    view.firstFrame = 0;
    if (g_EndingNumber <= 0) {
        // Without an ending to show the game goes back to the front end.
        next = PROC_FRONTEND;
        return 0;
    }
    ClearOTag(g_OrderingTable, kOrderingTableSize);
    PrintText(view.scoreText, 0, scoreX, scoreY, 0, 1);
    AddTextToOTag(g_EndingTextContext, g_OrderingTable, 0, nullptr, 0);
    if (Past(plat::GetTickCount(), view.inputDeadline)) {
        view.waited = 1;
        // ProcessMsg sets keyReleased only after waited is set, so the film starts at the earliest
        // on the call after the one that ended the wait.
        if (view.keyReleased) {
            PlayFilm(kClosingFilm, 1, 0, 5);
            next = PROC_FRONTEND;
            return 0;
        }
    }
    return 1;
}

CProcessor* MakeEndingProcessor() {
    return new CEndingProcessor;
}
