// The standalone 8-bit span routines and the edge and texture-coordinate steppers.
#include "graphics/span_standalone.h"

#include "graphics/span_fixed.h"

namespace {

// The shift rounds toward minus infinity, not toward zero: x of 0x00028000 (2.5) gives 2 and
// -0x8000 (-0.5) gives -1.
std::int32_t IntegerX(const EdgeRecord& edge) {
    return edge.x >> 16;
}

// The pixels a routine draws over n = right x - left x: none when n < 0, one when n = 0
// (semi-transparent routines too), else n + 1, or n for the semi-transparent routines.
std::uint32_t PixelCount(std::int32_t n, bool semiTransparent) {
    // Negative spans have to go before the cast below, which would turn them into counts in the
    // billions.
    if (n < 0) return 0;
    // This test comes before the semi-transparent case, which would otherwise give 0 for n = 0.
    // For n = 3 the result is 4 pixels opaque and 3 semi-transparent.
    if (n == 0) return 1;
    return static_cast<std::uint32_t>(semiTransparent ? n : n + 1);
}

// Red, green and blue from the left edge, stepped per pixel toward the right edge.
struct ShadeRamp {
    // Two 8.8 values share the word, red in the upper 16 bits and green in the lower, so one
    // addition steps both. With 0x12345678, Red() is 0x12 and Green() is 0x56. blue uses the same
    // layout with its lower half starting at zero.
    std::uint32_t redGreen;
    std::uint32_t blue;
    std::uint32_t redGreenStep = 0;
    std::uint32_t blueStep = 0;

    ShadeRamp(const EdgeRecord& left, const EdgeRecord& right, std::int32_t n)
        : redGreen(PackSpanPair(left.red, left.green)), blue(PackSpanPair(left.blue, 0)) {
        // For n of 0 or less the steps keep their zero defaults, so a one-pixel span takes the
        // left edge's colour and SpanStep is not called with a zero length.
        if (n > 0) {
            redGreenStep = PackSpanStep(SpanStep(right.red, left.red, n),
                                        SpanStep(right.green, left.green, n));
            blueStep = PackSpanStep(SpanStep(right.blue, left.blue, n), 0);
        }
    }
    std::uint32_t Colour() const { return SpanShadeColour(redGreen, blue); }
    // Integer parts of the components.
    std::uint32_t Red() const { return redGreen >> 24; }
    std::uint32_t Green() const { return (redGreen >> 8) & 0xFF; }
    std::uint32_t Blue() const { return blue >> 24; }
    void Next() {
        // The addition runs across the whole word, so a carry out of the green half goes on into
        // the lowest fraction bit of red.
        redGreen += redGreenStep;
        blue += blueStep;
    }
};

// Builds an 8.8 value: integer 3 and fraction 0x80 give 0x0380, which is 3.5.
std::uint16_t Coordinate(std::uint8_t integer, std::uint8_t fraction) {
    return static_cast<std::uint16_t>((integer << 8) | fraction);
}

// u and v packed (u high), stepped per pixel.
struct TexRamp {
    // From the top byte down: u integer, u fraction, v integer, v fraction.
    std::uint32_t uv;
    std::uint32_t uvStep = 0;

