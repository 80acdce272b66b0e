// CWinCursor, the pointer that governs the system's arrow cursor: hidden while the library
// draws its own pointer, shown again when it does not and when the pointer goes; and the two
// operations that load and draw one frame of a frame list for the pointer.
#pragma once

#include <cstdint>

#include "graphics/pointer.h"
#include "plat/window.h"

class CWinCursor : public CPointer {
public:
    // Loads the arrow cursor and takes the cursor's position.
    CWinCursor();
    // Sets the arrow again and shows the system cursor, whatever the pointer had done.
    ~CWinCursor() override;

    // Both do nothing when the cursor already is as asked, so that the display count the
    // pointer lowered is given back exactly once.
    void HideSystemCursor() override;
    void ShowSystemCursor() override;
    void SyncFromSystem() override;
    void SetSystemPos(std::int16_t x, std::int16_t y) override;

    plat::HCURSOR savedCursor = nullptr;

private:
    // How far the pointer lowered the display count to hide the cursor.
    std::int32_t m_hiddenBy = 0;
};

// Draws the record's frame of its frame list through the image renderer at the record's
// place; 0, drawing nothing, when the list or the frame does not exist.
std::int32_t DrawListFrame(const PointerDrawRecord& record);
// Gets the frame list (held until the caller releases it) and gives the clock its frame
// count; null when there is no such list.
CMEM* LoadPointerFrames(ResourceId list, CFrameTimer& clock);
