// The fake DirectDraw's objects and its one state: what the object, surface and palette calls
// share. One recursive mutex guards all of it; the objects live in the state's list until their
// last reference goes (or the test control resets everything).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host_memory.h"
#include "plat/d3d.h"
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
void DescribeFormat(const Format& format, DDPIXELFORMAT& description);

struct Mode {
    int width = 0;
    int height = 0;
    Format format;
};

class FakeObject {
public:
    virtual ~FakeObject() = default;
    // Forgets the objects this one holds references on, without releasing them: everything
    // is about to go at once.
    virtual void Unlink() {}
    ULONG refs = 1;
};

// An extra display adapter a test offers beside the primary display.
struct Adapter {
    GUID guid;
    std::string name;
    std::string description;
    DWORD caps = 0; // DDCAPS flags
};

// One Direct3D driver that EnumDevices reports.
struct DriverOffer {
    GUID guid;
    std::string name;
    std::string description;
    D3DDEVICEDESC hardware;
    D3DDEVICEDESC emulation;
};
std::vector<DriverOffer> DefaultDrivers();

// One Execute as the device read it.
struct ExecuteEntry {
    struct Instruction {
        BYTE opcode = 0;
        BYTE size = 0;
        WORD count = 0;
    };
    struct Primitive {
        BYTE opcode = 0;              // D3DOP_TRIANGLE, D3DOP_LINE or D3DOP_POINT
        std::array<WORD, 3> vertex{}; // indices into the processed vertices
    };
    HRESULT result = DD_OK;
    std::vector<Instruction> instructions;
    std::vector<D3DSTATE> states; // as they were set, in order
    std::vector<Primitive> primitives;
};

// What the device's handles stand for.
struct TextureHandle {
    const IDirect3DDevice* device = nullptr;
    FakeSurface* texture = nullptr;
};
struct MaterialHandle {
    const IDirect3DDevice* device = nullptr;
    const void* material = nullptr;
    D3DCOLORVALUE diffuse;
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

    std::vector<Adapter> adapters;
    std::vector<DriverOffer> drivers = DefaultDrivers();
    std::size_t videoBudget = kDefaultVideoBudget;
    std::size_t videoUsed = 0;
    bool texturesInSystemMemory = false;
    DWORD nextHandle = 1;
    std::map<DWORD, TextureHandle> textureHandles;
    std::map<DWORD, MaterialHandle> materialHandles;
    // The latest executes (at most kJournalLimit): a program that draws for hours does not keep
    // every frame it drew.
    std::vector<ExecuteEntry> journal;
    static constexpr std::size_t kJournalLimit = 1024;
    int unknownTextureHandles = 0; // texture states naming no texture of the device

    // Enough for a 640 x 480 flipping display at 16 bits, its Z-buffer and some hundreds of
    // small textures.
    static constexpr std::size_t kDefaultVideoBudget = 8u << 20;
};

World& State();
// The lock on the devices' state. The devices are the platform's: what they allocate while
// it is held (objects, surfaces, the journal) comes from the host's memory.
class Guard {
public:
    explicit Guard(std::recursive_mutex& mutex) : m_lock(mutex) {}

private:
    HostHeapScope m_host;
    std::lock_guard<std::recursive_mutex> m_lock;
};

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
// The counting every object without references of its own to give back shares: the last
// release destroys it.
inline ULONG AddRefObject(FakeObject& object) {
    Guard lock(State().mutex);
    return ++object.refs;
}
inline ULONG ReleaseObject(FakeObject& object) {
    auto& w = State();
    Guard lock(w.mutex);
    const ULONG left = --object.refs;
    if (left == 0) Destroy(w, &object);
    return left;
}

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

// A surface; a texture surface is its own Direct3D texture (one object, one count).
class FakeSurface final : public FakeObject, public IDirectDrawSurface, public IDirect3DTexture {
public:
    FakeSurface(FakeDirectDraw* made, int w, int h, Format f, DWORD surfaceCaps, int rowPitch)
        : owner(made), width(w), height(h), format(f), caps(surfaceCaps), pitch(rowPitch),
          pixels(static_cast<std::size_t>(rowPitch) * static_cast<std::size_t>(h), 0) {}
    ~FakeSurface() override;
    void Unlink() override {
        palette = nullptr;
        zbuffer = nullptr;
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
    HRESULT AddAttachedSurface(IDirectDrawSurface* attached) override;
    HRESULT QueryInterface(const GUID& id, void** object) override;
    HRESULT SetColorKey(DWORD flags, const DDCOLORKEY* key) override;
    HRESULT Load(IDirect3DTexture* source) override;
    HRESULT GetHandle(IDirect3DDevice* device, D3DTEXTUREHANDLE* handle) override;

    std::size_t Bytes() const { return pixels.size(); }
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
    FakeSurface* zbuffer = nullptr; // attached to a 3D surface
    bool keyed = false;             // DDCKEY_SRCBLT set
    DDCOLORKEY key;
    std::size_t charged = 0; // bytes of video memory it holds
};

// Takes bytes of video memory; false when the budget has not that much left.
bool ChargeVideoMemory(World& w, std::size_t bytes);
// The Direct3D object of a DirectDraw object (which it keeps a reference on).
IDirect3D* MakeDirect3D(World& w, IDirectDraw* owner);
// A device drawing into the surface for the driver of that GUID; null with the code when
// there is none.
IDirect3DDevice* MakeDevice(World& w, FakeSurface* target, const GUID& driver, HRESULT& code);
// Every handle naming the object goes (a device is named by its IDirect3DDevice address).
void ForgetHandles(World& w, const void* object);
// The newest device alive that draws into a texture surface or into another surface, and the
// surface it draws into (for the test control).
IDirect3DDevice* NewestDevice(World& w, bool texture);
FakeSurface* DeviceSurface(IDirect3DDevice* device);

FakeSurface* SurfaceOf(IDirectDrawSurface* s);
// Every surface in video memory loses its pixels.
void LoseVideoSurfaces(World& w);
// A new display mode: the surfaces shaped for the old one are lost.
void DisplayChanged(World& w, const Mode& before);
// A surface goes, a flipping primary's back buffer with it.
void DestroySurface(World& w, FakeSurface* s);

} // namespace plat::detail::fakedd
