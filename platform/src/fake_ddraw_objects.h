// The fake DirectDraw's objects and its one state: what the object, surface and palette calls
// share. One recursive mutex guards all of it; the objects live in the state's list until their
// last reference goes (or the test control resets everything).
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/ddraw.h"

namespace plat::detail::fakedd {

class FakeDirectDraw;
class FakeSurface;
class FakePalette;

struct Format {
    int bits = 8; // 8 (palette indices), 16, 24 or 32
    DWORD red = 0;
    DWORD green = 0;
    DWORD blue = 0;
    int Bytes() const { return bits / 8; }
    bool operator==(const Format&) const = default;
};

Format FormatOfBits(int bits);

struct Mode {
    int width = 0;
    int height = 0;
    Format format;
};

class FakeObject {
public:
    virtual ~FakeObject() = default;
    ULONG refs = 1;
};

struct World {
    std::recursive_mutex mutex;
    std::vector<std::unique_ptr<FakeObject>> objects;
    FakeDirectDraw* exclusive = nullptr;
    HWND window = nullptr;
    DWORD level = 0;
    bool modeSet = false;
    Mode mode;
    FakeDirectDraw* modeOwner = nullptr; // the object that set the mode
    bool switchedAway = false;
    FakeSurface* primary = nullptr;
    HWND hooked = nullptr;
    WNDPROC original = nullptr;
};

World& State();
using Guard = std::lock_guard<std::recursive_mutex>;

// The display as it is now: the exclusive program's mode while it is in front.
Mode DisplayMode(World& w);

template <typename T> T* Adopt(World& w, std::unique_ptr<T> object) {
    T* raw = object.get();
    w.objects.push_back(std::move(object));
    return raw;
}

// Takes the object out of the list before it dies, so that what its destructor releases
// finds the list whole.
void Destroy(World& w, FakeObject* object);
// Counts a call of the operation; true, with the code, when a test made it fail.
bool Failing(const char* operation, HRESULT& code);

class FakePalette final : public FakeObject, public IDirectDrawPalette {
public:
    ULONG AddRef() override {
        Guard lock(State().mutex);
        return ++refs;
    }
    ULONG Release() override;
    HRESULT SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* given) override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("SetEntries", code)) return code;
        if (owner == nullptr) return DDERR_GENERIC;
        if (given == nullptr || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
        std::copy(given, given + count, entries.begin() + start);
        return DD_OK;
    }

    FakeDirectDraw* owner = nullptr;
    std::vector<PALETTEENTRY> entries = std::vector<PALETTEENTRY>(256);
};

class FakeSurface final : public FakeObject, public IDirectDrawSurface {
public:
    FakeSurface(FakeDirectDraw* made, int w, int h, Format f, DWORD surfaceCaps, int rowPitch)
        : owner(made), width(w), height(h), format(f), caps(surfaceCaps), pitch(rowPitch),
          pixels(static_cast<std::size_t>(rowPitch) * static_cast<std::size_t>(h), 0) {}
    ~FakeSurface() override {
        if (palette) palette->Release();
    }

    ULONG AddRef() override {
        Guard lock(State().mutex);
        return ++refs;
    }
    ULONG Release() override;
    HRESULT GetAttachedSurface(const DDSCAPS* wanted, IDirectDrawSurface** found) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* d) override;
    HRESULT Lock(const RECT* rect, DDSURFACEDESC* d, DWORD flags, HANDLE event) override;
    HRESULT Unlock(void* address) override;
    HRESULT Blt(const RECT* target, IDirectDrawSurface* source, const RECT* sourceRect, DWORD flags,
                const DDBLTFX* effects) override;
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, const RECT* sourceRect,
                    DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
    HRESULT IsLost() override {
        Guard lock(State().mutex);
        return lost || owner == nullptr ? DDERR_SURFACELOST : DD_OK;
    }
    HRESULT Restore() override;
    HRESULT SetPalette(IDirectDrawPalette* given) override;

    bool InVideoMemory() const { return (caps & DDSCAPS_SYSTEMMEMORY) == 0; }
    // Lost, or left without a device.
    bool Gone() const { return lost || owner == nullptr; }
    BYTE* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * pitch; }
    void Describe(DDSURFACEDESC& d) const;

    FakeDirectDraw* owner;
    int width;
    int height;
    Format format;
    DWORD caps;
    int pitch;
    std::vector<BYTE> pixels;
    bool lost = false;
    bool locked = false;
    FakeSurface* backBuffer = nullptr; // of a flipping primary
    FakeSurface* front = nullptr;      // of a back buffer
    FakePalette* palette = nullptr;
};

FakeSurface* SurfaceOf(IDirectDrawSurface* s);
// Every surface in video memory loses its pixels.
void LoseVideoSurfaces(World& w);
// A new display mode: the surfaces shaped for the old one are lost.
void DisplayChanged(World& w, const Mode& before);
// A surface goes, a flipping primary's back buffer with it.
void DestroySurface(World& w, FakeSurface* s);

} // namespace plat::detail::fakedd
