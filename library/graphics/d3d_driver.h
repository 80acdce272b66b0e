// CD3DDriver, the Direct3D driver at 640 x 480 over a 320 x 240 image: the DirectDraw device
// with 3D (an add-on 3D adapter first), the hardware Direct3D driver that renders at the
// display's depth, the render surface (a separate 320 x 240 surface shown by a doubling blit,
// or the back buffer of a flipping primary), its Z-buffer, the device, the viewport with a
// black background, and the execution of one execute buffer per scene.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/lockable.h"
#include "core/resource_id.h"
#include "graphics/ddraw_driver.h"
#include "plat/d3d.h"

// Gives back a Direct3D or DirectDraw interface once; the pointer is left null.
template <typename T> void ReleaseOnce(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Lets list resources tell the Direct3D driver in force when their images come and go; every
// Direct3D driver installs it.
void InstallListImagesHook();

// The device's maker of kinds 8 (full screen) and 10 (windowed).
CGraphicsDriver* MakeDirect3DDriver(std::int32_t kind, std::int32_t pixelMode, CSize size);

// A texture surface of the display's 16-bit format (masks red, green, blue), in system memory
// for filling or in video memory (taken at the first load) for drawing.
plat::DDSURFACEDESC TextureDescription(int width, int height, const std::uint32_t* masks,
                                       bool video);

// The driver's globals; the game's views set several of them before drawing.
extern std::int32_t D3DClearTarget;      // the frame clears the render target first
extern std::int32_t D3DSubmitOrder;      // 1: opaque buffer first; 0: semi-transparent first
extern std::int32_t D3DDepthCounter;     // depth number of the next primitive (z = n x 0.0001)
extern std::int32_t D3DDepthStep;        // added to the counter after each primitive
extern std::int32_t D3DScenePass;        // 1 while the 3D scene is drawn, 0 for overlays
extern std::int32_t D3DTargetCleared;    // the render target was cleared in this frame
extern std::int32_t D3DAppendsSuspended; // the surfaces are lost: no primitives are taken

// In the launcher's build of the library a texture is released only from a loaded slot (a lost
// one is released as an image) and every release is written on cdebug; the launcher sets
// this at start-up, and the library's set-up form has it on whatever it holds.
extern std::int32_t D3DLauncherRelease;

// Slot states of the Direct3D driver's textures (its images keep the base driver's).
namespace TextureState {
constexpr std::uint32_t kRegistered = 4;
constexpr std::uint32_t kLost = 6; // lost with the surfaces, kept in the used chain to reload
constexpr std::uint32_t kLoaded = 9;
} // namespace TextureState

// The data state of a resource whose data lives in a Direct3D texture of the driver.
constexpr std::uint32_t kTextureDataState = 4;

// A slot of the Direct3D driver's pages: an image slot, and for a texture its handle on the
// device (the slot's word, 0 none), its size in texels and the video-memory texture.
struct CD3DTextureSlot : CImageSlot {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    plat::IDirect3DTexture* texture = nullptr;
    plat::IDirectDrawSurface* surface = nullptr;
};

// What one upload made: the texture's handle on the device (0: a texture without an image),
// its size in texels and the video-memory texture, which the holder then owns. Nothing is
// held after a failure.
struct CD3DHeldTexture {
    bool held = false;
    plat::D3DTEXTUREHANDLE handle = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    plat::IDirect3DTexture* texture = nullptr;
    plat::IDirectDrawSurface* surface = nullptr;
};

// An image page whose slots can hold textures.
class CD3DTexturePage : public CDriverImagePage {
public:
    CD3DTexturePage() { m_slotSize = sizeof(CD3DTextureSlot); }
    CMEM* MakeSlots(std::uint32_t count) override { return MakeSlotsOf<CD3DTextureSlot>(count); }
    template <typename F> bool WithTexture(std::int32_t i, F&& function) {
        return WithSlot<CD3DTextureSlot>(i, std::forward<F>(function));
    }
    // Every texture of the used chain is marked lost and unloaded; it stays in the chain.
    void LoseTextures();
    // Every lost texture is loaded, and so uploaded, again.
    void RestoreTextures();
    // The set-up programs' form: only TXTR textures are lost, their Direct3D objects given
    // back before they unload; and the slots still marked lost are loaded again.
    void LoseSetUpTextures();
    void RestoreSetUpTextures();
    // Copies the other page's slots; the textures copied with them are this page's from then
    // on, and the other page's slots let go of them.
    void CopyFrom(CResourcePage& other) override;
    // Gives back every texture still held in a slot (the driver is going).
    void ReleaseTextures();
};

// One Direct3D driver the enumeration reported.
struct DriverRecord {
    char name[30];
    char description[50];
    plat::D3DDEVICEDESC device; // hardware description when it has a colour model, else emulation
    plat::GUID guid;
    std::int32_t hardware;
    std::int32_t perspective;
    std::int32_t zbuffer; // lists a Z-buffer depth
};

class CD3DExecuteBuffer;
class CListResource;
class CZrleResource;

// A surface with a Direct3D device of its own, into which the off-screen page is drawn, and
// which polygons then sample as a texture. Its pixels are never locked: only the device writes
// them.
class CD3DBitmap : public CDDBitmap {
public:
    CD3DBitmap() : CDDBitmap(nullptr) {}
    // Deletes the execute buffer and gives back the viewport, the device and the surface.
    ~CD3DBitmap() override;
    std::int32_t Lock(std::uint32_t) override { return 1; }
    std::int32_t Unlock(std::uint32_t) override { return 1; }
    void SetInterfaces(plat::IDirectDrawSurface* made, plat::IDirect3DDevice* madeDevice,
                       plat::IDirect3DViewport* madeViewport, CD3DExecuteBuffer* madeBuffer);

    plat::IDirect3DDevice* device = nullptr;
    plat::IDirect3DViewport* viewport = nullptr;
    CD3DExecuteBuffer* buffer = nullptr;
    // The surface's texture handle on the driver's device, kept at every GetOffscreenTextureHandle
    // so that a polygon naming the surface finds it; 0 before the first.
    plat::D3DTEXTUREHANDLE textureHandle = 0;
};

class CD3DDriver : public CDDrawDriver {
public:
    // Ready when every step of the construction succeeded; each failure is reported on cerr,
    // except a missing DirectDrawEnumerateA and a choice of a software driver.
    CD3DDriver(std::int32_t pixelMode, CSize size, std::int32_t fullScreen);
    ~CD3DDriver() override;

    std::int32_t NeedsReconversion(const CGraphicsDriver& driver, std::int32_t mode) override;
    std::int32_t SetPalette(const PaletteEntry* entries) override;
    // 0 on the first call, 1 on every later one.
    std::int32_t HasPalette() override;
    // The device, the Z-buffer, the viewport and the execute buffers belong to the render
    // surface of this mode: another mode is refused (the game switches drivers instead).
    std::int32_t SetPixelMode(std::int32_t mode) override;
    CSize GetScreenSize() override { return {320, 240}; }
    std::int32_t CreatePrimary() override { return CreateSurfaces(); }

    // ---- frames, 2D mode, surface loss and bitmaps ----
    // Flag 0: a bitmap over the render surface, which every such bitmap shares; otherwise a
    // CD3DBitmap with its own device, viewport and execute buffer. None after a failure, with
    // whatever was made for it given back.
    CDeviceBitmap* CreateBitmap(CDriverContext* context, BitmapFormat& format,
                                std::int32_t topLevel) override;
    // Submits both buffers in the submission order and shows the frame (2D mode: empties them
    // and shows nothing); the depth counter restarts at 257. Nothing while the surfaces are lost.
    void FlushFrame() override;
    // Publishes the driver's two buffers (the bitmap's one in bitmap mode) for the renderers
    // until the last EndPrimitives.
    void BeginPrimitives() override;
    void EndPrimitives() override;
    void LoseSurfaces() override;
    void RestoreSurfaces() override;
    // 2D mode binds the software primitives; leaving it binds the Direct3D ones again.
    void Set2DMode(std::int32_t flag) override;
    std::int32_t Is2DMode() override { return m_2DMode; }
    // The first BeginFrame after the frame was shown clears the render target (when
    // D3DClearTarget is set); later ones clear nothing.
    void BeginFrame() override;
    void EndFrame() override;
    // The DirectDraw driver's binding, then, outside 2D mode, the Direct3D renderers.
    void BindPrimitives() override;
    // The render surface onto the primary: doubled, or centred when the adapter cannot
    // stretch; then the Z-buffer is cleared for the next frame.
    void CopyToDisplay();
    // Drawing goes into the bitmap: its device, its viewport and its one buffer for both kinds
    // of primitive, until RestoreDevice.
    void SelectBitmapDevice(CD3DBitmap& bitmap);
    void RestoreDevice(CD3DBitmap& bitmap);
    // The bitmap surface's texture handle on the current device, kept as the last off-screen
    // handle; 0 after a failure message.
    plat::D3DTEXTUREHANDLE GetOffscreenTextureHandle(plat::IDirectDrawSurface* surface);
    std::int32_t BitmapMode() const { return m_bitmapMode; }
    plat::D3DTEXTUREHANDLE LastOffscreenHandle() const { return m_lastOffscreenHandle; }

    // ---- steps of construction ----
    std::int32_t FindDevice();
    std::int32_t ChooseDriver();
    std::int32_t CreateSurfaces();
    std::int32_t CreatePalette();
    std::int32_t CreateZBuffer();
    std::int32_t CreateDevice();
    std::int32_t TestTextureLoad();
    std::int32_t CreateViewport();
    // The opaque and the semi-transparent buffer, each executed once so that its initial
    // states reach the device.
    std::int32_t CreateExecuteBuffers();

    // ---- the texture pages ----
    CResourcePage** AllocPages(std::uint16_t count) override;
    bool RegisterResource(CDriverResource& resource, ResourceData& out) override;
    void PrepareResource(ResourceData& out, CDriverResource& resource, const ResourceData& data,
                         std::uint32_t& size) override;
    bool ReleaseResource(ResourceId id, CMEM* data) override;
    void ConvertResource(ResourceData& out, CDriverResource& resource,
                         const ResourceData& data) override;
    // Uploads a TXTR or ZRLE resource into a video-memory texture held by its slot, unloading
    // the least recently drawn images while video memory is short. 1, or 0 after a failure
    // message. The slot keeps handle 0 when nothing more could be unloaded.
    std::int32_t LoadTexture(CDriverResource& resource, const ResourceData& data);
    // The images of a list (glyphs, pointer frames) have no slot: each is uploaded by the same
    // road into a texture the driver holds for it until the list unloads, the surfaces are
    // lost or the driver goes. An image drawn while it has none is uploaded then.
    void LoadListImages(CListResource& list);
    void ReleaseListImages(CListResource& list);
    // 1 when the list image is held with a texture of its own after this call.
    std::int32_t LoadListImage(CZrleResource& image);
    // The page of a resource id, or null.
    CD3DTexturePage* TexturePage(ResourceId id) const;
    // The texture size recorded in the id's slot (0 while none is); false when the id's page
    // has no slots.
    bool RecordedTextureSize(ResourceId id, std::int32_t& width, std::int32_t& height) const;
    // The same for an image with an id or of a list; false when it has no texture size.
    bool RecordedTextureSize(CZrleResource& image, std::int32_t& width, std::int32_t& height);

    void ClearZBuffer();
    // The set-up programs' form of the surface loss and restore: the textures only, and the
    // surfaces restored when the next scene is executed.
    void LoseSetUpSurfaces();
    void RestoreSetUpSurfaces();
    std::int32_t RestorePending() const { return m_restorePending; }
    // The handle on the device of the texture a resource id names, stamping the image as
    // drawn now; 0 while it is missing, not ready or holds no texture.
    plat::D3DTEXTUREHANDLE TextureHandleFor(ResourceId id);
    // The same for an image with an id or of a list (uploading a list image that has no
    // texture yet).
    plat::D3DTEXTUREHANDLE TextureHandleFor(CZrleResource& image);
    // Executes one Direct3D buffer in a scene of its own; 0 when the Execute failed. Nothing is
    // drawn in 2D mode or while the surfaces are lost.
    std::int32_t ExecuteScene(plat::IDirect3DExecuteBuffer* buffer);

    plat::IDirect3DDevice* Device() const { return m_device; }
    plat::IDirect3DViewport* Viewport() const { return m_viewport; }
    plat::IDirectDrawSurface* ZBuffer() const { return m_zbuffer; }
    const plat::D3DDEVICEDESC& DeviceDescription() const { return m_description; }
    CD3DExecuteBuffer* OpaqueBuffer() const { return m_opaque; }
    CD3DExecuteBuffer* TransparentBuffer() const { return m_transparent; }
    const DriverRecord* Chosen() const {
        return m_recordCount > 0 ? &m_records[m_chosen] : nullptr;
    }

    // Texture sides by image side, 0 to 256 (images beyond 256 are cut to 256).
    std::uint16_t TextureSizeTable[257] = {};
    // Options.
    std::int32_t textureWidth = 4;
    std::int32_t stipple = 0;
    std::int32_t noZWrite = 0;
    std::int32_t smooth = 0;
    std::int32_t extra = 0;

    std::uint32_t masks[3] = {}; // red, green, blue of the display
    std::int32_t shifts[3] = {}; // highest bit of the mask plus 1, minus 8
    std::int32_t zbufferInVideo = 0;
    std::int32_t renderInVideo = 0;
    std::int32_t eightBit = 0;

    static constexpr std::int32_t kMaxRecords = 256;

private:
    static plat::HRESULT OnDriver(plat::GUID* guid, char* description, char* name,
                                  plat::D3DDEVICEDESC* hardware, plat::D3DDEVICEDESC* emulation,
                                  void* context);
    static plat::BOOL OnDevice(plat::GUID* guid, char* description, char* name, void* context);
    void ReadOptions();
    void ReleaseDirect3D();
    // Uploads the image into a new video-memory texture left in made; 1, or 0 after a failure
    // message. The caller holds the driver's lock.
    std::int32_t UploadTexture(CDriverResource& resource, const ResourceData& data,
                               CD3DHeldTexture& made);
    // Gives back every list image's texture.
    void ReleaseListImageTextures();
    // The texture's handle on the device drawing now; 0 for none, or after a failure message.
    plat::D3DTEXTUREHANDLE HandleOnDevice(plat::IDirect3DTexture* texture);

    // Taken by ExecuteScene, by the texture upload (which may run on the file thread) and by
    // TextureHandleFor. Lock order: this lock first, then an image page's lock, then a
    // resource's lock; an upload that unloads older images takes theirs under this one.
    CLockable m_lock;
    CD3DExecuteBuffer* m_opaque = nullptr;
    CD3DExecuteBuffer* m_transparent = nullptr;
    plat::IDirectDrawSurface* m_zbuffer = nullptr;
    std::int32_t m_restorePending = 0; // the set-up form restores the surfaces at the next scene
    plat::IDirect3D* m_d3d = nullptr;
    plat::IDirect3DDevice* m_device = nullptr;
    plat::IDirect3DViewport* m_viewport = nullptr;
    plat::IDirect3DMaterial* m_material = nullptr;
    plat::D3DMATERIALHANDLE m_materialHandle = 0;
    plat::D3DDEVICEDESC m_description;
    std::int32_t m_recordCount = 0;
    std::int32_t m_chosen = 0;
    DriverRecord m_records[kMaxRecords] = {};
    std::int32_t m_paletteSet = 0;
    std::int32_t m_2DMode = 0;
    std::int32_t m_bitmapMode = 0;
    std::int32_t m_primitiveLocks = 0;
    plat::IDirect3DDevice* m_savedDevice = nullptr;
    plat::IDirect3DViewport* m_savedViewport = nullptr;
    CD3DExecuteBuffer* m_savedOpaque = nullptr;
    CD3DExecuteBuffer* m_savedTransparent = nullptr;
    plat::D3DTEXTUREHANDLE m_lastOffscreenHandle = 0;
    plat::DDCAPS m_caps;
    plat::DirectDrawEnumerateProc m_enumerate = nullptr;
    std::vector<plat::IDirectDrawSurface*> m_extraSurfaces; // made by "extra", never used
    plat::HRESULT m_findFailure = plat::DD_OK;
    // The textures of list images, under the driver's lock; an image whose upload failed is
    // held without one, so that it is not tried again at every draw.
    std::unordered_map<const CZrleResource*, CD3DHeldTexture> m_listImages;
};