    // For the keyed routines, whose callers pass the start and the step already packed.
    TexRamp(std::uint32_t start, std::uint32_t step) : uv(start), uvStep(step) {}
    TexRamp(const TexCoordRecord& left, const TexCoordRecord& right, std::int32_t n)
        : uv(PackSpanPair(Coordinate(left.uInteger, left.uFraction),
                          Coordinate(left.vInteger, left.vFraction))) {
        // As in ShadeRamp, a span of one pixel keeps a zero step and samples the left edge's
        // coordinates.
        if (n > 0) {
            uvStep = PackSpanStep(SpanStep(Coordinate(right.uInteger, right.uFraction),
                                           Coordinate(left.uInteger, left.uFraction), n),
                                  SpanStep(Coordinate(right.vInteger, right.vFraction),
                                           Coordinate(left.vInteger, left.vFraction), n));
        }
    }
    std::uint32_t Index() const { return SpanTexelIndex(uv); }
    void Next() { uv += uvStep; }
};

// The 6-bit components of a 32-bit texel: blue in byte 0, green in byte 1, red in byte 2.
std::uint32_t Red6(std::uint32_t texel) {
    // The mask drops the two top bits of the byte, which keeps the component within 0 to 63. Both
    // lighting tables rely on that range for their indices.
    return (texel >> 16) & 0x3F;
}
std::uint32_t Green6(std::uint32_t texel) {
    return (texel >> 8) & 0x3F;
}
std::uint32_t Blue6(std::uint32_t texel) {
    return texel & 0x3F;
}

// Nothing is masked here, so each argument must be at most 31 or it spills into the neighbouring
// field. Red 31, green 0 and blue 1 give 0x7C01.
std::uint32_t Colour15(std::uint32_t red5, std::uint32_t green5, std::uint32_t blue5) {
    return (red5 << 10) | (green5 << 5) | blue5;
}

// A 32-bit texel as a 15-bit colour: the upper five of each component's six bits.
std::uint32_t TexelColour(std::uint32_t texel) {
    // Texel 0x003F2001 has components 63, 32 and 1, which become 31, 16 and 0, so the colour is
    // 0x7E00. The result never exceeds 0x7FFF, so an inverse table indexed by it needs 32768
    // entries.
    return Colour15(Red6(texel) >> 1, Green6(texel) >> 1, Blue6(texel) >> 1);
}

// The old index in the high byte, the new one in the low byte.
std::uint8_t Average(const std::uint8_t* average, std::uint8_t old, std::uint32_t pixel) {
    // pixel must be below 256, since it is ORed in under the old index: old 2 and pixel 5 read
    // entry 0x0205. The table is 256 rows of 256 entries.
    return average[(static_cast<std::uint32_t>(old) << 8) | pixel];
}

// The shade's palette index in the high byte, the texel in the low byte.
std::uint32_t Modulate(const std::uint8_t* modulate, const std::uint8_t* inverse,
                       std::uint32_t shade, std::uint32_t texel) {
    // Two lookups: inverse turns the 15-bit shade into a palette index, and that index picks the
    // 256-entry row in which the texel is looked up. texel must be below 256.
    return modulate[(static_cast<std::uint32_t>(inverse[shade]) << 8) | texel];
}

// A 32-bit texel lit through the 64 x 64 product table: each component's result is 8 bits,
// of which the colour keeps the upper five.
std::uint32_t LitByProducts(const std::uint8_t* components, std::uint32_t texel,
                            const ShadeRamp& shade) {
    // The 8-bit shade is cut to six bits to match the texel's component, so indices run from 0 to
    // 63 * 64 + 63 = 4095. Component 32 under shade 128 reads entry 32 * 64 + 32 = 2080. The shift
    // by 3 keeps the result within the 31 that Colour15 accepts.
    const auto field = [components](std::uint32_t t, std::uint32_t s) -> std::uint32_t {
        return components[t * 64 + (s >> 2)] >> 3;
    };
    return Colour15(field(Red6(texel), shade.Red()), field(Green6(texel), shade.Green()),
                    field(Blue6(texel), shade.Blue()));
}

// A 32-bit texel lit through the 128-entry sum table, whose entries are 5-bit fields.
std::uint32_t LitBySums(const std::uint8_t* components, std::uint32_t texel,
                        const ShadeRamp& shade) {
    // Indices run from 0 to 63 + 63 = 126. The entry goes into the colour unshifted, so it must
    // already be at most 31; the 8-bit entries LitByProducts takes would spill into other fields
    // here, so the two tables are not interchangeable.
    const auto field = [components](std::uint32_t t, std::uint32_t s) -> std::uint32_t {
        return components[t + (s >> 2)];
    };
    return Colour15(field(Red6(texel), shade.Red()), field(Green6(texel), shade.Green()),
                    field(Blue6(texel), shade.Blue()));
}

} // namespace

// left.x and right.x only give the length of the span: dest must already point at its leftmost
// pixel, as in the other span routines here.
void SpanGouraud8(const EdgeRecord& left, const EdgeRecord& right, const std::uint8_t* inverse,
                  std::uint8_t* dest) {
    const std::int32_t n = IntegerX(right) - IntegerX(left);
    // The steps are worked out for n intervals. The opaque loop draws n + 1 pixels, so by its last
    // one the ramp has been stepped n times, across the whole span.
    ShadeRamp shade(left, right, n);
    for (std::uint32_t i = 0, count = PixelCount(n, false); i < count; ++i, shade.Next())
        dest[i] = inverse[shade.Colour()];
}

