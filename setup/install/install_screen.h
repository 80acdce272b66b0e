// The installer's screen items as the copy engine sees them: texts kept by item id and screen
// number, found and changed by id. The full screen window with its buttons and edit fields
// keeps these names and answers.
#pragma once

#include <cstdint>

// Item kinds.
enum : std::uint8_t { kInstButton = 1, kInstEditField = 2, kInstText = 3 };

struct CInstItem {
    static constexpr int kTextSize = 272;
    std::uint8_t kind = 0;
    std::int32_t id = 0;
    std::uint8_t screen = 0;
    char text[kTextSize] = {};
};

class CInstallScreen {
public:
    static constexpr int kMaxItems = 48;

    // Adds an item; false when the list is full.
    bool AddItem(std::uint8_t kind, std::int32_t id, std::uint8_t screen, const char* text);
    // The item of that id, kind and screen, or null.
    CInstItem* FindItem(std::int32_t id, std::uint8_t kind, std::uint8_t screen);
    // The item of that id on the screen, of any kind, or null.
    CInstItem* FindItemById(std::int32_t id, std::uint8_t screen);
    // Copies the text (cut to the item's room) into that screen's text item, if there is one.
    void SetItemText(std::int32_t id, std::uint8_t screen, const char* text);

private:
    CInstItem m_items[kMaxItems];
    int m_count = 0;
};
