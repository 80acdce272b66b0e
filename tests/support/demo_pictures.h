// What the demo data set gives the screens' pictures: its lettering (the font file and glyph
// images, in the colours the texts ask for) and the sprite sheets its builders draw, so that
// the pictures show what a player sees on the demo data.
#pragma once

#include <initializer_list>
#include <map>

#include "support/hud_pictures.h"
#include "testkit/ctr_writer.h"
#include "testkit/demo/demo_data.h"
#include "testkit/demo/demo_set.h"

namespace kalv::test {

inline HudLettering DemoLettering() {
    return {testkit::demo::FontFileData(),
            [](testkit::CtrWriter& root) {
                for (int c = 33; c < 128; ++c)
                    root.Add(testkit::demo::GlyphEntry(static_cast<char>(c)));
            },
            ColourTextRows(), true};
}

// The sprite sheets (by sheet number) that the builders put into a demo set.
inline std::map<int, testkit::CtrEntry>
DemoSheets(std::initializer_list<void (*)(testkit::demo::DemoSet&)> builders) {
    testkit::demo::DemoSet set;
    for (auto* build : builders)
        build(set);
    std::map<int, testkit::CtrEntry> sheets;
    constexpr std::uint32_t kSheetFile = testkit::demo_id::SpriteSheet(0) >> 16;
    constexpr std::uint32_t kFirstEntry = testkit::demo_id::SpriteSheet(0) & 0xFFFF;
    if (const auto file = set.Files().find(kSheetFile); file != set.Files().end())
        for (const auto& [entry, content] : file->second)
            sheets[static_cast<int>(entry - kFirstEntry)] = content;
    return sheets;
}

} // namespace kalv::test
