// The pointer operations.
#include "shell/pointer_ops.h"

#include "core/input_init.h"
#include "graphics/pointer.h"
#include "shell/game_window.h"

CPoint g_MouseLookCurrent;
CPoint g_SavedPointerPos(-1, -1);

void SetCursorCell(std::int32_t x, std::int32_t y) {
    CGameWindow* window = GameWindow();
    if (window == nullptr || g_pPointer == nullptr) return;
    const CPoint point(static_cast<std::int16_t>(window->position.x + x * window->zoom),
                       static_cast<std::int16_t>(window->position.y + y * window->zoom));
    g_pPointer->SetPosition(point);
    g_MouseLookCurrent = point;
}

void GetCursorCell(std::int32_t& x, std::int32_t& y) {
    x = 0;
    y = 0;
    CGameWindow* window = GameWindow();
    if (window == nullptr || g_pPointer == nullptr || window->zoom == 0) return;
    x = (g_pPointer->position.x - window->position.x) / window->zoom;
    y = (g_pPointer->position.y - window->position.y) / window->zoom;
}

void SetCursorShape(std::int32_t shape) {
    CGameWindow* window = GameWindow();
    if (window == nullptr || g_pPointer == nullptr || !window->IsOpen()) return;
    if (shape == 1) g_pPointer->SetImage(kPickPointerImage);
    if (shape == 2) g_pPointer->SetImage(kNormalPointerImage);
}

void SavePointerPos() {
    g_SavedPointerPos = CPoint(-1, -1);
    CGameWindow* window = GameWindow();
    if (window == nullptr || g_pPointer == nullptr || window->zoom == 0) return;
    const CPoint p = g_pPointer->position;
    const std::int32_t zoom = window->zoom;
    // The view's right and bottom edges: the client position plus the view's size in screen
    // pixels. (Scaling the client position by the zoom as well would put the edges far right of
    // and below a doubled view, and a pointer there would never be kept.)
    const std::int32_t right = window->position.x + zoom * (window->width / zoom);
    const std::int32_t bottom = window->position.y + zoom * (window->height / zoom);
    if (p.x < window->position.x || p.x > right || p.y < window->position.y || p.y > bottom)
        g_SavedPointerPos = p;
}

void RestorePointerPos() {
    if (g_pPointer == nullptr) return;
    if (g_SavedPointerPos.x == -1 && g_SavedPointerPos.y == -1) return;
    g_pPointer->SetPosition(g_SavedPointerPos);
}

void ShowGameCursor() {
    if (g_pPointer && !TranslatedKeys()) g_pPointer->EnableKeys(1);
}

void HideGameCursor() {
    if (g_pPointer) g_pPointer->EnableKeys(0);
}

void SetPointerEnabled(std::int32_t flag) {
    if (g_pPointer) g_pPointer->imageVisible = flag;
}
