// The star field and the sun behind the front-end menus. Each keeps its primitives in two
// pre-built buffers used on alternate frames, so that the frame being drawn is never
// rewritten; a frame writes only the positions and colours that change.
#include "menu/star_field.h"

#include <cstddef>
#include <cstring>

#include "core/output_stream.h"
#include "port/coord_frame.h"
#include "port/game_random.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/sections.h"

// Places stars and a flat grid of sun cells around the viewer, keeps their points and drawing
// records in allocated sections, and links the visible ones into ordering-table entry 0 each
// frame. Creation must succeed before anything shows: a zero star count or sun width makes the
// draw functions return at once, which also covers failed creation and drawing after a free. Both
// draw functions load their own view into the shared geometry unit before projecting, so neither
// depends on what the other left there. Entry 0 draws its last addition first, so stars added
// after the sun appear behind it.
std::int32_t g_DarkPanel = 0;

namespace {

// The stars' far distance, and the one-pixel primitive's code in a colour word's top byte.
constexpr std::int32_t kStarDistance = 32000;
constexpr std::uint32_t kPixelCode = 0x68000000;
// The sun: grid spacing and height, its section flag, the dark panel's place.
constexpr std::int32_t kSunSpacing = 38;
constexpr std::int32_t kSunHeight = -500;
constexpr std::int32_t kSunSectionFlag = 2;
constexpr std::int16_t kPanel[4] = {140, 30, 178, 179};
constexpr std::uint8_t kTextureGrey = 0x80;
constexpr std::int32_t kSunCellCount = kSunCells * kSunCells;
// Sits just above the 0 to 255 brightness, so one word holds both level and direction.
constexpr std::uint32_t kCountingDown = 0x100;

// One frame's records of the sun: the shaded layer, the textured layer, the draw mode and
// the dark panel.
struct SunBuffer {
    // A cell keeps the same index in both layers, row * 18 + column, so 324 records each cover the
    // whole grid even when some cells are skipped.
    PrimPolyG4 shaded[kSunCellCount];
    PrimPolyFT4 textured[kSunCellCount];
    PrimHeader drawMode;
    PrimTile panel;
};

// Resetting the number to -1 makes a second call harmless and lets a half-made field or sun be
// freed the same way as a complete one.
void FreeSection(std::int32_t& section) {
    if (section >= 0) DeAllocate(section);
    section = -1;
}

// Sections are aligned to 4 bytes; records that hold pointers start at the next multiple of
// their own alignment, which the slack that SectionFor adds leaves room for.
constexpr std::size_t kAlignmentSlack = alignof(std::max_align_t);
// Rounds the section's address up to T's alignment: for an alignment of 8, 0x1004 becomes 0x1008
// and 0x1008 stays. Every user of a section must come through here with the same T, or it may
// start at a different byte.
template <typename T> T* Data(std::int32_t section) {
    auto address = reinterpret_cast<std::uintptr_t>(SectionAddress(section));
    address = (address + alignof(T) - 1) & ~(static_cast<std::uintptr_t>(alignof(T)) - 1);
    return reinterpret_cast<T*>(address);
}

// A section of whole sectors for the bytes; -1 (with the message) when there is none.
std::int32_t SectionFor(std::size_t bytes, const char* failure) {
    // The + 1 rounds a partial sector up; an exact fit also gets one extra sector.
    const auto sectors = static_cast<std::int32_t>((bytes + kAlignmentSlack) / kSectorSize + 1);
    const std::int32_t section = Allocate(sectors);
    if (section < 0) DebugPrintf("%s", failure);
    return section;
}

// The view of the world the camera has: the world's placement in camera space.
const TransformMatrix& CameraView() {
    return RootFrame()->world;
}

// Works on a copy, so the root frame's own placement stays as it is. A larger divisor makes camera
// movement count for less: a translation of 1000 becomes 500 for the stars (divisor 2) and 3 for
// the sun (divisor 256).
void LoadView(const RotationMatrix& rotation, std::int32_t translationDivisor) {
    TransformMatrix placement = CameraView();
    placement.rotation = rotation;
    placement.translation.x /= translationDivisor;
    placement.translation.y /= translationDivisor;
    placement.translation.z /= translationDivisor;
    SetGeomRotation(rotation);
    SetGeomTranslation(placement);
}

// Overwrites the primitive code along with the colour, so the word must carry the right code in
// its top byte. Star records start zeroed and get their code from here.
void SetColour(PrimHeader& head, std::uint32_t word) {
    // The word's bytes are red, green, blue and the code, as the record holds them.
    std::memcpy(&head.r, &word, sizeof word);
}

void SetGrey(PrimColour& colour, std::uint8_t grey) {
    colour.r = colour.g = colour.b = grey;
}

// Centres the grid on the Y axis: i and j from 0 to 18 give x and z from -342 to 342, all at
// height -500. Turning about Y therefore spins the sheet in its own plane.
ShortVector SunPoint(std::int32_t i, std::int32_t j) {
    ShortVector p;
    p.x = static_cast<std::int16_t>((i - kSunGrid / 2) * kSunSpacing);
    p.y = static_cast<std::int16_t>(kSunHeight);
    p.z = static_cast<std::int16_t>((j - kSunGrid / 2) * kSunSpacing);
    return p;
}

// Writes what stays the same from frame to frame. DrawSun later fills in corners, shading and
// textures, but never the textured layer's grey or the panel's place.
void BuildSunBuffer(SunBuffer& buffer) {
    std::memset(&buffer, 0, sizeof buffer);
    for (PrimPolyG4& quad : buffer.shaded)
        InitPolyG4(&quad);
    for (PrimPolyFT4& quad : buffer.textured) {
        InitPolyFT4(&quad);
        quad.head.r = quad.head.g = quad.head.b = kTextureGrey;
    }
    InitDrawModePrim(&buffer.drawMode);
    InitTilePrim(&buffer.panel);
    SetSemiTrans(&buffer.panel, 1);
    buffer.panel.x = kPanel[0];
    buffer.panel.y = kPanel[1];
    buffer.panel.w = kPanel[2];
    buffer.panel.h = kPanel[3];
}

// Splits the 32-bit id over two 16-bit fields: 0x480001 gives low 0x0001 and high 0x0048.
void SetTexture(PrimPolyFT4& quad, ResourceId texture) {
    quad.textureLow = static_cast<std::uint16_t>(texture & 0xFFFF);
    quad.textureHigh = static_cast<std::uint16_t>(texture >> 16);
}

// Maps 0 to 18 cells onto texture coordinates 0 to 255. Rows use the full range, while a half's
// columns stop at step 9, which is 127.
std::uint8_t TextureStep(std::int32_t n) {
    return static_cast<std::uint8_t>(n * 255 / kSunCells);
}

} // namespace

