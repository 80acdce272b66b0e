// The ordering table and its walk over recording renderers: the drawing order, the codes that
// are reported, the record set-up calls, what each code hands to which raster interface, the
// drawing environments that switch into the off-screen page, and the link-node array.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/statistics.h"
#include "graphics/screen_surface.h"
#include "port/prim_records.h"
#include "support/prim_builder.h"
#include "support/raster_world.h"
#include "support/recording_renderer.h"

namespace {

using kalv::test::RecordedCall;
using kalv::test::RecordingRenderers;
using namespace kalv::test::prims;

// A 320 x 240 surface in a frame with every interface recording, and a cleared table of 256.
class PrimTable : public ::testing::Test {
protected:
    // The table is zeroed by its own initialiser before this body runs; ClearOTag then gives each
    // cell its link node, which AddPrim and the walk need.
    PrimTable() : surface(world.MakeSurface({320, 240})), frame(surface) {
        ClearOTag(table, kOrderingTableSize);
    }
    // The body runs while the table and the world still exist, so FreeOTag can reach both. The
    // glyph state and the off-screen page are global and would otherwise carry over into the next
    // test.
    ~PrimTable() override {
        FreeOTag(table, kOrderingTableSize);
        GlyphImageState() = {};
        SetOffscreenPage(nullptr);
    }

    // Returns the recorder's own vector, not a copy: the next Draw empties and refills it, so a
    // caller must finish with one result before drawing again.
    const std::vector<RecordedCall>& Draw() {
        recorder.calls.clear();
        DrawOTag(table);
        return recorder.calls;
    }
    // The text gathers until the stream is cleared, so a test that wants the message of one step
    // clears it first.
    std::string Errors() { return world.streams.error.Text(); }

    // The order of these members matters: the surface is made by the world, the frame is built on
    // the surface, and destruction runs the other way.
    graphics_test::RasterWorld world;
    CRawSurface& surface;
    graphics_test::Frame frame;
    RecordingRenderers recorder;
    OTagCell table[kOrderingTableSize] = {};
};

// Writes each vertex as "(x,y rrggbb u,v)" with a space between them, so that one string
// comparison covers position, colour, texel and drawing order.
std::string Vertices(const RasterPolygon& p) {
    std::string text;
    for (int i = 0; i < p.count; ++i) {
        const RasterVertex& v = p.vertices[i];
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s(%d,%d %02x%02x%02x %d,%d)", i ? " " : "", v.x, v.y,
                      v.red, v.green, v.blue, v.u, v.v);
        text += buffer;
    }
    return text;
}

// Gives both ends, both colours and the shaded flag of a line as one string. A flat line shows the
// same colour twice.
std::string Segment(const LineRecord& l) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%d,%d)-(%d,%d) %02x%02x%02x-%02x%02x%02x shaded %d",
                  l.x0, l.y0, l.x1, l.y1, l.colour0.red, l.colour0.green, l.colour0.blue,
                  l.colour1.red, l.colour1.green, l.colour1.blue, l.shaded);
    return std::string(buffer);
}

TEST_F(PrimTable, AnEmptyTableDrawsNothingAndStillResetsTheOffsetAndTheClip) {
    // The offset and the clip start from values that differ from the expected ones, so the zeros
    // and the full 320 x 240 can only come from the walk.
    surface.SetDrawOffset({5, 7});
    g_pClipRect->rect = {3, 3, 10, 10, 0};
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(surface.drawOffset.x, 0);
    EXPECT_EQ(surface.drawOffset.y, 0);
    EXPECT_EQ(g_pClipRect->rect.width, 320);
    EXPECT_EQ(g_pClipRect->rect.height, 240);
    EXPECT_EQ(g_pClipRect->rect.x, 0);
    EXPECT_EQ(g_pClipRect->rect.y, 0);
}

TEST_F(PrimTable, EntriesDrawInOrderAndTheLastAddedRecordOfAnEntryFirst) {
    PrimTile a{Head(PrimCode::kTile), 1, 0, 1, 1};
    PrimTile b{Head(PrimCode::kTile), 2, 0, 1, 1};
    PrimTile c{Head(PrimCode::kTile), 3, 0, 1, 1};
    PrimTile last{Head(PrimCode::kTile), 4, 0, 1, 1};
    // AddPrim puts a record at the head of its entry, so a then b in entry 5 draw as b, a. Entry 4
    // is walked before entry 5 although it was filled later, and entry 255 is the last cell, which
    // gives 3, 2, 1, 4.
    AddPrim(&table[5], &a);
    AddPrim(&table[5], &b);
    AddPrim(&table[4], &c);
    AddPrim(&table[255], &last);
    std::vector<int> order;
    for (const RecordedCall& call : Draw())
        order.push_back(call.tile.x);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 4}));
}

