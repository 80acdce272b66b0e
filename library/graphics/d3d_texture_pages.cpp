// The Direct3D driver's resource pages: TXTR and ZRLE resources become video-memory Direct3D
// textures held in their slots, uploaded when their data arrives and retried after unloading
// the least recently drawn images while video memory is short; the other images keep the base
// driver's handling.
#include <algorithm>
#include <mutex>

#include "core/memory_handle.h"
#include "core/output_stream.h"
#include "core/resource_manager.h"
#include "core/resource_types.h"
#include "core/subsystem.h"
#include "graphics/d3d_driver.h"
#include "graphics/d3d_texture_fill.h"
#include "graphics/palette.h"

std::int32_t D3DLauncherRelease = 0;

namespace {

constexpr plat::HRESULT kOutOfMemory = static_cast<plat::HRESULT>(0x8007000Eu);
// Images wider or taller than this are cut to it: it is the largest texture side.
constexpr std::int32_t kLargestSide = 256;

std::int32_t SlotIndex(ResourceId id) {
    return static_cast<std::int32_t>(ResourceEntry(id)) - 1;
}

bool IsTexture(std::uint32_t type) {
    return type == ResourceType::kTexture || type == ResourceType::kZrle;
}

bool IsTexture(CMEM* handle) {
    CResource* r = handle ? ResourceOf(handle) : nullptr;
    return r && IsTexture(r->Type());
}

// The image's own size in texels.
void ImageSize(CDriverResource& resource, std::int32_t& width, std::int32_t& height) {
    if (resource.Type() == ResourceType::kTexture) {
        auto& t = static_cast<CTextureResource&>(resource);
        width = t.Width();
        height = t.Height();
    } else {
        auto& z = static_cast<CZrleResource&>(resource);
        width = z.Width();
        height = z.Height();
    }
}

// The objects of one upload; those still held when it ends are released.
struct Upload {
    plat::IDirectDrawSurface* source = nullptr;
    plat::IDirect3DTexture* from = nullptr;
    plat::IDirectDrawSurface* dest = nullptr;
    plat::IDirect3DTexture* to = nullptr;
    Upload() = default;
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;
    ~Upload() {
        ReleaseOnce(from);
        ReleaseOnce(source);
        ReleaseOnce(to);
        ReleaseOnce(dest);
    }
};

} // namespace

// ---- pages ---------------------------------------------------------------------------------

void CD3DTexturePage::LoseTextures() {
    std::vector<CMEM*> chained(m_count);
    chained.resize(Chained(chained.data(), m_count));
    for (CMEM* handle : chained) {
        if (!IsTexture(handle)) continue;
        CResource* texture = ResourceOf(handle);
        SetState(SlotIndex(texture->Id()), TextureState::kLost);
        texture->Unload();
    }
}

void CD3DTexturePage::RestoreTextures() {
    std::vector<CMEM*> chained(m_count);
    chained.resize(Chained(chained.data(), m_count));
    for (CMEM* handle : chained) {
        if (!IsTexture(handle)) continue;
        CResource* texture = ResourceOf(handle);
        if (StateOf(SlotIndex(texture->Id())) == TextureState::kLost) texture->LoadNow();
    }
}

void CD3DTexturePage::CopyFrom(CResourcePage& other) {
    CDriverImagePage::CopyFrom(other);
    auto* theirs = dynamic_cast<CD3DTexturePage*>(&other);
    if (theirs == nullptr) return;
    for (std::uint32_t i = 0; i < std::min(Count(), theirs->Count()); ++i) {
        const auto slot = static_cast<std::int32_t>(i);
        plat::IDirect3DTexture* mine = nullptr;
        WithTexture(slot, [&](CD3DTextureSlot& s) { mine = s.texture; });
        theirs->WithTexture(slot, [&](CD3DTextureSlot& s) {
            if (s.texture != mine) return;
            s.texture = nullptr;
            s.surface = nullptr;
        });
    }
}

void CD3DTexturePage::ReleaseTextures() {
    for (std::uint32_t i = 0; i < Count(); ++i) {
        plat::IDirect3DTexture* texture = nullptr;
        plat::IDirectDrawSurface* surface = nullptr;
        WithTexture(static_cast<std::int32_t>(i), [&](CD3DTextureSlot& s) {
            texture = std::exchange(s.texture, nullptr);
            surface = std::exchange(s.surface, nullptr);
        });
        ReleaseOnce(texture);
        ReleaseOnce(surface);
    }
}

