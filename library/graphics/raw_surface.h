// CRawSurface: the library's drawing target, a rectangle of 8-bit or 16-bit pixels reached
// through a line table, with a clip rectangle, a draw offset, colour tables, a dirty-cell map,
// an optional back buffer and 16-bit buffer, and an optional parent. A surface whose parent is
// the screen surface (or that has none) holds its pixels in a driver bitmap; any other child
// draws into its parent's rows at its position.
//
// Surfaces live in library memory (they are list nodes of their parent's child list) and are
// reached through their handles; they never move.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/lockable.h"
#include "core/point_rect.h"
#include "graphics/dirty_map.h"
#include "graphics/graphics_driver.h"
#include "graphics/line_table.h"
#include "graphics/palette.h"
#include "graphics/pixel_buffer.h"

class CScreenSurface;
class CSpanBuffer;

// SetClipRect's record and flags.
struct ClipRecord {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint32_t flags = 0;
};
constexpr std::uint32_t kClipGrow = 0x1000;          // take in the rectangle
constexpr std::uint32_t kClipIgnoreParent = 0x10000; // no cut to the parent's clip

// Bytes a pixel of a pixel mode.
std::uint8_t BytesPerPixel(std::int32_t pixelMode);

class CRawSurface : public CHandleNode, public CLockable {
public:
    // A surface of the size under the parent (or none), allocated at once.
    CRawSurface(CSize size, CMEM* parentSurface);
    // The bare form of the screen surface: no size, no parent, no pixels.
    CRawSurface();
    ~CRawSurface() override;

    // The surface of a handle.
    static CRawSurface* FromHandle(CMEM* handle);
    CMEM* Handle() const { return m_self; }
    CRawSurface* Parent() const { return FromHandle(parent); }
    // Made without a parent, or a child of the screen surface: it holds its own pixels.
    bool IsTopLevel() const;
    bool IsChildOfScreen() const;

    // ---- main operations ----
    virtual void Flush() {}
    virtual void MakeCurrent() {}
    // Reports a changed rectangle, in the surface's coordinates.
    virtual void UpdateRect(const CRect& rect);
    // Takes the colour tables of a colour table resource (computes them without one), hands
    // the inverse and modulate tables to the driver and applies the brightness again.
    virtual void SetColourTables(const PaletteRows* clut);

    // ---- the surface interface ----
    virtual void Resize(CSize size);
    virtual void Move(CPoint position);
    virtual void ChangeBrightness(std::int32_t level);
    virtual void SetClutPalette(const PaletteRows& clut);
    virtual void SetClutColours(const PaletteRows& clut);
    virtual void Show() = 0;
    virtual std::uint32_t* GetState() { return &state; }
    virtual std::int32_t HasBackBuffer();
    virtual std::int32_t HasDeepBuffer() { return deep.active; }
    virtual void SetLineLength(std::int32_t pixels);
    virtual std::int32_t GetLineLength() { return lineLength; }
    // Publishes the colour tables and the rows (the driver bitmap's, or the parent's at the
    // surface's position) for drawing, and makes the surface current.
    virtual void LockPixels(std::uint32_t flags);
    virtual void UnlockPixels(std::uint32_t flags);
    // A frame: a surface that holds its pixels begins its span buffer's frame; any other
    // child draws through its top surface's buffer at its place there.
    virtual void BeginFrame();
    virtual void EndFrame();

    // ---- sizing and placing ----
    void Allocate(const CRect& rect);
    void SetClipRect(const ClipRecord& record);
    void SetDrawOffset(CPoint point) { drawOffset = point; }
    void SetScreenExclusion(const CRect& rect);
    void SetBackExclusion(const CRect& rect);
    void SetPixelMode(std::int32_t mode);
    void SetBackBuffer(std::int32_t flag);
    void SetDeepBuffer(std::int32_t flag);
    BufferShape Shape() const;
    // The span buffer the surface draws through (its top surface's), or null.
    CSpanBuffer* SpanBuffer() const { return parent == nullptr ? spanBuffer : TopSpanBuffer(); }
    // Where the surface lies in its top surface.
    CPoint FramePosition() const;