TEST_F(PrimTable, CodesTheWalkCannotDrawAreReportedAndStillLinked) {
    const std::string added = "LibGPU : AddPrim - Unsupported primitive : ";
    const std::string walked = "LibGPU : DrawOTag - Unsupported primitive\n";
    struct Case {
        std::uint8_t code;
        std::string addMessage;
        bool walkReports;
    };
    // Three groups: codes refused by both calls, codes that AddPrim accepts but the walk reports
    // (0x24, 0x3C, 0x70, 0x94), and codes neither reports. The message drops the low two bits, so
    // 0x1F is printed as 0000001C. 0x02 differs from 0x00 only in those bits, yet only 0x00 is
    // reported.
    const Case cases[] = {
        {0x1C, added + "0000001C\n", true},
        {0x1F, added + "0000001C\n", true},
        {0x24, "", true},
        {0x3C, "", true},
        {0x70, "", true},
        {0x94, "", true},
        {0x00, added + "00000000\n", true},
        {0x44, added + "00000044\n", true},
        {0x9C, added + "0000009C\n", true},
        {0xC4, added + "000000C4\n", true},
        {0x88, "", false},
        {0x98, "", false},
        {0x02, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearOTag(table, kOrderingTableSize);
        world.streams.error.Clear();
        // One zeroed textured quad record carries each code in turn, so the outcome depends on the
        // code alone.
        PrimPolyFT4 record{};
        record.head = Head(c.code);
        AddPrim(&table[3], &record);
        // A reported code is linked all the same, which is why the walk meets it and reports it a
        // second time.
        EXPECT_EQ(table[3], &record.head);
        EXPECT_EQ(Errors(), c.addMessage);
        // Dropping AddPrim's message here lets the walk's output be compared by itself.
        world.streams.error.Clear();
        Draw();
        EXPECT_EQ(Errors(), c.walkReports ? walked : "");
    }
}

TEST_F(PrimTable, TheSetUpCallsChangeOnlyTheirBits) {
    PrimTile tile{Head(PrimCode::kTile | PrimCode::kSemiTransparent), 0, 0, 0, 0};
    // A null result tells that nothing was changed. With a flag other than 0 the record itself
    // comes back.
    EXPECT_EQ(SetSemiTrans(&tile, 0), nullptr);
    EXPECT_EQ(tile.head.code, 0x62) << "a flag of 0 never clears the bit";
    PrimTile plain{Head(PrimCode::kTile), 0, 0, 0, 0};
    // Any flag other than 0 sets the one bit; the value 5 is not merged into the code, which
    // becomes 0x62 and not 0x65.
    EXPECT_EQ(SetSemiTrans(&plain, 5), &plain);
    EXPECT_EQ(plain.head.code, 0x62);

    PrimPolyFT4 textured{};
    // InitPolyFT4 returns the record, so r can be written straight after the code. The calls that
    // follow must leave that 9 alone.
    InitPolyFT4(&textured)->head.r = 9;
    EXPECT_EQ(textured.head.code, PrimCode::kPolyFT4);
    // The plain-texture bit is bit 0, so 0x2C becomes 0x2D. Unlike SetSemiTrans, this call also
    // clears its bit when the flag is 0.
    SetPlainTexture(&textured, 1);
    EXPECT_EQ(textured.head.code, 0x2D);
    SetPlainTexture(&textured, 0);
    EXPECT_EQ(textured.head.code, 0x2C);
    // This flag lives in the header's flags field and not in the code, so it cannot disturb the
    // two code bits.
    SetPrimTextureFlag(&textured.head, 1);
    EXPECT_EQ(textured.head.flags, 1u);
    SetPrimTextureFlag(&textured.head, 0);
    EXPECT_EQ(textured.head.flags, 0u);
    EXPECT_EQ(textured.head.r, 9) << "set-up stores only the code";

    // This record keeps its code in a field of its own instead of in a head, so the set-up calls
    // have to work on that layout too: 0x40 becomes 0x42.
    PrimLineF2 line{};
    InitLineF2(&line);
    SetSemiTrans(&line, 1);
    EXPECT_EQ(line.code, 0x42);
}

// What each code hands over: the renderer and the fields of its record.
struct ParameterCase {
    const char* what;
    // Links the case's record or records into the given cell. They must stay alive until the table
    // has been drawn.
    std::function<void(OTagCell*)> add;
    // The names of the renderers in the order they are called; a record of two connected lines
    // names its renderer twice.
    std::vector<std::string> renderers;
    // Runs only after the renderer names have matched, so it may index as many calls as the case
    // names.
    std::function<void(const std::vector<RecordedCall>&)> check;
};

// AddPrim links the record's address, so the record needs a fixed place that outlives the draw.
// The shared pointer provides it, and it keeps the returned function copyable: copies share one
// record.
template <typename Record> std::function<void(OTagCell*)> Adding(Record record) {
    auto held = std::make_shared<Record>(record);
    return [held](OTagCell* cell) { AddPrim(cell, held.get()); };
}

// The low three bits of all three channels are set in some way, so a missing mask or a wrong shift
// shows in the packed and masked results below.
constexpr Rgb8 kOrange{0xFF, 0x87, 0x0F};
constexpr Rgb8 kBlue{0x10, 0x20, 0xF0};
constexpr Rgb8 kGreen{0x01, 0xC8, 0x02};
constexpr Rgb8 kGrey{0x44, 0x55, 0x66};
constexpr ResourceId kTexture = 0x330006;

// Checks the vertices, the texture and the kind without stopping at the first mismatch. Untextured
// polygons pass texture 0.
void ExpectPolygon(const RecordedCall& call, const std::string& vertices, ResourceId texture,
                   int kind) {
    EXPECT_EQ(Vertices(call.polygon), vertices);
    EXPECT_EQ(call.polygon.textureId, texture);
    EXPECT_EQ(call.polygon.kind, kind);
}

TEST_F(PrimTable, EachCodeHandsItsRecordToItsInterface) {
    // The corners are stored row by row: top left, top right, bottom left, bottom right. Joined in
    // that order they would cross, so the quads are handed over in another order that goes round
    // the outline.
    const Corner quad[4] = {{10, 20, 1, 2}, {30, 20, 3, 4}, {10, 40, 5, 6}, {30, 40, 7, 8}};
    const Corner tri[3] = {{5, 6, 10, 11, kOrange}, {7, 8, 12, 13, kBlue}, {9, 1, 14, 15, kGreen}};
    PrimTile tile{Head(PrimCode::kTile, kOrange), 1, 2, 3, 4};
    const ParameterCase cases[] = {
        {"fill, opaque although its code has bit 1",
         Adding(PrimFill{Head(PrimCode::kFill, kOrange), 1, 2, 3, 4}),
         {"Tile"},
         [](auto& c) {
             const TileCommand& t = c[0].tile;
             // Each channel keeps its top five bits: 0xFF gives 31 << 10 = 0x7C00, 0x87 gives 16
             // << 5 = 0x200 and 0x0F gives 1, together 0x7E01.
             EXPECT_EQ(t.colour15, 0x7E01);
             EXPECT_EQ(t.use15, 1u);
             EXPECT_EQ(t.kind, 0);
             EXPECT_EQ(t.x, 1);
             EXPECT_EQ(t.y, 2);
             EXPECT_EQ(t.width, 3);
             EXPECT_EQ(t.height, 4);
         }},
        {"tile",
         Adding(tile),
         {"Tile"},
         [](auto& c) {
             EXPECT_EQ(c[0].tile.colour15, 0x7E01);
             EXPECT_EQ(c[0].tile.kind, 0);
         }},
        {"semi-transparent tile",
         Adding(PrimTile{Head(0x62, kBlue), 1, 2, 3, 4}),
         {"Tile"},
         [](auto& c) {
             // The low three bits of these channels are clear, so plain shifts are enough: 0x800 +
             // 0x80 + 0x1E = 0x89E.
             EXPECT_EQ(c[0].tile.colour15, (0x10 << 7) | (0x20 << 2) | (0xF0 >> 3));
             // The semi-transparent bit arrives as kind 2 while the renderer stays the same; an
             // opaque tile has kind 0.
             EXPECT_EQ(c[0].tile.kind, 2);
         }},
        {"pixel",
         Adding(PrimTile1{Head(PrimCode::kTile1, kGreen), 7, 9}),
         {"Pixel"},
         [](auto& c) {
             EXPECT_EQ(c[0].pixel.x, 7);
             EXPECT_EQ(c[0].pixel.y, 9);
             // Red 0x01 and blue 0x02 lie below the five bits that are kept and vanish, so only
             // green is left: 0xC8 << 2 = 0x320.
             EXPECT_EQ(c[0].pixel.colour15, (0xC8 << 2));
             EXPECT_EQ(c[0].pixel.use15, 1u);
         }},
        {"flat line, colour masked",
         Adding(PrimLineF2{nullptr, 0xFF, 0x87, 0x0F, PrimCode::kLineF2, 1, 2, 3, 4}),
         {"FlatLine"},
         [](auto& c) { EXPECT_EQ(Segment(c[0].line), "(1,2)-(3,4) f88008-f88008 shaded 0"); }},
        {"two connected flat lines",
         Adding(PrimLineF3{Head(PrimCode::kLineF3, kGrey), 1, 2, 3, 4, 5, 6}),
         {"FlatLine", "FlatLine"},
         [](auto& c) {
             // Lines lose the low three bits of each channel: 0x44, 0x55, 0x66 become 0x40, 0x50,
             // 0x60.
             EXPECT_EQ(Segment(c[0].line), "(1,2)-(3,4) 405060-405060 shaded 0");
             EXPECT_EQ(Segment(c[1].line), "(3,4)-(5,6) 405060-405060 shaded 0");
         }},
        {"shaded line",
         Adding(PrimLineG2{Head(PrimCode::kLineG2, kOrange), 1, 2, Colour(kBlue), 3, 4}),
         {"GouraudLine"},
         [](auto& c) { EXPECT_EQ(Segment(c[0].line), "(1,2)-(3,4) f88008-1020f0 shaded 1"); }},
        {"two shaded lines",
         Adding(PrimLineG3{Head(PrimCode::kLineG3, kOrange), 1, 2, Colour(kBlue), 3, 4,
                           Colour(kGreen), 5, 6}),
         {"GouraudLine", "GouraudLine"},
         [](auto& c) {
             EXPECT_EQ(Segment(c[0].line), "(1,2)-(3,4) f88008-1020f0 shaded 1");
             // The second segment starts with the point and the colour that ended the first, so
             // the shading runs on through the joint.
             EXPECT_EQ(Segment(c[1].line), "(3,4)-(5,6) 1020f0-00c800 shaded 1");
         }},
        {"flat triangle in record order",
         Adding(PrimPolyF3{Head(PrimCode::kPolyF3, kOrange), 1, 2, 3, 4, 5, 6}),
         {"PolyF"},
         [](auto& c) {
             // Unlike lines, polygons keep all eight bits of a channel: orange arrives as ff870f
             // and not as f88008.
             ExpectPolygon(c[0], "(1,2 ff870f 0,0) (3,4 ff870f 0,0) (5,6 ff870f 0,0)", 0, 0);
             EXPECT_EQ(c[0].polygon.minX, 1) << "the box is computed";
             // The width counts both end columns: x runs from 1 to 5, so 5 - 1 + 1 = 5.
             EXPECT_EQ(c[0].polygon.width, 5);
         }},
        // An untextured record carries its renderer's kind: the Direct3D renderers serve both
        // interfaces of a kind and read semi-transparency from the record alone.
        {"semi-transparent flat triangle",
         Adding(PrimPolyF3{Head(0x22, kOrange), 1, 2, 3, 4, 5, 6}),
         {"PolyFTrans"},
         [](auto& c) { EXPECT_EQ(c[0].polygon.kind, 2); }},
        {"flat quad in the order 1, 0, 2, 3",
         Adding(PrimPolyF4{Head(PrimCode::kPolyF4, kGrey), 0, 0, 9, 0, 0, 9, 9, 9}),
         {"PolyF"},
         [](auto& c) {
             // The record holds (0,0), (9,0), (0,9), (9,9). Taking corner 1 first gives (9,0),
             // (0,0), (0,9), (9,9), which follows the outline without crossing.
             ExpectPolygon(
                 c[0], "(9,0 445566 0,0) (0,0 445566 0,0) (0,9 445566 0,0) (9,9 445566 0,0)", 0, 0);
         }},
        {"shaded triangle",
         Adding(PrimPolyG3{Head(PrimCode::kPolyG3, kOrange), 1, 2, Colour(kBlue), 3, 4,
                           Colour(kGreen), 5, 6}),
         {"PolyG"},
         [](auto& c) {
             ExpectPolygon(c[0], "(1,2 ff870f 0,0) (3,4 1020f0 0,0) (5,6 01c802 0,0)", 0, 1);
         }},
        {"semi-transparent shaded quad in the order 1, 0, 2, 3",
         Adding(PrimPolyG4{Head(0x3A, kOrange), 0, 0, Colour(kBlue), 9, 0, Colour(kGreen), 0, 9,
                           Colour(kGrey), 9, 9}),
         {"PolyGTrans"},
         [](auto& c) {
             // Each colour moves with its corner, so the header's orange comes second, with corner
             // 0. Kind 3 is the shaded kind 1 plus 2 for semi-transparency.
             ExpectPolygon(
                 c[0], "(9,0 1020f0 0,0) (0,0 ff870f 0,0) (0,9 01c802 0,0) (9,9 445566 0,0)", 0, 3);
         }},
        {"shaded textured quad in the order 0, 1, 3, 2",
         Adding(PolyFT4(PrimCode::kPolyFT4, kGrey, kTexture, quad)),
         {"PolyGT"},
         [](auto& c) {
             // A textured quad also goes round the outline but starts at corner 0, and the texels
             // travel with their corners: (7,8) comes before (5,6).
             ExpectPolygon(c[0],
                           "(10,20 445566 1,2) (30,20 445566 3,4) (30,40 445566 7,8) "
                           "(10,40 445566 5,6)",
                           kTexture, 9);
         }},
        {"plain textured quad in white",
         Adding(PolyFT4(0x2D, kGrey, kTexture, quad)),
         {"PolyT"},
         [](auto& c) {
             // With bit 0 set the header colour is ignored and white is used. For these quads the
             // kind starts at 8; shading by the header colour adds 1, semi-transparency 2 and the
             // alternative mode 4, so shaded in the alternative mode is 9 + 4 = 13.
             ExpectPolygon(c[0],
                           "(10,20 ffffff 1,2) (30,20 ffffff 3,4) (30,40 ffffff 7,8) "
                           "(10,40 ffffff 5,6)",
                           kTexture, 8);
         }},
        {"semi-transparent plain textured quad",
         Adding(PolyFT4(0x2F, kGrey, kTexture, quad)),
         {"PolyTTrans"},
         [](auto& c) { EXPECT_EQ(c[0].polygon.kind, 10); }},
        {"semi-transparent shaded textured quad",
         Adding(PolyFT4(0x2E, kGrey, kTexture, quad)),
         {"PolyGTTrans"},
         [](auto& c) { EXPECT_EQ(c[0].polygon.kind, 11); }},
        {"alternative texture mode",
         Adding(PolyFT4(0x2C, kGrey, kTexture, quad, 1)),
         {"PolyGT"},
         [](auto& c) { EXPECT_EQ(c[0].polygon.kind, 13); }},
        {"shaded textured triangle",
         Adding(PolyGT3(PrimCode::kPolyGT3, kTexture, tri)),
         {"PolyGT"},
         [](auto& c) {
             // The triangle reaches PolyGT with kind 8, where the shaded quad has 9. The additions
             // are the same: semi-transparent in the alternative mode gives 8 + 2 + 4 = 14.
             ExpectPolygon(c[0], "(5,6 ff870f 10,11) (7,8 1020f0 12,13) (9,1 01c802 14,15)",
                           kTexture, 8);
         }},
        {"semi-transparent shaded textured triangle, alternative mode",
         Adding(PolyGT3(0x36, kTexture, tri, 1)),
         {"PolyGTTrans"},
         [](auto& c) { EXPECT_EQ(c[0].polygon.kind, 14); }},
        {"a flat draw after a textured one has mode 0",
         [&](OTagCell* cell) {
             // The table keeps the addresses after this function has returned, so the two records
             // are static and are filled afresh on each call.
             static PrimPolyFT4 textured;
             static PrimPolyF3 flat;
             textured = PolyFT4(0x2D, kGrey, kTexture, quad);
             flat = PrimPolyF3{Head(PrimCode::kPolyF3), 1, 2, 3, 4, 5, 6};
             // The flat record is added first so that it is drawn last, after the textured one.
             AddPrim(cell, &flat);
             AddPrim(cell, &textured);
         },
         {"PolyT", "PolyF"},
         [](auto& c) {
             EXPECT_EQ(c[0].polygon.kind, 8);
             // Kind 0 shows that the textured draw's 8 is not carried over into the next record.
             EXPECT_EQ(c[1].polygon.kind, 0);
         }},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlinks the record of the case before, which would otherwise be drawn again.
        ClearOTag(table, kOrderingTableSize);
        c.add(&table[10]);
        const auto& calls = Draw();
        std::vector<std::string> names;
        for (const RecordedCall& call : calls)
            names.push_back(call.renderer);
        // This must stop the test on a mismatch, because the checks index the calls without
        // testing how many there are.
        ASSERT_EQ(names, c.renderers);
        // Calling an empty std::function throws, so a case without a check is passed over.
        if (c.check) c.check(calls);
    }
}

TEST_F(PrimTable, ASpriteBecomesATexturedQuadMirroredByANegativeSize) {
    struct Case {
        const char* what;
        PrimSprite sprite;
        const char* renderer;
        int kind;
        std::string vertices;
    };
    // Both edges are inclusive: width 4 at x 10 ends at 10 + 4 - 1 = 13, height 3 at y 20 ends at
    // 22. With width -10 at x 100 the quad spans 90 to 100, and texel 50 - 10 + 1 = 41 lands on
    // 100. Mirroring one axis would reverse the sense of rotation, so the vertices are then listed
    // the other way round and all four cases turn the same way on the screen.
    const Case cases[] = {
        {"upright, shaded by the header colour", Sprite(0x64, kGrey, kTexture, 10, 20, 0, 0, 4, 3),
         "PolyGT", 13,
         "(10,20 445566 0,0) (13,20 445566 3,0) (13,22 445566 3,2) (10,22 445566 0,2)"},
        {"plain, in white", Sprite(0x65, kGrey, kTexture, 10, 20, 0, 0, 4, 3), "PolyT", 12,
         "(10,20 ffffff 0,0) (13,20 ffffff 3,0) (13,22 ffffff 3,2) (10,22 ffffff 0,2)"},
        {"mirrored across: columns x-10 .. x with texels u-9 .. u",
         Sprite(0x65, kGrey, kTexture, 100, 20, 50, 7, -10, 5), "PolyT", 12,
         "(100,20 ffffff 41,7) (100,24 ffffff 41,11) (90,24 ffffff 50,11) "
         "(90,20 ffffff 50,7)"},
        {"mirrored both ways", Sprite(0x65, kGrey, kTexture, 100, 50, 50, 60, -10, -4), "PolyT", 12,
         "(100,50 ffffff 41,57) (90,50 ffffff 50,57) (90,46 ffffff 50,60) "
         "(100,46 ffffff 41,60)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearOTag(table, kOrderingTableSize);
        // The cases are const while AddPrim takes a record it can link, so a copy is used. It
        // lives until the end of the loop body, past the draw.
        PrimSprite sprite = c.sprite;
        AddPrim(&table[0], &sprite);
        const auto& calls = Draw();
        // Stops here unless there is exactly one call, since calls[0] is read next.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].renderer, c.renderer);
        ExpectPolygon(calls[0], c.vertices, kTexture, c.kind);
    }
}

TEST_F(PrimTable, AGlyphIsTheFontImageOfItsNumberWithItsColoursRemapTable) {
    CMEM* remaps[kTextColourCount];
    for (int i = 0; i < kTextColourCount; ++i) {
        // These are made-up addresses 16 apart. They are only compared, so no code reached by this
        // test may read through them.
        remaps[i] = reinterpret_cast<CMEM*>(0x1000 + 16 * i);
        GlyphImageState().remap[i] = remaps[i];
    }
    // The glyph's number is counted from this first image: number 5 gives 0x410004 + 5 = 0x410009.
    GlyphImageState().first = 0x410004;
    GlyphImageState().last = 0x410062;
    struct Case {
        std::int32_t colour;
        CMEM* remap;
    };
    // A colour index beyond the 16 colours draws without a remap table.
    const Case cases[] = {{0, remaps[0]}, {15, remaps[15]}, {16, nullptr}, {200, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        ClearOTag(table, kOrderingTableSize);
        PrimGlyph glyph{Head(PrimCode::kGlyph), 12, 34, {}, 1, 5, c.colour};
        AddPrim(&table[0], &glyph);
        const auto& calls = Draw();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].renderer, "Image");
        EXPECT_EQ(calls[0].image.x, 12);
        EXPECT_EQ(calls[0].image.y, 34);
        EXPECT_EQ(calls[0].image.image, 0x410009u);
        EXPECT_EQ(calls[0].image.remap, c.remap);
    }
}

// A page object in library memory, as the game makes it.
struct PageBlock {
    // The handle is looked up from the block's address, so memory has to be declared, and thereby
    // initialised, before handle.
    PageBlock() : memory(MemNew(64)), handle(CMemBroker::HandleOf(memory)) {}
    ~PageBlock() { MemDelete(memory); }
    void* memory;
    CMEM* handle;
};

TEST_F(PrimTable, AnEnvironmentBeyondTheScreenDrawsIntoThePageUntilOneFitsAgain) {
    PageBlock page;
    SetOffscreenPage(page.handle);
    // This clip begins at x 320, the first column past a screen 320 wide, so drawing moves into
    // the page.
    PrimDrawEnv toPage = DrawEnv({320, 0, 256, 256}, 330, 5, true);
    // The same environment again while the page is already in use: it must neither begin the page
    // a second time nor clear it again, which would wipe what was drawn before.
    PrimDrawEnv stillPage = DrawEnv({320, 0, 256, 256}, 330, 5, true);
    PrimTile inPage{Head(PrimCode::kTile), 1, 1, 1, 1};
    PrimDrawEnv toScreen = DrawEnv({0, 0, 320, 240}, 4, 6);
    PrimTile onScreen{Head(PrimCode::kTile), 2, 2, 2, 2};
    // Each record has an entry of its own, so the walk takes them in the order of the entries and
    // not by the last-added rule.
    AddPrim(&table[1], &toPage);
    AddPrim(&table[2], &stillPage);
    AddPrim(&table[3], &inPage);
    AddPrim(&table[4], &toScreen);
    AddPrim(&table[5], &onScreen);

    const auto& calls = Draw();
    // The first Tile is the page's clear, the second is inPage. The page is ended before onScreen
    // is drawn, so that tile goes to the screen.
    ASSERT_EQ(recorder.Names(),
              (std::vector<std::string>{"RenderPage", "Tile", "Tile", "RenderPage", "Tile"}));
    EXPECT_EQ(calls[0].operation, "BeginPage");
    // The page was set by its handle, but the renderer receives the address of the memory behind
    // it.
    EXPECT_EQ(calls[0].page, page.memory);
    const TileCommand& clear = calls[1].tile;
    // The clear starts at the page's own origin, not at the clip's x of 320. It is 256 wide and
    // 128 high, although the clip is 256 high.
    EXPECT_EQ(clear.x, 0);
    EXPECT_EQ(clear.y, 0);
    EXPECT_EQ(clear.width, 256);
    EXPECT_EQ(clear.height, 128);
    EXPECT_EQ(clear.colour15, 1);
    EXPECT_EQ(clear.kind, 0);
    EXPECT_EQ(calls[2].tile.x, 1) << "the second environment beyond the screen changes nothing";
    EXPECT_EQ(calls[3].operation, "EndPage");
    EXPECT_EQ(calls[3].page, page.memory);
}

// Reads the surface's draw offset when a tile is drawn.
struct OffsetProbe final : CTileRenderer {
    // Samples the offset within the call, at the moment a tile would use it. With several tiles
    // the last one wins.
    void DrawTile(const TileCommand&) override { seen = g_pDrawSurface->drawOffset; }
    CPoint seen;
};

TEST_F(PrimTable, TheDrawOffsetFollowsTheEnvironmentShiftedIntoThePage) {
    PageBlock page;
    struct Case {
        const char* what;
        CMEM* page;
        ConsoleRect clip;
        CPoint offset;
        CPoint seen;
        std::vector<std::string> renderers;
    };
    // Entering the page takes 320 off the x offset and leaves y alone: 330 becomes 10 and 0
    // becomes -320. The third clip ends at row 200 + 41 = 241, one past the 240 of the screen,
    // which is enough to switch. With no page set, the offset stays as given.
    const Case cases[] = {
        {"fits the screen", page.handle, {0, 0, 320, 240}, {4, 6}, {4, 6}, {}},
        {"beyond the screen", page.handle, {320, 0, 256, 256}, {330, 5}, {10, 5}, {"RenderPage"}},
        {"below the screen", page.handle, {0, 200, 10, 41}, {0, 5}, {-320, 5}, {"RenderPage"}},
        {"beyond the screen without a page", nullptr, {320, 0, 256, 256}, {330, 5}, {330, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOffscreenPage(c.page);
        ClearOTag(table, kOrderingTableSize);
        PrimDrawEnv env = DrawEnv(c.clip, c.offset.x, c.offset.y);
        PrimTile probe{Head(PrimCode::kTile), 0, 0, 1, 1};
        AddPrim(&table[1], &probe);
        // The environment sits in entry 0 and the tile in entry 1, so the offset is in place
        // before the tile is drawn, whichever is added first.
        AddPrim(&table[0], &env);
        OffsetProbe offsetProbe;
        CTileRenderer* tiles = g_pTile;
        // Only the tile interface is swapped; page calls still reach the recorder. This is why the
        // expected names hold no "Tile". The old pointer goes back straight after the draw, as the
        // probe lives only for this pass of the loop.
        g_pTile = &offsetProbe;
        Draw();
        g_pTile = tiles;
        EXPECT_EQ(recorder.Names(), c.renderers);
        EXPECT_EQ(offsetProbe.seen.x, c.seen.x);
        EXPECT_EQ(offsetProbe.seen.y, c.seen.y);
        // Back to the screen for the next case.
        ClearOTag(table, kOrderingTableSize);
        // An environment beyond the screen does nothing while the page is in use, so without this
        // return the next case would record no page call. What this draw records is cleared by the
        // next Draw.
        PrimDrawEnv back = DrawEnv({0, 0, 320, 240}, 0, 0);
        AddPrim(&table[0], &back);
        DrawOTag(table);
    }
}

TEST_F(PrimTable, TheLinkNodesGrowOnlyForALargerTableAndAreReused) {
    OTagCell large[300] = {};
    PrimHeader* first = table[0];
    // 300 cells are more than the 256 the fixture has already cleared, so the existing node array
    // is too small.
    ClearOTag(large, 300);
    EXPECT_NE(large[0], first) << "a larger table replaces the node array";
    ClearOTag(table, 100);
    EXPECT_EQ(table[0], large[0]) << "a smaller one reuses it";
    // An empty cell points at its link node through a header pointer, hence the cast. Each node
    // holds the address of the following cell, and a null there ends the walk: cell 99 is the last
    // of 100.
    EXPECT_EQ(reinterpret_cast<PrimLink*>(table[99])->nextCell, nullptr);
    EXPECT_EQ(reinterpret_cast<PrimLink*>(table[98])->nextCell, &table[99]);
    // Cells 100 to 255 still point at the replaced node array. The full table is cleared again so
    // that the destructor works on current nodes.
    ClearOTag(table, kOrderingTableSize);
}

TEST_F(PrimTable, ClearingAndDrawingAllocateNothingAfterTheFirstFrame) {
    PrimTile tile{Head(PrimCode::kTile), 1, 1, 1, 1};
    PrimPolyFT4 textured = PolyFT4(0x2C, kGrey, kTexture, {{0, 0}, {4, 0}, {0, 4}, {4, 4}});
    PrimLineG3 lines{Head(PrimCode::kLineG3), 0, 0, {}, 1, 1, {}, 2, 2};
    // The fixture has already cleared the table once, so the node array is part of this figure and
    // any later rise is a new allocation.
    const std::uint32_t used = world.heap.Manager().GetUsed();
    PrimHeader* const firstNode = table[0];
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
        // The same records are linked anew for each frame; clearing first drops the links of the
        // frame before.
        ClearOTag(table, kOrderingTableSize);
        EXPECT_EQ(table[0], firstNode) << "the node array stays";
        AddPrim(&table[1], &tile);
        AddPrim(&table[2], &textured);
        AddPrim(&table[3], &lines);
        DrawOTag(table);
    }
    EXPECT_EQ(world.heap.Manager().GetUsed(), used);
}

TEST_F(PrimTable, TheTableIsTimedOnlyOnceItsTimersAreMadeForTheCurrentManager) {
    // The manager is global and the two below are locals, so the old pointer is kept and put back
    // at the end.
    CStatisticsManager* const previous = g_pStatisticsManager;
    CStatisticsManager first, second;
    g_pStatisticsManager = &first;
    // Follows the manager's list from handle to handle and writes each timer as "name count
    // total", in list order.
    auto timers = [](const CStatisticsManager& manager) {
        std::vector<std::string> found;
        for (CMEM* handle = manager.list.head; handle;) {
            // The address is taken as a CHandleNode first and then cast down to the statistic. The
            // dynamic_cast gives null for a statistic of another kind.
            auto* timer = dynamic_cast<CTimerStatistic*>(
                static_cast<CStatistic*>(static_cast<CHandleNode*>(handle->Address())));
            // A marker text makes the comparison fail with a readable reason instead of reading
            // through null.
            if (timer == nullptr) return std::vector<std::string>{"not a timer"};
            found.push_back(std::string(timer->Name()) + " " + std::to_string(timer->count) + " " +
                            std::to_string(timer->total.High()));
            handle = timer->next;
        }
        return found;
    };
    auto frame = [&] {
        ClearOTag(table, kOrderingTableSize);
        DrawOTag(table);
    };
    frame();
    EXPECT_TRUE(timers(first).empty()) << "nothing is timed without the timers";
    RegisterOTagTimers();
    // The second call must add nothing: the lists expected below hold each timer once.
    RegisterOTagTimers();
    // Every reading of the clock moves it on by 4 ms: each operation takes 4 ms; the first
    // sample of a timer only counts.
    world.clock.SetStepWhileSpinning(4, 1);
    frame();
    frame();
    frame();
    // Three frames count 3 and time only the last two, so the total is 2 x 4 = 8. The frame drawn
    // before the timers were made is not counted.
    EXPECT_EQ(timers(first), (std::vector<std::string>{"DrawOTag 3 8", "ClearOTag 3 8"}));
    // Another manager (the program started again) has none until they are made for it.
    g_pStatisticsManager = &second;
    frame();
    EXPECT_TRUE(timers(second).empty());
    // The first manager's figures stand still as well, so the timers made for it are not used
    // while another one is current.
    EXPECT_EQ(timers(first), (std::vector<std::string>{"DrawOTag 3 8", "ClearOTag 3 8"}));
    // Without a manager, making the timers and drawing a frame must both simply run through; there
    // is no result to compare.
    g_pStatisticsManager = nullptr;
    RegisterOTagTimers();
    frame();
    g_pStatisticsManager = previous;
}

} // namespace