// ---- the driver's resource operations ------------------------------------------------------

CResourcePage** CD3DDriver::AllocPages(std::uint16_t count) {
    auto** pages = new CResourcePage*[count];
    for (std::uint16_t i = 0; i < count; ++i)
        pages[i] = new CD3DTexturePage;
    return pages;
}

CD3DTexturePage* CD3DDriver::TexturePage(ResourceId id) const {
    return static_cast<CD3DTexturePage*>(Page(ResourceFileIndex(id)));
}

bool CD3DDriver::RecordedTextureSize(ResourceId id, std::int32_t& width,
                                     std::int32_t& height) const {
    CD3DTexturePage* page = TexturePage(id);
    return page && page->WithTexture(SlotIndex(id), [&](CD3DTextureSlot& s) {
        width = s.width;
        height = s.height;
    });
}

bool CD3DDriver::RegisterResource(CDriverResource& resource, ResourceData& out) {
    if (!IsTexture(resource.Type())) return CGraphicsDriver::RegisterResource(resource, out);
    out = {};
    CD3DTexturePage* page = TexturePage(resource.Id());
    if (page == nullptr) return true;
    const std::int32_t slot = SlotIndex(resource.Id());
    // A lost texture is still in the chain, where it waited to be loaded again.
    if (page->StateOf(slot) != TextureState::kLost) Add(resource);
    page->WithTexture(slot, [&](CD3DTextureSlot& s) {
        s.value = resource.Handle();
        s.state = TextureState::kRegistered;
    });
    return true;
}

void CD3DDriver::PrepareResource(ResourceData& out, CDriverResource& resource,
                                 const ResourceData& data, std::uint32_t& size) {
    CD3DTexturePage* page = TexturePage(resource.Id());
    const std::int32_t slot = SlotIndex(resource.Id());
    if (page == nullptr || page->StateOf(slot) != TextureState::kRegistered) {
        CGraphicsDriver::PrepareResource(out, resource, data, size);
        return;
    }
    page->SetState(slot, TextureState::kLoaded);
    resource.SetDataState(kTextureDataState);
    ConvertResource(out, resource, data);
}

void CD3DDriver::ConvertResource(ResourceData& out, CDriverResource& resource,
                                 const ResourceData& data) {
    if (resource.Id() == 0 || !IsTexture(resource.Type())) {
        CGraphicsDriver::ConvertResource(out, resource, data);
        return;
    }
    LoadTexture(resource, data);
    // Whatever the upload answered the resource counts as loaded: it is not tried again at
    // every draw, and it keeps no data of its own, the texture living only in its slot.
    resource.SetDriverLoaded(1);
    resource.SetDriverPending(0);
    out = {};
}

bool CD3DDriver::ReleaseResource(ResourceId id, CMEM* data) {
    CD3DTexturePage* page = TexturePage(id);
    const std::int32_t slot = SlotIndex(id);
    const std::uint32_t state = page ? page->StateOf(slot) : TextureState::kLoaded + 1;
    const bool launcher = D3DLauncherRelease || LibSetupForm();
    const bool texture =
        state == TextureState::kLoaded || (state == TextureState::kLost && !launcher);
    if (!texture) return CGraphicsDriver::ReleaseResource(id, data);
    plat::IDirect3DTexture* held = nullptr;
    plat::IDirectDrawSurface* surface = nullptr;
    plat::D3DTEXTUREHANDLE handle = 0;
    // The interfaces leave the slot under the page's lock and are released outside it.
    page->WithTexture(slot, [&](CD3DTextureSlot& s) {
        held = s.texture;
        surface = s.surface;
        handle = static_cast<plat::D3DTEXTUREHANDLE>(s.word);
        s.texture = nullptr;
        s.surface = nullptr;
        s.word = 0;
    });
    if (held && launcher && cdebug) {
        std::lock_guard lock(cdebug->Mutex());
        *cdebug << "Freeing tex handle : " << handle << " for RESID : ";
        cdebug->PutResourceId(id);
        *cdebug << "\n";
    }
    ReleaseOnce(held);
    ReleaseOnce(surface);
    // A lost texture keeps its place in the chain so that it is loaded again.
    if (state == TextureState::kLoaded) Remove(id);
    return false;
}

