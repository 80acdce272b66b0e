// Direct3D's execute-buffer interface: the Direct3D object reached from a DirectDraw object,
// the device that draws into a 3D surface, viewports, materials, textures and execute buffers.
//
// The records that travel inside an execute buffer are laid out byte for byte, since programs
// write them into the buffer's memory. The records passed by address carry a size field, as
// the DirectDraw ones do; another size is refused with DDERR_INVALIDPARAMS. Handles of
// textures and materials are numbers the device hands out, never addresses.
#pragma once

#include <cstdint>

#include "plat/ddraw.h"

namespace plat {

extern const GUID IID_IDirect3D;
extern const GUID IID_IDirect3DTexture;

using D3DCOLOR = DWORD; // 0xAARRGGBB
using D3DVALUE = float;
using D3DTEXTUREHANDLE = DWORD;
using D3DMATERIALHANDLE = DWORD;

// ---- Records inside an execute buffer -------------------------------------------------------

// A transformed and lit vertex: screen position, depth (0 near to 1 far), colours, texel.
struct D3DTLVERTEX {
    D3DVALUE sx = 0;
    D3DVALUE sy = 0;
    D3DVALUE sz = 0;
    D3DVALUE rhw = 0;
    D3DCOLOR color = 0;
    D3DCOLOR specular = 0;
    D3DVALUE tu = 0;
    D3DVALUE tv = 0;
};
static_assert(sizeof(D3DTLVERTEX) == 32);

// The header of an instruction: wCount records of bSize bytes follow it.
struct D3DINSTRUCTION {
    BYTE bOpcode = 0;
    BYTE bSize = 0;
    WORD wCount = 0;
};
static_assert(sizeof(D3DINSTRUCTION) == 4);

constexpr BYTE D3DOP_POINT = 1;
constexpr BYTE D3DOP_LINE = 2;
constexpr BYTE D3DOP_TRIANGLE = 3;
constexpr BYTE D3DOP_STATERENDER = 8;
constexpr BYTE D3DOP_PROCESSVERTICES = 9;
constexpr BYTE D3DOP_EXIT = 11;
constexpr BYTE D3DOP_SETSTATUS = 14;

struct D3DTRIANGLE {
    WORD v1 = 0;
    WORD v2 = 0;
    WORD v3 = 0;
    WORD wFlags = 0;
};
static_assert(sizeof(D3DTRIANGLE) == 8);

struct D3DLINE {
    WORD v1 = 0;
    WORD v2 = 0;
};
static_assert(sizeof(D3DLINE) == 4);

struct D3DPOINT {
    WORD wCount = 0;
    WORD wFirst = 0;
};
static_assert(sizeof(D3DPOINT) == 4);

struct D3DSTATE {
    DWORD dwState = 0;
    DWORD dwValue = 0;
};
static_assert(sizeof(D3DSTATE) == 8);

// Render states a STATERENDER instruction sets. The device keeps every one; those that decide
// how primitives are drawn are the texture handle, shading, the Z test and write, blending,
// stippled alpha, magnification and texture blending.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREHANDLE = 1,
    D3DRENDERSTATE_ANTIALIAS,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE,
    D3DRENDERSTATE_WRAPU,
    D3DRENDERSTATE_WRAPV,
    D3DRENDERSTATE_ZENABLE,
    D3DRENDERSTATE_FILLMODE,
    D3DRENDERSTATE_SHADEMODE,
    D3DRENDERSTATE_ZWRITEENABLE,
    D3DRENDERSTATE_TEXTUREMAG,
    D3DRENDERSTATE_SRCBLEND,
    D3DRENDERSTATE_DESTBLEND,
    D3DRENDERSTATE_TEXTUREMAPBLEND,
    D3DRENDERSTATE_CULLMODE,
    D3DRENDERSTATE_ZFUNC,
    D3DRENDERSTATE_DITHERENABLE,
    D3DRENDERSTATE_BLENDENABLE,
    D3DRENDERSTATE_SPECULARENABLE,
    D3DRENDERSTATE_STIPPLEDALPHA,
    D3DRENDERSTATE_COUNT // one past the last
};

