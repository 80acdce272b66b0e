// The platform's memory apart from the program's heap, run in a child process with the
// library's own operator new: the emulated devices with their journal, and windows with their
// messages and device contexts take nothing from the main heap or its handles, however long a
// program draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib_main.h"
#include "core/memory_broker.h"
#include "core/subsystem.h"
#include "plat/d3d.h"
#include "plat/ddraw.h"
#include "plat/gdi.h"
#include "plat/memory.h"
#include "plat/module.h"
#include "plat/testing/fake_display.h"
#include "plat/window.h"
#include "support/child_process.h"

namespace {

using namespace plat;

// The main heap's bytes in use and the handles taken from its pool.
struct HeapFigures {
    std::uint32_t used = 0;
    std::uint32_t handles = 0;
    bool operator==(const HeapFigures&) const = default;
};

HeapFigures Figures() {
    return {g_pMemBroker->MainManager()->GetUsed(),
            g_pMainHandlePool->GetCapacity() - g_pMainHandlePool->GetFreeCount()};
}

std::string Describe(const char* when, const HeapFigures& f) {
    char line[96];
    std::snprintf(line, sizeof line, "%s: %u bytes, %u handles\n", when, f.used, f.handles);
    return line;
}

// More executes than the fake device keeps in its journal, so that the journal is full.
constexpr int kFrames = 1500;

// A Direct3D device over the fake DirectDraw drawing one small execute buffer a frame, as the
// game's Direct3D driver does.
class Direct3DFrames {
public:
    Direct3DFrames() {
        module = LoadLibraryA("DDRAW.DLL");
        auto create =
            reinterpret_cast<DirectDrawCreateProc>(GetProcAddress(module, "DirectDrawCreate"));
        ok = create && create(nullptr, &dd, nullptr) == DD_OK &&
             dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)) == DD_OK;
        DDSURFACEDESC d;
        d.dwSize = kSurfaceDescSize;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = d.dwHeight = 8;
        d.ddsCaps.dwCaps = DDSCAPS_3DDEVICE;
        d.ddpfPixelFormat.dwSize = kPixelFormatSize;
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 16;
        d.ddpfPixelFormat.dwRBitMask = 0xF800;
        d.ddpfPixelFormat.dwGBitMask = 0x07E0;
        d.ddpfPixelFormat.dwBBitMask = 0x001F;
        const GUID hardware = plat::testing::DefaultDirect3DDrivers()[0].guid;
        ok = ok && dd->CreateSurface(&d, &target, nullptr) == DD_OK &&
             target->QueryInterface(hardware, reinterpret_cast<void**>(&device)) == DD_OK &&
             d3d->CreateViewport(&viewport, nullptr) == DD_OK &&
             device->AddViewport(viewport) == DD_OK;
        D3DEXECUTEBUFFERDESC b;
        b.dwSize = kExecuteBufferDescSize;
        b.dwFlags = D3DDEB_BUFSIZE;
        b.dwBufferSize = 256;
        ok = ok && device->CreateExecuteBuffer(&b, &buffer, nullptr) == DD_OK;
    }
    ~Direct3DFrames() {
        if (buffer) buffer->Release();
        if (viewport) viewport->Release();
        if (device) device->Release();
        if (target) target->Release();
        if (d3d) d3d->Release();
        if (dd) dd->Release();
        if (module) FreeLibrary(module);
    }
    Direct3DFrames(const Direct3DFrames&) = delete;
    Direct3DFrames& operator=(const Direct3DFrames&) = delete;

    // One frame: a render state and the end of the buffer, executed in a scene.
    bool Frame() {
        struct Code {
            D3DINSTRUCTION state{D3DOP_STATERENDER, 8, 1};
            D3DSTATE value{D3DRENDERSTATE_ZENABLE, 1};
            D3DINSTRUCTION exit{D3DOP_EXIT, 0, 0};
        } code;
        D3DEXECUTEBUFFERDESC b;
        b.dwSize = kExecuteBufferDescSize;
        if (buffer->Lock(&b) != DD_OK) return false;
        std::memcpy(b.lpData, &code, sizeof code);
        buffer->Unlock();
        D3DEXECUTEDATA data;
        data.dwSize = kExecuteDataSize;
        data.dwVertexCount = 0;
        data.dwInstructionOffset = 0;
        data.dwInstructionLength = sizeof code;
        return buffer->SetExecuteData(&data) == DD_OK && device->BeginScene() == DD_OK &&
               device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED) == DD_OK &&
               device->EndScene() == DD_OK;
    }

    bool ok = false;

private:
    HMODULE module = nullptr;
    IDirectDraw* dd = nullptr;
    IDirect3D* d3d = nullptr;
    IDirectDrawSurface* target = nullptr;
    IDirect3DDevice* device = nullptr;
    IDirect3DViewport* viewport = nullptr;
    IDirect3DExecuteBuffer* buffer = nullptr;
};

LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The program's own window procedure allocates from the program's heap, as it would.
    if (message == WM_USER) delete new std::string(64, 'x');
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string g_platformReport;

int DrawForLong(COptionStore&) {
    const HeapFigures before = Figures();
    HeapFigures during;
    {
        Direct3DFrames frames;
        if (!frames.ok) g_platformReport += "no Direct3D device\n";
        for (int i = 0; i < kFrames && frames.ok; ++i) {
            if (!frames.Frame()) {
                g_platformReport += "a frame failed\n";
                break;
            }
        }

        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = CountingProc;
        windowClass.lpszClassName = "PlatformMemory";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(0, "PlatformMemory", "Platform memory", WS_OVERLAPPEDWINDOW,
                                      0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOW);
        for (int i = 0; i < kFrames; ++i) {
            PostMessageA(window, WM_USER, 0, 0);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            HDC dc = GetDC(window);
            ReleaseDC(window, dc);
        }
        during = Figures();
        DestroyWindow(window);
    }
    if (during != before || Figures() != before) {
        g_platformReport += Describe("before", before) + Describe("while drawing", during) +
                    Describe("after", Figures());
    }
    // The scopes leave nothing behind on the program's thread.
    if (HostAllocating()) g_platformReport += "the program's thread is left in the platform's scope\n";
    return 0;
}

TEST(PlatformMemory, DevicesAndWindowsTakeNothingFromTheProgramsHeap) {
    kalv::test::TempFolder folder;
    const auto r = kalv::test::RunInChild([&] {
        kalv::test::WorkingFolder cwd(folder.Path());
        plat::testing::FakeDisplayDevices devices;
        // The game's figures: 2,500 handles, which the fake device's journal alone outgrew
        // while its memory came from the program's heap.
        g_LibMemorySettings.optionsAllowed = 1;
        SetApplicationMain(DrawForLong);
        const int code = WinMain(nullptr, nullptr, "/numcmems=2500 /memsize=14680064", 1);
        std::printf("%s", g_platformReport.c_str());
        return code;
    });
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output, "");
}

} // namespace
