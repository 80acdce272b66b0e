// CWinCursor: the system cursor's part of the pointer; and the frame lists of the pointer.
#include "graphics/win_cursor.h"

#include "core/resource_lists.h"
#include "core/resource_manager.h"
#include "graphics/primitives.h"

CWinCursor::CWinCursor() {
    savedCursor = plat::LoadCursorA(nullptr, plat::IDC_ARROW);
    SyncFromSystem();
}

CWinCursor::~CWinCursor() {
    plat::SetCursor(savedCursor);
    ShowSystemCursor();
}

void CWinCursor::HideSystemCursor() {
    if (systemCursor == 0) return;
    plat::SetCursor(nullptr);
    // The cursor shows while its display count is 0 or more, and others (the window manager)
    // raise it too: lower it until it is hidden, and remember by how much.
    do {
        ++m_hiddenBy;
    } while (plat::ShowCursor(0) >= 0);
    systemCursor = 0;
}

void CWinCursor::ShowSystemCursor() {
    if (systemCursor != 0) return;
    plat::SetCursor(savedCursor);
    for (; m_hiddenBy > 0; --m_hiddenBy)
        plat::ShowCursor(1);
    systemCursor = 1;
}

void CWinCursor::SyncFromSystem() {
    plat::POINT cursor;
    if (!plat::GetCursorPos(&cursor)) return;
    // The position in 20.12 follows, so that the first move by keys starts from here.
    SetPosition(CPoint(static_cast<std::int16_t>(cursor.x), static_cast<std::int16_t>(cursor.y)));
}

void CWinCursor::SetSystemPos(std::int16_t x, std::int16_t y) {
    plat::SetCursorPos(x, y);
}

// ---- frame lists ----------------------------------------------------------------------------

std::int32_t DrawListFrame(const PointerDrawRecord& record) {
    if (g_pVezRes == nullptr || g_pImage == nullptr) return 0;
    CMEM* handle = g_pVezRes->Get(record.list, ResourceType::kFrameList, 1);
    if (handle == nullptr) return 0;
    auto* list = static_cast<CFrameListResource*>(ResourceOf(handle));
    list->WaitLoaded();
    std::int32_t result = 0;
    // A frame outside the list (an empty list, a frame past its count, a clock with more
    // frames than the list) draws nothing rather than reading past the frame table.
    if (record.frame >= 0 && list->IsBuilt()) {
        if (CZrleResource* image = list->Frame(static_cast<std::uint32_t>(record.frame)))
            result = g_pImage->DrawResource(record.command, image);
    }
    g_pVezRes->Release(record.list);
    return result;
}

CMEM* LoadPointerFrames(ResourceId list, CFrameTimer& clock) {
    if (g_pVezRes == nullptr) return nullptr;
    CMEM* handle = g_pVezRes->Get(list, ResourceType::kFrameList, 1);
    if (handle == nullptr) return nullptr;
    auto* frames = static_cast<CFrameListResource*>(ResourceOf(handle));
    frames->Load();
    clock.frameCount = frames->FrameCount();
    return handle;
}
