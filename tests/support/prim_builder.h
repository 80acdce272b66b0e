// Record fixtures for the ordering-table tests: a header of a given code, colour and flags, and
// builders of the records whose fields are awkward to write out (split texture ids, the sprite,
// the drawing environment). The plain records are written as aggregates over Head().
#pragma once

#include <cstdint>

#include "port/prim_records.h"

namespace kalv::test::prims {

struct Rgb8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

inline PrimHeader Head(std::uint8_t code, Rgb8 colour = {}, std::uint32_t flags = 0) {
    return PrimHeader{nullptr, colour.r, colour.g, colour.b, code, flags};
}

inline PrimColour Colour(Rgb8 c) {
    return PrimColour{c.r, c.g, c.b, 0};
}

inline std::uint16_t Low(ResourceId id) {
    return static_cast<std::uint16_t>(id & 0xFFFF);
}
inline std::uint16_t High(ResourceId id) {
    return static_cast<std::uint16_t>(id >> 16);
}

struct Corner {
    std::int16_t x, y;
    std::uint8_t u = 0, v = 0;
    Rgb8 colour = {};
};

// Corners in the console's order (0 top left, 1 top right, 2 bottom left, 3 bottom right).
inline PrimPolyFT4 PolyFT4(std::uint8_t code, Rgb8 colour, ResourceId texture, const Corner (&c)[4],
                           std::uint32_t flags = 0) {
    PrimPolyFT4 p{};
    p.head = Head(code, colour, flags);
    p.x0 = c[0].x, p.y0 = c[0].y, p.u0 = c[0].u, p.v0 = c[0].v;
    p.x1 = c[1].x, p.y1 = c[1].y, p.u1 = c[1].u, p.v1 = c[1].v;
    p.x2 = c[2].x, p.y2 = c[2].y, p.u2 = c[2].u, p.v2 = c[2].v;
    p.x3 = c[3].x, p.y3 = c[3].y, p.u3 = c[3].u, p.v3 = c[3].v;
    p.textureLow = Low(texture);
    p.textureHigh = High(texture);
    return p;
}

// Vertex 0's colour goes into the header.
inline PrimPolyGT3 PolyGT3(std::uint8_t code, ResourceId texture, const Corner (&c)[3],
                           std::uint32_t flags = 0) {
    PrimPolyGT3 p{};
    p.head = Head(code, c[0].colour, flags);
    p.x0 = c[0].x, p.y0 = c[0].y, p.u0 = c[0].u, p.v0 = c[0].v;
    p.c1 = Colour(c[1].colour);
    p.x1 = c[1].x, p.y1 = c[1].y, p.u1 = c[1].u, p.v1 = c[1].v;
    p.c2 = Colour(c[2].colour);
    p.x2 = c[2].x, p.y2 = c[2].y, p.u2 = c[2].u, p.v2 = c[2].v;
    p.textureLow = Low(texture);
    p.textureHigh = High(texture);
    return p;
}

inline PrimSprite Sprite(std::uint8_t code, Rgb8 colour, ResourceId texture, std::int16_t x,
                         std::int16_t y, std::uint8_t u, std::uint8_t v, std::int16_t w,
                         std::int16_t h) {
    PrimSprite p{};
    p.head = Head(code, colour);
    p.x = x, p.y = y, p.u = u, p.v = v, p.w = w, p.h = h;
    p.textureLow = Low(texture);
    p.textureHigh = High(texture);
    return p;
}

inline PrimDrawEnv DrawEnv(ConsoleRect clip, std::int16_t offsetX, std::int16_t offsetY,
                           bool clear = false) {
    PrimDrawEnv p{};
    DrawEnvironment env{};
    InitDrawEnv(env, clip.x, clip.y, clip.w, clip.h);
    env.offsetX = offsetX;
    env.offsetY = offsetY;
    env.clear = clear ? 1 : 0;
    SetDrawEnvPrim(nullptr, &p, env);
    return p;
}

} // namespace kalv::test::prims