// Lock order: the driver's lock (held for the whole upload), then a page's lock (each slot
// access), then a resource's lock (taken by FreeOldest when it unloads an older image). The
// delivery that calls this holds the delivered resource's own lock around it all.
std::int32_t CD3DDriver::LoadTexture(CDriverResource& resource, const ResourceData& data) {
    CLockGuard guard(m_lock);
    CD3DTexturePage* page = TexturePage(resource.Id());
    if (page == nullptr) return 0;
    const std::int32_t slot = SlotIndex(resource.Id());
    std::int32_t width = 0;
    std::int32_t height = 0;
    ImageSize(resource, width, height);
    page->WithTexture(slot, [&](CD3DTextureSlot& s) {
        s.width = static_cast<std::uint16_t>(width);
        s.height = static_cast<std::uint16_t>(height);
    });
    CD3DHeldTexture made;
    const std::int32_t result = UploadTexture(resource, data, made);
    if (made.held) {
        page->WithTexture(slot, [&](CD3DTextureSlot& s) {
            s.word = made.handle;
            s.width = made.width;
            s.height = made.height;
            s.texture = made.texture;
            s.surface = made.surface;
        });
    }
    return result;
}

std::int32_t CD3DDriver::UploadTexture(CDriverResource& resource, const ResourceData& data,
                                       CD3DHeldTexture& made) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    ImageSize(resource, width, height);
    const std::int32_t cutWidth = std::min(width, kLargestSide);
    const std::int32_t cutHeight = std::min(height, kLargestSide);
    std::int32_t sizeX = TextureSizeTable[cutWidth];
    std::int32_t sizeY = TextureSizeTable[cutHeight];
    if (m_description.dpcTriCaps.dwTextureCaps & plat::D3DPTEXTURECAPS_SQUAREONLY)
        sizeX = sizeY = std::max(sizeX, sizeY);

    Upload u;
    // The holder takes the texture size, the handle and whatever destination texture exists.
    auto Keep = [&](plat::D3DTEXTUREHANDLE handle) {
        made.held = true;
        made.handle = handle;
        made.width = static_cast<std::uint16_t>(sizeX);
        made.height = static_cast<std::uint16_t>(sizeY);
        made.texture = std::exchange(u.to, nullptr);
        made.surface = std::exchange(u.dest, nullptr);
    };
    plat::DDSURFACEDESC d = TextureDescription(sizeX, sizeY, masks, false);
    plat::HRESULT r = m_directDraw->CreateSurface(&d, &u.source, nullptr);
    if (r != plat::DD_OK) {
        u.source = nullptr;
        Report("Failed on CreateSurface for texture : ", r);
        return 0;
    }
    plat::DDSURFACEDESC locked;
    locked.dwSize = plat::kSurfaceDescSize;
    u.source->GetSurfaceDesc(&locked);
    r = u.source->Lock(nullptr, &locked, 0, nullptr);
    if (r != plat::DD_OK) {
        Report("Lock failed while loading surface (loadtex) : ", r);
        return 0;
    }
    if (data.handle) {
        CMemLock bytes(data.handle);
        const TextureTarget target{static_cast<std::uint8_t*>(locked.lpSurface),
                                   static_cast<std::int32_t>(locked.lPitch), cutWidth, cutHeight,
                                   width};
        const std::uint8_t* texels = bytes.get<std::uint8_t>() + data.offset;
        if (resource.Type() == ResourceType::kTexture) {
            FillTxtr(target, texels, resource.GetSize(), shifts);
        } else {
            FillZrle(target, texels, resource.GetSize(), g_Colours.palettePixels);
        }
    }
    r = u.source->Unlock(nullptr);
    if (r != plat::DD_OK) {
        Report("Unlock failed in LoadTexture: ", r);
        return 0;
    }
    r = u.source->QueryInterface(plat::IID_IDirect3DTexture, reinterpret_cast<void**>(&u.from));
    if (r != plat::DD_OK) {
        u.from = nullptr;
        Report("failed to get D3D texture interface: ", r);
        return 0;
    }
    plat::DDSURFACEDESC described;
    described.dwSize = plat::kSurfaceDescSize;
    r = u.source->GetSurfaceDesc(&described);
    if (r != plat::DD_OK) {
        Report("failed to get D3D texture surface description: ", r);
        return 0;
    }

    // Each failure to find room unloads the image drawn longest ago and tries again, until
    // the texture fits or nothing more can go.
    for (;;) {
        if (u.dest == nullptr) {
            plat::DDSURFACEDESC dest = described;
            dest.ddsCaps.dwCaps =
                plat::DDSCAPS_TEXTURE | plat::DDSCAPS_VIDEOMEMORY | plat::DDSCAPS_ALLOCONLOAD;
            do {
                r = m_directDraw->CreateSurface(&dest, &u.dest, nullptr);
            } while ((r == kOutOfMemory || r == plat::DDERR_OUTOFVIDEOMEMORY) && FreeOldest());
            if (r != plat::DD_OK) {
                u.dest = nullptr;
                Report("failed to get create destination texture surface : ", r);
                return 0;
            }
            r = u.dest->QueryInterface(plat::IID_IDirect3DTexture, reinterpret_cast<void**>(&u.to));
            if (r != plat::DD_OK) {
                u.to = nullptr;
                Report("Failed to obtain D3D texture interface for destination texture : ", r);
                return 0;
            }
        }
        r = u.to->Load(u.from);
        if (r == plat::DD_OK) {
            plat::DDSURFACEDESC placed;
            placed.dwSize = plat::kSurfaceDescSize;
            u.dest->GetSurfaceDesc(&placed);
            if (placed.ddsCaps.dwCaps & plat::DDSCAPS_VIDEOMEMORY) break;
            if (cerr) {
                std::lock_guard lock(cerr->Mutex());
                cerr->PutResourceId(resource.Id());
                *cerr << " is not loaded into video memory - retrying\n";
            }
            ReleaseOnce(u.to);
            ReleaseOnce(u.dest);
            r = plat::DDERR_OUTOFVIDEOMEMORY;
        }
        if (!FreeOldest()) {
            Report("Could not load source texture into destination texture : ", r);
            // The holder keeps a texture without an image: the resource draws untextured.
            Keep(0);
            return 1;
        }
    }

    // Texel 0 is transparent.
    const plat::DDCOLORKEY key{0, 0};
    r = u.dest->SetColorKey(plat::DDCKEY_SRCBLT, &key);
    if (r != plat::DD_OK) {
        Report("Texture set colour key failed : ", r);
        return 0;
    }
    plat::D3DTEXTUREHANDLE handle = 0;
    r = u.to->GetHandle(m_device, &handle);
    if (r != plat::DD_OK) {
        Report("Could not get handle to loaded texture : ", r);
        return 0;
    }
    Keep(handle);
    return 1;
}

