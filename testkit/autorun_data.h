// The autorun's resource set: "RAREDUV.CTR" and its child files, small but complete, for tests
// of the autorun and for the demo CD.
//
//     kalv::testkit::WriteAutorunData("/tmp/cd");          // everything
//     kalv::testkit::AutorunDataOptions o;
//     o.missing = {kalv::testkit::autorun_id::kBackground16};  // a set without that picture
//     o.animationFrames = 0;                                    // an animation without frames
//     kalv::testkit::WriteAutorunData("/tmp/cd", o);
//
// Layout: the root file holds the pictures (entries 12 to 27) with binary fillers before
// them; child n (file index n + 1, "RAREDUnn.CTR" beside the root) holds the set's resources
// of that index: the installer's 102 menu images as models in file 2 and its screen font in
// file 3 (numbered files 0 and 3 of the autorun, menu/installer_layout.h), the font's glyphs in
// file 4 (0x40005 to 0x40063), the pointer's arrow and busy frames in file 5 (0x50001, 0x50004
// to 0x50013), the animation list in file 6, the cues in file 7, the area palette (also the
// text palette) in file 8, the film in file 9; fillers stand before the first entry used.
// File 1 holds only what a caller adds (AutorunDataOptions::replaced).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

constexpr char kAutorunRootFile[] = "RAREDUV.CTR";

namespace autorun_id {
constexpr std::uint32_t kBackground16 = 12; // for desktops of 16 bits and more
constexpr std::uint32_t kBackground8 = 13;  // for desktops of 8 bits and fewer
constexpr std::uint32_t kWindowPalette = 14;
constexpr std::uint32_t kFirstButtonPicture = 16; // normal, hover, pressed for each button
constexpr std::uint32_t kLastButtonPicture = 27;
constexpr std::uint32_t kAnimation = 0x60001;
constexpr std::uint32_t kFirstCue = 0x70001;
constexpr std::uint32_t kLastCue = 0x70011;
constexpr std::uint32_t kAreaPalette = 0x80001;
constexpr std::uint32_t kFilm = 0x90001;
} // namespace autorun_id

struct AutorunDataOptions {
    int animationFrames = 4;            // 0: a list without frames
    int filmFrames = 6;                 // frames of the 320 x 240 film
    std::vector<std::uint32_t> missing; // ids whose entries hold no resource of their type
    // Entries that take the place of the set's own, by id, or join it (in a child file's next
    // entries; the label textures of the demo's menu images live in file 1): the demo CD's
    // pictures, film, menu images and font (testkit/demo).
    std::map<std::uint32_t, CtrEntry> replaced;
};

// The button pictures' sizes, Play, Install, DirectX, Quit.
struct ButtonSize {
    std::uint16_t width, height;
};
constexpr ButtonSize kAutorunButtonSizes[4] = {{170, 35}, {194, 35}, {179, 33}, {60, 32}};
// Where the autorun puts them in its window's client area (the top-left corners).
struct ButtonPlace {
    std::int16_t x, y;
};
constexpr ButtonPlace kAutorunButtonPlaces[4] = {{464, 185}, {441, 237}, {458, 289}, {511, 336}};

// Cue id's length in samples at 22050 Hz (each cue has its own, from 0.1 s up).
std::uint32_t AutorunCueSamples(std::uint32_t cueId);
// The 8-bit palette index of a button picture's pixels (each picture has its own).
std::uint8_t AutorunButtonColour(std::uint32_t pictureId);

// The files as writers: [0] the root, then the children.
std::vector<CtrWriter> AutorunData(const AutorunDataOptions& options = {});
// The child file names the root lists, in order.
std::vector<std::string> AutorunChildNames();
// Writes the set into a host folder (made when missing).
void WriteAutorunData(const std::string& folder, const AutorunDataOptions& options = {});

} // namespace kalv::testkit
