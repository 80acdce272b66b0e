// The fake VGA and DisplayDib: video memory behind a window that holds the segment the map mask
// points at, the ports a program writes, and the picture the mode shows.
#include "fake_vga.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "fake_devices.h"
#include "host_memory.h"
#include "plat/vga.h"
#include "plat/window.h"

namespace plat::detail {

namespace {

// Segments of the memory file: the four planes, the linear frame buffer of the 320 x 200
// mode (the desktop's writes land there too), and a scratch segment for writes that reach no
// plane (a map mask of 0).
constexpr int kPlanes = 4;
constexpr int kLinear = 4;
constexpr int kScratch = 5;
constexpr int kSegments = 6;

struct Vga {
    std::recursive_mutex mutex;
    BYTE* memory = nullptr; // every segment, one after another
    BYTE* window = nullptr; // the program's copy of one segment
    int mapped = -1;        // the segment the window holds
    // While the mask chooses several planes: the lowest one's bytes when it was mapped.
    std::vector<BYTE> snapshot;
    BYTE snapshotMask = 0;
    BYTE sequencerIndex = 0;
    BYTE crtIndex = 0;
    std::array<BYTE, 32> crt{};
    BYTE dacIndex = 0;
    int dacComponent = 0;
    VgaView view;
};

Vga& State() {
    static Vga* vga = new Vga;
    return *vga;
}

BYTE* Segment(Vga& v, int segment) {
    return v.memory + static_cast<std::size_t>(segment) * kVgaPlaneBytes;
}

// Makes the video memory and the window on first use, outside the program's heap.
void EnsureMemory(Vga& v) {
    if (v.memory) return;
    const std::size_t total = kSegments * kVgaPlaneBytes;
    void* all = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* window =
        mmap(nullptr, kVgaPlaneBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (all == MAP_FAILED || window == MAP_FAILED) {
        std::fprintf(stderr, "The fake VGA cannot make its video memory\n");
        std::abort();
    }
    v.memory = static_cast<BYTE*>(all);
    v.window = static_cast<BYTE*>(window);
    v.mapped = kLinear;
}

// What the program wrote through the window reaches the segment the window holds.
void Flush(Vga& v) {
    if (v.memory && v.mapped >= 0) std::memcpy(Segment(v, v.mapped), v.window, kVgaPlaneBytes);
}

int LowestPlane(BYTE mask) {
    for (int p = 0; p < kPlanes; ++p)
        if (mask & (1 << p)) return p;
    return -1;
}

// What the program changed in the lowest plane of a several-plane mask reaches the others.
void Propagate(Vga& v) {
    if (v.snapshot.empty()) return;
    const int base = LowestPlane(v.snapshotMask);
    const BYTE* shown = Segment(v, base);
    for (int p = base + 1; p < kPlanes; ++p) {
        if (!(v.snapshotMask & (1 << p))) continue;
        BYTE* plane = Segment(v, p);
        for (std::size_t i = 0; i < kVgaPlaneBytes; ++i)
            if (shown[i] != v.snapshot[i]) plane[i] = shown[i];
    }
    std::memcpy(v.snapshot.data(), shown, kVgaPlaneBytes);
}

// Points the window where the program's writes go now. The window is the program's own copy of
// the segment: what it wrote goes back into the segment it held, and the new segment's bytes are
// copied in. A copy of a segment costs far less than mapping the memory again (which makes every
// processor of the program drop its address translations), and mode X changes the map mask four
// times for each rectangle it copies.
void Remap(Vga& v) {
    EnsureMemory(v);
    Flush(v);
    Propagate(v);
    v.snapshot.clear();
    int segment = kLinear;
    if (v.view.mode == VgaMode::Planar320x240) {
        const BYTE mask = v.view.mapMask & 0x0F;
        segment = mask == 0 ? kScratch : LowestPlane(mask);
        if (mask != 0 && (mask & (mask - 1)) != 0) {
            v.snapshotMask = mask;
            v.snapshot.assign(Segment(v, segment), Segment(v, segment) + kVgaPlaneBytes);
        }
    }
    if (segment == v.mapped) return;
    std::memcpy(v.window, Segment(v, segment), kVgaPlaneBytes);
    v.mapped = segment;
}

void WriteSequencer(Vga& v, BYTE value) {
    if (v.sequencerIndex != kVgaMapMask) return;
    v.view.mapMask = value & 0x0F;
    Remap(v);
}

void WriteDac(Vga& v, BYTE value) {
    v.view.dac[v.dacIndex][static_cast<std::size_t>(v.dacComponent)] = value & 0x3F;
    if (++v.dacComponent == 3) {
        v.dacComponent = 0;
        ++v.dacIndex; // wraps after entry 255, as the DAC's counter does
    }
}

int Widen6(BYTE value) {
    return (value << 2) | (value >> 4);
}

} // namespace

} // namespace plat::detail

// ---- ports ----------------------------------------------------------------------------------

namespace plat {

void WritePortByte(WORD port, BYTE value) {
    detail::HostHeapScope hostHeap;
    auto& v = detail::State();
    std::lock_guard lock(v.mutex);
    switch (port) {
    case kVgaSequencerIndex:
        v.sequencerIndex = value;
        break;
    case kVgaSequencerIndex + 1:
        detail::WriteSequencer(v, value);
        break;
    case kVgaDacWriteIndex:
        v.dacIndex = value;
        v.dacComponent = 0;
        break;
    case kVgaDacData:
        detail::WriteDac(v, value);
        break;
    case kVgaCrtIndex:
        v.crtIndex = value;
        break;
    case kVgaCrtIndex + 1:
        if (v.crtIndex < v.crt.size()) v.crt[v.crtIndex] = value;
        v.view.startAddress = static_cast<WORD>(v.crt[kVgaStartHigh] << 8 | v.crt[kVgaStartLow]);
        break;
    default:
        break; // no other port is wired
    }
}

void WritePortWord(WORD port, WORD value) {
    detail::HostHeapScope hostHeap;
    WritePortByte(port, static_cast<BYTE>(value & 0xFF));
    WritePortByte(static_cast<WORD>(port + 1), static_cast<BYTE>(value >> 8));
}

} // namespace plat

namespace plat::detail {

// ---- DisplayDib -------------------------------------------------------------------------------

BOOL FakeDisplayDibStart32() {
    HostHeapScope hostHeap;
    HRESULT code;
    if (CallFails("DisplayDibStart32", code)) return 0;
    auto& v = State();
    std::lock_guard lock(v.mutex);
    EnsureMemory(v);
    v.view.started = true;
    return 1;
}

BOOL FakeDisplayDibEnd32() {
    HostHeapScope hostHeap;
    HRESULT code;
    if (CallFails("DisplayDibEnd32", code)) return 0;
    auto& v = State();
    std::lock_guard lock(v.mutex);
    v.view.started = false;
    v.view.mode = VgaMode::Desktop;
    Remap(v);
    return 1;
}

void* FakeDisplayDibGetAddress32() {
    HostHeapScope hostHeap;
    auto& v = State();
    std::lock_guard lock(v.mutex);
    EnsureMemory(v);
    return v.window;
}

UINT FakeDisplayDib32(const BITMAPINFO*, void*, UINT flags) {
    HostHeapScope hostHeap;
    HWND active = GetActiveWindow();
    auto& v = State();
    std::lock_guard lock(v.mutex);
    v.view.displayDibCalls.push_back(flags);
    HRESULT code;
    if (CallFails("DisplayDib32", code)) return static_cast<UINT>(code);
    EnsureMemory(v);
    if (flags & DISPLAYDIB_BEGIN) {
        const UINT mode = flags & DISPLAYDIB_MODE;
        if (mode != DISPLAYDIB_MODE_320x200x8 && mode != DISPLAYDIB_MODE_320x240x8)
            return DISPLAYDIB_INVALIDFORMAT;
        // Setting a mode clears the video memory and enables every plane.
        v.snapshot.clear();
        std::memset(v.memory, 0, kSegments * kVgaPlaneBytes);
        std::memset(v.window, 0, kVgaPlaneBytes);
        v.view.mode =
            mode == DISPLAYDIB_MODE_320x200x8 ? VgaMode::Linear320x200 : VgaMode::Planar320x240;
        v.view.mapMask = 0x0F;
        v.crt = {};
        v.view.startAddress = 0;
        v.view.owner = active;
        Remap(v);
    } else if (flags & DISPLAYDIB_END) {
        v.view.mode = VgaMode::Desktop;
        v.view.owner = nullptr;
        Remap(v);
    }
    return DISPLAYDIB_NOERROR;
}

// ---- what it shows ----------------------------------------------------------------------------

VgaView ReadVga() {
    auto& v = State();
    std::lock_guard lock(v.mutex);
    return v.view;
}

std::vector<BYTE> ReadVgaMemory(int segment) {
    auto& v = State();
    std::lock_guard lock(v.mutex);
    EnsureMemory(v);
    Flush(v);
    Propagate(v);
    if (segment < 0 || segment > kLinear) return {};
    return std::vector<BYTE>(Segment(v, segment), Segment(v, segment) + kVgaPlaneBytes);
}

bool VgaPicture(Picture& picture) {
    auto& v = State();
    std::lock_guard lock(v.mutex);
    if (v.view.mode == VgaMode::Desktop || v.memory == nullptr) return false;
    Flush(v);
    Propagate(v);
    const bool planar = v.view.mode == VgaMode::Planar320x240;
    picture.width = 320;
    picture.height = planar ? 240 : 200;
    picture.pixels.assign(static_cast<std::size_t>(picture.width * picture.height), 0);
    const std::size_t start = v.view.startAddress;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Mode X: four pixels share an address, one in each plane. The linear mode counts
            // the start address in units of four bytes, as the chained VGA does.
            const BYTE index =
                planar ? Segment(v, x & 3)[(start + static_cast<std::size_t>(y) * 80 +
                                            static_cast<std::size_t>(x >> 2)) %
                                           kVgaPlaneBytes]
                       : Segment(v, kLinear)[(start * 4 + static_cast<std::size_t>(y) * 320 +
                                              static_cast<std::size_t>(x)) %
                                             kVgaPlaneBytes];
            const auto& c = v.view.dac[index];
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] =
                MakeRgb(Widen6(c[0]), Widen6(c[1]), Widen6(c[2]));
        }
    }
    return true;
}

