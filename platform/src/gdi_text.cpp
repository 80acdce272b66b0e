// Fonts of the platform's face, their selection into contexts, their metrics, and text drawn
// with them: each glyph is set into a small picture of its own in memory, which a block copy
// then takes to the target, so that text reaches every kind of context in its own form.
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "gdi_state.h"
#include "gdi_text.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "resource_faults.h"

namespace plat::detail {

namespace {

constexpr DWORD kInvalidHandle = 6;
constexpr DWORD kInvalidParameter = 87;

// Font handles lie apart from the other drawing objects and are never given out twice, so a
// font made before the drawing layer was reset cannot pass for a later one.
constexpr std::uintptr_t kStockFont = 0x03000000;
constexpr std::uintptr_t kHandleStep = 0x10;
constexpr std::uintptr_t kStockWhiteBrush = 0x03800000;
// Cells larger than this are taken at this size.
constexpr int kLargestCell = 255;
// The ascent of the face's own cell; the rest of it is descent.
constexpr int kGlyphAscent = 7;

struct Font {
    int height = kGlyphCellHeight;
    int width = kGlyphCellWidth;
    int weight = FW_NORMAL;
    BYTE charSet = ANSI_CHARSET;
    BYTE pitchAndFamily = FIXED_PITCH | FF_MODERN;
};

struct FontTable : HostObject {
    std::mutex mutex;
    HostMap<std::uintptr_t, Font> fonts;
    std::uintptr_t next = kStockFont;
};

// Lives for the whole process. Its lock is taken alone, never with another one held.
FontTable& Fonts() {
    static FontTable* table = new FontTable;
    return *table;
}

std::uintptr_t Key(HGDIOBJ object) {
    return reinterpret_cast<std::uintptr_t>(object);
}

// The font behind a handle; the stock font for the stock handle, for none, and for a font
// deleted while still selected.
Font FontOf(HGDIOBJ handle) {
    auto& table = Fonts();
    std::lock_guard lock(table.mutex);
    auto it = table.fonts.find(Key(handle));
    return it == table.fonts.end() ? Font{} : it->second;
}

// 0x00BBGGRR as the 0x00RRGGBB of a 32-bit picture.
std::uint32_t PixelOf(COLORREF colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// What ExtTextOutA needs of a context, read under the drawing layer's lock.
struct TextState {
    Font font;
    COLORREF text = 0;
    COLORREF back = 0;
    int extentWidth = 0; // the width of what the context draws on; 0 for the desktop
    int extentHeight = 0;
};

bool ReadTextState(HDC dc, TextState& state) {
    HWND window = nullptr;
    {
        auto& g = Gdi();
        GdiLock lock(g.mutex);
        DeviceContext* context = FindContextLocked(dc);
        if (!context) return false;
        if (context->kind == DcKind::Window) window = context->window;
    }
    // The picture takes the window's present size before anything is measured against it.
    if (window) WindowFramebuffer(window);
    HGDIOBJ font;
    {
        auto& g = Gdi();
        GdiLock lock(g.mutex);
        DeviceContext* context = FindContextLocked(dc);
        if (!context) return false;
        font = context->font;
        state.text = context->textColour;
        state.back = context->backColour;
        if (context->kind == DcKind::Window && context->framebuffer) {
            state.extentWidth = context->framebuffer->width;
            state.extentHeight = context->framebuffer->height;
        } else if (const Dib* dib = SelectedDibLocked(*context)) {
            state.extentWidth = dib->width;
            state.extentHeight = dib->height;
        }
    }
    state.font = FontOf(font);
    return true;
}

} // namespace

BOOL Paste(HDC dc, int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC memory = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        DeleteDC(memory);
        return 0;
    }
    std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BOOL copied = BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return copied;
}

bool IsFontObject(HGDIOBJ object) {
    if (Key(object) == kStockFont) return true;
    auto& table = Fonts();
    std::lock_guard lock(table.mutex);
    return table.fonts.count(Key(object)) != 0;
}

HGDIOBJ SelectFontInto(HDC dc, HGDIOBJ font) {
    auto& g = Gdi();
    GdiLock lock(g.mutex);
    DeviceContext* context = FindContextLocked(dc);
    if (!context) {
        SetLastError(kInvalidHandle);
        return nullptr;
    }
    HGDIOBJ previous = context->font ? context->font : reinterpret_cast<HGDIOBJ>(kStockFont);
    context->font = Key(font) == kStockFont ? nullptr : font;
    return previous;
}

bool DeleteFontObject(HGDIOBJ object) {
    if (Key(object) == kStockFont) return true;
    auto& table = Fonts();
    std::lock_guard lock(table.mutex);
    return table.fonts.erase(Key(object)) != 0;
}

void ResetFonts() {
    auto& table = Fonts();
    std::lock_guard lock(table.mutex);
    table.fonts.clear();
}

int LiveFontCount() {
    auto& table = Fonts();
    std::lock_guard lock(table.mutex);
    return static_cast<int>(table.fonts.size());
}

} // namespace plat::detail

