// A CD folder for tests of the autorun, the installer and the programs they start: the
// programs (copies of built programs, or of the stand-in that tells how it was started), the
// autorun's resource set, DirectX\DDRAW.DLL with a chosen version, and what the installer
// copies: the copy list FILES.SCP, data files and libraries with versions, all in one folder
// of the CD.
//
//     kalv::testkit::FakeCd cd;
//     cd.autorun = KALV_AUTORUN;                 // the built program
//     cd.remover = KALV_ARGUMENTS_PROGRAM;      // a stand-in: the test reads how it was started
//     cd.directDraw = kalv::testkit::FileVersion{4, 6, 0, 318};
//     kalv::testkit::WriteFakeCd(folder, cd);
//
// For an installation, the list names what the CD carries:
//
//     cd.installedGame = WINKALV_PATH;           // KALVENOR.EXE, the copy the installer takes
//     cd.dataFiles = {{"CTRS\\KALV_01.CTR", 5000}};
//     cd.libraries = {{"NEW.DLL", {4, 5, 0, 1}}};
//     cd.copyList = kalv::testkit::CopyListWriter()
//                       .Begin("WIN_Maximum").File("KALVENOR.EXE").Copy("DATA").End()
//                       .Begin("DATA").File("CTRS\\KALV_01.CTR").End();
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "testkit/autorun_data.h"
#include "testkit/copy_list_writer.h"
#include "testkit/versioned_file.h"

namespace kalv::testkit {

// DirectX 5's DirectDraw, the version the platform gives its own.
constexpr FileVersion kDirectX5DirectDraw{4, 5, 0, 155};

// A file of the CD by its name below the CD's folder ("\" or "/" between folders).
struct CdDataFile {
    std::string name;
    std::size_t size = 0;
};
struct CdLibrary {
    std::string name;
    FileVersion version;
};

// The bytes of a data file: the same for one name and size on every run, different for
// different names.
std::string CdDataBytes(const std::string& name, std::size_t size);

struct FakeCd {
    // Host files copied as AUTORUN.EXE, WINKALV.EXE, KALVENOR.EXE and KALV_REM.EXE; empty:
    // not placed.
    std::string autorun;
    std::string game;
    std::string installedGame;
    std::string remover;
    std::string folder; // below the CD's root ("" the root)
    std::optional<FileVersion> directDraw = kDirectX5DirectDraw; // none: no DirectX folder
    bool autorunData = true;
    AutorunDataOptions data;
    std::optional<CopyListWriter> copyList; // written as FILES.SCP
    std::vector<CdDataFile> dataFiles;      // with CdDataBytes
    std::vector<CdLibrary> libraries;       // with VersionedLibrary
};

// Writes the CD into the host folder (made when missing); false, naming the file on standard
// error, when a program or a file cannot be written.
bool WriteFakeCd(const std::string& hostRoot, const FakeCd& cd);

} // namespace kalv::testkit
