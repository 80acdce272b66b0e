// The block quantiser of film frames: a small k-means over each block's 64 samples.
#include "testkit/demo/block_quantiser.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "testkit/film_writer.h"

namespace kalv::testkit {

namespace {

constexpr int kSide = 8;

// Moves the values to at most four centres on the grid lo, lo + step, ... hi.
void QuantiseValues(std::array<int, 64>& values, int lo, int hi, int step) {
    const auto snap = [&](int v) {
        v = std::clamp(v, lo, hi);
        return lo + (v - lo) / step * step;
    };
    std::array<int, 64> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const auto distinct = std::unique(sorted.begin(), sorted.end()) - sorted.begin();
    if (distinct <= 4) {
        for (int& v : values)
            v = snap(v);
        return;
    }
    // Start from the quartiles' middles.
    std::array<int, 64> all = values;
    std::sort(all.begin(), all.end());
    std::array<int, 4> centre{};
    for (int c = 0; c < 4; ++c)
        centre[static_cast<std::size_t>(c)] = all[static_cast<std::size_t>(c * 16 + 8)];
    // The first centre nearest to v. The best distance is kept, not read again through
    // centre[best]: g++ 12's loop vectoriser (-O3, the release build) turned that form into
    // wrong code in the final mapping loop, which then skipped a centre, so the release
    // build's demo films differed from every other build's.
    const auto nearest = [&](int v) {
        std::size_t best = 0;
        int bestDistance = std::abs(v - centre[0]);
        for (std::size_t c = 1; c < 4; ++c) {
            const int distance = std::abs(v - centre[c]);
            if (distance < bestDistance) {
                best = c;
                bestDistance = distance;
            }
        }
        return best;
    };
    for (int round = 0; round < 6; ++round) {
        std::array<int, 4> sum{}, count{};
        for (int v : values) {
            const std::size_t c = nearest(v);
            sum[c] += v;
            count[c] += 1;
        }
        for (std::size_t c = 0; c < 4; ++c)
            if (count[c] > 0)
                centre[c] = (2 * sum[c] + count[c]) / (2 * count[c]); // rounded mean (values >= 0)
    }
    for (std::size_t c = 0; c < 4; ++c)
        centre[c] = snap(centre[c]);
    for (int& v : values)
        v = centre[nearest(v)];
}

void CheckSize(const Bytes& plane, int width, int height) {
    if (width % kSide != 0 || height % kSide != 0 ||
        plane.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("a film plane needs whole 8 x 8 blocks");
}

// Calls f(block values, index of each sample) for every block.
template <typename F> void EachBlock(int width, int height, F&& f) {
    for (int by = 0; by < height; by += kSide)
        for (int bx = 0; bx < width; bx += kSide) {
            std::array<std::size_t, 64> at{};
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    at[static_cast<std::size_t>(y * kSide + x)] =
                        static_cast<std::size_t>((by + y) * width + bx + x);
            f(at);
        }
}

} // namespace

Bytes QuantiseKeyPlane(const Bytes& plane, int width, int height) {
    CheckSize(plane, width, height);
    Bytes out(plane.size());
    EachBlock(width, height, [&](const std::array<std::size_t, 64>& at) {
        std::array<int, 64> v{};
        for (std::size_t i = 0; i < 64; ++i)
            v[i] = std::min<int>(plane[at[i]], 63);
        QuantiseValues(v, 0, 63, 1);
        for (std::size_t i = 0; i < 64; ++i)
            out[at[i]] = static_cast<std::uint8_t>(v[i]);
    });
    return out;
}

Bytes QuantiseDeltaPlane(Bytes& shown, const Bytes& target, int width, int height) {
    CheckSize(shown, width, height);
    CheckSize(target, width, height);
    Bytes out(shown.size());
    EachBlock(width, height, [&](const std::array<std::size_t, 64>& at) {
        // Changes are quantised shifted by 64, so that they stay non-negative.
        std::array<int, 64> v{};
        for (std::size_t i = 0; i < 64; ++i)
            v[i] = int{target[at[i]]} - int{shown[at[i]]} + 64;
        QuantiseValues(v, 0, 126, 2);
        for (std::size_t i = 0; i < 64; ++i) {
            const int change = v[i] - 64;
            out[at[i]] = DeltaValue(change);
            shown[at[i]] = static_cast<std::uint8_t>(std::clamp(int{shown[at[i]]} + change, 0, 63));
        }
    });
    return out;
}

} // namespace kalv::testkit
