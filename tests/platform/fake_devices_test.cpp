// The fake full-screen display devices: the VGA's window writes where the map mask points, the DAC and
// the CRT start address shape the picture; DirectDraw keeps its surfaces to their rectangles
// and formats, loses video memory while the exclusive program is switched away, fails the
// calls a test names, and leaves surfaces without a device when the object goes.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_devices.h"
#include "plat/ddraw.h"
#include "plat/dispdib.h"
#include "plat/module.h"
#include "plat/testing/fake_display.h"
#include "plat/vga.h"
#include "window_fixture.h"

namespace {

using namespace plat;
using plat::testing::ReadVga;
using plat::testing::ReadVgaMemory;

// Looks the function up by its exported name and casts it to the type the caller gives. Nothing
// checks that F fits the name, so the two must be matched by hand at each call. An unknown name
// gives a null pointer, which is why the fixtures assert on the result.
template <typename F> F Entry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

// The devices member is built before SetUp loads the library and destroyed after TearDown has
// freed it, so the fake outlasts the module. Its second flag is the one set here; the DirectDraw
// fixture sets the first instead.
class FakeVga : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryA("DSPDIB32.DLL");
        ASSERT_NE(module, nullptr);
        display = Entry<DisplayDib32Proc>(module, "DisplayDib32");
        window = static_cast<BYTE*>(
            Entry<DisplayDibGetAddress32Proc>(module, "DisplayDibGetAddress32")());
        ASSERT_NE(window, nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }

    plat::testing::FakeDisplayDevices devices{false, true};
    HMODULE module = nullptr;
    DisplayDib32Proc display = nullptr;
    BYTE* window = nullptr;
};

// One word write does the work of two byte writes: the low byte picks the sequencer register and
// the high byte is its new value. Bit p of planes stands for plane p, so 0x0A opens planes 1 and
// 3. The mask stays in force for later window writes until it is set again.
void MapMask(BYTE planes) {
    WritePortWord(kVgaSequencerIndex, static_cast<WORD>(planes << 8 | kVgaMapMask));
}

TEST_F(FakeVga, ModeXWritesReachThePlanesTheMapMaskChooses) {
    EXPECT_EQ(display(nullptr, nullptr, 0x8215), DISPLAYDIB_NOERROR);
    ASSERT_EQ(ReadVga().mode, plat::testing::VgaMode::Planar320x240);
    // The same offset is written four times under the masks 1, 2, 4 and 8, so offset 10 ends up
    // holding 0x40, 0x41, 0x42 and 0x43 in planes 0 to 3. A write that leaked into another plane
    // would show in the checks below.
    for (int p = 0; p < 4; ++p) {
        MapMask(static_cast<BYTE>(1 << p));
        window[10] = static_cast<BYTE>(0x40 + p);
    }
    MapMask(0x0A); // planes 1 and 3
    window[20] = 0x77;
    MapMask(0x00); // no plane
    window[30] = 0x99;
    MapMask(0x0F);
    for (int p = 0; p < 4; ++p) {
        const auto plane = ReadVgaMemory(p);
        EXPECT_EQ(plane[10], 0x40 + p) << "plane " << p;
        EXPECT_EQ(plane[20], (p == 1 || p == 3) ? 0x77 : 0) << "plane " << p;
        EXPECT_EQ(plane[30], 0) << "plane " << p;
    }
    // Reading through the window shows the lowest chosen plane.
    MapMask(0x04);
    // Mask 0x04 has only bit 2 set, so the read gives plane 2's byte, 0x40 + 2.
    EXPECT_EQ(window[10], 0x42);

    // Mode X shows four neighbours from one address, one from each plane, through the DAC.
    WritePortByte(kVgaDacWriteIndex, 0x42);
    // An entry takes three writes in the order red, green, blue, with values from 0 to 63. Entry
    // 0x42 is the one that plane 2's byte at offset 10 refers to.
    for (BYTE c : {63, 32, 0})
        WritePortByte(kVgaDacData, c);
    auto picture = plat::testing::ReadFullScreen();
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    // Address 10 covers pixels 40 to 43 and plane 2 gives the third of them, x = 4 * 10 + 2 = 42.
    // The 6-bit levels are stretched to the full 8-bit range: 63 becomes 255 and 32 becomes 130,
    // not the 128 that a plain shift by two would give.
    EXPECT_EQ(picture.At(42, 0), plat::testing::Rgb(255, 130, 0));
    // The start address moves the picture: row 0 shows memory row 1.
    WritePortWord(kVgaCrtIndex, 80 << 8 | kVgaStartLow);
    // A row of 320 pixels at four to an address takes 80 addresses, so start 80 is exactly one row
    // down. Pixel (42, 0) now comes from address 90, which was not written, and has the same
    // colour as the equally empty (0, 0).
    EXPECT_EQ(ReadVga().startAddress, 80);
    picture = plat::testing::ReadFullScreen();
    EXPECT_EQ(picture.At(42, 0), picture.At(0, 0)) << "memory row 1 is empty";

    EXPECT_EQ(display(nullptr, nullptr, DISPLAYDIB_END), DISPLAYDIB_NOERROR);
    // A width of 0 is how the reader reports that no full-screen picture is up.
    EXPECT_EQ(plat::testing::ReadFullScreen().width, 0) << "the desktop shows";
}

