// Damage done on purpose to a model from the model writer, each kind with the words the model
// check names it by: the check's suite and the model cache's share them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testkit/model_writer.h"

namespace model_test {

// A box of half size 64 with a second, empty BSP node as the root's front child; its second
// face is textured with `texture`.
inline kalv::testkit::ModelPart DamageableBox(std::int32_t texture) {
    auto part = kalv::testkit::BoxModel(64, {{{1, 2, 3, 0}, {0, 0, 0, texture}}});
    part.bsp.push_back({});
    part.bsp[0].front = 1;
    return part;
}

struct ModelDamage {
    const char* name;
    std::function<void(kalv::testkit::Bytes&, const kalv::testkit::ModelPartLayout&)> damage;
    std::string what;
};

// Damage to a DamageableBox written alone into one sector.
inline std::vector<ModelDamage> ModelDamages() {
    using kalv::testkit::Bytes;
    using kalv::testkit::ModelPartLayout;
    using kalv::testkit::PutLE16;
    using kalv::testkit::PutLE32;
    return {
        {"table offset past the section",
         [](Bytes& b, const ModelPartLayout&) { PutLE32(b, 4 * 9, 4000); },
         "table offset past the section (dword 9)"},
        {"vertex count", [](Bytes& b, const ModelPartLayout&) { PutLE32(b, 8, 3000); },
         "vertex count 3000"},
        {"vertex list past the data", [](Bytes& b, const ModelPartLayout&) { PutLE32(b, 8, 2000); },
         "vertex list past the data"},
        {"box count", [](Bytes& b, const ModelPartLayout& l) { PutLE32(b, l.boxes, 257); },
         "box count 257"},
        {"BSP child pointing back at its node",
         [](Bytes& b, const ModelPartLayout& l) {
             PutLE16(b, l.bspNodes[1] + 2, static_cast<std::uint16_t>((l.bspNodes[1] - l.bsp) / 4));
         },
         "BSP child before its node"},
        {"polygon index past the vertices",
         [](Bytes& b, const ModelPartLayout& l) { PutLE16(b, l.polygons + 76 * 3 + 70, 8); },
         "polygon vertex index past the vertices"},
        {"polygon vertex count",
         [](Bytes& b, const ModelPartLayout& l) { PutLE16(b, l.polygons + 64, 5); },
         "polygon with 5 vertices"},
        {"polygon offset past the data",
         [](Bytes& b, const ModelPartLayout& l) { PutLE16(b, l.bsp + 12 + 2, 0x7FFF); },
         "polygon past the polygon table"},
        {"group box past the boxes",
         [](Bytes& b, const ModelPartLayout& l) { PutLE16(b, l.bsp + 8, 1); },
         "polygon group box past the box table"},
        {"plane distances past the data",
         [](Bytes& b, const ModelPartLayout& l) { PutLE16(b, l.planes + 8 + 6, 0x7FFF); },
         "plane distances past the data"},
        {"normal offset past the data",
         [](Bytes& b, const ModelPartLayout& l) { PutLE16(b, l.planes + 8, 0xFFF9); },
         "normal offset past the normal table"},
        {"vertex range past the vertex list",
         [](Bytes& b, const ModelPartLayout& l) {
             PutLE32(b, l.ranges + 4, kalv::testkit::RangeWord(4, 5));
         },
         "vertex range past the vertex list"},
        {"texture list longer than the data",
         [](Bytes& b, const ModelPartLayout& l) { PutLE32(b, l.textures, 1000); },
         "texture list past the data"},
    };
}

} // namespace model_test