namespace plat {

HFONT CreateFontA(int height, int width, int, int, int weight, DWORD, DWORD, DWORD, DWORD charSet,
                  DWORD, DWORD, DWORD, DWORD pitchAndFamily, LPCSTR) {
    detail::HostHeapScope hostHeap;
    if (detail::g_failFontCreation) {
        SetLastError(detail::kNotEnoughMemory);
        return nullptr;
    }
    detail::Font font;
    height = std::abs(height);
    width = std::abs(width);
    font.height = std::min(height == 0 ? detail::kGlyphCellHeight : height, detail::kLargestCell);
    font.width = width != 0
                     ? width
                     : (font.height * detail::kGlyphCellWidth + detail::kGlyphCellHeight / 2) /
                           detail::kGlyphCellHeight;
    font.width = std::clamp(font.width, 1, detail::kLargestCell);
    font.weight = weight;
    font.charSet = static_cast<BYTE>(charSet);
    font.pitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    auto& table = detail::Fonts();
    std::lock_guard lock(table.mutex);
    table.next += detail::kHandleStep;
    table.fonts[table.next] = font;
    return reinterpret_cast<HFONT>(table.next);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    detail::HostHeapScope hostHeap;
    if (!metrics) return 0;
    HGDIOBJ handle;
    {
        auto& g = detail::Gdi();
        detail::GdiLock lock(g.mutex);
        detail::DeviceContext* context = detail::FindContextLocked(dc);
        if (!context) {
            SetLastError(detail::kInvalidHandle);
            return 0;
        }
        handle = context->font;
    }
    const detail::Font font = detail::FontOf(handle);
    *metrics = {};
    metrics->tmHeight = font.height;
    metrics->tmAscent = std::max(1, font.height * detail::kGlyphAscent / detail::kGlyphCellHeight);
    metrics->tmDescent = font.height - metrics->tmAscent;
    metrics->tmExternalLeading =
        (font.height + detail::kGlyphCellHeight - 1) / detail::kGlyphCellHeight;
    metrics->tmAveCharWidth = font.width;
    metrics->tmMaxCharWidth = font.width;
    metrics->tmWeight = font.weight;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = detail::kFirstGlyph;
    metrics->tmLastChar = detail::kLastGlyph;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    metrics->tmPitchAndFamily = font.pitchAndFamily;
    metrics->tmCharSet = font.charSet;
    return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    detail::DeviceContext* context = detail::FindContextLocked(dc);
    if (!context) return CLR_INVALID;
    COLORREF before = context->textColour;
    context->textColour = colour & 0xFFFFFF;
    return before;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    detail::DeviceContext* context = detail::FindContextLocked(dc);
    if (!context) return CLR_INVALID;
    COLORREF before = context->backColour;
    context->backColour = colour & 0xFFFFFF;
    return before;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* dx) {
    detail::HostHeapScope hostHeap;
    if (dx || (count > 0 && !text)) {
        SetLastError(detail::kInvalidParameter);
        return 0;
    }
    detail::TextState state;
    if (!detail::ReadTextState(dc, state)) {
        SetLastError(detail::kInvalidHandle);
        return 0;
    }
    const std::uint32_t back = detail::PixelOf(state.back);
    const std::uint32_t fore = detail::PixelOf(state.text);

    if ((options & ETO_OPAQUE) && rect) {
        // Only the part on the picture is filled.
        const int left = std::max(rect->left, 0);
        const int top = std::max(rect->top, 0);
        const int right = std::min(rect->right, state.extentWidth);
        const int bottom = std::min(rect->bottom, state.extentHeight);
        if (left < right && top < bottom) {
            const int width = right - left;
            const int height = bottom - top;
            std::vector<std::uint32_t> fill(
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height), back);
            if (!detail::Paste(dc, left, top, width, height, fill)) return 0;
        }
    }

    // Only the characters whose cells reach the picture are drawn.
    const int cellWidth = state.font.width;
    const int cellHeight = state.font.height;
    if (count == 0 || y >= state.extentHeight || y + cellHeight <= 0) return 1;
    const std::int64_t firstCell = x < 0 ? (-std::int64_t{x}) / cellWidth : 0;
    const std::int64_t endCell = std::min<std::int64_t>(
        count, (std::int64_t{state.extentWidth} - x + cellWidth - 1) / cellWidth);
    if (firstCell >= endCell) return 1;
    const int cells = static_cast<int>(endCell - firstCell);
    const int width = cells * cellWidth;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(cellHeight));
    for (int cell = 0; cell < cells; ++cell) {
        const auto character = static_cast<unsigned char>(text[firstCell + cell]);
        const std::uint8_t* rows = detail::GlyphRows(character);
        for (int cy = 0; cy < cellHeight; ++cy) {
            const std::uint8_t row = rows[cy * detail::kGlyphCellHeight / cellHeight];
            std::uint32_t* out = pixels.data() + static_cast<std::size_t>(cy) * width +
                                 static_cast<std::size_t>(cell) * cellWidth;
            for (int cx = 0; cx < cellWidth; ++cx) {
                const int column = cx * detail::kGlyphCellWidth / cellWidth;
                const bool set = column < 5 && ((row >> (4 - column)) & 1);
                out[cx] = set ? fore : back;
            }
        }
    }
    return detail::Paste(dc, x + static_cast<int>(firstCell) * cellWidth, y, width, cellHeight,
                         pixels);
}

HGDIOBJ GetStockObject(int object) {
    detail::HostHeapScope hostHeap;
    if (object == WHITE_BRUSH) return reinterpret_cast<HGDIOBJ>(detail::kStockWhiteBrush);
    return nullptr;
}

} // namespace plat
