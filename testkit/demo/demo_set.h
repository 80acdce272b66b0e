// The demo set under construction: entries by resource id, and the builders of each kind of
// content, one file each.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "port/game_random.h"
#include "testkit/ctr_writer.h"
#include "testkit/deck_file_writer.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_data.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"
#include "testkit/routing_writer.h"

namespace demo_layout {
struct DemoDeckPlan;
}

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
void AddItems(DemoSet& set);    // the item and Location tables and the item models
void AddStory(DemoSet& set);    // SCRIPT.OUT and SCRIPT.DAT, and the blank pair
void AddCrew(DemoSet& set);     // the character table: the player and five walking crew
void AddFigures(DemoSet& set);  // the figures' animation table, sequences and limb models
void AddJobs(DemoSet& set);     // JOBS.DAT: where each machine's job is worked
void AddPhrases(DemoSet& set);  // PHRASES.DAT and its reply lists
void AddFaces(DemoSet& set);    // the player's faces beside the sentence menus
void AddStationSystems(DemoSet& set); // SCHEMO.DAT and SCEMATIC.PSX: the station's machines
void AddTerminal(DemoSet& set);       // VAZID.HYP and the terminal screens' sprite sheets
// The schematic's layout of the demo network (SCEMATIC.PSX).
Bytes DemoSchematicLayout();
void AddEffectPictures(DemoSet& set);       // the loading card's two faces
void AddDevices(DemoSet& set);              // the hand-held devices' pictures and MOCKUP.PCK
void AddStatusScreenPictures(DemoSet& set); // the ship status screen's and greeting's pictures
// The world's files, the decks to the loading card above, each written once.
void AddWorld(DemoSet& set);
// The world's bank of samples, its emitters and the marker sprite.
void AddWorldSounds(DemoSet& set);

// The crew's routines in the script assembler's readable form, for the story and the blank pair.
std::string DemoRoutines();
// The route network the demo's ROUTING.DAT is written from.
RoutingDescription DemoRoutes();
// The scenery standing in room `room` (an index into the plan's rooms): the Docking Bay's and the
// Sickbay's own, and a few pieces by size in any other room, clear of the crew's routes.
std::vector<DeckObject> DemoRoomObjects(const demo_layout::DemoDeckPlan& plan, std::int32_t room);
// The Dock room a machine (an item kind) stands in, or -1 for a machine the demo does not place.
std::int32_t DemoMachineCell(std::int32_t kind);
// How many machines the demo places in the Dock room.
std::int32_t DemoMachineCount(std::int32_t cell);
// Where `count` machines of a room stand, so that each shows a model where the pointer picks it:
// at the room's consoles and the bay's fan in turn, then each at a terminal of its own by a wall,
// clear of the doorways, of the room's other scenery and of the crew's routes.
struct DemoMachineStand {
    std::int16_t x = 0, y = 0;
    bool terminal = false;
    std::int16_t heading = 0; // a terminal's: its screen along the wall
};
std::vector<DemoMachineStand> DemoMachineStands(const demo_layout::DemoDeckPlan& plan,
                                                std::int32_t room, std::int32_t count);

// The autorun's set as the demo CD shows it: its pictures, palettes, animation, film, cues,
// the installer's menu images with their label textures, its screen font and pointer, by id
// (they take the place of the test set's stand-ins, AutorunDataOptions::replaced).
std::map<std::uint32_t, CtrEntry> AutorunArt();

// A small valid entry of the type, to fill an entry number nothing reads.
CtrEntry FillerEntry(std::uint8_t type, std::uint16_t entry);

// ---- pieces the builders share ----

// A label texture's size in texels: the menus' plates take 128 x 64; a plate that shows much
// smaller on the screen takes a label about its size there, so that no row or column of its
// letters is lost.
struct LabelSize {
    std::int16_t width = 128, height = 64;
};
// A lit box of a model: centre, half sizes, colour, and a label texture on its two z faces.
struct Block {
    std::int16_t cx = 0, cy = 0, cz = 0; // centre
    std::int16_t hx = 0, hy = 0, hz = 0; // half sizes
    Rgb colour;
    std::int32_t label = 0; // texture on the two z faces (0: none)
    LabelSize labelSize = {};
};
// One model part made of boxes: eight vertices and six outward faces a box, one plane per
// face (planes of the same normal numbered together), one bounding box and vertex range a box,
// and one tree node holding each box's faces as a group.
ModelPart Blocks(const std::vector<Block>& blocks);
// A label texture (128 x 64 texels unless given): the text on a plate colour, in double-size
// letters where they fit; a highlighted label is brighter and framed.
CtrEntry Label(const std::string& name, const std::string& text, std::uint32_t plate,
               bool highlight, LabelSize size = {});
// The demo's station: a hub with spokes to a ring of eight modules and two solar wings, about
// 4500 units across, its middle at depth z.
std::vector<Block> StationBlocks(std::int16_t z);

// The screen font's glyph image of a character (33 to 127), and the font file of its three
// fonts and 16 text colours.
CtrEntry GlyphEntry(char c);
Bytes FontFileData();

// A 320 x 240 film at the decoder's 66 ms frame clock with one block of sound a frame (a chord,
// or a slow sweep, from the base pitch); each frame's picture is drawn by `draw`.
struct FilmPlan {
    std::uint32_t id;
    const char* name;
    bool adpcm;
    bool sweep;
    double base;
    std::function<void(Canvas&, int)> draw; // the picture of frame f
    int frames = 38;                        // about 2.5 s
};
CtrEntry MakeFilm(const FilmPlan& plan);
// Stars of a film, drawn nearer (and brighter) by `travel`; the station as lines, turned about
// the vertical by `angle`.
struct Star {
    double x, y, z;
};
std::vector<Star> MakeStars(Random15& random, int count);
void DrawStars(Canvas& c, const std::vector<Star>& stars, double travel);
void DrawStationOutline(Canvas& c, double angle, std::uint32_t colour);

} // namespace kalv::testkit::demo
