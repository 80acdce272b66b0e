// Screen text in the ordering table: the boxes' clip environments, tiles, glyphs and restoring
// environments in drawing order, the two buffers' glyph chains kept apart and brought up to
// date lazily, texts freed once drawn, and the box operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/remap_table.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "screen_text_fixture.h"
#include "support/recording_renderer.h"

namespace port_test {
namespace {

using Records = std::vector<std::string>;

// A box is drawn in the cell kEntry plus its own number, so the highest box the tests define, 10,
// lands in cell 12 and 16 cells hold them all.
constexpr std::int32_t kCells = 16;
constexpr std::int32_t kEntry = 2;
const std::string kScreen = "env 0,0 320x240";

// One record as text: "env x,y wxh" (clip rectangle), "tile wxh rrggbb [semi]" or
// "A x,y cN" (the glyph's character, position and colour index).
std::string Describe(const PrimHeader* p) {
    // The reinterpret_casts below rely on the type bits of the code byte naming the record behind
    // the header. A record of another type is printed by its code, so an unexpected one fails a
    // comparison instead of being skipped.
    char text[64];
    switch (p->code & PrimCode::kTypeMask) {
    case PrimCode::kDrawEnv: {
        const ConsoleRect& c = reinterpret_cast<const PrimDrawEnv*>(p)->env.clip;
        std::snprintf(text, sizeof text, "env %d,%d %dx%d", c.x, c.y, c.w, c.h);
        break;
    }
    case PrimCode::kTile: {
        const auto* t = reinterpret_cast<const PrimTile*>(p);
        std::snprintf(text, sizeof text, "tile %dx%d %02x%02x%02x%s", t->w, t->h, p->r, p->g, p->b,
                      (p->code & PrimCode::kSemiTransparent) != 0 ? " semi" : "");
        break;
    }
    case PrimCode::kGlyph: {
        const auto* g = reinterpret_cast<const PrimGlyph*>(p);
        // Glyph numbers count from character 33, so glyph 32 prints as 'A' (32 + 33 = 65).
        std::snprintf(text, sizeof text, "%c %d,%d c%d", static_cast<char>(g->glyph + 33), g->x,
                      g->y, g->colour);
        break;
    }
    default:
        std::snprintf(text, sizeof text, "code %02x", p->code);
    }
    return text;
}

// The records of the table's cells in drawing order, up to each cell's link node.
Records Walk(const OTagCell* table) {
    Records out;
    for (std::int32_t cell = 0; cell < kCells; ++cell) {
        // The chain ends at a link record in a table that ClearOTag has prepared, and at null in a
        // table that was only zeroed, such as the second table of the first test. Both ends have
        // to be checked.
        for (const PrimHeader* p = table[cell];
             p != nullptr && (p->code & PrimCode::kTypeMask) != PrimCode::kLink; p = p->next)
            out.push_back(Describe(p));
    }
    return out;
}

// The glyph records of a walk only.
Records Glyphs(const Records& records) {
    Records out;
    for (const std::string& r : records) {
        // Filters by prefix, so a record of unknown type stays in the result and breaks the
        // expected list. A glyph line has a space after its one character and cannot be mistaken
        // for "env" or "tile".
        if (r.rfind("env", 0) != 0 && r.rfind("tile", 0) != 0) out.push_back(r);
    }
    return out;
}

// Keeps one table and one draw context for all frames of a test, so an origin set in the context
// stays until the test changes it. Each call of Frame builds one of the two text buffers and then
// switches, which is why most tests call it twice to reach both.
class TextFrames : public TextLayout {
protected:
    // The table's link nodes live in the test's library memory.
    ~TextFrames() override { FreeOTag(table, kCells); }

