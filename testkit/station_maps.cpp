// MAPDATA.FUK from a description of each map's points.
#include "testkit/station_maps.h"

#include <algorithm>

namespace kalv::testkit {

namespace {

// Takes an index in 32-bit words, not bytes, and stores the low byte first; the buffer must
// already reach past that word.
void PutWord(Bytes& out, std::size_t word, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b)
        out[word * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
}

} // namespace

Bytes WriteStationMaps(const StationMapsDescription& d) {
    // 4 + 11 * 163 * 4 = 7176 bytes, zeroed, so word 0 and the unused column slots stay 0.
    Bytes out(4 + std::size_t{kStationMapCount} * kStationMapRecordWords * 4, 0);
    for (int m = 0; m < kStationMapCount; ++m) {
        const StationMap& map = d.maps[static_cast<std::size_t>(m)];
        std::vector<StationMapPoint> points = map.points;
        if (points.empty()) points.push_back({});
        // Points past the 27th are dropped, since a longer column would run into the next one.
        const int n = std::min<int>(static_cast<int>(points.size()), kStationMapPoints);
        const std::size_t record = 1 + static_cast<std::size_t>(m) * kStationMapRecordWords;
        PutWord(out, record, map.countOverride >= 0 ? map.countOverride : n);
        for (int p = 0; p < n; ++p) {
            const StationMapPoint& point = points[static_cast<std::size_t>(p)];
            const std::int32_t columns[6] = {point.x,   point.z,      point.location,
                                             point.yaw, point.angleX, point.angleZ};
            // Values lie column by column: for map 10 the record starts at word 1631, so point 0's
            // z goes to 1631 + 1 + 27 = 1659.
            for (std::size_t c = 0; c < 6; ++c)
                PutWord(out, record + 1 + c * kStationMapPoints + static_cast<std::size_t>(p),
                        columns[c]);
        }
    }
    return out;
}

} // namespace kalv::testkit
