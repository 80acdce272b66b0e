// CGraphicsDriver, the display driver interface, and the behaviour every driver shares: the
// image cache of one page per open resource file under a memory budget, the registration and
// conversion of image resources, the 24-bit texture conversions, the software primitive
// binding, the hand-over from an old driver to its replacement and the block copies split
// where a surface's circular line table wraps.
//
// A driver lives in library memory and is reached through its handle (g_hPrimaryDriver); its
// resource table is its first base, since the resource code takes the handle's address for
// the table.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/lockable.h"
#include "core/point_rect.h"
#include "core/resource_table.h"
#include "plat/gdi.h"

class CLineTable;
class CMEM;
enum class DctResult : std::int32_t;

// Pixel modes; a smaller code is a deeper mode.
namespace PixelMode {
constexpr std::int32_t k32Bit = 1;
constexpr std::int32_t k24Bit = 2;
constexpr std::int32_t k16Bit = 3;
constexpr std::int32_t k8Bit = 4;
constexpr std::int32_t k4BitDesktop = 5; // drawn as 8-bit
} // namespace PixelMode

// Driver types, as the device records them and the option names them.
namespace DriverType {
constexpr std::int32_t kNone = 0;
constexpr std::int32_t kCds = 1;
constexpr std::int32_t kVga320x200 = 2;
constexpr std::int32_t kModeX = 3;
constexpr std::int32_t kDirectDrawFull640 = 4;
constexpr std::int32_t kDirectDrawFull320 = 5;
constexpr std::int32_t kDirectDrawWindowed640 = 6;
constexpr std::int32_t kDirectDrawWindowed320 = 7;
constexpr std::int32_t kDirect3DFull640 = 8;
constexpr std::int32_t kDirect3DFull320 = 9;
constexpr std::int32_t kDirect3DWindowed = 10;
constexpr std::int32_t kAuto = 12;
constexpr std::int32_t kCount = 13;
} // namespace DriverType

// Image slot states.
namespace ImageState {
constexpr std::uint32_t kEmpty = 0;
constexpr std::uint32_t kToConvert = 1; // compressed pictures and every texture
constexpr std::uint32_t kAsLoaded = 3;  // plain pictures, colour tables, run-length images
constexpr std::uint32_t kConverted = 7;
constexpr std::uint32_t kPrepared = 8;
} // namespace ImageState

struct CSize {
    std::int16_t width = 0;
    std::int16_t height = 0;
    friend constexpr bool operator==(const CSize&, const CSize&) = default;
};

// A palette entry as the library keeps it.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    friend constexpr bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
static_assert(sizeof(PaletteEntry) == 4);

// Per channel (red, green, blue) a mask byte whose top bit is bit 7 and the signed shift
// that moves it to the channel's place in a 16-bit pixel (negative: right).
struct PixelFormat {
    std::uint8_t redMask = 0;
    std::int8_t redShift = 0;
    std::uint8_t greenMask = 0;
    std::int8_t greenShift = 0;
    std::uint8_t blueMask = 0;
    std::int8_t blueShift = 0;

    // The format of three pixel masks, each one run of bits.
    static PixelFormat FromMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue);
    std::uint32_t RedMask() const { return Place(redMask, redShift); }
    std::uint32_t GreenMask() const { return Place(greenMask, greenShift); }
    std::uint32_t BlueMask() const { return Place(blueMask, blueShift); }
    bool Is555() const { return redMask == 0xF8 && greenMask == 0xF8 && blueMask == 0xF8; }
    static std::uint32_t Place(std::uint32_t value, std::int32_t shift) {
        return shift >= 0 ? value << shift : value >> -shift;
    }
};

// A bitmap's description: the header and 256 colours, whose first three words hold the
// colour masks of a bit-field format.
struct BitmapFormat {
    plat::BITMAPINFOHEADER header;
    plat::RGBQUAD colours[256];

    void SetMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue);
    std::uint32_t Mask(std::uint32_t i) const;
    const plat::BITMAPINFO* Info() const { return reinterpret_cast<const plat::BITMAPINFO*>(this); }
};