TEST_F(FakeVga, TheLinearModeShowsTheWindowRowForRowAndTheDacCountsOn) {
    window[5] = 0x11; // before the mode: cleared when it begins
    EXPECT_EQ(display(nullptr, nullptr, 0x8211), DISPLAYDIB_NOERROR);
    EXPECT_EQ(window[5], 0);
    // In this mode one byte is one pixel, so offset 967 is x = 7 in row 3.
    window[320 * 3 + 7] = 255;
    // Entry 255 and then entry 0: the DAC's counter wraps.
    WritePortByte(kVgaDacWriteIndex, 255);
    // Six writes after a single index fill two entries: 1, 2, 3 go to entry 255 and 4, 5, 6 to
    // entry 0.
    for (BYTE c : {1, 2, 3, 4, 5, 6})
        WritePortByte(kVgaDacData, c);
    const auto vga = ReadVga();
    EXPECT_EQ(vga.dac[255], (std::array<BYTE, 3>{1, 2, 3}));
    EXPECT_EQ(vga.dac[0], (std::array<BYTE, 3>{4, 5, 6}));
    const auto picture = plat::testing::ReadFullScreen();
    ASSERT_EQ(picture.height, 200);
    EXPECT_EQ(picture.At(7, 3), plat::testing::Rgb(4, 8, 12));
    // The neighbouring byte was left at 0 by the clearing, so it shows entry 0, the one reached by
    // the wrap.
    EXPECT_EQ(picture.At(8, 3), plat::testing::Rgb(16, 20, 24));
    // Asked for while the linear mode is still on, as this test sends no DISPLAYDIB_END.
    EXPECT_EQ(display(nullptr, nullptr, DISPLAYDIB_BEGIN | 0x3), DISPLAYDIB_INVALIDFORMAT);
}

// The full screen's fingerprint, by which a host shows it again only when it changed: the same
// while nothing changes, another after a write into a plane, a DAC entry or the start address,
// and nothing on the desktop.
TEST_F(FakeVga, TheFullScreenStampFollowsThePlanesTheDacAndTheStart) {
    EXPECT_FALSE(plat::detail::FullScreenStamp()) << "the desktop";
    EXPECT_EQ(display(nullptr, nullptr, 0x8215), DISPLAYDIB_NOERROR);
    const auto first = plat::detail::FullScreenStamp();
    ASSERT_TRUE(first);
    EXPECT_EQ(plat::detail::FullScreenStamp(), first) << "nothing changed";
    MapMask(0x04);
    // Address 100 lies in row 1, 20 addresses in, so plane 2 puts this byte at pixel (82, 1),
    // inside the visible picture.
    window[100] = 0x33;
    const auto written = plat::detail::FullScreenStamp();
    EXPECT_NE(written, first) << "a plane's byte, still in the window";
    // Entry 0x33 is the colour of the byte just written, so the change alters a pixel that is
    // really shown.
    WritePortByte(kVgaDacWriteIndex, 0x33);
    for (BYTE c : {9, 9, 9})
        WritePortByte(kVgaDacData, c);
    // Each stamp is compared with the one from the step before, not with the first, so a
    // difference can come from that one step alone.
    const auto coloured = plat::detail::FullScreenStamp();
    EXPECT_NE(coloured, written) << "the DAC";
    WritePortWord(kVgaCrtIndex, static_cast<WORD>(0x50 << 8 | kVgaStartLow));
    EXPECT_NE(plat::detail::FullScreenStamp(), coloured) << "the start address";
}