void SpanTexIndexed8(std::int16_t leftX, std::int16_t rightX, const TexCoordRecord& leftTex,
                     const TexCoordRecord& rightTex, const std::uint8_t* texture,
                     std::uint8_t* dest) {
    // Both operands are promoted to int before the subtraction, so 30000 - (-30000) gives 60000
    // and does not wrap at 16 bits.
    const std::int32_t n = rightX - leftX;
    TexRamp tex(leftTex, rightTex, n);
    for (std::uint32_t i = 0, count = PixelCount(n, false); i < count; ++i, tex.Next())
        dest[i] = texture[tex.Index()];
}

// Each texel takes two steps to become a pixel: it is reduced to a 15-bit colour, then inverse
// gives that colour's palette index. No texel is treated as transparent.
void SpanTexRGB8(std::int16_t leftX, std::int16_t rightX, const TexCoordRecord& leftTex,
                 const TexCoordRecord& rightTex, const std::uint32_t* texture,
                 const std::uint8_t* inverse, std::uint8_t* dest) {
    const std::int32_t n = rightX - leftX;
    TexRamp tex(leftTex, rightTex, n);
    for (std::uint32_t i = 0, count = PixelCount(n, false); i < count; ++i, tex.Next())
        dest[i] = inverse[TexelColour(texture[tex.Index()])];
}

// Lighting stays in palette indices: the interpolated shade and the texel select an entry of
// modulate, and that entry is the pixel stored.
void SpanGouraudTexIndexed8(const EdgeRecord& left, const EdgeRecord& right,
                            const TexCoordRecord& leftTex, const TexCoordRecord& rightTex,
                            const std::uint8_t* texture, const std::uint8_t* inverse,
                            const std::uint8_t* modulate, std::uint8_t* dest) {
    const std::int32_t n = IntegerX(right) - IntegerX(left);
    ShadeRamp shade(left, right, n);
    TexRamp tex(leftTex, rightTex, n);
    for (std::uint32_t i = 0, count = PixelCount(n, false); i < count;
         ++i, shade.Next(), tex.Next())
        dest[i] = static_cast<std::uint8_t>(
            Modulate(modulate, inverse, shade.Colour(), texture[tex.Index()]));
}

// components is the 4096-entry product table, not the sum table that SpanGouraudTexRGBTrans8
// takes.
void SpanGouraudTexRGB8(const EdgeRecord& left, const EdgeRecord& right,
                        const TexCoordRecord& leftTex, const TexCoordRecord& rightTex,
                        const std::uint8_t* inverse, const std::uint32_t* texture,
                        std::uint8_t* dest, const std::uint8_t* components) {
    const std::int32_t n = IntegerX(right) - IntegerX(left);
    ShadeRamp shade(left, right, n);
    TexRamp tex(leftTex, rightTex, n);
    for (std::uint32_t i = 0, count = PixelCount(n, false); i < count;
         ++i, shade.Next(), tex.Next())
        dest[i] = inverse[LitByProducts(components, texture[tex.Index()], shade)];
}

void SpanTexIndexedKeyed8(const std::uint8_t* texture, std::uint32_t uv, std::uint16_t count,
                          std::uint32_t uvStep, std::uint8_t* dest) {
    TexRamp tex(uv, uvStep);
    // count is the offset of the last pixel, so count + 1 pixels are visited and a count of 0
    // still visits one. i is wider than count, so the loop also ends for count = 65535.
    for (std::uint32_t i = 0; i <= count; ++i, tex.Next()) {
        const std::uint8_t texel = texture[tex.Index()];
        if (texel != 0) dest[i] = texel;
    }
}

// The key is tested on the texel before conversion, so a texel that passes is written even when
// inverse maps it to index 0. The scaled sprite loops test the mapped index instead.
void SpanTexRGBKeyed8(const std::uint32_t* texture, std::uint32_t uv, std::uint16_t count,
                      std::uint32_t uvStep, std::uint8_t* dest, const std::uint8_t* inverse) {
    TexRamp tex(uv, uvStep);
    for (std::uint32_t i = 0; i <= count; ++i, tex.Next()) {
        const std::uint32_t texel = texture[tex.Index()];
        // Only the lowest byte (blue) is tested, as this routine always has: any texel
        // without blue is left out, not only texel 0.
        if ((texel & 0xFF) != 0) dest[i] = inverse[TexelColour(texel)];
    }
}