// A bitmap a driver made: its bits and bytes per row.
class CDeviceBitmap {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CDeviceBitmap() = default;
    virtual ~CDeviceBitmap() = default;
    CDeviceBitmap(const CDeviceBitmap&) = delete;
    CDeviceBitmap& operator=(const CDeviceBitmap&) = delete;

    virtual std::int32_t Lock(std::uint32_t /*flags*/) { return 1; }
    virtual std::int32_t Unlock(std::uint32_t /*flags*/) { return 1; }
    virtual void* GetBits() { return bits; }
    virtual std::int32_t GetPitch() { return pitch; }
    virtual std::int32_t Restore() { return 0; }

    void* bits = nullptr;
    std::int32_t pitch = 0;
};

// A drawing context: where a driver selects bitmaps and what a block copy reads or writes.
class CDriverContext {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    CDriverContext() = default;
    virtual ~CDriverContext() = default;
    CDriverContext(const CDriverContext&) = delete;
    CDriverContext& operator=(const CDriverContext&) = delete;

    plat::HDC dc = nullptr;
    CDeviceBitmap* bitmap = nullptr; // the last bitmap made in it
};

// The compressed-picture decoder's tables, kept by the driver between decodes and built again
// for another pixel mode or palette.
struct DctTables {
    CMEM* colours = nullptr;   // 65536 palette indices of (6-bit luma, 5-bit Cb, 5-bit Cr)
    CMEM* weights = nullptr;   // four tables of 256 32-bit shares of an error -128..127
    CMEM* errors = nullptr;    // 65536 signed errors, by the same index as the colours
    CMEM* luma = nullptr;      // the working luminance, only during a decode
    CMEM* clamp = nullptr;     // 512 bytes: -256..255 limited to -128..127
    std::int32_t builtFor = 0; // the pixel mode they were built for; 0 when never built
    // The driver was given new colour tables since they were built.
    bool coloursReplaced = false;
};

// A slot of an image page: the converted data's handle lives in the slot's word.
struct CImageSlot : CResourceSlot {
    std::uint32_t charged = 0; // bytes counted against the budget
    void* lockedData = nullptr;
};

// A page whose slots are image slots (or slots that begin with one).
class CDriverImagePage : public CImagePage {
public:
    CDriverImagePage() { m_slotSize = sizeof(CImageSlot); }
    CMEM* MakeSlots(std::uint32_t count) override { return MakeSlotsOf<CImageSlot>(count); }

    // Runs the function on slot i, seen as a Slot, under the page's lock; false when there is
    // no such slot or the page's slots are smaller than a Slot.
    template <typename Slot = CImageSlot, typename F> bool WithSlot(std::int32_t i, F&& function) {
        CLockGuard guard(*this);
        if (!Valid(i) || m_slots == nullptr || m_slotSize < sizeof(Slot)) return false;
        CMemLock slots(m_slots);
        function(*static_cast<Slot*>(At(slots.get<std::uint8_t>(), i)));
        return true;
    }
};

class CGraphicsDriver : public CImageTable {
public:
    CGraphicsDriver(std::int32_t type, std::int32_t pixelMode);

    // ---- the resource-table layer ----
    CResourcePage** AllocPages(std::uint16_t count) override;
    // Gives back the colour tables, then the pages.
    ~CGraphicsDriver() override;
    bool RegisterResource(CDriverResource& resource, ResourceData& out) override;
    void PrepareResource(ResourceData& out, CDriverResource& resource, const ResourceData& data,
                         std::uint32_t& size) override;
    bool ReleaseResource(ResourceId id, CMEM* data) override;
    void ConvertResource(ResourceData& out, CDriverResource& resource,
                         const ResourceData& data) override;