    // Adds the text to a cleared table and answers its records in drawing order; then the
    // frame ends and the other buffer is built next.
    Records Frame(OTagCell* second = nullptr, std::int32_t secondBox = 0) {
        // The order matters: the table is emptied of the previous frame's records, filled, and
        // read before EndFrame makes the other buffer current.
        ClearOTag(table, kCells);
        AddTextToOTag(context, table, kEntry, second, secondBox);
        Records out = Walk(table);
        EndFrame();
        return out;
    }
    // The two buffers are 0 and 1, so the exclusive or swaps them. After Frame has returned, this
    // is the buffer that was just built and the current one is the one to be built next.
    std::int32_t Other() const { return TextBufferIndex() ^ 1; }

    FrameDrawContext context;
    OTagCell table[kCells] = {};
};

TEST_F(TextFrames, EachBoxIsDrawnAsClipTileGlyphsAndTheRestoringEnvironment) {
    DefineTextBox(0, 0, {0, 0, 320, 240});
    DefineTextBox(10, 1, {100, 200, 50, 20});
    DefineTextBox(4, 1, {1, 1, 0, 0}); // hidden: only its restoring environment
    context.originX = 5;
    context.originY = 7;
    ASSERT_GE(CreateText("AB", 0, 1, 2, 0, 0), 0);
    ASSERT_GE(CreateText("C", 1, 3, 4, 0, 1), 0);
    ASSERT_GE(CreateText("D", 10, 0, 0, 0, 0), 0);
    SetTextBoxBackground(1, 1, 0);

    // Glyphs come last to first: 'B' stands one advance of 6 to the right of 'A' but precedes it.
    // Box 0 moves with the context's origin (5, 7), while boxes 1 and 10, defined with 1 as second
    // argument, keep their place. The second whole-screen environment belongs to no box; the entry
    // cell ends with it even when box 0 is not defined, so the other tests' lists begin with it.
    const Records cell2 = {"env 5,7 320x240", "B 7,2 c0", "A 1,2 c0", kScreen, kScreen};
    const Records cell3 = {"env 40,50 200x100", "tile 200x100 00ffff", "C 3,4 c1", kScreen};
    const Records cell6 = {kScreen};
    const Records cell12 = {"env 100,200 50x20", "D 0,0 c0", kScreen};
    auto join = [](std::initializer_list<Records> parts) {
        Records all;
        for (const Records& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Read before Frame, which switches buffers at its end; afterwards the index would name the
    // clip environment of the buffer not built yet.
    const std::int32_t buffer = TextBufferIndex();
    EXPECT_EQ(Frame(), join({cell2, cell3, cell6, cell12}));
    const PrimDrawEnv& clip = TextBoxAt(1)->clip[buffer];
    EXPECT_EQ(clip.env.offsetX, 40) << "drawn at the box's position";
    EXPECT_EQ(clip.env.offsetY, 50);
    EXPECT_EQ(clip.env.texturePage, 0x1234) << "the font's texture page";
    EXPECT_EQ(context.env.env.clip.w, 320) << "the context is reset to the whole screen";

    // The named box goes into the second table, at its own cell.
    OTagCell second[kCells] = {};
    // Box 1 leaves the first table altogether, its restoring environment included, so cell 3 is
    // missing from this result.
    const Records first = Frame(second, 1);
    EXPECT_EQ(first, join({cell2, cell6, cell12}));
    EXPECT_EQ(Walk(second),
              Records({"env 40,50 200x100", "tile 200x100 00ffff", "C 3,4 c1", kScreen}));
}

TEST_F(TextFrames, TheGlyphsAreDrawnAsImagesOfTheirColour) {
    // The images run from glyph 0 to glyph 94 (0x62 - 0x04 = 94). 'A' is glyph 65 - 33 = 32, byte
    // 127 is glyph 94 and so the last image, and byte 128 would be glyph 95, one past the end.
    GlyphImageState().first = 0x410004;
    GlyphImageState().last = 0x410062;
    ASSERT_GE(CreateText("A\x7f\x80", 1, 3, 4, 0, 1), 0);
    ClearOTag(table, kCells);
    AddTextToOTag(context, table, kEntry, nullptr, 0);
    kalv::test::RecordingRenderers renderers;
    DrawOTag(table);
    // Reset before the first ASSERT, since a failing ASSERT leaves the test at once and the image
    // range would stay set for later tests.
    GlyphImageState().first = GlyphImageState().last = 0;
    ASSERT_EQ(renderers.Names(), (std::vector<std::string>{"Image", "Image"}))
        << "byte 128 took a sprite but is not drawn";
    // In drawing order, last glyph first: byte 127 at 3 + 6 = 9, then 'A' at 3.
    const struct {
        std::int16_t x;
        ResourceId image;
    } drawn[] = {{9, 0x410004 + 94}, {3, 0x410004 + 32}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(renderers.calls[i].image.x, drawn[i].x);
        EXPECT_EQ(renderers.calls[i].image.image, drawn[i].image);
        EXPECT_EQ(renderers.calls[i].image.remap, TextColourTable(1)->Handle());
    }
    EndFrame();
}

TEST_F(TextFrames, TheClipEnvironmentIsRebuiltWhenTheBoxMovesOrIsRedefined) {
    DefineTextBox(0, 0, {10, 20, 100, 50});
    struct Step {
        const char* name;
        std::int16_t originX, originY;
        TextRect redefine; // width 0: none
        std::uint8_t rebuildAfter;
        const char* clip;
        std::uint32_t word;
    };
    // The expected word packs the clip's position: y in the upper half, the low ten bits of x in
    // the lower. With the origin at (-13, 4) the box at (10, 20) lies at (-3, 24), and -3 in ten
    // bits is 0x3FD. A move thus shows in the word while rebuild stays 0. A new size at the same
    // place leaves the word equal, so there rebuild has to carry the change to both buffers, one
    // per frame.
    const Step steps[] = {
        {"defined", 0, 0, {}, 0x80, "env 10,20 100x50", 20u << 16 | 10},
        {"the other buffer", 0, 0, {}, 0, "env 10,20 100x50", 20u << 16 | 10},
        {"unchanged", 0, 0, {}, 0, "env 10,20 100x50", 20u << 16 | 10},
        {"the origin moves", -13, 4, {}, 0, "env -3,24 100x50", 24u << 16 | 0x3FD},
        {"the other buffer follows", -13, 4, {}, 0, "env -3,24 100x50", 24u << 16 | 0x3FD},
        {"redefined in place, larger",
         -13,
         4,
         {10, 20, 120, 60},
         0x80,
         "env -3,24 120x60",
         24u << 16 | 0x3FD},
        {"the other buffer too", -13, 4, {}, 0, "env -3,24 120x60", 24u << 16 | 0x3FD},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        context.originX = s.originX;
        context.originY = s.originY;
        if (s.redefine.width != 0) DefineTextBox(0, 0, s.redefine);
        // Taken before Frame switches, so that the word checked below is that of the buffer this
        // step built.
        const std::int32_t buffer = TextBufferIndex();
        const Records records = Frame();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.front(), s.clip);
        EXPECT_EQ(TextBoxAt(0)->rebuild, s.rebuildAfter);
        EXPECT_EQ(TextBoxAt(0)->clipWord[buffer], s.word);
    }
}

TEST_F(TextFrames, EachBufferBuildsItsClipEnvironmentOnceTheBoxShows) {
    // Hidden in the frame between, the box's two rebuilds both fall in the same buffer.
    DefineTextBox(2, 1, {0, 0, 30, 20});
    Frame();
    HideTextBox(2);
    Frame();
    ShowTextBox(2);
    Frame();
    // The first and third frames built the same buffer and used up both rebuilds. The other buffer
    // was built only while the box was hidden, so the next frame must give it a clip although
    // rebuild is already 0.
    EXPECT_EQ(TextBoxAt(2)->rebuild, 0);
    const Records records = Frame();
    // The entry's environment, clip and restoring environment of box 1, then the same pair for box
    // 2, whose clip is therefore record 3.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[3], "env 0,0 30x20") << "the buffer that was hidden has its own";
}

TEST_F(TextFrames, BoxOperationsOutsideTheBoxesDoNothing) {
    const std::int32_t item = CreateText("A", 1, 0, 0, 0, 0);
    // The boxes are 0 to 10, so -1 and 11 are the nearest misses. 0x10001 would become box 1, the
    // one holding the text, if the number were cut to 16 or 8 bits before the range check.
    for (std::int32_t box : {-1, 11, 255, 0x10001}) {
        SCOPED_TRACE(box);
        DefineTextBox(box, 1, {0, 0, 5, 5});
        HideTextBox(box);
        ShowTextBox(box);
        ClearTextBox(box);
        EXPECT_EQ(CloseTextBox(box), 0);
        SetTextBoxBackground(box, 1, 1);
        SetTextBoxMode(box, 3);
        MoveTextToBox(item, box);
        EXPECT_EQ(CreateText("A", box, 0, 0, 0, 0), -1);
        EXPECT_EQ(PrintText("A", box, 0, 0, 0, 0), -1);
        EXPECT_EQ(TextBoxAt(box), nullptr);
    }
    EXPECT_EQ(TextItemAt(item)->box, 1);
    EXPECT_EQ(Frame(), Records({kScreen, "env 40,50 200x100", "A 0,0 c0", kScreen}));
}

TEST_F(TextFrames, BackgroundTilesAreColouredInEachBufferOnce) {
    const struct {
        std::int32_t semi;
        std::uint8_t modes[3]; // after frames 1, 2 and 3
        const char* tile;
    } cases[] = {
        {0, {128, 64, 64}, "tile 200x100 c82800"},
        {1, {129, 65, 65}, "tile 200x100 c82800 semi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.semi);
        SetTextBoxBackground(1, 0, c.semi);
        // The top two bits hold the state and the lowest bit the semi-transparency. The state goes
        // from 3 (192) to 2 (128) to 1 (64), one step for each buffer coloured, and then stays at
        // 1 as long as the background is shown.
        EXPECT_EQ(TextBoxAt(1)->background, c.semi != 0 ? 193 : 192);
        for (std::uint8_t mode : c.modes) {
            const Records records = Frame();
            ASSERT_EQ(records.size(), 4u);
            EXPECT_EQ(records[2], c.tile);
            EXPECT_EQ(TextBoxAt(1)->background, mode);
        }
    }
    // Colour 16 lies past the last colour, 15, and removes the background: the state drops to 0
    // and the tile is gone from the next frame on.
    SetTextBoxBackground(1, 16, 0);
    EXPECT_EQ(TextBoxAt(1)->background, 0);
    EXPECT_EQ(Frame(), Records({kScreen, "env 40,50 200x100", kScreen}));
    SetTextBoxBackground(-1, 0, 0); // no such box
    SetTextBoxBackground(11, 0, 0);
}

TEST_F(TextFrames, PrintedTextShowsForExactlyOneFrame) {
    const std::int32_t free = FreeGlyphSprites();
    const std::int32_t item = PrintText("AB", 1, 0, 0, 0, 0);
    ASSERT_GE(item, 0);
    EXPECT_EQ(Glyphs(Frame()), Records({"B 6,0 c0", "A 0,0 c0"}));
    // This frame builds the other buffer, which never received the text. The glyphs of the first
    // buffer can only be released when that buffer is built again, in the third frame.
    EXPECT_EQ(Glyphs(Frame()), Records{});
    EXPECT_NE(TextItemAt(item)->glyphCount, 0) << "kept until its buffer was drawn";
    EXPECT_EQ(Glyphs(Frame()), Records{});
    EXPECT_EQ(TextItemAt(item)->glyphCount, 0);
    EXPECT_EQ(FreeGlyphSprites(), free);
    EXPECT_EQ(TextBoxAt(1)->first, kNoTextItem);
    EXPECT_EQ(PrintText("A", 1, 0, 0, 16, 0), -1);
}

TEST_F(TextFrames, DeletedTextsGoFromEachBufferAfterItWasDrawn) {
    const std::int32_t free = FreeGlyphSprites();

    // Deleted in the frame it was made: gone at once, its item free for the next text.
    const std::int32_t made = CreateText("AB", 1, 0, 0, 0, 0);
    DeleteText(made);
    EXPECT_EQ(FreeGlyphSprites(), free);
    EXPECT_EQ(Glyphs(Frame()), Records{});
    EXPECT_EQ(CreateText("C", 1, 0, 0, 0, 0), made);
    EXPECT_EQ(Glyphs(Frame()), Records({"C 0,0 c0"}));

    // Deleted in the next frame, before it was copied there: the drawn buffer's glyphs stay
    // until that buffer is built again, and the item stays in use until then.
    DeleteText(made);
    EXPECT_EQ(Chain(made, Other()).size(), 1u) << "the glyphs being drawn are kept";
    EXPECT_EQ(Glyphs(Frame()), Records{});
    EXPECT_NE(CreateText("D", 1, 0, 0, 0, 0), made) << "the item is still in use";
    EXPECT_EQ(Glyphs(Frame()), Records({"D 0,0 c0"}));
    EXPECT_EQ(TextItemAt(made)->glyphCount, 0);

    // Deleted once both buffers have it.
    const std::int32_t both = CreateText("EF", 1, 0, 10, 0, 0);
    Frame();
    Frame();
    ClearTextBox(1);
    // Clearing the box hides its texts in this buffer now, but the other buffer's chains hold the
    // item until the frame after, when that buffer is built.
    EXPECT_EQ(Glyphs(Frame()), Records{});
    EXPECT_NE(TextItemAt(both)->glyphCount, 0);
    EXPECT_EQ(Glyphs(Frame()), Records{});
    EXPECT_EQ(TextItemAt(both)->glyphCount, 0);
    EXPECT_EQ(FreeGlyphSprites(), free);
    EXPECT_EQ(TextBoxAt(1)->first, kNoTextItem);
}

// A text whose frames were all drawn goes from both buffers at once, and its item and glyphs
// take the next text at once: a text written anew every frame then needs one frame's room.
TEST_F(TextFrames, ADrawnTextDeletedAsDrawnIsFreeAtOnce) {
    const std::int32_t free = FreeGlyphSprites();
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        const std::int32_t item = CreateText("AB", 1, 0, 0, 0, 0);
        ASSERT_GE(item, 0);
        EXPECT_EQ(Glyphs(Frame()), Records({"B 6,0 c0", "A 0,0 c0"}));
        if (frame == 2) {
            // With a copy in each buffer the text holds four sprites instead of two, and the
            // single delete below must return all of them.
            Frame(); // copied into the other buffer too
        }
        EXPECT_EQ(DeleteDrawnText(item), 1);
        EXPECT_EQ(TextItemAt(item)->glyphCount, 0) << "the item is free";
        EXPECT_EQ(FreeGlyphSprites(), free) << "so are the glyphs of both buffers";
        EXPECT_EQ(TextBoxAt(1)->first, kNoTextItem);
    }
    EXPECT_EQ(DeleteDrawnText(-1), 0);
    EXPECT_EQ(Glyphs(Frame()), Records{});
}

TEST_F(TextFrames, MovesAndColourChangesReachEachBufferWhenItIsBuilt) {
    const std::int32_t item = CreateText("A\nB", 1, 0, 0, 0, 0);
    Frame();
    Frame(); // both buffers have it
    MoveText(item, 10, 20);
    SetTextColour(item, 1);
    EXPECT_EQ(Glyphs(Frame()), Records({"B 10,32 c1", "A 10,20 c1"}));
    // Frame has switched buffers, so Chain without an index reads the one that has not seen the
    // move: 'A' is still at (0, 0) in colour 0. The pending changes are cleared only once this
    // buffer is built as well.
    EXPECT_EQ(Chain(item)[0], (Glyph{0, 0, 0, 32, 0})) << "the other buffer is not built yet";
    EXPECT_EQ(TextItemAt(item)->changes, 0x07);
    EXPECT_EQ(Glyphs(Frame()), Records({"B 10,32 c1", "A 10,20 c1"}));
    EXPECT_EQ(TextItemAt(item)->changes, 0);
    EXPECT_EQ(Chain(item, Other()), Chain(item));
}

TEST_F(TextFrames, AHiddenBoxKeepsItsItemsAndShowsThemAgainFromTheOtherBuffer) {
    const std::int32_t free = FreeGlyphSprites();
    const std::int32_t item = CreateText("AB", 1, 0, 0, 0, 0);
    Frame();
    Frame();
    EXPECT_EQ(FreeGlyphSprites(), free - 4) << "a chain per buffer";

    HideTextBox(1);
    // Two of the four sprites return. The text survives through the chain of the other buffer,
    // from which this buffer is filled again after the box is shown.
    EXPECT_EQ(FreeGlyphSprites(), free - 2) << "this buffer's glyphs are freed";
    EXPECT_EQ(TextBoxAt(1)->width, 0);
    EXPECT_EQ(Frame(), Records({kScreen, kScreen}));
    EXPECT_EQ(Frame(), Records({kScreen, kScreen}));
    MoveText(item, 5, 6);

    ShowTextBox(1);
    EXPECT_EQ(TextBoxAt(1)->width, 200);
    // The move made while the box was hidden takes effect here: 'A' at (5, 6), 'B' at 5 + 6 = 11.
    EXPECT_EQ(Frame(), Records({kScreen, "env 40,50 200x100", "B 11,6 c0", "A 5,6 c0", kScreen}));
    EXPECT_EQ(FreeGlyphSprites(), free - 4);
    EXPECT_EQ(Glyphs(Frame()), Records({"B 11,6 c0", "A 5,6 c0"}));

    // A printed text whose glyphs here wait to be freed is deleted, not kept; hidden twice,
    // the box forgets its size.
    const std::int32_t printed = PrintText("C", 1, 0, 0, 0, 0);
    Frame();
    Frame();
    HideTextBox(1);
    EXPECT_EQ(TextItemAt(printed)->glyphCount, 0);
    // Hiding saves the width and sets it to 0. A second hide saves that 0 over the real width, so
    // showing the box cannot bring it back.
    HideTextBox(1);
    ShowTextBox(1);
    EXPECT_EQ(TextBoxAt(1)->width, 0);
    EXPECT_EQ(TextBoxAt(1)->savedWidth, 0);
    EXPECT_EQ(TextBoxAt(1)->first, item);
}

TEST_F(TextFrames, AClosedBoxIsFreeOnceItsLastItemIsGone) {
    CreateText("A", 1, 0, 0, 0, 0);
    Frame();
    Frame();
    // The answer is 0 for an open box and for a box number out of range alike, so the outcome has
    // to be read from the box's state.
    EXPECT_EQ(CloseTextBox(1), 0);
    EXPECT_EQ(TextBoxAt(1)->state, kTextBoxClosed | 1) << "the other buffer still draws it";
    EXPECT_EQ(TextBoxAt(1)->width, 0);
    HideTextBox(1); // a closed box is left alone
    ShowTextBox(1);
    ClearTextBox(1);
    EXPECT_EQ(TextBoxAt(1)->width, 0);
    EXPECT_EQ(Frame(), Records({kScreen, kScreen}));
    EXPECT_EQ(TextBoxAt(1)->state, kTextBoxClosed | 1);
    // The last glyphs go while this frame is built, yet the closed box still puts in its restoring
    // environment. Only the frame after has the entry's environment alone.
    EXPECT_EQ(Frame(), Records({kScreen, kScreen}));
    EXPECT_EQ(TextBoxAt(1)->state, kTextBoxFree);
    EXPECT_EQ(Frame(), Records({kScreen}));

    DefineTextBox(2, 1, {0, 0, 10, 10});
    CreateText("A", 2, 0, 0, 0, 0);
    CloseTextBox(2);
    EXPECT_EQ(TextBoxAt(2)->state, kTextBoxFree) << "nothing drawn: free at once";
    EXPECT_EQ(CloseTextBox(11), 0);
}

TEST_F(TextFrames, AppendedTextFollowsTheLastLineInEveryBuffer) {
    const std::int32_t item = CreateText("A\nB", 1, 0, 0, 0, 0);
    Frame();
    Frame(); // both buffers have it
    // The literal is split because "\x01D" would be read as the single byte 0x1D. The byte 0x1E
    // takes the next byte as the colour of what follows; neither becomes a glyph, so 'D' follows
    // 'C' directly at x = 12, in colour 1.
    EXPECT_EQ(AppendText(item, "C\x1e\x01"
                               "D"),
              1);
    const std::vector<Glyph> both = {
        {0, 0, 0, 32, 0}, {0, 12, 0, 33, 0}, {6, 12, 0, 34, 0}, {12, 12, 0, 35, 1}};
    EXPECT_EQ(Chain(item), both);
    EXPECT_EQ(Chain(item, Other()), both);
    EXPECT_EQ(Glyphs(Frame()), Records({"D 12,12 c1", "C 6,12 c0", "B 0,12 c0", "A 0,0 c0"}));
    EXPECT_EQ(TextItemAt(item)->glyphCount, 4);
    EXPECT_EQ(TextItemAt(item)->width, 18);

    // Refused below twice the glyphs to add; a printed text grows in this buffer only.
    const std::int32_t filler = CreateText(
        std::string(static_cast<std::size_t>(FreeGlyphSprites() - 3), 'x').c_str(), 1, 0, 0, 0, 0);
    ASSERT_GE(filler, 0);
    // The filler leaves 3 sprites free. Two glyphs in two buffers need 4, so the append is refused
    // and the text keeps its 4 glyphs.
    EXPECT_EQ(AppendText(item, "EF"), 0);
    EXPECT_EQ(TextItemAt(item)->glyphCount, 4);
    EXPECT_EQ(AppendText(-1, "E"), 0);
    DeleteText(filler);
    const std::int32_t printed = PrintText("P", 1, 0, 50, 0, 0);
    EXPECT_EQ(AppendText(printed, "Q"), 1);
    EXPECT_EQ(Chain(printed).size(), 2u);
    // The other buffer holds a marker in place of a chain, so the printed text is not copied
    // there.
    EXPECT_EQ(TextItemAt(printed)->chain[Other()], kFreeAfterDrawing);
}

TEST_F(TextFrames, ATextMovedToAnotherBoxIsDrawnThere) {
    DefineTextBox(2, 1, {0, 0, 10, 10});
    const std::int32_t item = CreateText("A", 1, 0, 0, 0, 0);
    const std::int32_t stays = CreateText("B", 1, 0, 0, 0, 0);
    MoveTextToBox(item, 2);
    MoveTextToBox(stays, 3); // box 3 is free
    // With the moved text unlinked, the remaining one must be the head of the box's list and have
    // no predecessor.
    EXPECT_EQ(TextBoxAt(1)->first, stays);
    EXPECT_EQ(TextItemAt(stays)->previous, kNoTextItem);
    EXPECT_EQ(Frame(), Records({kScreen, "env 40,50 200x100", "B 0,0 c0", kScreen, "env 0,0 10x10",
                                "A 0,0 c0", kScreen}));
}

TEST_F(TextFrames, RefusedTextsPutNothingInTheTable) {
    for (int i = 0; i < kTextItemCount; ++i)
        ASSERT_GE(CreateText("x", 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(CreateText("A", 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(PrintText("A", 1, 0, 0, 0, 0), -1);
    // None of these texts has been through a frame, so clearing frees their items at once. The
    // refusal below is then due to the missing glyph alone, not to a lack of items.
    ClearTextBox(1);
    const std::string tooLong(static_cast<std::size_t>(FreeGlyphSprites() + 1), 'A');
    EXPECT_EQ(CreateText(tooLong.c_str(), 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(Frame(), Records({kScreen, "env 40,50 200x100", kScreen}));
}

TEST_F(TextFrames, NothingIsAllocatedOverAHundredFramesOfTexts) {
    DefineTextBox(2, 1, {10, 10, 100, 40});
    SetTextBoxBackground(2, 3, 1);
    Frame(); // the table's link nodes are made once
    const std::uint32_t heapUsed = files.world.heap.Manager().GetUsed();
    const std::uint32_t sectionsUsed = g_pSectionsManager->GetUsed();
    const std::int32_t free = FreeGlyphSprites();
    std::int32_t kept = -1;
    // Each pass deletes the text of the pass before, which exists in one buffer only by then. Odd
    // passes write into box 2, which is hidden in passes 0 to 4 of every ten and shown in 5 to 9,
    // so texts are also made, moved and deleted in a hidden box. Hides and shows alternate, which
    // keeps the box's size.
    for (int f = 0; f < 100; ++f) {
        SCOPED_TRACE(f);
        char text[32];
        std::snprintf(text, sizeof text, "Frame %d\n\x1e\x02#%d", f, 7 * f);
        const std::int32_t item = CreateText(text, 1 + f % 2, f, f, f % 3, f % 16);
        ASSERT_GE(item, 0);
        ASSERT_GE(PrintText("Score", 1, 0, 200, 0, 1), 0);
        MoveText(item, f, 2 * f);
        SetTextColour(item, (f + 1) % 16);
        EXPECT_EQ(AppendText(item, "!"), 1);
        DeleteText(kept);
        kept = item;
        if (f % 10 == 0) HideTextBox(2);
        if (f % 10 == 5) ShowTextBox(2);
        Frame();
    }
    DeleteText(kept);
    // Two frames, one per buffer: the glyphs of the last printed and the last deleted text are
    // released only when the buffer that drew them is built again.
    Frame();
    Frame();
    EXPECT_EQ(files.world.heap.Manager().GetUsed(), heapUsed);
    EXPECT_EQ(g_pSectionsManager->GetUsed(), sectionsUsed);
    EXPECT_EQ(FreeGlyphSprites(), free) << "every glyph came back";
}

TEST(ScreenTextOff, EveryCallAnswersAsForNoText) {
    FontWorld world;
    kalv::testkit::FontFileSpec damaged = TwoFonts();
    // With this font count Start answers 0 and text stays off. Box 1 and item 0 are ordinary
    // numbers, so the refusals below come from that state and not from a range check.
    damaged.fontCount = 40;
    ASSERT_EQ(world.Start(kalv::testkit::FontFileBytes(damaged)), 0);
    DefineTextBox(1, 1, {0, 0, 10, 10});
    EXPECT_EQ(CreateText("A", 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(PrintText("A", 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(AppendText(0, "A"), 0);
    EXPECT_EQ(CloseTextBox(1), 0);
    HideTextBox(1);
    ShowTextBox(1);
    ClearTextBox(1);
    SetTextBoxBackground(1, 0, 0);
    MoveTextToBox(0, 1);
    OTagCell table[kCells] = {};
    FrameDrawContext context;
    AddTextToOTag(context, table, kEntry, nullptr, 0);
    // Even the whole-screen environment that the entry cell otherwise receives is absent.
    for (const OTagCell cell : table)
        EXPECT_EQ(cell, nullptr);
}

} // namespace
} // namespace port_test