// Each pixel is blended with what dest already holds, so drawing a span twice blends it twice.
// With n = 3 it changes dest[0] to dest[2] and leaves dest[3], which SpanGouraud8 would write.
void SpanGouraudTrans8(const EdgeRecord& left, const EdgeRecord& right, const std::uint8_t* average,
                       std::uint8_t* dest, const std::uint8_t* inverse) {
    const std::int32_t n = IntegerX(right) - IntegerX(left);
    ShadeRamp shade(left, right, n);
    for (std::uint32_t i = 0, count = PixelCount(n, true); i < count; ++i, shade.Next())
        dest[i] = Average(average, dest[i], inverse[shade.Colour()]);
}

// The texel is itself the new palette index for the blend. Texel 0 is blended like the others, not
// skipped.
void SpanTexIndexedTrans8(std::int16_t leftX, std::int16_t rightX, const TexCoordRecord& leftTex,
                          const TexCoordRecord& rightTex, const std::uint8_t* texture,
                          std::uint8_t* dest, const std::uint8_t* average) {
    const std::int32_t n = rightX - leftX;
    TexRamp tex(leftTex, rightTex, n);
    for (std::uint32_t i = 0, count = PixelCount(n, true); i < count; ++i, tex.Next())
        dest[i] = Average(average, dest[i], texture[tex.Index()]);
}

void SpanTexRGBTrans8(std::int16_t leftX, std::int16_t rightX, const TexCoordRecord& leftTex,
                      const TexCoordRecord& rightTex, const std::uint32_t* texture,
                      std::uint8_t* dest, const std::uint8_t* average,
                      const std::uint8_t* inverse) {
    const std::int32_t n = rightX - leftX;
    TexRamp tex(leftTex, rightTex, n);
    for (std::uint32_t i = 0, count = PixelCount(n, true); i < count; ++i, tex.Next())
        dest[i] = Average(average, dest[i], inverse[TexelColour(texture[tex.Index()])]);
}

// The texel is lit first, and only the resulting palette index is averaged with the old pixel.
void SpanGouraudTexIndexedTrans8(const EdgeRecord& left, const EdgeRecord& right,
                                 const TexCoordRecord& leftTex, const TexCoordRecord& rightTex,
                                 const std::uint8_t* inverse, const std::uint8_t* modulate,
                                 const std::uint8_t* texture, std::uint8_t* dest,
                                 const std::uint8_t* average) {
    const std::int32_t n = IntegerX(right) - IntegerX(left);
    ShadeRamp shade(left, right, n);
    TexRamp tex(leftTex, rightTex, n);
    for (std::uint32_t i = 0, count = PixelCount(n, true); i < count; ++i, shade.Next(), tex.Next())
        dest[i] = Average(average, dest[i],
                          Modulate(modulate, inverse, shade.Colour(), texture[tex.Index()]));
}

// Unlike the opaque SpanGouraudTexRGB8, this lights through LitBySums, so components must be the
// sum table with entries of at most 31.
void SpanGouraudTexRGBTrans8(const EdgeRecord& left, const EdgeRecord& right,
                             const TexCoordRecord& leftTex, const TexCoordRecord& rightTex,
                             const std::uint8_t* inverse, const std::uint32_t* texture,
                             std::uint8_t* dest, const std::uint8_t* components,
                             const std::uint8_t* average) {
    const std::int32_t n = IntegerX(right) - IntegerX(left);
    ShadeRamp shade(left, right, n);
    TexRamp tex(leftTex, rightTex, n);
    for (std::uint32_t i = 0, count = PixelCount(n, true); i < count; ++i, shade.Next(), tex.Next())
        dest[i] =
            Average(average, dest[i], inverse[LitBySums(components, texture[tex.Index()], shade)]);
}

