// A writer of MAPDATA.FUK, the station maps' places: word 0, then for each of the eleven maps a
// record of 163 little-endian words {point count, 27 x, 27 z, 27 Locations, 27 yaw offsets,
// 27 angles about X, 27 angles about Z}.
//
//     StationMapsDescription d;
//     d.maps[10].points = {{.x = 100, .z = -50, .location = 3}};
//     Bytes file = WriteStationMaps(d);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

constexpr int kStationMapCount = 11;
constexpr int kStationMapPoints = 27;
constexpr std::uint32_t kStationMapRecordWords = 163;

struct StationMapPoint {
    std::int32_t x = 0;
    std::int32_t z = 0;
    std::int32_t location = 0;
    std::int32_t yaw = 0;    // added to the facing angle
    std::int32_t angleX = 0; // about X
    std::int32_t angleZ = 0; // about Z
};

struct StationMap {
    // Up to 27 points; a map without points gets one at the origin of Location 0.
    std::vector<StationMapPoint> points;
    // Written as the point count instead of the points' number when set (damage for tests).
    std::int32_t countOverride = -1;
};

struct StationMapsDescription {
    std::array<StationMap, kStationMapCount> maps{};
};

Bytes WriteStationMaps(const StationMapsDescription& d);

} // namespace kalv::testkit
