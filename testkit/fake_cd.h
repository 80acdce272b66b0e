// A CD folder for tests of the autorun and of the programs it starts: the programs (copies of
// built programs, or of the stand-in that tells how it was started), the autorun's resource
// set and DirectX\DDRAW.DLL with a chosen version, all in one folder of the CD.
//
//     kalv::testkit::FakeCd cd;
//     cd.autorun = KALV_AUTORUN;                 // the built program
//     cd.remover = KALV_ARGUMENTS_PROGRAM;      // a stand-in: the test reads how it was started
//     cd.directDraw = kalv::testkit::FileVersion{4, 6, 0, 318};
//     kalv::testkit::WriteFakeCd(folder, cd);
#pragma once

#include <optional>
#include <string>

#include "testkit/autorun_data.h"
#include "testkit/versioned_file.h"

namespace kalv::testkit {

// DirectX 5's DirectDraw, the version the platform gives its own.
constexpr FileVersion kDirectX5DirectDraw{4, 5, 0, 155};

struct FakeCd {
    // Host files copied as AUTORUN.EXE, WINKALV.EXE and KALV_REM.EXE; empty: not placed.
    std::string autorun;
    std::string game;
    std::string remover;
    std::string folder; // below the CD's root ("" the root)
    std::optional<FileVersion> directDraw = kDirectX5DirectDraw; // none: no DirectX folder
    bool autorunData = true;
    AutorunDataOptions data;
};

// Writes the CD into the host folder (made when missing); false, naming the file on standard
// error, when a program cannot be copied.
bool WriteFakeCd(const std::string& hostRoot, const FakeCd& cd);

} // namespace kalv::testkit