// The base fixture supplies the windows and their message journal, so its SetUp runs first and its
// TearDown last. Between them this class owns the module and one DirectDraw object, dd, which a
// test may release itself if it then sets dd to null.
class FakeDirectDraw : public window_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        module = LoadLibraryA("DDRAW.DLL");
        ASSERT_NE(module, nullptr);
        auto create = Entry<DirectDrawCreateProc>(module, "DirectDrawCreate");
        ASSERT_NE(create, nullptr);
        ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);
    }
    void TearDown() override {
        // The object goes before the library whose code its Release runs. The null check covers a
        // SetUp that failed early, since TearDown still runs then, and a test that has already
        // released dd.
        if (dd) dd->Release();
        FreeLibrary(module);
        WindowTest::TearDown();
    }

    // The flags tell DirectDraw which fields to read, so width and height count only when
    // DDSD_WIDTH and DDSD_HEIGHT are passed. A caller that needs further fields, such as the back
    // buffer count, sets them on the returned record.
    static DDSURFACEDESC Description(DWORD flags, DWORD caps, DWORD width = 0, DWORD height = 0) {
        DDSURFACEDESC d;
        d.dwSize = kSurfaceDescSize;
        d.dwFlags = flags;
        d.ddsCaps.dwCaps = caps;
        d.dwWidth = width;
        d.dwHeight = height;
        return d;
    }
    // An off-screen surface in the display's format, or of 8-bit palette indices.
    IDirectDrawSurface* Offscreen(DWORD width, DWORD height, DWORD caps, bool indices = false) {
        // Without DDSD_PIXELFORMAT the surface follows the display's format at that moment, so the
        // mode must be set before the call if the format matters.
        auto d = Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, caps, width, height);
        if (indices) {
            d.dwFlags |= DDSD_PIXELFORMAT;
            d.ddpfPixelFormat.dwSize = kPixelFormatSize;
            d.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8;
            d.ddpfPixelFormat.dwRGBBitCount = 8;
        }
        IDirectDrawSurface* s = nullptr;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one. The caller owns the surface and must release it.
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }

    plat::testing::FakeDisplayDevices devices{true, false};
    HMODULE module = nullptr;
    IDirectDraw* dd = nullptr;
};