// The wrap at each end skips the level just shown: 255 goes to 0x1FE (254, counting down), and
// 0x100 (0, counting down) goes to 1. A full cycle takes 510 steps.
std::uint32_t NextBrightness(std::uint32_t value) {
    if (!(value & kCountingDown)) return value + 1 > 255 ? 0x1FE : value + 1;
    return value - 1 < kCountingDown ? 1 : value - 1;
}

// Resets the field without freeing it, so a field that still holds sections must go through
// FreeStarField first.
std::int32_t CreateStarField(std::int32_t count, StarField& field) {
    field = StarField();
    if (count <= 0) return 0;
    const auto n = static_cast<std::size_t>(count);
    field.positionSection =
        SectionFor(n * sizeof(ShortVector), "Out of memory for star SVECTORS\n");
    if (field.positionSection >= 0)
        field.colourSection =
            SectionFor(n * sizeof(std::uint32_t), "Out of memory for star Brightness\n");
    if (field.colourSection >= 0)
        field.bufferSections[0] =
            SectionFor(n * sizeof(PrimTile1), "Out of memory for star Buffer One\n");
    if (field.bufferSections[0] >= 0)
        field.bufferSections[1] =
            SectionFor(n * sizeof(PrimTile1), "Out of memory for star Buffer Two\n");
    // Each allocation is tried only if the one before it succeeded, so checking the last section
    // covers all four.
    if (field.bufferSections[1] < 0) {
        FreeStarField(field);
        return 0;
    }
    field.count = count;
    field.positions = Data<ShortVector>(field.positionSection);
    field.colours = Data<std::uint32_t>(field.colourSection);
    for (std::int32_t star = 0; star < count; ++star) {
        std::uint32_t b = static_cast<std::uint32_t>(GameRand() & 0xFF0) >> 4;
        std::int32_t distance = kStarDistance;
        std::uint32_t colour = 0;
        // Taken for one value in four of the low two bits. A b of 200 is halved to 100 and gives
        // 0x68326464: code 0x68, blue 50, green and red 100. The other branch would turn 200 into
        // 0x68C8C8C8.
        if ((GameRand() & 3) == 3) {
            // Dim and warm: red and green b, blue b / 2, nearer.
            b /= 2;
            distance = GameRand() / 2;
            colour = ((b / 2) + 0x6800) * 0x10000 + b * 0x101;
        } else {
            colour = b * 0x10101 + kPixelCode;
        }
        field.colours[star] = colour;
        ShortVector angles;
        angles.x = static_cast<std::int16_t>(GameRand() >> 3);
        angles.y = static_cast<std::int16_t>(GameRand() >> 3);
        RotationMatrix turn;
        MatrixFromAngles(angles, turn);
        LongVector at;
        // Turns a point straight ahead at the chosen distance into a random direction. The far
        // distance of 32000 keeps the result within the 16-bit coordinates stored below.
        ApplyMatrix(turn, LongVector{0, 0, distance}, at);
        field.positions[star] =
            ShortVector{static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y),
                        static_cast<std::int16_t>(at.z), 0};
    }
    for (std::int32_t section : field.bufferSections)
        std::memset(Data<PrimTile1>(section), 0, n * sizeof(PrimTile1));
    return 1;
}

