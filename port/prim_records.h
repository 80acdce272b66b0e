// The console's primitive records and ordering tables: every 2D drawing of the game (HUD,
// sprites, panels, lines, text glyphs, screen effects) is a record linked into an ordering
// table during the update and drawn in one pass by DrawOTag, through the graphics library's
// bound raster interfaces.
//
// The records live only in memory (the frame's primitive buffer, game statics, the text pool),
// so they keep the console's fields and their order, not its byte sizes: the next pointer is a
// real pointer here. Code that sizes buffers or sections from records must use sizeof of the
// record (a star buffer of n PrimTile1 records is n * sizeof(PrimTile1) bytes, not 16 per star).
#pragma once

#include <cstdint>

#include "core/resource_id.h"
#include "port/port_calls.h"

class CMEM;

// Primitive codes: the type in bits 2-7 of the code byte.
namespace PrimCode {
constexpr std::uint8_t kFill = 0x02;
constexpr std::uint8_t kGlyph = 0x08;
constexpr std::uint8_t kPolyF3 = 0x20;
constexpr std::uint8_t kPolyF4 = 0x28;
constexpr std::uint8_t kPolyFT4 = 0x2C;
constexpr std::uint8_t kPolyG3 = 0x30;
constexpr std::uint8_t kPolyGT3 = 0x34;
constexpr std::uint8_t kPolyG4 = 0x38;
constexpr std::uint8_t kLineF2 = 0x40;
constexpr std::uint8_t kLineF3 = 0x48;
constexpr std::uint8_t kLineG2 = 0x50;
constexpr std::uint8_t kLineG3 = 0x58;
constexpr std::uint8_t kTile = 0x60;
constexpr std::uint8_t kSprite = 0x64;
constexpr std::uint8_t kTile1 = 0x68;
constexpr std::uint8_t kDrawEnv = 0x84;
constexpr std::uint8_t kDrawMode = 0x88;
constexpr std::uint8_t kAreaMode = 0x98;
constexpr std::uint8_t kLink = 0xC0;

constexpr std::uint8_t kTypeMask = 0xFC;
constexpr std::uint8_t kSemiTransparent = 0x02; // bit 1
constexpr std::uint8_t kPlainTexture = 0x01;    // bit 0: textured records drawn in white
} // namespace PrimCode

// The start of every record. Only bit 0 of flags is read: the alternative texture raster mode.
struct PrimHeader {
    PrimHeader* next;
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t code;
    std::uint32_t flags;
};

// A record's vertex colour after its position: red, green, blue and a spare byte.
struct PrimColour {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t spare;
};

struct PrimFill {
    PrimHeader head;
    std::int16_t x, y, w, h;
};

// One character of the screen text: glyph = character - 33; colour selects the text colour.
struct PrimGlyph {
    PrimHeader head;
    std::int16_t x, y;
    std::int16_t spare[2];
    std::int32_t font;
    std::int32_t glyph;
    std::int32_t colour;
};

struct PrimPolyF3 {
    PrimHeader head;
    std::int16_t x0, y0, x1, y1, x2, y2;
};

struct PrimPolyF4 {
    PrimHeader head;
    std::int16_t x0, y0, x1, y1, x2, y2, x3, y3;
};

// The texture's resource id is split: its low half after vertex 0, its high half after
// vertex 3. The words after vertices 1 and 2 are not read.
struct PrimPolyFT4 {
    PrimHeader head;
    std::int16_t x0, y0;
    std::uint8_t u0, v0;
    std::uint16_t textureLow;
    std::int16_t x1, y1;
    std::uint8_t u1, v1;
    std::uint16_t word1;
    std::int16_t x2, y2;
    std::uint8_t u2, v2;
    std::uint16_t word2;
    std::int16_t x3, y3;
    std::uint8_t u3, v3;
    std::uint16_t textureHigh;
};

// Vertex 0's colour is the header's.
struct PrimPolyG3 {
    PrimHeader head;
    std::int16_t x0, y0;
    PrimColour c1;
    std::int16_t x1, y1;
    PrimColour c2;
    std::int16_t x2, y2;
};

struct PrimPolyGT3 {
    PrimHeader head;
    std::int16_t x0, y0;
    std::uint8_t u0, v0;
    std::uint16_t textureLow;
    PrimColour c1;
    std::int16_t x1, y1;
    std::uint8_t u1, v1;
    std::uint16_t word1;
    PrimColour c2;
    std::int16_t x2, y2;
    std::uint8_t u2, v2;
    std::uint16_t textureHigh;
};

struct PrimPolyG4 {
    PrimHeader head;
    std::int16_t x0, y0;
    PrimColour c1;
    std::int16_t x1, y1;
    PrimColour c2;
    std::int16_t x2, y2;
    PrimColour c3;
    std::int16_t x3, y3;
};

// The one record with the short header: next, r, g, b, code and no flags word. The code lies
// where every other record has it, so the table walk reads it alike.
struct PrimLineF2 {
    PrimHeader* next;
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t code;
    std::int16_t x0, y0, x1, y1;
};

// Two connected segments.
struct PrimLineF3 {
    PrimHeader head;
    std::int16_t x0, y0, x1, y1, x2, y2;
};

struct PrimLineG2 {
    PrimHeader head;
    std::int16_t x0, y0;
    PrimColour c1;
    std::int16_t x1, y1;
};

struct PrimLineG3 {
    PrimHeader head;
    std::int16_t x0, y0;
    PrimColour c1;
    std::int16_t x1, y1;
    PrimColour c2;
    std::int16_t x2, y2;
};

struct PrimTile {
    PrimHeader head;
    std::int16_t x, y, w, h;
};

