// Internal state of the drawing layer: the desktop, the system palette, drawing objects,
// device contexts and the pictures of windows' client areas.
//
// One mutex guards it. Functions whose names end in "Locked" expect the caller to hold it.
// Lock order: the window system's mutex may be held when this one is taken, never the other
// way round, and no window procedure is called while either is held.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/gdi.h"

namespace plat::detail {

using GdiLock = std::unique_lock<std::mutex>;

constexpr int kDefaultDesktopBits = 32;
constexpr int kPaletteSize = 256;
constexpr int kMaxLogPaletteEntries = 1024;
// A DIB section may hold at most this many bytes of bits.
constexpr std::uint64_t kMaxDibBytes = 256ull << 20;

// Colours travel between formats as 0x00RRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb MakeRgb(int red, int green, int blue) {
    return (static_cast<Rgb>(red) << 16) | (static_cast<Rgb>(green) << 8) | static_cast<Rgb>(blue);
}
constexpr int RedOf(Rgb c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr int GreenOf(Rgb c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Rgb c) {
    return static_cast<int>(c & 0xFF);
}

// The picture of one window's client area. On a palette desktop `pixels` holds system palette
// indices, otherwise colours as the desktop shows them.
struct Framebuffer {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<std::uint32_t> pixels;
    std::uint64_t generation = 0; // rises with every change
};

struct Dib {
    int width = 0;
    int height = 0;
    bool bottomUp = false;
    int bitCount = 0;
    std::uint32_t masks[3] = {}; // red, green, blue (16 and 32 bits)
    int stride = 0;
    std::array<RGBQUAD, kPaletteSize> colours{};
    int colourCount = 0;
    std::unique_ptr<BYTE[]> bits;
    bool section = true; // false for the stock 1 x 1 bitmap
    HDC selectedInto = nullptr;

    BYTE* Row(int y) const {
        int stored = bottomUp ? height - 1 - y : y;
        return bits.get() + static_cast<std::size_t>(stored) * static_cast<std::size_t>(stride);
    }
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
    // Logical entry -> system entry, as the last realisation left it (empty before).
    std::vector<BYTE> mapping;
    bool stock = false;
};

enum class DcKind { Memory, Window, Screen };

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    HWND window = nullptr;
    std::shared_ptr<Framebuffer> framebuffer; // a window's context
    bool painting = false;                    // made by BeginPaint
    RECT clip;                                // a paint context draws only inside it
    HBITMAP bitmap = nullptr;                 // a memory context's selected bitmap
    HPALETTE palette = nullptr;
    bool forceBackground = false;
    // Text (gdi_text.cpp): the selected font (null: the stock font) and the colours, stored
    // as 0x00BBGGRR.
    HGDIOBJ font = nullptr;
    std::uint32_t textColour = 0x000000;
    std::uint32_t backColour = 0xFFFFFF;
};

struct MouseSettings {
    int threshold1 = 6;
    int threshold2 = 10;
    int acceleration = 1;
};

struct GdiState {
    std::mutex mutex;

    int desktopBits = kDefaultDesktopBits;
    std::array<PALETTEENTRY, kPaletteSize> systemPalette{};
    std::array<HPALETTE, kPaletteSize> owner{}; // the palette that took each system entry
    UINT paletteUse = SYSPAL_STATIC;
    std::uint64_t paletteGeneration = 0;

    std::map<std::uintptr_t, std::unique_ptr<Dib>> bitmaps;
    std::map<std::uintptr_t, std::unique_ptr<Palette>> palettes;
    std::map<std::uintptr_t, std::unique_ptr<DeviceContext>> contexts;
    std::uintptr_t nextObject = 0;
    std::uintptr_t nextContext = 0;
    HBITMAP stockBitmap = nullptr;
    HPALETTE stockPalette = nullptr;

    MouseSettings mouse;
    bool screenSaverActive = true;
};