void FreeStarField(StarField& field) {
    FreeSection(field.positionSection);
    FreeSection(field.colourSection);
    FreeSection(field.bufferSections[0]);
    FreeSection(field.bufferSections[1]);
    field.positions = nullptr;
    field.colours = nullptr;
    field.count = 0;
}

void DrawStarField(StarField& field) {
    if (field.count <= 0) return;
    // Switches buffers before any record is written, since last frame's list still points into the
    // other one.
    field.buffer ^= 1;
    auto* pixels = Data<PrimTile1>(field.bufferSections[field.buffer]);
    // The stars move a little with the camera: half its translation.
    LoadView(CameraView().rotation, 2);
    for (std::int32_t star = 0; star < field.count; ++star) {
        ScreenXY at;
        std::int32_t depth = 0;
        std::int32_t flag = 0;
        RotTransPers(0, field.positions[star], at, depth, flag);
        // A skipped star's record keeps its old contents, which does not matter because it is not
        // linked this frame.
        if (depth <= kNearestDepth) continue;
        PrimTile1& pixel = pixels[star];
        SetColour(pixel.head, field.colours[star]);
        pixel.x = at.x;
        pixel.y = at.y;
        AddPrim(&g_OrderingTable[0], &pixel);
    }
}

std::int32_t CreateSun(Sun& sun) {
    sun = Sun();
    const auto points = static_cast<std::size_t>(kSunGrid * kSunGrid);
    sun.pointSection = SectionFor(points * sizeof(ShortVector), "Out of memory for sun SVECTORS\n");
    if (sun.pointSection >= 0)
        sun.cycleSection =
            SectionFor(points * sizeof(std::uint32_t), "Out of memory for sun colour cycle\n");
    if (sun.cycleSection >= 0)
        sun.bufferSections[0] = SectionFor(sizeof(SunBuffer), "Out of memory for sun Buffer One\n");
    if (sun.bufferSections[0] >= 0)
        sun.bufferSections[1] = SectionFor(sizeof(SunBuffer), "Out of memory for sun Buffer Two\n");
    if (sun.bufferSections[1] < 0) {
        FreeSun(sun);
        return 0;
    }
    // Flags are set only once all four sections exist.
    for (std::int32_t section :
         {sun.pointSection, sun.cycleSection, sun.bufferSections[0], sun.bufferSections[1]})
        SetSectionFlags(section, kSunSectionFlag);
    sun.width = sun.height = kSunGrid;
    auto* grid = Data<ShortVector>(sun.pointSection);
    auto* cycle = Data<std::uint32_t>(sun.cycleSection);
    for (std::int32_t j = 0; j < kSunGrid; ++j) {
        for (std::int32_t i = 0; i < kSunGrid; ++i) {
            grid[j * kSunGrid + i] = SunPoint(i, j);
            // Bit 8 is clear, so every point starts by counting up, but from its own random level,
            // which keeps the shimmer uneven.
            cycle[j * kSunGrid + i] = static_cast<std::uint32_t>(GameRand() & 0xFF);
        }
    }
    for (std::int32_t section : sun.bufferSections)
        BuildSunBuffer(*Data<SunBuffer>(section));
    return 1;
}

void FreeSun(Sun& sun) {
    for (std::int32_t* section :
         {&sun.pointSection, &sun.cycleSection, &sun.bufferSections[0], &sun.bufferSections[1]}) {
        // The flag has to be cleared first, because FreeSection gives up the section and resets
        // its number.
        if (*section >= 0) ClearSectionFlags(*section, kSunSectionFlag);
        FreeSection(*section);
    }
    sun.width = sun.height = 0;
}

