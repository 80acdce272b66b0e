// The screen effects' pictures: the two faces of the turning loading card.
#include <string>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_data.h"
#include "testkit/demo/demo_set.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

// A 32 x 32 card: a framed face with a disc (the front) or a ring (the back).
Canvas CardFace(bool front) {
    Canvas c(32, 32, RgbValue(20, 40, 90));
    c.Frame(0, 0, 32, 32, RgbValue(230, 230, 240));
    c.Frame(2, 2, 28, 28, RgbValue(120, 150, 210));
    c.Disc(16, 16, 9, [front](int x, int y) {
        const int d2 = x * x + y * y;
        if (front) return RgbValue(250, 200 - d2, 60);
        return d2 >= 36 ? RgbValue(200, 220, 250) : RgbValue(20, 40, 90);
    });
    return c;
}

CtrEntry CardTexture(const std::string& name, const Canvas& c) {
    return {name, ResourceType::kTexture, c.Texels(),
            TextureHeader(static_cast<std::uint16_t>(c.Width()),
                          static_cast<std::uint16_t>(c.Height()), 0, 0)};
}

} // namespace

void AddEffectPictures(DemoSet& set) {
    set.Put(demo_id::SpriteSheet(215), CardTexture("CARDBACK", CardFace(false)));
    set.Put(demo_id::SpriteSheet(216), CardTexture("CARDFACE", CardFace(true)));
}

} // namespace kalv::testkit::demo
