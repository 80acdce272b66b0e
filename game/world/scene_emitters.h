// The scene's 13 particle emitter definitions (scenery emitters, item effects and the arrival
// effect). The game's own values are not known; these are this program's choice, and the demo
// data tool includes this header too, so that its emitter objects name the effects by number.
#pragma once

#include <cstdint>

namespace scene_emitters {

// One definition's chosen values; the rest of the port's definition stays 0.
struct SceneEmitterSpec {
    std::uint8_t count; // particles
    std::int16_t gravity;
    std::int16_t size; // world units
    std::uint8_t red, green, blue;
    std::int16_t lifeBase;
    std::uint16_t lifeLimit;
    std::int32_t direction[3];
    std::int32_t extent[3];
    std::int16_t speed;
    std::uint32_t flags; // the port's emitter flags; kind 2, flat squares
};

constexpr std::uint32_t kFlat = 2, kRespawn = 0x4, kDirected = 0x8, kJitter = 0x10,
                        kRandomAge = 0x80, kDrag = 0x100;

inline constexpr int kCount = 13;
// The numbers the demo's scenery uses.
inline constexpr int kSteamVent = 0;
inline constexpr int kSparks = 1;
inline constexpr int kArrival = 11;

inline constexpr SceneEmitterSpec kSpecs[kCount] = {
    // 0 steam rising from a vent
    {24,
     2,
     28,
     200,
     210,
     225,
     20,
     60,
     {0, 4096, 0},
     {60, 20, 60},
     12,
     kFlat | kRespawn | kDirected | kJitter | kRandomAge},
    // 1 sparks falling from a fault
    {20,
     -3,
     10,
     255,
     220,
     90,
     10,
     30,
     {0, 4096, 0},
     {30, 10, 30},
     18,
     kFlat | kRespawn | kDirected | kRandomAge},
    // 2 coolant drip
    {8,
     -4,
     12,
     90,
     160,
     255,
     20,
     50,
     {0, 0, 0},
     {10, 10, 10},
     0,
     kFlat | kRespawn | kDirected | kRandomAge},
    // 3 smoke
    {20,
     1,
     40,
     90,
     90,
     95,
     40,
     90,
     {0, 4096, 0},
     {80, 20, 80},
     6,
     kFlat | kRespawn | kDirected | kJitter | kRandomAge | kDrag},
    // 4 welding glow
    {12,
     0,
     16,
     255,
     255,
     200,
     5,
     15,
     {0, 0, 0},
     {20, 20, 20},
     0,
     kFlat | kRespawn | kJitter | kRandomAge},
    // 5 green status motes
    {16,
     0,
     12,
     80,
     255,
     120,
     30,
     70,
     {0, 4096, 0},
     {120, 40, 120},
     2,
     kFlat | kRespawn | kDirected | kJitter | kRandomAge},
    // 6 red warning motes
    {16,
     0,
     12,
     255,
     60,
     50,
     30,
     70,
     {0, 4096, 0},
     {120, 40, 120},
     2,
     kFlat | kRespawn | kDirected | kJitter | kRandomAge},
    // 7 fountain
    {32,
     -5,
     14,
     120,
     190,
     255,
     20,
     45,
     {0, 4096, 0},
     {20, 0, 20},
     40,
     kFlat | kRespawn | kDirected | kRandomAge},
    // 8 dust
    {16,
     0,
     18,
     170,
     150,
     120,
     40,
     100,
     {0, 0, 0},
     {200, 100, 200},
     0,
     kFlat | kRespawn | kJitter | kRandomAge},
    // 9 plasma
    {24,
     0,
     20,
     200,
     120,
     255,
     10,
     30,
     {0, 4096, 0},
     {40, 40, 40},
     10,
     kFlat | kRespawn | kDirected | kJitter | kRandomAge},
    // 10 frost
    {20,
     -1,
     14,
     230,
     240,
     255,
     30,
     60,
     {0, 0, 0},
     {100, 30, 100},
     0,
     kFlat | kRespawn | kJitter | kRandomAge},
    // 11 the arrival shimmer
    {40,
     3,
     22,
     180,
     230,
     255,
     15,
     45,
     {0, 4096, 0},
     {150, 300, 150},
     8,
     kFlat | kRespawn | kDirected | kJitter | kRandomAge},
    // 12 a held item's glow
    {12,
     0,
     10,
     255,
     240,
     160,
     10,
     30,
     {0, 0, 0},
     {30, 30, 30},
     0,
     kFlat | kRespawn | kJitter | kRandomAge},
};

} // namespace scene_emitters
