// The demo set under construction: entries by resource id, and the builders of each kind of
// content, one file each.
#pragma once

#include <cstdint>
#include <map>

#include "port/game_random.h"
#include "testkit/ctr_writer.h"
#include "testkit/demo/demo_data.h"
#include "testkit/routing_writer.h"

namespace kalv::testkit::demo {

class DemoSet {
public:
    // Places an entry at its id's child file and entry number; an id placed twice throws.
    void Put(std::uint32_t id, CtrEntry entry);
    // Child file index -> entry number -> entry.
    const std::map<std::uint32_t, std::map<std::uint16_t, CtrEntry>>& Files() const {
        return m_files;
    }
    // The set's one generator (fixed seed), so that two builds draw the same numbers.
    Random15& Random() { return m_random; }

private:
    std::map<std::uint32_t, std::map<std::uint16_t, CtrEntry>> m_files;
    Random15 m_random{0x4B414C56u};
};

void AddPictures(DemoSet& set); // palettes, fade and ending pictures, the waiting image
void AddSprites(DemoSet& set);  // pointers, the window texture, the sun textures
void AddFont(DemoSet& set);     // glyph images and the font file
void AddModels(DemoSet& set);   // menu and panel models with their label textures
void AddSounds(DemoSet& set);   // the front end's samples
void AddFilms(DemoSet& set);    // the intro films and the closing film
void AddDecks(DemoSet& set);    // the Dock and Launch Control decks with their textures
void AddRouting(DemoSet& set);  // ROUTING.DAT: the route graphs of the Dock and Launch Control

// The route network the demo's ROUTING.DAT is written from.
RoutingDescription DemoRoutes();

// A small valid entry of the type, to fill an entry number nothing reads.
CtrEntry FillerEntry(std::uint8_t type, std::uint16_t entry);

} // namespace kalv::testkit::demo
