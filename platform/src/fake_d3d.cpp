// The fake Direct3D: the object a DirectDraw object gives, its drivers, and the device,
// viewports, materials and execute buffers. The device draws with the reference rasteriser
// into the surface it was made on.
#include <algorithm>
#include <cstring>

#include "fake_d3d_raster.h"
#include "fake_ddraw_objects.h"
#include "host_memory.h"

namespace plat {

// Gives a program a Direct3D that draws in memory. MakeDirect3D yields the object that lists
// drivers and makes viewports and materials; MakeDevice ties a device to a surface. To draw, a
// program adds a viewport to the device, fills an execute buffer and calls Execute between
// BeginScene and EndScene, which runs the buffer into the surface's pixels and journals the run.
// The objects belong to the shared World, whose handle tables link materials and textures to a
// device, so an object that goes must leave those tables through ForgetHandles.
const GUID IID_IDirect3D = {0x4B563344, 0x0001, 0x11D0, {0x4B, 0x41, 0x4C, 0x56, 0, 0, 0, 1}};
const GUID IID_IDirect3DTexture = {
    0x4B563344, 0x0002, 0x11D0, {0x4B, 0x41, 0x4C, 0x56, 0, 0, 0, 2}};

} // namespace plat

namespace plat::detail::fakedd {

namespace {

// The GUIDs differ in their last byte alone, which is enough for MakeDevice to tell the drivers
// apart.
GUID DriverGuid(std::uint8_t number) {
    return {0x4B563344, 0x0100, 0x11D0, {0x4B, 0x41, 0x4C, 0x56, 0, 0, 1, number}};
}

// A colour model of 0 marks a half of a driver, hardware or emulation, that does not exist; Used
// and MakeDevice test for it to choose the other half.
D3DDEVICEDESC Description(DWORD model, DWORD renderDepths, DWORD zDepths, DWORD textureCaps) {
    D3DDEVICEDESC d;
    d.dwSize = kDeviceDescSize;
    d.dcmColorModel = model;
    d.dwDevCaps = model != 0 ? 0x1 : 0;
    d.dpcTriCaps.dwTextureCaps = textureCaps;
    d.dwDeviceRenderBitDepth = renderDepths;
    d.dwDeviceZBufferBitDepth = zDepths;
    return d;
}

class FakeDevice;

class FakeMaterial final : public FakeObject, public IDirect3DMaterial {
public:
    // Handles refer to the material by plain pointer and must not outlive it.
    ~FakeMaterial() override { ForgetHandles(State(), this); }
    ULONG AddRef() override { return AddRefObject(*this); }
    ULONG Release() override { return ReleaseObject(*this); }
    HRESULT SetMaterial(const D3DMATERIAL* given) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        // A requested failure is answered before the arguments are looked at and leaves the object
        // unchanged.
        if (Failing("SetMaterial", code)) return code;
        if (given == nullptr || given->dwSize != kMaterialSize) return DDERR_INVALIDPARAMS;
        material = *given;
        // Each handle carries its own copy of the diffuse colour, which Clear reads; without this
        // refresh it would go on painting the old one.
        for (auto& [number, named] : w.materialHandles)
            if (named.material == this) named.diffuse = material.diffuse;
        return DD_OK;
    }
    // A material has one handle for each device: asking again gives the same number, and another
    // device gets a new one.
    HRESULT GetHandle(IDirect3DDevice* device, D3DMATERIALHANDLE* handle) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("GetHandle", code)) return code;
        if (device == nullptr || handle == nullptr) return DDERR_INVALIDPARAMS;
        for (const auto& [number, named] : w.materialHandles) {
            if (named.device == device && named.material == this) {
                *handle = number;
                return DD_OK;
            }
        }
        *handle = w.nextHandle++;
        w.materialHandles[*handle] = {device, this, material.diffuse};
        return DD_OK;
    }

    D3DMATERIAL material;
};

// Belongs to one device at most. Until AddViewport sets that device, SetViewport, SetBackground
// and Clear answer DDERR_INVALIDPARAMS.
class FakeViewport final : public FakeObject, public IDirect3DViewport {
public:
    ULONG AddRef() override { return AddRefObject(*this); }
    ULONG Release() override { return ReleaseObject(*this); }
    HRESULT SetViewport(const D3DVIEWPORT* given) override;
    // The handle is kept without being looked up; Clear does that and falls back to black when it
    // names no material of the device.
    HRESULT SetBackground(D3DMATERIALHANDLE material) override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("SetBackground", code)) return code;
        if (device == nullptr) return DDERR_INVALIDPARAMS;
        background = material;
        return DD_OK;
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags) override;

    FakeDevice* device = nullptr; // the device it was added to
    bool set = false;
    D3DVIEWPORT viewport;
    D3DMATERIALHANDLE background = 0;
};

