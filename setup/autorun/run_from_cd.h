// The product key as the autorun sets it up to run the game from the CD, and the offer to
// remove an earlier installation through the uninstaller (the CD paths, the flag of the offer
// and its question are declared with the autorun window).
#pragma once

#include <cstdint>

#include "plat/types.h"

// The product's release, fixed in the program: version 1.4 of the release state "Master".
constexpr std::uint32_t kAutorunMajor = 1;
constexpr std::uint32_t kAutorunMinor = 4;
// The key an earlier release kept under HKEY_LOCAL_MACHINE; the autorun deletes it.
constexpr const char* kOldProductKey = "SOFTWARE\\Corbel Tinworks\\Kalvenor";

// Answers of the removal question's kind.
enum : int { kCurrentInstallation = 0, kOlderInstallation = 1 };

// The run-from-CD set-up of the product key: deletes the earlier release's key, offers to
// remove an installation, and writes the run-from-CD values unless an installation is
// recorded. Nothing at all with noChange. `window` is brought to the front after the
// uninstaller ran.
void SetUpRunFromCd(bool noChange, plat::HWND window);
// Root and the CD's paths of the install types, and the version as numbers.
void WriteRunFromCdPaths(bool noChange);
// Offers once a run to remove what an earlier set-up left (an installation, or an older
// version's values) by running the uninstaller from the autorun's folder and waiting for it.
void CheckInstalledVersionOnce(bool noChange, plat::HWND window);