constexpr DWORD D3DSHADE_FLAT = 1;
constexpr DWORD D3DSHADE_GOURAUD = 2;
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DCMP_LESSEQUAL = 4;
constexpr DWORD D3DTBLEND_MODULATE = 2;
constexpr DWORD D3DFILL_SOLID = 3;
constexpr DWORD D3DFILTER_NEAREST = 1;
constexpr DWORD D3DFILTER_LINEAR = 2;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;

constexpr DWORD D3DPROCESSVERTICES_COPY = 2;

// Copies dwCount vertices of the buffer from wStart to the device's vertex list at wDest.
struct D3DPROCESSVERTICES {
    DWORD dwFlags = 0;
    WORD wStart = 0;
    WORD wDest = 0;
    DWORD dwCount = 0;
    DWORD dwReserved = 0;
};
static_assert(sizeof(D3DPROCESSVERTICES) == 16);

struct D3DRECT {
    LONG x1 = 0;
    LONG y1 = 0;
    LONG x2 = 0;
    LONG y2 = 0;
};

constexpr DWORD D3DSETSTATUS_STATUS = 1;
constexpr DWORD D3DSETSTATUS_EXTENTS = 2;
constexpr DWORD D3DSTATUS_CLIPINTERSECTIONALL = 0x1FFF000;

struct D3DSTATUS {
    DWORD dwFlags = 0;
    DWORD dwStatus = 0;
    D3DRECT drExtent;
};
static_assert(sizeof(D3DSTATUS) == 24);

// ---- Records passed by address --------------------------------------------------------------

constexpr DWORD D3DCOLOR_MONO = 1;
constexpr DWORD D3DCOLOR_RGB = 2;
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;

// Render and Z-buffer depths are DDBD flags.
constexpr DWORD DDBD_1 = 0x4000;
constexpr DWORD DDBD_2 = 0x2000;
constexpr DWORD DDBD_4 = 0x1000;
constexpr DWORD DDBD_8 = 0x800;
constexpr DWORD DDBD_16 = 0x400;
constexpr DWORD DDBD_24 = 0x200;
constexpr DWORD DDBD_32 = 0x100;

struct D3DPRIMCAPS {
    DWORD dwTextureCaps = 0;
};

// What a Direct3D driver can do. Its size field holds 172.
struct D3DDEVICEDESC {
    DWORD dwSize = 0;
    DWORD dcmColorModel = 0; // D3DCOLOR_MONO, D3DCOLOR_RGB; 0 for none (no hardware)
    DWORD dwDevCaps = 0;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth = 0;
    DWORD dwDeviceZBufferBitDepth = 0;
    DWORD dwMaxBufferSize = 0; // bytes of an execute buffer; 0 no limit
    DWORD dwMaxVertexCount = 0;
};
constexpr DWORD kDeviceDescSize = 172;

constexpr DWORD D3DDEB_BUFSIZE = 1;

// An execute buffer's description: the size asked for, and the memory while it is locked.
// Its size field holds 20.
struct D3DEXECUTEBUFFERDESC {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwCaps = 0;
    DWORD dwBufferSize = 0;
    void* lpData = nullptr;
};
constexpr DWORD kExecuteBufferDescSize = 20;

// Where in an execute buffer the vertices and the instructions stand. Its size field holds 48.
struct D3DEXECUTEDATA {
    DWORD dwSize = 0;
    DWORD dwVertexOffset = 0;
    DWORD dwVertexCount = 0;
    DWORD dwInstructionOffset = 0;
    DWORD dwInstructionLength = 0;
    DWORD dwHVertexOffset = 0;
    D3DSTATUS dsStatus;
};
constexpr DWORD kExecuteDataSize = 48;