void DrawSun(Sun& sun, ResourceId leftTexture, ResourceId rightTexture) {
    if (sun.width == 0) return;
    sun.buffer ^= 1;
    SunBuffer& buffer = *Data<SunBuffer>(sun.bufferSections[sun.buffer]);
    const auto* grid = Data<ShortVector>(sun.pointSection);
    auto* cycle = Data<std::uint32_t>(sun.cycleSection);
    // Entry 0 is a list drawn last-added first: the panel, added first, is drawn over the sun.
    if (g_DarkPanel) AddPrim(&g_OrderingTable[0], &buffer.panel);

    ++sun.turn;
    RotationMatrix spin;
    RotationY(sun.turn, spin);
    RotationMatrix rotation;
    MatrixMul(CameraView().rotation, spin, rotation);
    LoadView(rotation, 256);

    // Remembers which cells passed the depth test, because the textured layer is linked in a
    // separate pass after the shaded one.
    bool visible[kSunCellCount] = {};
    for (std::int32_t row = 0; row < kSunCells; ++row) {
        for (std::int32_t column = 0; column < kSunCells; ++column) {
            const std::int32_t cell = row * kSunCells + column;
            // Indices into the 19-wide point grid: row 1, column 2 uses points 21, 22, 40 and 41.
            // Neighbouring cells share points, so their edges meet in both position and shade.
            const std::int32_t corner[4] = {row * kSunGrid + column, row * kSunGrid + column + 1,
                                            (row + 1) * kSunGrid + column,
                                            (row + 1) * kSunGrid + column + 1};
            const ShortVector points[4] = {grid[corner[0]], grid[corner[1]], grid[corner[2]],
                                           grid[corner[3]]};
            ScreenXY at[4];
            std::int32_t depth = 0;
            std::int32_t flag = 0;
            RotTransPers4(0, points, at, depth, flag);
            if (depth <= kNearestDepth) continue;
            visible[cell] = true;
            auto grey = [&](int k) {
                // The mask drops the direction bit and the lowest bit, leaving a grey of 0 to 127:
                // both 255 and 0x1FE give 127.
                return static_cast<std::uint8_t>((cycle[corner[k]] & 0xFE) / 2);
            };
            PrimPolyG4& quad = buffer.shaded[cell];
            quad.head.r = quad.head.g = quad.head.b = grey(0);
            SetGrey(quad.c1, grey(1));
            SetGrey(quad.c2, grey(2));
            SetGrey(quad.c3, grey(3));
            quad.x0 = at[0].x, quad.y0 = at[0].y, quad.x1 = at[1].x, quad.y1 = at[1].y;
            quad.x2 = at[2].x, quad.y2 = at[2].y, quad.x3 = at[3].x, quad.y3 = at[3].y;
            SetSemiTrans(&quad, 1);
            AddPrim(&g_OrderingTable[0], &quad);

            PrimPolyFT4& textured = buffer.textured[cell];
            // Columns 0 to 8 use the left texture and 9 to 17 the right, each starting again at u
            // = 0; column 9 becomes step 0 of the right one.
            const bool left = column < kSunCells / 2;
            const std::int32_t half = left ? column : column - kSunCells / 2;
            SetTexture(textured, left ? leftTexture : rightTexture);
            textured.x0 = quad.x0, textured.y0 = quad.y0, textured.x1 = quad.x1;
            textured.y1 = quad.y1, textured.x2 = quad.x2, textured.y2 = quad.y2;
            textured.x3 = quad.x3, textured.y3 = quad.y3;
            textured.u0 = textured.u2 = TextureStep(half);
            textured.u1 = textured.u3 = TextureStep(half + 1);
            textured.v0 = textured.v1 = TextureStep(row);
            textured.v2 = textured.v3 = TextureStep(row + 1);
        }
    }
    // Linked between the two layers on purpose: in drawing order the textured cells come first,
    // then this draw mode, then the translucent shaded cells over them.
    AddPrim(&g_OrderingTable[0], &buffer.drawMode);
    for (std::int32_t cell = 0; cell < kSunCellCount; ++cell)
        if (visible[cell]) AddPrim(&g_OrderingTable[0], &buffer.textured[cell]);

    // Runs after all cells have read their greys, so shared corners match within a frame. Points
    // of hidden cells advance too and stay in step with the rest.
    for (std::int32_t point = 0; point < kSunGrid * kSunGrid; ++point)
        cycle[point] = NextBrightness(cycle[point]);
}
