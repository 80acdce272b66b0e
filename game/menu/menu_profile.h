// The builds of the menu engine: the front end's, and the installer's, which draws buttons
// only, takes no input through the engine, and lets a button spin a number of steps and change
// its pictures on the way. One profile is in force at a time; the front end's by default.
#pragma once

#include <cstdint>

#include "menu/menu_layout.h"

struct MenuProfile {
    // The menu images: their numbered file and table; the transition holds at 0 until the
    // last of them is loaded.
    std::int32_t imageFile;
    const kalv::menu_layout::SectorRange* imageTable;
    std::int32_t imageCount;
    // The camera follows ease(40, T - offset): 20 in the front end, 19 in the installer, which
    // arrives one frame earlier.
    std::int32_t cameraEaseOffset;
    bool recordsActivity; // a highlight records the activity tick
    bool pansSounds;      // the whoosh and the hum are re-panned during a move
    bool hotAreas;        // the hot areas are cleared during a move and built after it
    bool screenTexts;     // the screen texts are refreshed by the text callback
    bool savePanel;       // the open save panel is drawn into the visible list
    // What a spinning item's draw slot runs each frame.
    void (*spinStep)(std::int32_t slot);
};

extern const MenuProfile kFrontEndMenuProfile;
extern const MenuProfile kInstallerMenuProfile;
extern const MenuProfile* g_MenuProfile;

inline const MenuProfile& MenuBuild() {
    return *g_MenuProfile;
}
inline std::int32_t LastMenuImage() {
    return g_MenuProfile->imageCount - 1;
}

// The two spin steps: the front end's (a turning spinner goes on to 0, a highlighted button
// keeps turning) and the picture change's.
void StepMenuSpin(std::int32_t slot);
void StepPictureChange(std::int32_t slot);

// Starts a picture change on a current item: after `delay` frames it turns `steps` sixteenths
// of a turn (on to the end of the turn in which they run out) and takes the new pictures at
// spin step `switchStep`. The spin step is installed when the item does not spin yet.
void StartMenuPictureChange(std::int32_t index, std::int32_t delay, std::int32_t steps,
                            std::int32_t image, std::int32_t highlightImage,
                            std::int32_t switchStep);