// A block of bytes whose size is fixed when it is made, together with the D3DEXECUTEDATA that
// Execute hands to RunExecuteBuffer along with it.
class FakeExecuteBuffer final : public FakeObject, public IDirect3DExecuteBuffer {
public:
    ULONG AddRef() override { return AddRefObject(*this); }
    ULONG Release() override { return ReleaseObject(*this); }
    HRESULT Lock(D3DEXECUTEBUFFERDESC* d) override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("ExecuteBufferLock", code)) return code;
        if (d == nullptr || d->dwSize != kExecuteBufferDescSize) return DDERR_INVALIDPARAMS;
        if (locked) return DDERR_SURFACEBUSY;
        locked = true;
        d->dwFlags = D3DDEB_BUFSIZE;
        d->dwBufferSize = static_cast<DWORD>(memory.size());
        // The program writes straight into the buffer's memory, which is not resized after
        // creation, so the pointer holds for as long as the buffer lives.
        d->lpData = memory.data();
        return DD_OK;
    }
    HRESULT Unlock() override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("ExecuteBufferUnlock", code)) return code;
        if (!locked) return DDERR_NOTLOCKED;
        locked = false;
        return DD_OK;
    }
    HRESULT SetExecuteData(const D3DEXECUTEDATA* given) override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("SetExecuteData", code)) return code;
        if (given == nullptr || given->dwSize != kExecuteDataSize) return DDERR_INVALIDPARAMS;
        data = *given;
        return DD_OK;
    }

    // Holds no reference. Execute compares it, so that a buffer runs only on the device that made
    // it, and the device clears it when it goes.
    const FakeDevice* device = nullptr;
    std::vector<BYTE> memory;
    bool locked = false;
    D3DEXECUTEDATA data;
};

