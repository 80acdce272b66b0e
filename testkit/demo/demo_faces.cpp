// The player's face beside the sentence menus: five expressions from the saddest to the
// happiest and the faces between them, as sprite sheets of set 0.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_set.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

// The sheets in the order of the faces: the saddest first, every other one in between.
constexpr int kFaceSheets[9] = {175, 174, 173, 172, 167, 168, 169, 170, 171};
constexpr std::uint32_t kSheetBase = 0x310001;
constexpr int kSize = 32;

// A round face whose mouth bends from a frown (-1) to a smile (1). The brows of a sad face rise
// at their inner ends (worried); those of a glad face lie level and lift with the smile (brows
// whose inner ends drop read as anger).
Canvas Face(double mood) {
    Canvas c(kSize, kSize, RgbValue(16, 24, 40));
    c.Disc(16, 16, 14, [](int x, int y) {
        const int shade = std::clamp(230 - (x + y) * 3, 150, 255);
        return RgbValue(shade, shade * 4 / 5, shade * 3 / 5);
    });
    const std::uint32_t dark = RgbValue(40, 24, 16);
    c.Rect(10, 12, 3, 3, dark);
    c.Rect(19, 12, 3, 3, dark);
    const int tilt = static_cast<int>(std::lround(std::min(mood, 0.0) * 2));
    const int lift = static_cast<int>(std::lround(std::max(mood, 0.0) * 2));
    c.Line(8, 9 - lift - tilt, 13, 9 - lift + tilt, dark);
    c.Line(18, 9 - lift + tilt, 23, 9 - lift - tilt, dark);
    for (int x = -6; x <= 6; ++x) {
        const double bend = mood * (36 - x * x) / 12.0;
        const int y = 22 + static_cast<int>(std::lround(bend)) - static_cast<int>(mood * 3);
        c.Rect(16 + x, y, 1, 2, RgbValue(150, 30, 30));
    }
    return c;
}

} // namespace

void AddFaces(DemoSet& set) {
    for (int i = 0; i < 9; ++i) {
        const Canvas face = Face((i - 4) / 4.0);
        set.Put(kSheetBase + static_cast<std::uint32_t>(kFaceSheets[i]),
                {"FACE" + std::to_string(kFaceSheets[i]), ResourceType::kTexture, face.Texels(),
                 TextureHeader(kSize, kSize, 0, 0)});
    }
}

} // namespace kalv::testkit::demo