    // ---- colours ----
    void SetBrightness(std::int32_t level, std::int32_t force);
    std::int32_t GetBrightness() const { return brightness; }
    // Bracket a passing change of the level (nested brackets count as one): the end shows the
    // level that was in effect at the outermost begin again, whatever was set in between.
    void BeginBrightness();
    void EndBrightness();
    void SetPalette(const PaletteEntry* rgbx);
    void RefreshPalette();
    void ShareColourTables(CRawSurface* other);
    void BuildSystemPalette(const PaletteRows* clut, const PaletteEntry* rgbx);
    void ApplyBrightness();
    void BuildPixelTable();
    // Makes the surface's colour tables and the pixel table the ones the span routines read;
    // a table the surface has not got yet reads as palette index 0 everywhere.
    void PublishColourTables() const;
    void LoadColourTables(const PaletteRows* clut);
    void BuildRemapTables();
    void ApplyPaletteToDevice();

    // ---- the driver's objects ----
    // Before a driver switch: the bitmap and context go back to the old driver, and a new
    // context comes from the primary one.
    void ReleaseDriverObjects(CGraphicsDriver& old);
    void LockBitmapLines();
    void UnlockBitmapLines();
    std::int32_t RestoreBitmap();
    void ClearLines();
    void ScrollLines(const CRect& rect, CPoint point);

    // ---- the end of a 3D scene, before its 2D layer ----
    // The scene's semi-transparent spans, which the span buffer keeps back until the frame
    // ends, are drawn now over the finished scene, so that the 2D layer lies on top of them.
    void EndSceneSpans();
    // The driver takes what the scene gave it now: Direct3D executes its two buffers in the
    // scene's order and with the scene's states, before the 2D layer sets its own.
    void EndSceneBuffers();

    // ---- showing ----
    // Copies the surface's dirty rectangles through the driver to the screen surface's
    // context, or, for a child of another surface, reports its rectangle to the parent.
    void CopyToScreen(CScreenSurface& screen);

    CLineTable lines;
    CPixelBuffer8 back;
    CPixelBuffer16 deep;
    CDirtyMap dirty;
    CHandleList children;
    CMEM* inverse = nullptr;
    CMEM* modulate = nullptr;
    CMEM* average = nullptr;
    CSize granularity{8, 8};
    CPoint windowOrigin;
    CDeviceBitmap* bitmap = nullptr;
    CDriverContext* context = nullptr;
    BitmapFormat description{};
    std::uint32_t pixelCount = 0;
    std::uint32_t state = 0;
    std::int32_t paletteSet = 0;
    std::int32_t tablesBuilt = 0;
    std::int32_t pitch = 0;
    std::int32_t topLevel = 0;
    std::int32_t pixelMode = PixelMode::k8Bit;
    std::int32_t spanCapacity = 12000;
    // Owned by a surface that holds its pixels; null for other children and when there was no
    // memory for one.
    CSpanBuffer* spanBuffer = nullptr;

    CRect screenExclusion;
    CRect backExclusion;
    CRect requested;
    CRect effective;
    CPoint displayOffset;
    CMEM* parent = nullptr;
    CRect clip;
    CPoint drawOffset;
    std::int16_t zoom = 1;
    std::int32_t shown = 1;
    std::int32_t forwardUpdates = 0;
    std::int32_t fullRefresh = 0;
    std::int32_t mirrored = 1;
    std::int32_t lineLength = 0;
    std::uint8_t brightness = kNormalBrightness;

protected:
    void Construct(CSize size);
    // The requested rectangle cut to the parent's effective size.
    CRect ClipToParent(const CRect& rect) const;
    void BindChildRows();
    void DropBitmap(CGraphicsDriver& driver);
    void FreeOwnedTables();
    // SpanBuffer of a surface with a parent: the buffer of the first top surface above.
    CSpanBuffer* TopSpanBuffer() const;

    CMEM* m_self = nullptr;
    // Which of the three colour tables this surface allocated (bits 0 to 2: inverse,
    // modulate, average) and so frees.
    std::uint32_t m_ownedTables = 0;
    std::int32_t m_pixelLocks = 0;
    std::int32_t m_brightnessBrackets = 0;
    std::uint8_t m_bracketedBrightness = kNormalBrightness;
    std::uint32_t m_rowLocks = 0; // per nesting level: whether rows were locked
    CMEM* m_lockedDriver = nullptr;
};

// Whether a published inverse table is the stand-in of a surface that has no tables yet.
bool IsStandInInverseTable(const std::uint8_t* table);