// A rectangle of a texture; a negative width or height mirrors it on that axis.
struct PrimSprite {
    PrimHeader head;
    std::int16_t x, y;
    std::uint8_t u, v;
    std::uint16_t textureLow;
    std::int16_t w, h;
    std::uint16_t word;
    std::uint16_t textureHigh;
};

// One pixel.
struct PrimTile1 {
    PrimHeader head;
    std::int16_t x, y;
};

// A drawing environment: clip rectangle, draw offset, texture window, texture page, dither,
// draw on display, and a clear of the drawing area with a colour.
struct DrawEnvironment {
    ConsoleRect clip;
    std::int16_t offsetX, offsetY;
    ConsoleRect textureWindow;
    std::int16_t texturePage;
    std::uint8_t dither;
    std::uint8_t drawOnDisplay;
    std::uint8_t clear;
    std::uint8_t clearR, clearG, clearB;
};

struct PrimDrawEnv {
    PrimHeader head;
    DrawEnvironment env;
};

// The link node of a table entry: it leads to the following cell of the table, not to a
// record, so the walk goes on with whatever that cell holds.
struct PrimLink {
    PrimHeader head;
    PrimHeader** nextCell;
};

// An ordering table is an array of cells, one list head per depth entry; entry 0 is drawn
// first. The game keeps one of 256 cells.
using OTagCell = PrimHeader*;
constexpr int kOrderingTableSize = 256;

// ---- record set-up: each stores only the code byte and answers the record ----

PrimFill* InitFillPrim(PrimFill* p);
PrimGlyph* InitGlyphPrim(PrimGlyph* p);
PrimPolyF3* InitPolyF3(PrimPolyF3* p);
PrimPolyF4* InitPolyF4(PrimPolyF4* p);
PrimPolyFT4* InitPolyFT4(PrimPolyFT4* p);
PrimPolyG3* InitPolyG3(PrimPolyG3* p);
PrimPolyG4* InitPolyG4(PrimPolyG4* p);
PrimLineF2* InitLineF2(PrimLineF2* p);
PrimLineF3* InitLineF3(PrimLineF3* p);
PrimLineG2* InitLineG2(PrimLineG2* p);
PrimLineG3* InitLineG3(PrimLineG3* p);
PrimTile* InitTilePrim(PrimTile* p);
PrimSprite* InitSpritePrim(PrimSprite* p);
// A draw-mode record keeps its blend in the header's flags word: 0 leaves the records after it
// as they are; 1 (add) or 2 (subtract) makes the semi-transparent flat tiles and gouraud
// triangles after it in drawing order, up to the next draw-mode record or the end of its
// table entry, add their colour to the screen or subtract it, per channel and saturating,
// instead of averaging with it.
constexpr std::uint32_t kBlendAverage = 0;
constexpr std::uint32_t kBlendAdd = 1;
constexpr std::uint32_t kBlendSubtract = 2;
PrimHeader* InitDrawModePrim(PrimHeader* p, std::uint32_t blend = kBlendAverage);
PrimHeader* InitAreaModePrim(PrimHeader* p);

// Sets code bit 1 and answers the record when flag is not 0; answers null for 0, leaving the
// bit as it was.
void* SetSemiTrans(void* record, std::int32_t flag);
// Sets or clears code bit 0.
void SetPlainTexture(void* record, std::int32_t flag);
// Sets or clears bit 0 of the flags word (not for the short-header PrimLineF2).
void SetPrimTextureFlag(PrimHeader* record, std::int32_t flag);
// Copies the environment into the record and sets its code; answers the pass-through.
void* SetDrawEnvPrim(void* passThrough, PrimDrawEnv* record, const DrawEnvironment& env);
// Clip rectangle (x, y, w, h) and draw offset (x, y); answers 0.
std::int32_t InitDrawEnv(DrawEnvironment& env, std::int16_t x, std::int16_t y, std::int16_t w,
                         std::int16_t h);

// ---- tables ----

// Cell i leads to link node i, node i to cell i + 1, the last node nowhere. The link nodes are
// one array shared by every table, grown (never shrunk) when a larger table is cleared.
void ClearOTag(OTagCell* table, std::int32_t n);
// ClearOTag, then the cells zeroed and the link nodes freed.
void FreeOTag(OTagCell* table, std::int32_t n);
// Pushes the record at the head of the cell's entry; a code the table walk cannot draw is
// reported on cerr and linked all the same. Answers the cell.
OTagCell* AddPrim(OTagCell* cell, void* record);
// Draws the whole chain from the first cell: entry by entry, inside an entry the record added
// last first. Afterwards the draw offset is (0, 0) and the clip rectangle the whole surface.
void DrawOTag(OTagCell* firstCell);

// Makes the statistics timers "ClearOTag" and "DrawOTag" for the current statistics manager,
// which then times every ClearOTag and DrawOTag; without them the two are not timed. Nothing
// in the game calls it: the timers are there for a build that measures the table walk.
void RegisterOTagTimers();

// Writes that the call is not built.
void InitGPU();

// ---- what the drawers read that others set ----

// The off-screen page that drawing environments beyond the screen draw into: the memory handle
// of the game's COffscreenPage, or null until the game's start-up (or a test) installs one.
void SetOffscreenPage(CMEM* page);
CMEM* GetOffscreenPage();

constexpr int kTextColourCount = 16;

// The glyph images of the screen font: the first and last resource id of the glyph range
// (0, 0 before any is recorded) and the remap table of each text colour (null: none).
struct GlyphImages {
    ResourceId first = 0;
    ResourceId last = 0;
    CMEM* remap[kTextColourCount] = {};
};
GlyphImages& GlyphImageState();