// Lives for the whole process.
GdiState& Gdi();

// Back to a fresh desktop of 32 bits: no objects or contexts, the default system palette, the
// default mouse and screen-saver settings.
void ResetGdi();

// ---- Lookups (lock held) --------------------------------------------------------------------

DeviceContext* FindContextLocked(HDC dc);
Dib* FindBitmapLocked(HGDIOBJ bitmap);
Palette* FindPaletteLocked(HGDIOBJ palette);
// The DIB selected into a memory context, or null.
Dib* SelectedDibLocked(const DeviceContext& dc);
HDC NewContextLocked(std::unique_ptr<DeviceContext> context);
// A fresh handle for a bitmap or a palette; handles are not used again until a reset.
std::uintptr_t NewObjectKeyLocked(GdiState& state);

// ---- The desktop and its palette (lock held) ------------------------------------------------

bool PaletteDesktopLocked();
// System entries that never change: the 20 static colours, or black and white only.
bool IsStaticEntryLocked(int index);
// The 20 static colours at their places, black between.
std::array<PALETTEENTRY, kPaletteSize> DefaultSystemPalette();
Rgb SystemColourLocked(int index);
// The colour a desktop of this depth shows for a colour (not for the palette desktop).
Rgb QuantiseForDesktop(Rgb colour, int bits);
// Index of the nearest colour (squared distance; the lowest index on a tie).
int NearestIndex(const PALETTEENTRY* entries, int count, Rgb colour);
int NearestSystemIndexLocked(Rgb colour);
// Logical entry -> system entry for the context's palette: its realised mapping, or the
// nearest system colour of each entry when it was never realised.
std::vector<BYTE> ContextMappingLocked(const DeviceContext& dc);

// ---- Window pictures ------------------------------------------------------------------------

// The window's picture at its client size (made on first use; a new size keeps the top-left
// part and fills the rest with black). Null for a window that does not exist. Takes the
// window system's lock and then this one, one after the other; call it holding neither.
std::shared_ptr<Framebuffer> WindowFramebuffer(HWND window);
// Fits a picture to a size and to the desktop's form (lock held).
void FitFramebufferLocked(Framebuffer& framebuffer, int width, int height);
// The colour the picture shows at a pixel (lock held).
Rgb FramebufferColourLocked(const Framebuffer& framebuffer, std::size_t pixel);

// Turns every window picture into the form of the current desktop: indices into colours or
// colours into nearest indices, and colours to what the new depth can show.
void ConvertFramebuffersToDesktop();

// A picture as colours, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};
// One window's client area, without its children.
Picture ClientPicture(HWND window);
// A window's client area as the user sees it: its picture with those of its shown children
// on top, front-most last (a child that was never drawn on shows what lies under it).
Picture ShownPicture(HWND window);
// The same into a picture kept by the caller, whose pixels' memory is used again: a host that
// shows a window thirty times a second takes no fresh memory for it each time.
void ClientPictureInto(HWND window, Picture& picture);
void ShownPictureInto(HWND window, Picture& picture);
// What changes when the picture ShownPicture gives changes: the generations of the pictures,
// the windows' places and sizes, and the system palette.
std::uint64_t ShownPictureStamp(HWND window);

// ---- The desktop (for the host and the tests) -----------------------------------------------

// Changes the desktop's size and depth at once; no window is told.
void SetDesktop(int width, int height, int bits);
int DesktopBits();
// Posts WM_DISPLAYCHANGE (wParam: bits a pixel; lParam: width and height) to every top-level
// window, as the system does after the display changed.
void PostDisplayChange();
// Another program realised its palette in the foreground: the entries that are not static
// take its colours in order and every top-level window gets WM_PALETTECHANGED posted, with a
// window of that program in wParam.
void ForeignPaletteRealised(const std::vector<PALETTEENTRY>& entries);
// The handle that stands for the other program's window.
HWND ForeignWindow();

} // namespace plat::detail