// Owns one reference on its target surface and one on each added viewport. The destructor gives
// them back, unless Unlink has dropped the pointers first.
class FakeDevice final : public FakeObject, public IDirect3DDevice {
public:
    FakeDevice(FakeSurface* surface, const D3DDEVICEDESC& hw, const D3DDEVICEDESC& hel)
        : target(surface), hardware(hw), emulation(hel) {
        ++target->refs;
    }
    ~FakeDevice() override {
        auto& w = State();
        // The handle tables hold the address of the IDirect3DDevice part. With several bases it
        // can differ from the address of the whole object, and ForgetHandles compares bare
        // addresses, so the cast is needed.
        ForgetHandles(w, static_cast<IDirect3DDevice*>(this));
        // Viewports and execute buffers may outlive the device and point to it without a
        // reference, so those pointers are cleared. The scan covers all objects because the device
        // keeps no list of its buffers.
        for (const auto& o : w.objects) {
            if (auto* v = dynamic_cast<FakeViewport*>(o.get()); v && v->device == this)
                v->device = nullptr;
            if (auto* b = dynamic_cast<FakeExecuteBuffer*>(o.get()); b && b->device == this)
                b->device = nullptr;
        }
        // Gives back the references AddViewport took. This comes after the scan, so a viewport
        // that lives on no longer points here.
        for (FakeViewport* v : viewports)
            v->Release();
        if (target) target->Release();
    }
    // Drops the pointers without releasing them, so the destructor touches neither the surface nor
    // the viewports. From then on Clear and Execute refuse, as the target is null.
    void Unlink() override {
        target = nullptr;
        viewports.clear();
    }
    ULONG AddRef() override { return AddRefObject(*this); }
    ULONG Release() override { return ReleaseObject(*this); }
    HRESULT GetCaps(D3DDEVICEDESC* hw, D3DDEVICEDESC* hel) override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("GetCaps", code)) return code;
        // The caller must fill in dwSize in both structures; nothing is written unless both are
        // right.
        if (hw == nullptr || hel == nullptr || hw->dwSize != kDeviceDescSize ||
            hel->dwSize != kDeviceDescSize) {
            return DDERR_INVALIDPARAMS;
        }
        *hw = hardware;
        *hel = emulation;
        return DD_OK;
    }
    HRESULT AddViewport(IDirect3DViewport* given) override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("AddViewport", code)) return code;
        auto* v = static_cast<FakeViewport*>(given);
        // This also keeps the same viewport from being added twice, which would put it in the list
        // twice.
        if (v == nullptr || v->device != nullptr) return DDERR_INVALIDPARAMS;
        ++v->refs;
        v->device = this;
        viewports.push_back(v);
        return DD_OK;
    }
    HRESULT CreateExecuteBuffer(const D3DEXECUTEBUFFERDESC* d, IDirect3DExecuteBuffer** made,
                                void*) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("CreateExecuteBuffer", code)) return code;
        const D3DDEVICEDESC& used = Used();
        // A driver that states no maximum gets 1 << 20, that is 1048576 bytes.
        const DWORD limit = used.dwMaxBufferSize != 0 ? used.dwMaxBufferSize : (1u << 20);
        if (d == nullptr || made == nullptr || d->dwSize != kExecuteBufferDescSize ||
            !(d->dwFlags & D3DDEB_BUFSIZE) || d->dwBufferSize == 0 || d->dwBufferSize > limit) {
            return DDERR_INVALIDPARAMS;
        }
        auto buffer = std::make_unique<FakeExecuteBuffer>();
        buffer->device = this;
        buffer->memory.assign(d->dwBufferSize, 0);
        *made = Adopt(w, std::move(buffer));
        return DD_OK;
    }
    HRESULT BeginScene() override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("BeginScene", code)) return code;
        // Scenes do not nest: a second BeginScene fails and leaves the first one open.
        if (inScene) return DDERR_GENERIC;
        inScene = true;
        return DD_OK;
    }
    HRESULT EndScene() override {
        Guard lock(State().mutex);
        HRESULT code;
        if (Failing("EndScene", code)) return code;
        if (!inScene) return DDERR_GENERIC;
        inScene = false;
        return DD_OK;
    }
    HRESULT Execute(IDirect3DExecuteBuffer* buffer, IDirect3DViewport* viewport,
                    DWORD flags) override;

    // Hardware counts when it has a colour model, else the emulation. MakeDevice makes the same
    // choice when it checks the surface's depth, and the two must agree.
    const D3DDEVICEDESC& Used() const { return hardware.dcmColorModel != 0 ? hardware : emulation; }
    // The surface and its Z-buffer as the rasteriser draws into them.
    RasterTarget Target() const {
        // The result holds bare pointers into the surfaces, so it is built anew for each drawing
        // call under the lock and not kept. The target must not be null here; Clear and Execute
        // check that first.
        RasterTarget t{target->pixels.data(), target->width, target->height, target->pitch,
                       target->format};
        if (target->palette) t.palette = &target->palette->entries;
        // A lost Z-buffer is treated like none: the depth fields keep their defaults.
        if (FakeSurface* z = target->zbuffer; z && !z->Gone()) {
            t.depths = z->pixels.data();
            t.depthPitch = z->pitch;
        }
        return t;
    }

    FakeSurface* target;
    D3DDEVICEDESC hardware;
    D3DDEVICEDESC emulation;
    std::vector<FakeViewport*> viewports;
    bool inScene = false;
    DeviceStates states = InitialDeviceStates();
};

HRESULT FakeViewport::SetViewport(const D3DVIEWPORT* given) {
    Guard lock(State().mutex);
    HRESULT code;
    if (Failing("SetViewport", code)) return code;
    if (given == nullptr || given->dwSize != kViewportSize || device == nullptr)
        return DDERR_INVALIDPARAMS;
    // A viewport larger than the surface is kept: drawing is cut to the surface anyway.
    viewport = *given;
    set = true;
    return DD_OK;
}

HRESULT FakeViewport::Clear(DWORD count, const D3DRECT* rects, DWORD flags) {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("Clear", code)) return code;
    if (device == nullptr || device->target == nullptr || (count != 0 && rects == nullptr))
        return DDERR_INVALIDPARAMS;
    // Gone is asked only after the null checks above, since it needs a surface to ask.
    if (device->target->Gone()) return DDERR_SURFACELOST;
    const D3DCOLORVALUE black;
    // Stays null without D3DCLEAR_TARGET, so a call for the Z-buffer alone passes no colour.
    const D3DCOLORVALUE* colour = nullptr;
    if (flags & D3DCLEAR_TARGET) {
        // The background may be unset, forgotten since, or a handle of another device; each of
        // these clears to black.
        auto it = w.materialHandles.find(background);
        colour = it != w.materialHandles.end() && it->second.device == device ? &it->second.diffuse
                                                                              : &black;
    }
    const RasterTarget target = device->Target();
    // Only the given rectangles are cleared: a count of 0 draws nothing and still succeeds.
    for (DWORD i = 0; i < count; ++i)
        ClearTarget(target, rects[i], colour, (flags & D3DCLEAR_ZBUFFER) != 0);
    return DD_OK;
}

