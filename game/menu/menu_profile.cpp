// The menu engine's two builds and the one in force.
#include "menu/menu_profile.h"

#include "menu/installer_layout.h"
#include "menu/menu_scene.h"

// Defines the two constant settings between which the menu engine switches through one pointer;
// the values are positional, so their order must follow the fields of MenuProfile.
const MenuProfile kFrontEndMenuProfile = {
    kMenuImageFile,
    kalv::menu_layout::kMenuImageTable.data(),
    kalv::menu_layout::kMenuImageCount,
    kCameraStart,
    true,
    true,
    true,
    true,
    true,
    StepMenuSpin,
};

// Only the spin step differs in kind; the five switches are simply all off.
const MenuProfile kInstallerMenuProfile = {
    kalv::installer_layout::kImageFile,
    kalv::installer_layout::kImageTable.data(),
    kalv::installer_layout::kInstallerImageCount,
    kCameraStart - 1,
    false,
    false,
    false,
    false,
    false,
    StepPictureChange,
};

const MenuProfile* g_MenuProfile = &kFrontEndMenuProfile;
