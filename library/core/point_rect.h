// CPoint, CRect and CPointPair: the small value records of positions and rectangles that the
// library, the port layer and the game share. Coordinates are signed 16-bit.
#pragma once

#include <cstdint>

struct CPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(std::int16_t px, std::int16_t py) : x(px), y(py) {}

    // destination = source / divisor, each coordinate truncated towards zero and cut to 16
    // bits. A divisor of 0 copies the source unchanged rather than dividing by zero.
    static CPoint& DivideBy(CPoint& destination, const CPoint& source, std::int32_t divisor) {
        if (divisor == 0) {
            destination = source;
        } else {
            destination.x = static_cast<std::int16_t>(source.x / divisor);
            destination.y = static_cast<std::int16_t>(source.y / divisor);
        }
        return destination;
    }

    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

// Size first, then position.
struct CRect {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;

    constexpr CRect() = default;
    constexpr CRect(std::int16_t w, std::int16_t h, std::int16_t px, std::int16_t py)
        : width(w), height(h), x(px), y(py) {}
    // The size's x and y are the width and height.
    constexpr CRect(const CPoint& position, const CPoint& size)
        : width(size.x), height(size.y), x(position.x), y(position.y) {}

    friend constexpr bool operator==(const CRect&, const CRect&) = default;
};

// Two points with a word between them. Construction clears both points; the word is the
// caller's to set.
struct CPointPair {
    CPoint first;
    std::uint32_t word;
    CPoint second;

    CPointPair() : first(0, 0), second(0, 0) {}
};