// Fills first[1] to first[count - 1]. The start values belong to first[0], which is not written,
// so the caller must set that record itself; a count of 1 or less writes nothing.
void StepEdgeRecords(std::uint32_t redGreenStart, std::uint32_t blueStart,
                     std::uint32_t redGreenStep, std::uint32_t blueStep, std::int32_t count,
                     std::int32_t xStep, std::int32_t xStart, EdgeRecord* first) {
    // x is stepped as unsigned so that overflow wraps, where signed overflow would be undefined.
    auto x = static_cast<std::uint32_t>(xStart);
    std::uint32_t redGreen = redGreenStart;
    std::uint32_t blue = blueStart;
    for (std::int32_t i = 1; i < count; ++i) {
        x += static_cast<std::uint32_t>(xStep);
        redGreen += redGreenStep;
        blue += blueStep;
        EdgeRecord& record = first[i];
        record.x = static_cast<std::int32_t>(x);
        // The cast keeps the lower half, green; red and blue come from the upper halves of their
        // words, the layout ShadeRamp uses.
        record.green = static_cast<std::uint16_t>(redGreen);
        record.red = static_cast<std::uint16_t>(redGreen >> 16);
        record.blue = static_cast<std::uint16_t>(blue >> 16);
    }
}

// As in StepEdgeRecords, first[0] is left to the caller and stepping starts at first[1].
void StepTexCoords(std::uint32_t uvStart, std::int32_t count, std::uint32_t uvStep,
                   TexCoordRecord* first) {
    std::uint32_t uv = uvStart;
    for (std::int32_t i = 1; i < count; ++i) {
        uv += uvStep;
        // The initialisers are positional and take the bytes out of order, both integer parts
        // before both fractions: 0x12345678 gives 0x12, 0x56, 0x34, 0x78. Reordering the fields of
        // TexCoordRecord would silently mix them up.
        first[i] =
            TexCoordRecord{static_cast<std::uint8_t>(uv >> 24), static_cast<std::uint8_t>(uv >> 8),
                           static_cast<std::uint8_t>(uv >> 16), static_cast<std::uint8_t>(uv)};
    }
}

void SpanDoNothing() {}

namespace {

// The scaled sprite loops: map gives the palette index of a texel.
template <class Texel, class Map>
void ScaledLoop(std::int32_t width, std::int32_t height, std::uint8_t* dest, std::uint16_t uStart,
                std::int32_t rowAdvance, std::uint16_t vStart, std::uint16_t uStep,
                std::uint16_t vStep, const Texel* texture, Map map) {
    // v and u are 8.8 values in 16 bits, so they wrap round a 256 by 256 texture: 0xFF80 plus a
    // step of 0x0100 gives 0x0080.
    std::uint16_t v = vStart;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint16_t u = uStart;
        for (std::int32_t x = 0; x < width; ++x) {
            // The integer part of v picks the row and that of u the column: v = 0x0280 and u =
            // 0x0540 read texel 0x0205, row 2, column 5.
            const std::uint8_t index = map(texture[(v & 0xFF00) | (u >> 8)]);
            // The key is the mapped index, so for 32-bit texels every colour that inverse maps to
            // 0 is left out.
            if (index != 0) *dest = index;
            // dest moves on for skipped pixels too, which keeps the columns in line.
            ++dest;
            u = static_cast<std::uint16_t>(u + uStep);
        }
        v = static_cast<std::uint16_t>(v + vStep);
        // dest has already moved by width, so rowAdvance is the row pitch less the width: 540 for
        // a pitch of 640 and a width of 100.
        dest += rowAdvance;
    }
}

} // namespace

void ScaledSpriteBlit(std::int32_t width, std::int32_t height, std::uint8_t* dest,
                      std::uint16_t uStart, std::int32_t rowAdvance, const std::uint8_t* inverse,
                      std::uint16_t vStart, std::uint16_t uStep, std::uint16_t vStep,
                      const std::uint32_t* texture) {
    ScaledLoop(width, height, dest, uStart, rowAdvance, vStart, uStep, vStep, texture,
               [inverse](std::uint32_t texel) { return inverse[TexelColour(texel)]; });
}

// The texel is already a palette index, so the map returns it unchanged and texel 0 is the
// transparent one.
void ScaledSpriteBlit8(std::int32_t width, std::int32_t height, std::uint8_t* dest,
                       std::uint16_t uStart, std::int32_t rowAdvance, std::uint16_t vStart,
                       std::uint16_t uStep, std::uint16_t vStep, const std::uint8_t* texture) {
    ScaledLoop(width, height, dest, uStart, rowAdvance, vStart, uStep, vStep, texture,
               [](std::uint8_t texel) { return texel; });
}
