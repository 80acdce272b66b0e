// Hot areas and their lists.
#include "shell/hot_areas.h"

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/window.h"
#include "plat/kernel.h"
#include "shell/game_window.h"

// Turns pointer events on screen rectangles into event numbers for one of two installed callbacks,
// and keeps the rectangles in handle-linked lists. Adding an area builds a node with the area
// inside, attaches the area to its window and appends the node; deleting the node runs the area's
// destructor, which undoes the attachment. RemoveAreaFor only marks a game area whose callback is
// running, and a later UpdateAreas deletes it. The menu operations reach a list through the game
// window.
FrontendAreaCallbackFn g_pFrontendAreaCallback = nullptr;
GameAreaCallbackFn g_pGameAreaCallback = nullptr;
std::int32_t g_GameHotAreasAdded = 0;
std::int32_t g_FrontendHotAreasAdded = 0;

namespace {

constexpr std::int32_t kLeftButton = 0;
constexpr std::int32_t kRightButton = 1;

// A node's object. Nodes are made by operator new, which locks them for good, so the address
// holds after the short lock.
CHandleNode* NodeOf(CMEM* handle) {
    auto* node = static_cast<CHandleNode*>(handle->Lock());
    handle->Unlock();
    return node;
}

// The area sits inside its node, so the pointer returned is good only as long as the node lives. A
// node of neither type gives null.
CMouseRegion* AreaOf(CHandleNode* node) {
    if (auto* f = dynamic_cast<CFrontendHotAreaNode*>(node)) return &f->area;
    if (auto* g = dynamic_cast<CGameHotAreaNode*>(node)) return &g->area;
    return nullptr;
}

CMEM* GameWindowHandle() {
    CGameWindow* window = GameWindow();
    return window ? window->Handle() : nullptr;
}

// Appends a new node and attaches its area to the owning window's input region: the index.
std::int32_t Append(CHotAreaList& list, CHandleNode* node, CHotArea& area) {
    if (area.window) CBaseWindow::FromHandle(area.window)->AttachRegion(&area);
    list.nodes.InsertAfter(CMemBroker::HandleOf(node), list.nodes.Last());
    // The count before the increment is the new index: with two areas listed it returns 2 and
    // leaves 3. Indexes are positions, so deleting an earlier area lowers those behind it.
    return list.count++;
}

void Delete(CHotAreaList& list, CMEM* handle) {
    CHandleNode* node = NodeOf(handle);
    // The node must leave the list before it is deleted, or the list would still hold the handle
    // of a freed node.
    list.nodes.Remove(handle);
    --list.count;
    delete node;
}

} // namespace

// ---- the areas ------------------------------------------------------------------------------

CHotArea::CHotArea(const CRect& rect, CMEM* owner) : CMouseRegion(rect), window(owner) {
    tracking = 1;
}

CHotArea::~CHotArea() {
    // A pointer still over the area leaves with it unannounced: the callbacks may change the
    // very list that is deleting it.
    hovered = 0;
    Enable(0);
    if (window) {
        CBaseWindow* owner = CBaseWindow::FromHandle(window);
        if (owner->IsOpen()) owner->DetachRegion(this);
    }
}

void CFrontendHotArea::Report(std::int32_t event, CPoint point) const {
    if (g_pFrontendAreaCallback) g_pFrontendAreaCallback(event, item, point);
}

void CFrontendHotArea::ButtonDown(CPoint point, std::int32_t button) {
    if (button == kLeftButton) Report(kAreaLeftDown, point);
    if (button == kRightButton) Report(kAreaRightDown, point);
}

void CFrontendHotArea::Click(CPoint point, std::int32_t button) {
    if (button == kLeftButton) Report(kAreaLeftClick, point);
    if (button == kRightButton) Report(kAreaRightClick, point);
}

void CFrontendHotArea::ReleasedOutside(CPoint point, std::int32_t button) {
    CMouseRegion::ReleasedOutside(point, button);
    // Both buttons share one event number here, so the callback cannot tell which was released.
    if (button == kLeftButton || button == kRightButton) Report(kAreaReleasedOutside, point);
}

void CFrontendHotArea::Enter() {
    // Entering and leaving carry no position: the callback gets a default point.
    Report(kAreaEnter, CPoint());
}

std::int32_t CFrontendHotArea::Leave() {
    // The base result is kept in a local, so nothing of the area is touched once the callback has
    // returned.
    const std::int32_t result = CMouseRegion::Leave();
    Report(kAreaLeave, CPoint());
    return result;
}

void CFrontendHotArea::Move(CPoint point) {
    Report(kAreaMove, point);
}

CGameHotArea::~CGameHotArea() {
    // Points at a local of Report, and is set only while Report waits for its callback.
    if (m_alive) *m_alive = false;
}

void CGameHotArea::Report(std::int32_t event) {
    if (removePending || g_pGameAreaCallback == nullptr) return;
    // The flag lives on the stack because the callback may delete this area, for instance through
    // RemoveArea or ClearAreas, which do not look at busy. The destructor then clears it, and
    // Report returns without touching the freed object.
    bool alive = true;
    m_alive = &alive;
    busy = 1;
    g_pGameAreaCallback(event, value, data);
    if (!alive) return;
    busy = 0;
    m_alive = nullptr;
}