HRESULT FakeDevice::Execute(IDirect3DExecuteBuffer* given, IDirect3DViewport* view, DWORD) {
    auto& w = State();
    Guard lock(w.mutex);
    HRESULT code;
    if (Failing("Execute", code)) return code;
    auto* buffer = static_cast<FakeExecuteBuffer*>(given);
    auto* viewport = static_cast<FakeViewport*>(view);
    // Buffer and viewport must both belong to this device and a scene must be open; one code
    // answers for all of these.
    if (buffer == nullptr || buffer->device != this || viewport == nullptr ||
        viewport->device != this || !inScene || target == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // A lock means the program holds a pointer into the memory that would be read or drawn on.
    if (buffer->locked || target->locked) return DDERR_SURFACEBUSY;
    if (target->Gone()) return DDERR_SURFACELOST;
    // Textures are found once per texture state; a handle that names no live texture of this
    // device draws untextured and is counted.
    RasterTexture current; // the rasteriser draws with one texture at a time
    // A found texture is returned as a pointer to current, which the next find overwrites, so a
    // result is good only until then.
    const TextureFinder finder = [&](DWORD handle) -> const RasterTexture* {
        // Handle 0 asks for no texture and is not counted as unknown.
        if (handle == 0) return nullptr;
        auto it = w.textureHandles.find(handle);
        // A texture that is lost or not 16 bits deep is handled like an unknown handle, count
        // included.
        if (it == w.textureHandles.end() || it->second.device != this ||
            it->second.texture->Gone() || it->second.texture->format.bits != 16) {
            ++w.unknownTextureHandles;
            return nullptr;
        }
        const FakeSurface* t = it->second.texture;
        current = {t->pixels.data(), t->width, t->height, t->pitch, t->format, t->keyed, t->key};
        return &current;
    };
    ExecuteEntry entry;
    const HRESULT result =
        RunExecuteBuffer(buffer->memory, buffer->data, states, Target(), finder, entry);
    // The oldest half goes at once, so that dropping costs little per execute.
    if (w.journal.size() >= World::kJournalLimit) {
        w.journal.erase(w.journal.begin(),
                        w.journal.begin() + static_cast<std::ptrdiff_t>(World::kJournalLimit / 2));
    }
    // The run is journalled whether it succeeded or not. Since old entries are dropped from the
    // front, an entry's index can change between executes.
    w.journal.push_back(std::move(entry));
    return result;
}

// Holds a reference on the DirectDraw object it came from and gives it back when destroyed, unless
// Unlink has cleared the pointer.
class FakeDirect3D final : public FakeObject, public IDirect3D {
public:
    explicit FakeDirect3D(IDirectDraw* made) : owner(made) { owner->AddRef(); }
    ~FakeDirect3D() override {
        if (owner) owner->Release();
    }
    void Unlink() override { owner = nullptr; }
    ULONG AddRef() override { return AddRefObject(*this); }
    ULONG Release() override { return ReleaseObject(*this); }
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) override {
        std::vector<DriverOffer> drivers;
        {
            auto& w = State();
            Guard lock(w.mutex);
            HRESULT code;
            if (Failing("EnumDevices", code)) return code;
            if (callback == nullptr) return DDERR_INVALIDPARAMS;
            // The callback runs on this copy after the lock is released, so it may call other
            // methods here, and a change to the driver list cannot disturb the loop. The pointers
            // it receives reach into the copy and end with this call.
            drivers = w.drivers;
        }
        ProgramHeapScope program;
        for (DriverOffer& d : drivers) {
            if (callback(&d.guid, d.description.data(), d.name.data(), &d.hardware, &d.emulation,
                         context) != D3DENUMRET_OK) {
                // The callback stops the listing with any answer but D3DENUMRET_OK; the method
                // still reports DD_OK.
                break;
            }
        }
        return DD_OK;
    }
    HRESULT CreateViewport(IDirect3DViewport** made, void*) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("CreateViewport", code)) return code;
        if (made == nullptr) return DDERR_INVALIDPARAMS;
        *made = Adopt(w, std::make_unique<FakeViewport>());
        return DD_OK;
    }
    HRESULT CreateMaterial(IDirect3DMaterial** made, void*) override {
        auto& w = State();
        Guard lock(w.mutex);
        HRESULT code;
        if (Failing("CreateMaterial", code)) return code;
        if (made == nullptr) return DDERR_INVALIDPARAMS;
        *made = Adopt(w, std::make_unique<FakeMaterial>());
        return DD_OK;
    }

    IDirectDraw* owner;
};

