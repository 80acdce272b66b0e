// The installer's screen items by id.
#include "install/install_screen.h"

#include <cstring>

namespace {

void CopyText(char* out, const char* text) {
    std::strncpy(out, text != nullptr ? text : "", CInstItem::kTextSize - 1);
    out[CInstItem::kTextSize - 1] = 0;
}

} // namespace

bool CInstallScreen::AddItem(std::uint8_t kind, std::int32_t id, std::uint8_t screen,
                             const char* text) {
    if (m_count == kMaxItems) return false;
    CInstItem& item = m_items[m_count++];
    item.kind = kind;
    item.id = id;
    item.screen = screen;
    CopyText(item.text, text);
    return true;
}

CInstItem* CInstallScreen::FindItem(std::int32_t id, std::uint8_t kind, std::uint8_t screen) {
    for (int i = 0; i < m_count; ++i) {
        CInstItem& item = m_items[i];
        if (item.id == id && item.kind == kind && item.screen == screen) return &item;
    }
    return nullptr;
}

CInstItem* CInstallScreen::FindItemById(std::int32_t id, std::uint8_t screen) {
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i].id == id && m_items[i].screen == screen) return &m_items[i];
    }
    return nullptr;
}

void CInstallScreen::SetItemText(std::int32_t id, std::uint8_t screen, const char* text) {
    if (CInstItem* item = FindItem(id, kInstText, screen)) CopyText(item->text, text);
}