    // ---- the driver ----
    virtual std::int32_t NeedsReconversion(const CGraphicsDriver& /*driver*/,
                                           std::int32_t /*mode*/) {
        return 0;
    }
    virtual void LeaveMode() {}
    virtual void EnterMode() {}
    virtual CDriverContext* CreateContext() { return nullptr; }
    virtual std::int32_t DeleteContext(CDriverContext* /*context*/) { return 0; }
    virtual std::int32_t GetBitmapFormat(BitmapFormat& /*format*/) { return 0; }
    virtual CDeviceBitmap* CreateBitmap(CDriverContext* /*context*/, BitmapFormat& /*format*/,
                                        std::int32_t /*topLevel*/) {
        return nullptr;
    }
    virtual std::int32_t DeleteBitmap(CDeviceBitmap* /*bitmap*/) { return 0; }
    virtual std::int32_t SetBitmapColours(CDriverContext* /*context*/, std::uint32_t /*first*/,
                                          std::uint32_t /*count*/,
                                          const PaletteEntry* /*entries*/) {
        return 0;
    }
    // Rectangles are {w, h, x, y}.
    virtual std::int32_t StretchBlit(CDriverContext* /*target*/, const CRect& /*targetRect*/,
                                     CDriverContext* /*source*/, const CRect& /*sourceRect*/) {
        return 0;
    }
    virtual std::int32_t Blit(CDriverContext* /*target*/, const CRect& /*targetRect*/,
                              CDriverContext* /*source*/, CPoint /*sourcePosition*/) {
        return 0;
    }
    virtual void FlushFrame() {}
    virtual CDeviceBitmap* SelectBitmap(CDriverContext* /*context*/, CDeviceBitmap* /*bitmap*/) {
        return nullptr;
    }
    virtual CDeviceBitmap* DeselectBitmap(CDriverContext* /*context*/, CDeviceBitmap* /*bitmap*/) {
        return nullptr;
    }
    // 256 entries.
    virtual std::int32_t SetPalette(const PaletteEntry* /*entries*/) { return 0; }
    virtual std::int32_t RealizePalette(CDriverContext* /*context*/) { return 0; }
    virtual std::int32_t HasPalette() { return 0; }
    virtual std::int32_t SetPixelMode(std::int32_t /*mode*/) { return 0; }
    virtual void BeginPrimitives() {}
    virtual void EndPrimitives() {}
    virtual void LoseSurfaces() {}
    virtual void RestoreSurfaces() {}
    // The software set.
    virtual void BindPrimitives();
    virtual CSize GetScreenSize() { return m_screen; }
    void SetScreenSize(CSize size) { m_screen = size; }
    // A 24-bit texture in rows of 256 entries of 8-bit palette indices, 18-bit or 15-bit
    // colours; 1 when out holds the new block.
    virtual std::int32_t Convert24To8(ResourceData& out, CDriverResource& texture,
                                      const ResourceData& data);
    virtual std::int32_t Convert24To18(ResourceData& out, CDriverResource& texture,
                                       const ResourceData& data);
    virtual std::int32_t Convert24To15(ResourceData& out, CDriverResource& texture,
                                       const ResourceData& data);
    virtual void Suspend() {}
    virtual void Reinstate() {}
    virtual void Set2DMode(std::int32_t /*flag*/) {}
    virtual std::int32_t Is2DMode() { return 1; }
    virtual void BeginFrame() {}
    virtual void EndFrame() {}

