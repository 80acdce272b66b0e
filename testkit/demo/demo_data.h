// The demo data set: a small, original CD image holding every resource the game shell reads,
// drawn, modelled and synthesised here, and the registry layout of a run from that CD.
//
//     kalv::testkit::BuildDemoData("/tmp/cd");   // /tmp/cd/RAZIZIV.CTR, /tmp/cd/CTRS/KALV_xx.CTR
//     kalv::testkit::WriteRunFromCdRegistry();   // through the platform registry
//
// Two builds give the same bytes: every random draw comes from a fixed-seed generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalv::testkit {

// The CD's volume label and the files of its layout.
constexpr char kDemoCdLabel[] = "KALV14M";
constexpr char kDemoRootFile[] = "RAZIZIV.CTR";
constexpr char kDemoChildFolder[] = "CTRS";

// The product key the game reads, below HKEY_LOCAL_MACHINE.
constexpr char kProductKey[] = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor";

// The resource ids the set holds.
namespace demo_id {
constexpr std::uint32_t Id(std::uint32_t file, std::uint32_t entry) {
    return file << 16 | entry;
}

constexpr std::uint32_t kGamePalette = 0x450001;
constexpr std::uint32_t kFadePicture[2] = {0x4A000F, 0x4A000E};
constexpr std::uint32_t kFadePalette[2] = {0x4A0020, 0x4A001F};
constexpr int kEndingCount = 13;
constexpr std::uint32_t EndingPicture(int i) {
    return 0x4A0001 + static_cast<std::uint32_t>(i);
}
constexpr std::uint32_t EndingPalette(int i) {
    return 0x4A0012 + static_cast<std::uint32_t>(i);
}
constexpr std::uint32_t kScorePanel = 0x4A0010;
constexpr std::uint32_t kPointerArrow = 0x4C0001;
constexpr std::uint32_t kPointerShape1 = 0x4C0002;
constexpr std::uint32_t kPointerLook = 0x4C0003;
constexpr std::uint32_t kWindowTexture = 0x4D0001;
// Sprite sheet n of set 0.
constexpr std::uint32_t SpriteSheet(int n) {
    return 0x310001 + static_cast<std::uint32_t>(n);
}
constexpr std::uint32_t kFirstGlyph = 0x410004; // character 33
constexpr std::uint32_t kLastGlyph = 0x410062;  // character 127
constexpr std::uint32_t kFontFile = 0x3D0011;   // numbered file 95
constexpr std::uint32_t kRouting = 0x3D000D;    // numbered file 100, ROUTING.DAT
constexpr std::uint32_t kJobs = 0x3D0007;       // numbered file 93, JOBS.DAT
constexpr std::uint32_t kSunTexture[2] = {0x31001F, 0x310020};
constexpr int kMenuSampleCount = 8;
constexpr std::uint32_t MenuSample(int i) {
    return 0x480001 + static_cast<std::uint32_t>(i);
}
constexpr std::uint32_t kMenuModels = 0x440003;  // numbered file 169
constexpr std::uint32_t kPanelModels = 0x490001; // numbered file 173
constexpr std::uint32_t kWaitingImage = 0x340002;
// The intro films (numbered 179, 180, 181, 182, 146) and the closing film of an ending (178).
constexpr std::uint32_t kIntroFilms[5] = {0x5F0001, 0x600001, 0x610001, 0x5E0001, 0x5D0001};
constexpr std::uint32_t kClosingFilm = 0x4E0001;
// The menu labels: image i's texture in file 0x70, panel model m's in file 0x71.
constexpr std::uint32_t MenuLabel(int image) {
    return Id(0x70, static_cast<std::uint32_t>(image));
}
constexpr std::uint32_t PanelLabel(int model) {
    return Id(0x71, static_cast<std::uint32_t>(model + 1));
}
// The decks' own textures (walls, floors, doors, scenery), in a child file the game does not
// name: texture i of the demo decks.
constexpr std::uint32_t DeckTexture(int i) {
    return Id(0x72, static_cast<std::uint32_t>(i + 1));
}
// The reply lists of the phrase book (which templates each character, type and group says), in
// a child file the game does not name.
constexpr std::uint32_t kReplyLists = Id(0x73, 1);
// Child file indices the game names (1 to 0x62); films live in 0x4E to 0x62.
constexpr std::uint32_t kLastGameFile = 0x62;
constexpr std::uint32_t kFirstFilmFile = 0x4E;
} // namespace demo_id

// The programs placed on the demo CD: host files copied as AUTORUN.EXE, as WINKALV.EXE and
// KALVENOR.EXE (the game run from the CD and the copy the installer takes), and as
// KALV_REM.EXE; empty: not placed.
struct DemoPrograms {
    std::string autorun;
    std::string game;
    std::string remover;
};

// Writes the set into a host folder (made when missing): the root file at its top and the
// child files in CTRS/, and beside them the autorun's set (testkit/autorun_data.h, with the
// demo's own pictures, film, sounds and installer scene),
// DirectX\DDRAW.DLL, the programs given and the installer's copy list FILES.SCP. Throws
// std::runtime_error when a file cannot be written.
void BuildDemoData(const std::string& folder, const DemoPrograms& programs = {});

// Writes the run-from-CD layout of the product key through the platform's registry: the
// install type NONE, Root the CD macro, General and Movies as indirections, the subkeys None,
// Minimum, Medium and Maximum, and the version numbers. False when a write failed.
bool WriteRunFromCdRegistry();

// A box of a demo model: its centre and half sizes in the model's axes.
struct DemoBox {
    std::int16_t cx, cy, cz, hx, hy, hz;
};
// The boxes of the front end's backdrop (menu image 0), as its model holds them.
std::vector<DemoBox> DemoBackdropBoxes();

} // namespace kalv::testkit
