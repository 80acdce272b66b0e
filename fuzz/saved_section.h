// The saved sections' fuzz targets: a new game on the demo set ticked for a game second, the input
// read back as one section of the saved game through the save stream, the game ticked for two
// more game seconds on what was read, and the section written again. The seeds are the sections
// as a demo game writes them (SaveDemoSection).
#pragma once

#include <cstdint>
#include <vector>

#include "demo_game.h"
#include "world/save_stream.h"

namespace kalv::fuzz {

// Room for any section as it is written.
constexpr std::uint32_t kSectionRoom = 0x20000;

template <class Load, class Save>
void RunSavedSection(const std::uint8_t* data, std::size_t size, Load load, Save save) {
    DemoGame game({});
    if (!game.Started()) return;
    game.Tick(30);
    std::vector<std::uint8_t> bytes(data, data + size);
    g_SaveStream.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    load();
    game.Tick(60);
    std::vector<std::uint8_t> out(kSectionRoom);
    g_SaveStream.Open(out.data(), kSectionRoom);
    save();
    g_SaveStream.Open(nullptr, 0);
}

// The section as a demo game writes it after `frames` frames.
template <class Save> kalv::testkit::Bytes SaveDemoSection(std::int32_t frames, Save save) {
    DemoGame game({});
    game.Tick(frames);
    std::vector<std::uint8_t> out(kSectionRoom);
    g_SaveStream.Open(out.data(), kSectionRoom);
    save();
    out.resize(g_SaveStream.Cursor());
    g_SaveStream.Open(nullptr, 0);
    return out;
}

} // namespace kalv::fuzz