    // ---- shared operations ----
    // n bytes of image memory within the budget, unloading the images that waited longest
    // while it would be exceeded; 0, with nothing taken, when it cannot be met.
    std::int32_t AllocImageMemory(void*& out, std::uint32_t n);
    // Takes the old driver's image pages, colour tables and budget, and converts every image
    // again when the old one's images do not suit this driver.
    void TakeOver(CGraphicsDriver& old);
    // Copies a block from the source, in two pieces when it crosses the wrap of the source
    // surface's line table; the results joined by or.
    std::int32_t BlitSplit(CDriverContext* target, const CRect& targetRect, CDriverContext* source,
                           CPoint sourcePosition, CLineTable& lines);
    std::int32_t StretchBlitSplit(CDriverContext* target, const CRect& targetRect,
                                  CDriverContext* source, const CRect& sourceRect,
                                  CLineTable& lines);
    void UnloadAllImages();
    void ReloadAllImages();
    // The span bank for the pixel format: the 5:5:5 bank, or the table-driven one with a
    // blend mask from the format; the 8-bit bank in the palette modes.
    void SelectRasterBank();
    void RestoreScreenRasterBank();
    void SelectPageRasterBank();
    // Decodes a compressed picture (texture 0) or texture (texture 1) into the form of the
    // pixel mode: 8-bit palette indices with the luminance's error diffused, 15-bit 5:5:5
    // pixels, or 24-bit red, green, blue bytes. Pictures keep rows of their width; textures
    // rows of 256 entries. On success out holds the new block (offset 0) and charged its size
    // against the image memory budget.
    DctResult DecodeDctImage(ResourceData& out, CDriverResource& resource, const ResourceData& data,
                             std::int32_t texture, std::uint32_t& charged);
    // Copies of the current palette's inverse table (32768 bytes) and modulate table (65536
    // bytes), which conversions on the file thread read; replaced under the driver's lock.
    void SetColourTables(const std::uint8_t* inverse, const std::uint8_t* modulate);

    std::int32_t Type() const { return m_type; }
    std::int32_t GetPixelMode() const { return m_pixelMode.load(); }
    const PixelFormat& GetPixelFormat() const { return m_format; }
    std::int32_t IsReady() const { return m_ready; }
    std::uint32_t ImageBudget() const { return m_budget.load(); }
    void SetImageBudget(std::uint32_t bytes) { m_budget = bytes; }
    std::uint32_t ImageMemoryInUse() const { return m_inUse.load(); }
    // The slot state of a resource id (kEmpty outside the pages).
    std::uint32_t StateOfSlot(ResourceId id);
    // The driver's own handle (its table part begins the block).
    CMEM* Handle() const;

    // Set by the palette code whenever the palette or the brightness changes; the picture
    // decoder builds its tables again when it finds it set. Conversions read it on the file
    // thread.
    std::atomic<std::int32_t> paletteChanged{0};
    std::int32_t brightnessActive = 0;

protected:
    // Cuts a target rectangle to the screen; false when nothing of it is left.
    bool ClipToScreen(CRect& rect) const;

    // Makes the driver's form of an image; on failure out keeps the loaded data, which stays
    // the resource's, so that a later try can convert it. Failures are reported when asked.
    bool ConvertImage(ResourceData& out, CDriverResource& resource, const ResourceData& data,
                      bool report);
    // Reads the texture's pixels into a block of rows of 256 entries, each made by the
    // function from red, green and blue.
    // The decoder's tables for the current pixel mode and palette; call under the table lock.
    // False when they cannot be made.
    bool BuildDctTables();
    void FreeDctTables();

    template <typename Entry, typename Make>
    std::int32_t ConvertTexture(ResourceData& out, CDriverResource& texture,
                                const ResourceData& data, Make make);

    std::int32_t m_type;
    std::atomic<std::int32_t> m_pixelMode;
    std::int32_t m_ready = 0;
    CSize m_screen;
    CMEM* m_inverse = nullptr;
    CMEM* m_modulate = nullptr;
    std::atomic<std::uint32_t> m_budget{0};
    std::atomic<std::uint32_t> m_inUse{0};
    PixelFormat m_format;
    // Guards the colour tables and the decoder's tables, which conversions on the file thread
    // read while the main thread replaces them.
    CLockable m_tableLock;
    DctTables m_dct;
};

// The primary driver while its handle's lock count is raised for one scope; null without.
class CDriverLock {
public:
    CDriverLock();
    ~CDriverLock();
    CDriverLock(const CDriverLock&) = delete;
    CDriverLock& operator=(const CDriverLock&) = delete;
    CGraphicsDriver* get() const { return m_driver; }
    CGraphicsDriver* operator->() const { return m_driver; }
    CGraphicsDriver& operator*() const { return *m_driver; }
    explicit operator bool() const { return m_driver != nullptr; }

private:
    CMEM* m_handle;
    CGraphicsDriver* m_driver = nullptr;
};

// The driver of a handle (its table part is at the handle's address).
CGraphicsDriver* DriverOf(CMEM* handle);