// Its size field holds 44.
struct D3DVIEWPORT {
    DWORD dwSize = 0;
    DWORD dwX = 0;
    DWORD dwY = 0;
    DWORD dwWidth = 0;
    DWORD dwHeight = 0;
    D3DVALUE dvScaleX = 0;
    D3DVALUE dvScaleY = 0;
    D3DVALUE dvMaxX = 0;
    D3DVALUE dvMaxY = 0;
    D3DVALUE dvMinZ = 0;
    D3DVALUE dvMaxZ = 0;
};
constexpr DWORD kViewportSize = 44;

struct D3DCOLORVALUE {
    D3DVALUE r = 0;
    D3DVALUE g = 0;
    D3DVALUE b = 0;
    D3DVALUE a = 0;
};

// Its size field holds 80. The diffuse colour is what a background material clears to.
struct D3DMATERIAL {
    DWORD dwSize = 0;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    D3DVALUE power = 0;
    D3DTEXTUREHANDLE hTexture = 0;
    DWORD dwRampSize = 0;
};
constexpr DWORD kMaterialSize = 80;

constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;
constexpr DWORD D3DEXECUTE_UNCLIPPED = 2;

constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// ---- Interfaces -----------------------------------------------------------------------------

class IDirect3DDevice;

class IDirect3DTexture {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Copies the source texture's texels and colour key into this one; a texture made with
    // DDSCAPS_ALLOCONLOAD takes its video memory here.
    virtual HRESULT Load(IDirect3DTexture* source) = 0;
    // The texture's handle on the device, valid while both live.
    virtual HRESULT GetHandle(IDirect3DDevice* device, D3DTEXTUREHANDLE* handle) = 0;

protected:
    ~IDirect3DTexture() = default;
};

class IDirect3DMaterial {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL* material) = 0;
    virtual HRESULT GetHandle(IDirect3DDevice* device, D3DMATERIALHANDLE* handle) = 0;

protected:
    ~IDirect3DMaterial() = default;
};

class IDirect3DViewport {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT* viewport) = 0;
    // The material whose diffuse colour D3DCLEAR_TARGET clears to.
    virtual HRESULT SetBackground(D3DMATERIALHANDLE material) = 0;
    // Clears the rectangles of the device's surface (cut to it): the target to the background,
    // the Z-buffer to the far value.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags) = 0;

protected:
    ~IDirect3DViewport() = default;
};

class IDirect3DExecuteBuffer {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The buffer's memory and size, until Unlock.
    virtual HRESULT Lock(D3DEXECUTEBUFFERDESC* description) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT SetExecuteData(const D3DEXECUTEDATA* data) = 0;

protected:
    ~IDirect3DExecuteBuffer() = default;
};

class IDirect3DDevice {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) = 0;
    virtual HRESULT AddViewport(IDirect3DViewport* viewport) = 0;
    virtual HRESULT CreateExecuteBuffer(const D3DEXECUTEBUFFERDESC* description,
                                        IDirect3DExecuteBuffer** buffer, void* outer) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Draws what the buffer's execute data says into the device's surface; only inside a
    // scene, with a viewport added to the device. A buffer whose instructions, records or
    // vertex indices leave its execute data draws nothing and fails.
    virtual HRESULT Execute(IDirect3DExecuteBuffer* buffer, IDirect3DViewport* viewport,
                            DWORD flags) = 0;

protected:
    ~IDirect3DDevice() = default;
};

// One Direct3D driver: its GUID, description, name, and what its hardware and its emulation
// can do. Answer D3DENUMRET_OK to hear of the next one.
using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, char* description, char* name,
                                             D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                                             void* context);

class IDirect3D {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) = 0;
    virtual HRESULT CreateViewport(IDirect3DViewport** viewport, void* outer) = 0;
    virtual HRESULT CreateMaterial(IDirect3DMaterial** material, void* outer) = 0;

protected:
    ~IDirect3D() = default;
};

} // namespace plat
