// The test control surface over the fake full-screen display devices.
#include <cstring>

#include "fake_ddraw.h"
#include "fake_ddraw_objects.h"
#include "fake_devices.h"
#include "fake_vga.h"
#include "plat/testing/fake_display.h"

namespace plat::testing {

// Sets up and inspects the fake display devices for a test. The scope object resets the devices
// and offers the chosen modules, and its end withdraws both modules and resets again. The free
// functions reach the shared state in two ways: some forward to the internal layer and translate
// its views, while those for adapters, Direct3D drivers, video memory, surfaces and the execute
// journal lock the state themselves. Readers return copies, so a result does not change when
// drawing goes on.
FakeDisplayDevices::FakeDisplayDevices(bool directDraw, bool displayDib) {
    detail::ResetFakeDevices();
    detail::OfferDirectDrawModule(directDraw);
    detail::OfferDisplayDibModule(displayDib);
}

FakeDisplayDevices::~FakeDisplayDevices() {
    detail::OfferDirectDrawModule(false);
    detail::OfferDisplayDibModule(false);
    detail::ResetFakeDevices();
}

// Changes the offer within the scope; unlike the constructor, it does not call the device reset.
void FakeDisplayDevices::OfferDirectDraw(bool present, const std::vector<std::string>& without) {
    detail::OfferDirectDrawModule(present, without);
}

void FakeDisplayDevices::OfferDisplayDib(bool present, const std::vector<std::string>& without) {
    detail::OfferDisplayDibModule(present, without);
}

void FailDisplayCall(const std::string& operation, int nth, LONG code) {
    detail::FailCall(operation, nth, code);
}

int DisplayCallCount(const std::string& operation) {
    return detail::CallCount(operation);
}

void LoseDirectDrawSurfaces() {
    detail::LoseDirectDrawSurfaces();
}

Picture ReadFullScreen() {
    detail::Picture p;
    // With no full-screen picture to read, the caller gets an empty Picture and no separate error.
    if (!detail::FullScreenPicture(p)) return {};
    return {p.width, p.height, std::move(p.pixels)};
}

VgaState ReadVga() {
    const detail::VgaView v = detail::ReadVga();
    VgaState s;
    // A mode that is neither of the two named ones is reported as Desktop.
    s.mode = v.mode == detail::VgaMode::Linear320x200   ? VgaMode::Linear320x200
             : v.mode == detail::VgaMode::Planar320x240 ? VgaMode::Planar320x240
                                                        : VgaMode::Desktop;
    s.started = v.started;
    s.mapMask = v.mapMask;
    s.startAddress = v.startAddress;
    s.dac = v.dac;
    s.displayDibCalls = v.displayDibCalls;
    return s;
}

std::vector<BYTE> ReadVgaMemory(int segment) {
    return detail::ReadVgaMemory(segment);
}

DirectDrawState ReadDirectDraw() {
    const detail::DirectDrawView v = detail::ReadDirectDraw();
    DirectDrawState s;
    s.objects = v.objects;
    s.all = v.all;
    s.surfaces = v.surfaces;
    s.palettes = v.palettes;
    s.exclusive = v.exclusive;
    s.window = v.window;
    s.level = v.level;
    s.modeSet = v.modeSet;
    s.width = v.width;
    s.height = v.height;
    s.bits = v.bits;
    s.primary = v.primary;
    s.switchedAway = v.switchedAway;
    return s;
}

namespace {

using detail::fakedd::Guard;
using detail::fakedd::State;

// The caller must hold the state lock while the surface is read. A null surface gives a default
// SurfaceValues, so the readers below need no check of their own for a missing device.
SurfaceValues ValuesOf(const detail::fakedd::FakeSurface* s) {
    SurfaceValues v;
    if (s == nullptr) return v;
    v.width = s->width;
    v.height = s->height;
    const int bytes = s->format.Bytes();
    v.values.reserve(static_cast<std::size_t>(s->width) * static_cast<std::size_t>(s->height));
    for (int y = 0; y < s->height; ++y) {
        // Rows are found by pitch, which is counted in bytes and can be larger than the visible
        // row: with a pitch of 1280, row 2 starts at byte 2560.
        const BYTE* row = s->pixels.data() + static_cast<std::size_t>(y) * s->pitch;
        for (int x = 0; x < s->width; ++x) {
            // The value starts at zero because a narrow format fills only part of it. On a
            // little-endian machine the two bytes 34 12 read as 0x1234. A pixel may take at most
            // four bytes, the size of this variable.
            std::uint32_t value = 0;
            std::memcpy(&value, row + static_cast<std::size_t>(x) * bytes,
                        static_cast<std::size_t>(bytes));
            v.values.push_back(value);
        }
    }
    return v;
}

} // namespace

GUID OfferDisplayAdapter(const std::string& name, DWORD caps) {
    auto& w = State();
    Guard lock(w.mutex);
    // The number comes from the list size before the new entry is added: an empty list gives 1 and
    // a list of one gives 2. It becomes the last byte of the GUID and keeps the adapters apart.
    const auto number = static_cast<std::uint8_t>(w.adapters.size() + 1);
    const GUID guid{0x4B563344, 0x0200, 0x11D0, {0x4B, 0x41, 0x4C, 0x56, 0, 0, 2, number}};
    w.adapters.push_back({guid, name, name + " display adapter", caps});
    return guid;
}

// The list has the form that SetDirect3DDrivers takes, so a test can fetch the defaults, change an
// entry and hand them back.
std::vector<Direct3DDriver> DefaultDirect3DDrivers() {
    std::vector<Direct3DDriver> out;
    for (const auto& d : detail::fakedd::DefaultDrivers())
        out.push_back({d.guid, d.name, d.description, d.hardware, d.emulation});
    return out;
}

// The given list replaces the old one entirely, so an empty list leaves no drivers.
void SetDirect3DDrivers(const std::vector<Direct3DDriver>& drivers) {
    auto& w = State();
    Guard lock(w.mutex);
    w.drivers.clear();
    for (const auto& d : drivers)
        w.drivers.push_back({d.guid, d.name, d.description, d.hardware, d.emulation});
}

// Only the limit changes here; the amount counted as used stays as it was.
void SetVideoMemoryBudget(std::size_t bytes) {
    auto& w = State();
    Guard lock(w.mutex);
    w.videoBudget = bytes;
}

std::size_t VideoMemoryUsed() {
    auto& w = State();
    Guard lock(w.mutex);
    return w.videoUsed;
}

void PlaceTexturesInSystemMemory(bool system) {
    auto& w = State();
    Guard lock(w.mutex);
    w.texturesInSystemMemory = system;
}

// The device is chosen with the same flag as in ReadZBuffer, so with no change between the calls
// both describe the same device.
SurfaceValues ReadRenderSurface() {
    auto& w = State();
    Guard lock(w.mutex);
    return ValuesOf(detail::fakedd::DeviceSurface(detail::fakedd::NewestDevice(w, false)));
}

SurfaceValues ReadTextureTarget() {
    auto& w = State();
    Guard lock(w.mutex);
    return ValuesOf(detail::fakedd::DeviceSurface(detail::fakedd::NewestDevice(w, true)));
}

SurfaceValues ReadZBuffer() {
    auto& w = State();
    Guard lock(w.mutex);
    const auto* s = detail::fakedd::DeviceSurface(detail::fakedd::NewestDevice(w, false));
    // The depth surface hangs off the render surface, so a missing device and a device without a
    // depth surface both give an empty result.
    return ValuesOf(s ? s->zbuffer : nullptr);
}

// Each journal entry is rebuilt in the public types, with its instructions, states and primitives
// in their recorded order.
std::vector<ExecuteRecord> ReadExecuteJournal() {
    auto& w = State();
    Guard lock(w.mutex);
    std::vector<ExecuteRecord> out;
    for (const auto& e : w.journal) {
        ExecuteRecord r;
        r.result = e.result;
        for (const auto& i : e.instructions)
            r.instructions.push_back({i.opcode, i.size, i.count});
        r.states = e.states;
        for (const auto& p : e.primitives)
            r.primitives.push_back({p.opcode, p.vertex});
        out.push_back(std::move(r));
    }
    return out;
}

// The count of unknown texture handles is kept apart from the journal and is not cleared here.
void ClearExecuteJournal() {
    auto& w = State();
    Guard lock(w.mutex);
    w.journal.clear();
}

int UnknownTextureHandleCount() {
    auto& w = State();
    Guard lock(w.mutex);
    return w.unknownTextureHandles;
}

std::vector<TextureState> ReadTextures() {
    auto& w = State();
    Guard lock(w.mutex);
    std::vector<TextureState> out;
    for (const auto& o : w.objects) {
        // The object list holds more than surfaces, and the cast gives null for the other kinds.
        // Surfaces without the texture capability are skipped as well.
        const auto* s = dynamic_cast<const detail::fakedd::FakeSurface*>(o.get());
        if (s == nullptr || !(s->caps & DDSCAPS_TEXTURE)) continue;
        out.push_back({s->width, s->height, s->InVideoMemory(), s->keyed, s->key});
    }
    return out;
}

} // namespace plat::testing