TEST_F(FakeDirectDraw, TheExclusiveProgramLosesVideoMemoryWhileSwitchedAway) {
    HWND window = MakeShown(0, 0, 640, 480);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
    auto d = Description(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                         DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    // The back buffer is made in the same call and belongs to the primary, so the test never holds
    // or releases it separately.
    d.dwBackBufferCount = 1;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
    IDirectDrawSurface* second = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    IDirectDrawSurface* system = Offscreen(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    // With no DDSCAPS_SYSTEMMEMORY this one lands in video memory, which makes it the counterpart
    // to the surface above when the switch comes.
    IDirectDrawSurface* video = Offscreen(8, 8, DDSCAPS_OFFSCREENPLAIN);
    DDBLTFX fill;
    fill.dwSize = kBltFxSize;
    fill.dwFillColor = 7;
    ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
    // The program's window hears of the switch after DirectDraw did.
    window_test::Journal().clear();

    plat::testing::SwitchToOtherProgram();
    Pump();
    // A wParam of 0 means the program is being deactivated. The journal was emptied before the
    // switch, so an older activation message cannot be found here by mistake.
    EXPECT_EQ(Last(window, WM_ACTIVATEAPP).wParam, 0u);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK) << "system memory stays";
    // The source is intact, but a lost target is enough to refuse the copy.
    EXPECT_EQ(primary->BltFast(0, 0, system, nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE) << "the display is the desktop's meanwhile";
    EXPECT_EQ(plat::testing::ReadDirectDraw().width, 1024);
    EXPECT_EQ(plat::testing::ReadFullScreen().width, 0);

    // Activation brings back the display mode but not the surfaces: the primary stays lost until
    // Restore, which succeeds now that the mode fits again. Restore returns the memory and not its
    // contents, so the fill with 7 has to be drawn anew.
    plat::testing::ActivateWindow(window);
    Pump();
    EXPECT_EQ(plat::testing::ReadDirectDraw().width, 640) << "the program's mode is back";
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(primary->IsLost(), DD_OK);
    const auto picture = plat::testing::ReadFullScreen();
    ASSERT_EQ(picture.width, 640);
    EXPECT_EQ(picture.At(5, 5), plat::testing::Rgb(0, 0, 0)) << "its pixels were lost";

    video->Release();
    system->Release();
    primary->Release();
    EXPECT_EQ(plat::testing::ReadDirectDraw().surfaces, 0) << "the back buffer went with it";
}

// The full screen's fingerprint under DirectDraw: the same while the primary's pixels and
// colours stay, another after a copy onto it or a palette change, and nothing while the program
// is switched away.
TEST_F(FakeDirectDraw, TheFullScreenStampFollowsThePrimarysPixelsAndPalette) {
    HWND window = MakeShown(0, 0, 640, 480);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
    // The exclusive level and a mode are not enough for a stamp; there must be a primary to show.
    EXPECT_FALSE(plat::detail::FullScreenStamp()) << "no primary yet";
    auto d = Description(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
    const auto first = plat::detail::FullScreenStamp();
    ASSERT_TRUE(first);
    EXPECT_EQ(plat::detail::FullScreenStamp(), first) << "nothing changed";

    // Palette indices match the 8-bit mode, which BltFast needs because it does not convert
    // between formats.
    IDirectDrawSurface* system =
        Offscreen(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, true);
    DDBLTFX fill;
    fill.dwSize = kBltFxSize;
    fill.dwFillColor = 5;
    ASSERT_EQ(system->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
    ASSERT_EQ(primary->BltFast(16, 16, system, nullptr, 0), DD_OK);
    const auto copied = plat::detail::FullScreenStamp();
    EXPECT_NE(copied, first) << "a copy onto the primary";
    // Writing equal pixels again must keep the stamp, so it has to follow the contents and not
    // count the writes.
    ASSERT_EQ(primary->BltFast(16, 16, system, nullptr, 0), DD_OK);
    EXPECT_EQ(plat::detail::FullScreenStamp(), copied) << "the same copy again";

    PALETTEENTRY colours[256] = {};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, colours, &palette, nullptr),
              DD_OK);
    ASSERT_EQ(primary->SetPalette(palette), DD_OK);
    // Taken after the palette is attached, so that the comparison below sees the changed entry and
    // not the attaching.
    const auto paletted = plat::detail::FullScreenStamp();
    // Index 5 is what the copied square holds, so this recolours pixels on the screen. SetEntries
    // on the attached palette is enough; the primary does not need SetPalette again.
    colours[5] = {200, 10, 10, 0};
    ASSERT_EQ(palette->SetEntries(0, 0, 256, colours), DD_OK);
    EXPECT_NE(plat::detail::FullScreenStamp(), paletted) << "a colour of the palette";

    plat::testing::SwitchToOtherProgram();
    Pump();
    EXPECT_FALSE(plat::detail::FullScreenStamp()) << "switched away";
    palette->Release();
    system->Release();
    primary->Release();
}

TEST_F(FakeDirectDraw, CopiesKeepToTheirRectanglesAndFormats) {
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    auto d = Description(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    IDirectDrawSurface* primary = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &primary, nullptr), DDERR_NOEXCLUSIVEMODE)
        << "a flipping primary needs the exclusive level";
    d = Description(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
    ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
    const DWORD system = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* small = Offscreen(4, 2, system, true);
    IDirectDrawSurface* big = Offscreen(8, 4, system, true);
    ASSERT_TRUE(small && big);

    DDSURFACEDESC locked;
    locked.dwSize = kSurfaceDescSize;
    ASSERT_EQ(small->Lock(nullptr, &locked, 0, nullptr), DD_OK);
    // The rows are 4 bytes wide but 32 apart, so the second row starts at pixels + 32. Code that
    // steps by the width would write into the padding.
    EXPECT_EQ(locked.lPitch, 32) << "rows start on 32-byte boundaries";
    EXPECT_EQ(small->Lock(nullptr, &locked, 0, nullptr), DDERR_SURFACEBUSY);
    // The address is read after the refused second lock, so a failed Lock must leave the record as
    // the first one filled it.
    auto* pixels = static_cast<BYTE*>(locked.lpSurface);
    // The top row becomes 1, 2, 3, 4 and the bottom row 5, 6, 7, 8, so any pixel can be traced to
    // its source after the scaling.
    for (int i = 0; i < 4; ++i) {
        pixels[i] = static_cast<BYTE>(1 + i);
        pixels[32 + i] = static_cast<BYTE>(5 + i);
    }
    ASSERT_EQ(small->Unlock(pixels), DD_OK);
    EXPECT_EQ(small->Unlock(pixels), DDERR_NOTLOCKED);

    const RECT inside{0, 0, 4, 2}, outside{2, 0, 6, 2};
    // The copy would end at 1022 + 4 = 1026, past the 1024 columns of the desktop. It is refused
    // whole, not clipped.
    EXPECT_EQ(primary->BltFast(1022, 0, small, &inside, 0), DDERR_INVALIDRECT);
    // Here the target has room, but the source rectangle ends at column 6 of a surface 4 wide.
    EXPECT_EQ(big->BltFast(0, 0, small, &outside, 0), DDERR_INVALIDRECT);
    EXPECT_EQ(primary->BltFast(0, 0, small, &inside, 0), DDERR_INVALIDPIXELFORMAT)
        << "an 8-bit surface on the 32-bit desktop";
    // Scaled: every pixel twice in each direction.
    const RECT target{0, 0, 8, 4};
    ASSERT_EQ(big->Blt(&target, small, &inside, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(big->Lock(nullptr, &locked, 0, nullptr), DD_OK);
    pixels = static_cast<BYTE*>(locked.lpSurface);
    // Column 3 of row 0 comes from source column 3 / 2 = 1 in row 0, which holds 2. Below, column
    // 7 of row 3 comes from source column 3 in row 1, which holds 8.
    EXPECT_EQ(pixels[0 * 32 + 3], 2);
    EXPECT_EQ(pixels[3 * 32 + 7], 8);
    big->Unlock(pixels);

    auto wrong = Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, system, 4, 4);
    // The size field tells which form of the record the caller uses, so a wrong one is refused
    // even though the other fields are valid.
    wrong.dwSize = 100;
    IDirectDrawSurface* none = nullptr;
    EXPECT_EQ(dd->CreateSurface(&wrong, &none, nullptr), DDERR_INVALIDPARAMS)
        << "a record of another form";
    big->Release();
    small->Release();
    primary->Release();
}

TEST_F(FakeDirectDraw, TheNamedCallFailsAndSurfacesOutliveTheirObjectWithoutADevice) {
    // The number picks which call fails, counted from 1: the first succeeds, the second gives the
    // error, and the third succeeds again.
    plat::testing::FailDisplayCall("SetDisplayMode", 2, DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 8), DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
    // The call that was made to fail is counted too.
    EXPECT_EQ(plat::testing::DisplayCallCount("SetDisplayMode"), 3);
    // This refusal is not the planned one, which is used up: the fake does not offer 512 by 384.
    EXPECT_EQ(dd->SetDisplayMode(512, 384, 8), DDERR_INVALIDMODE);

    IDirectDrawSurface* s = Offscreen(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    IDirectDrawPalette* palette = nullptr;
    const PALETTEENTRY entries[256] = {};
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &palette, nullptr),
              DD_OK);
    dd->Release();
    // Keeps TearDown from releasing the object a second time.
    dd = nullptr;
    EXPECT_FALSE(plat::testing::ReadDirectDraw().modeSet) << "the desktop's mode came back";
    DDSURFACEDESC d;
    d.dwSize = kSurfaceDescSize;
    // Even a system memory surface reports itself lost here, though it survives a mere switch to
    // another program. The pointer itself stays valid, so the holder can and must still release
    // it.
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(palette->SetEntries(0, 0, 1, entries), DDERR_GENERIC);
    s->Release();
    palette->Release();
    const auto state = plat::testing::ReadDirectDraw();
    // The counts come down to zero although the surface and the palette were released after the
    // object that made them.
    EXPECT_EQ(state.objects + state.surfaces + state.palettes, 0);
}

} // namespace