void CGameHotArea::ButtonDown(CPoint, std::int32_t button) {
    if (button == kLeftButton) Report(kAreaLeftDown);
    if (button == kRightButton) Report(kAreaRightDown);
}

void CGameHotArea::Enter() {
    Report(kAreaEnter);
}

// ---- the lists ------------------------------------------------------------------------------

CHotAreaList::~CHotAreaList() {
    // The list owns its nodes, so pointers got from HotAreaAt end with it.
    ClearAreas(*this);
}

std::int32_t AddFrontendArea(CHotAreaList& list, const CRect& rect, std::int32_t value,
                             std::uint8_t item) {
    // The window handle is null when there is no game window; such an area is listed but not
    // attached.
    auto* node = new CFrontendHotAreaNode(rect, GameWindowHandle(), value, item);
    return Append(list, node, node->area);
}

std::int32_t AddGameArea(CHotAreaList& list, const CRect& rect, std::int32_t value,
                         std::uint32_t data, std::uintptr_t owner) {
    // The owner becomes the area's key, which RemoveAreaFor matches.
    auto* node = new CGameHotAreaNode(rect, GameWindowHandle(), value, data, owner);
    return Append(list, node, node->area);
}

std::int32_t RemoveArea(CHotAreaList& list, std::int32_t index) {
    if (index < 0 || index >= list.count) return 0;
    CMEM* handle = list.nodes.head;
    // Index 2 follows next twice from the head; a chain that ends early leaves a null handle.
    for (std::int32_t i = 0; i < index && handle; ++i)
        handle = NodeOf(handle)->next;
    if (handle == nullptr) return 0;
    Delete(list, handle);
    return 1;
}

std::int32_t RemoveAreaFor(CHotAreaList& list, std::uintptr_t owner) {
    for (CMEM* handle = list.nodes.head; handle;) {
        // Front-end nodes fail this cast and are passed over.
        auto* node = dynamic_cast<CGameHotAreaNode*>(NodeOf(handle));
        // Read before any delete, which frees the node that holds it.
        CMEM* following = NodeOf(handle)->next;
        if (node && node->area.key == owner) {
            if (node->area.busy) {
                // Report is still using this area, so it stays listed and counted for now.
                node->area.removePending = 1;
            } else {
                Delete(list, handle);
            }
        }
        handle = following;
    }
    return 1;
}

std::int32_t ClearAreas(CHotAreaList& list) {
    // Busy areas go too; their Report learns of it through its stack flag.
    while (list.nodes.head)
        Delete(list, list.nodes.head);
    list.count = 0;
    return 1;
}

std::int32_t UpdateAreas(CHotAreaList& list) {
    for (CMEM* handle = list.nodes.head; handle;) {
        auto* node = dynamic_cast<CGameHotAreaNode*>(NodeOf(handle));
        CMEM* following = NodeOf(handle)->next;
        if (node && node->area.removePending) Delete(list, handle);
        handle = following;
    }
    return 1;
}

CMouseRegion* HotAreaAt(const CHotAreaList& list, std::int32_t index) {
    if (index < 0 || index >= list.count) return nullptr;
    CMEM* handle = list.nodes.head;
    for (std::int32_t i = 0; i < index && handle; ++i)
        handle = NodeOf(handle)->next;
    return handle ? AreaOf(NodeOf(handle)) : nullptr;
}

// ---- the shell's operations -----------------------------------------------------------------

std::int32_t AddMenuHotArea(const CRect& rect, std::int32_t value, std::uint32_t data,
                            std::uintptr_t owner) {
    g_GameHotAreasAdded = 1;
    CGameWindow* window = GameWindow();
    return window ? window->AddGameHotArea(rect, value, data, owner) : -1;
}

std::int32_t RemoveMenuHotArea(std::uintptr_t owner) {
    CGameWindow* window = GameWindow();
    if (!g_GameHotAreasAdded || window == nullptr) return 0;
    return window->RemoveHotArea(owner);
}

std::int32_t AddFrontendMenuHotArea(const CRect& rect, std::int32_t value, std::uint8_t item) {
    g_FrontendHotAreasAdded = 1;
    CGameWindow* window = GameWindow();
    return window ? window->AddFrontendHotArea(rect, value, item) : -1;
}

std::int32_t ClearFrontendMenuHotAreas() {
    CGameWindow* window = GameWindow();
    if (!g_FrontendHotAreasAdded || window == nullptr) return 0;
    // A second clear with no add between them returns 0 at once. Without a window the flag stays
    // set, so a later call can still clear.
    g_FrontendHotAreasAdded = 0;
    return window->ClearHotAreas();
}

std::uint32_t HotAreaTicks() {
    // The 32-bit count wraps after about 49.7 days, so intervals should be taken by unsigned
    // subtraction.
    return plat::GetTickCount();
}