// An unlisted depth gives 0, which matches no driver's mask, so MakeDevice refuses such a surface.
DWORD DepthFlag(const Format& f) {
    switch (f.bits) {
    case 8:
        return DDBD_8;
    case 16:
        return DDBD_16;
    case 24:
        return DDBD_24;
    case 32:
        return DDBD_32;
    default:
        return 0;
    }
}

} // namespace

// The first driver has a hardware half only, the other two an emulation half only. EnumDevices
// reports them in this order, and the ramp driver alone can draw on 8-bit surfaces.
std::vector<DriverOffer> DefaultDrivers() {
    const DWORD emulated = DDBD_16 | DDBD_24 | DDBD_32;
    return {
        {DriverGuid(1), "Fake 3D Accelerator", "Hardware 3D device of the fake display",
         Description(D3DCOLOR_RGB, DDBD_16, DDBD_16, D3DPTEXTURECAPS_PERSPECTIVE),
         Description(0, 0, 0, 0)},
        {DriverGuid(2), "RGB Emulation", "Software RGB device", Description(0, 0, 0, 0),
         Description(D3DCOLOR_RGB, emulated, DDBD_16, D3DPTEXTURECAPS_PERSPECTIVE)},
        {DriverGuid(3), "Ramp Emulation", "Software ramp device", Description(0, 0, 0, 0),
         Description(D3DCOLOR_MONO, DDBD_8 | emulated, DDBD_16, D3DPTEXTURECAPS_PERSPECTIVE)},
    };
}

IDirect3D* MakeDirect3D(World& w, IDirectDraw* owner) {
    return Adopt(w, std::make_unique<FakeDirect3D>(owner));
}

// The code is set ahead of each check, so an early null return already carries its reason: unknown
// driver, surface not made for 3D, lost surface, then depth.
IDirect3DDevice* MakeDevice(World& w, FakeSurface* target, const GUID& driver, HRESULT& code) {
    auto it = std::find_if(w.drivers.begin(), w.drivers.end(),
                           [&](const DriverOffer& d) { return d.guid == driver; });
    code = DDERR_NOINTERFACE;
    if (it == w.drivers.end()) return nullptr;
    code = DDERR_INVALIDPARAMS;
    if (!(target->caps & DDSCAPS_3DDEVICE)) return nullptr;
    code = DDERR_SURFACELOST;
    if (target->Gone()) return nullptr;
    const D3DDEVICEDESC& used = it->hardware.dcmColorModel != 0 ? it->hardware : it->emulation;
    code = DDERR_INVALIDPIXELFORMAT;
    // The default accelerator lists DDBD_16 alone, so a 32-bit surface is refused here, while the
    // RGB emulation takes it.
    if (!(used.dwDeviceRenderBitDepth & DepthFlag(target->format))) return nullptr;
    code = DD_OK;
    return Adopt(w, std::make_unique<FakeDevice>(target, it->hardware, it->emulation));
}

// The address may be a device, a texture or a material. A device takes all its handles with it; a
// texture or material takes its handles on every device.
void ForgetHandles(World& w, const void* object) {
    std::erase_if(w.textureHandles, [object](const auto& h) {
        return h.second.device == object || h.second.texture == object;
    });
    std::erase_if(w.materialHandles, [object](const auto& h) {
        return h.second.device == object || h.second.material == object;
    });
}

// ---- what tests read back -------------------------------------------------------------------

IDirect3DDevice* NewestDevice(World& w, bool texture) {
    // Searches from the back of the object list, so the last matching device wins.
    for (auto it = w.objects.rbegin(); it != w.objects.rend(); ++it) {
        auto* d = dynamic_cast<FakeDevice*>(it->get());
        // A device whose target was dropped by Unlink is passed over. The flag picks between
        // devices that draw into a texture surface and those that do not.
        if (d && d->target && ((d->target->caps & DDSCAPS_TEXTURE) != 0) == texture) return d;
    }
    return nullptr;
}

// Null for a null device, and also for one that has been unlinked from its surface.
FakeSurface* DeviceSurface(IDirect3DDevice* device) {
    return device ? static_cast<FakeDevice*>(device)->target : nullptr;
}

} // namespace plat::detail::fakedd
