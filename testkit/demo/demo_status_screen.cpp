// The ship status screen's pictures: the station's outline that the status page is typed over,
// the screen's second sheet, and the hidden greeting page's picture.
#include <cstdint>
#include <string>
#include <utility>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_data.h"
#include "testkit/demo/demo_set.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

// The station seen from above, 128 x 128: a ring of habitat round a hub, four spokes, the two
// decks' modules on the ring and the docking arm, in light lines on dark blue.
Canvas StationOutline() {
    const std::uint32_t back = RgbValue(6, 14, 34), line = RgbValue(120, 210, 255);
    const std::uint32_t module = RgbValue(60, 130, 190);
    Canvas c(128, 128, back);
    c.Disc(64, 64, 50, [&](int x, int y) {
        const int d2 = x * x + y * y;
        return d2 >= 46 * 46 ? line : (d2 <= 10 * 10 ? module : back);
    });
    c.Rect(62, 14, 4, 100, line);
    c.Rect(14, 62, 100, 4, line);
    for (const auto& [x, y] :
         {std::pair{56, 8}, std::pair{56, 110}, std::pair{8, 56}, std::pair{110, 56}})
        c.Rect(x, y, 16, 10, module);
    c.Rect(96, 96, 24, 6, line);
    c.Frame(0, 0, 128, 128, RgbValue(40, 80, 120));
    return c;
}

// The greeting's picture, 64 x 64: a sun over the station's ring.
Canvas GreetingPicture() {
    Canvas c(64, 64, RgbValue(10, 10, 40));
    c.Disc(32, 26, 18, [](int x, int y) {
        const int d2 = x * x + y * y;
        return RgbValue(255, 220 - d2 / 3, 80);
    });
    c.Rect(4, 50, 56, 4, RgbValue(120, 210, 255));
    return c;
}

CtrEntry StatusSheet(const std::string& name, const Canvas& c) {
    return {name, ResourceType::kTexture, c.Texels(),
            TextureHeader(static_cast<std::uint16_t>(c.Width()),
                          static_cast<std::uint16_t>(c.Height()), 0, 0)};
}

} // namespace

void AddStatusScreenPictures(DemoSet& set) {
    set.Put(demo_id::SpriteSheet(232), StatusSheet("STATUS", StationOutline()));
    set.Put(demo_id::SpriteSheet(221),
            StatusSheet("STATUS2", Canvas(16, 16, RgbValue(40, 80, 120))));
    set.Put(demo_id::SpriteSheet(201), StatusSheet("GREETING", GreetingPicture()));
}

} // namespace kalv::testkit::demo