std::optional<std::uint64_t> VgaStamp() {
    auto& v = State();
    std::lock_guard lock(v.mutex);
    if (v.view.mode == VgaMode::Desktop || v.memory == nullptr) return std::nullopt;
    Flush(v);
    Propagate(v);
    const bool planar = v.view.mode == VgaMode::Planar320x240;
    std::uint64_t stamp = kStampStart;
    const std::uint64_t place[2] = {planar ? 1u : 0u, v.view.startAddress};
    stamp = StampBytes(stamp, place, sizeof place);
    stamp = StampBytes(stamp, v.view.dac.data(), sizeof v.view.dac);
    for (int segment = planar ? 0 : kLinear; segment < (planar ? 4 : kLinear + 1); ++segment)
        stamp = StampBytes(stamp, Segment(v, segment), kVgaPlaneBytes);
    return stamp;
}

void ResetVga() {
    auto& v = State();
    std::lock_guard lock(v.mutex);
    if (v.memory) {
        std::memset(v.memory, 0, kSegments * kVgaPlaneBytes);
        std::memset(v.window, 0, kVgaPlaneBytes);
    }
    v.snapshot.clear();
    v.sequencerIndex = 0;
    v.crtIndex = 0;
    v.crt = {};
    v.dacIndex = 0;
    v.dacComponent = 0;
    v.view = VgaView{};
    if (v.memory) Remap(v);
}

} // namespace plat::detail