plat::D3DTEXTUREHANDLE CD3DDriver::TextureHandleFor(ResourceId id) {
    CMEM* found = g_pVezRes ? g_pVezRes->Find(id) : nullptr;
    auto* image = found ? dynamic_cast<CDriverResource*>(ResourceOf(found)) : nullptr;
    // Readiness may start a load, whose delivery takes the resource's lock and then this
    // driver's: it is asked before the driver's lock is taken.
    if (image == nullptr || !image->IsReadyGraphics()) return 0;
    image->SetLastUsed(g_ImageUseCounter.load());
    CLockGuard guard(m_lock);
    CD3DTexturePage* page = TexturePage(id);
    plat::IDirect3DTexture* texture = nullptr;
    if (page) page->WithTexture(SlotIndex(id), [&](CD3DTextureSlot& s) { texture = s.texture; });
    return HandleOnDevice(texture);
}

plat::D3DTEXTUREHANDLE CD3DDriver::HandleOnDevice(plat::IDirect3DTexture* texture) {
    if (texture == nullptr) return 0;
    plat::D3DTEXTUREHANDLE handle = 0;
    const plat::HRESULT r = texture->GetHandle(m_device, &handle);
    if (r != plat::DD_OK) {
        Report("Could not get handle : ", r);
        return 0;
    }
    return handle;
}
