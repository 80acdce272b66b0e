// The Direct3D driver's surface loss and restore in the set-up programs' form: only TXTR
// textures go, with their Direct3D objects given back first; the restore reloads the slots
// still marked lost and leaves the surfaces to the next scene, without waiting for loads.
#include <vector>

#include "core/memory_handle.h"
#include "core/resource_manager.h"
#include "core/resource_types.h"
#include "graphics/d3d_driver.h"

namespace {

CResource* TxtrOf(CMEM* handle) {
    CResource* resource = handle ? ResourceOf(handle) : nullptr;
    return resource && SameResourceType(resource->Type(), ResourceType::kTexture) ? resource
                                                                                  : nullptr;
}

template <typename F> void ForEachTexturePage(CD3DDriver& driver, F&& function) {
    for (std::uint32_t i = 0; i < driver.PageCount(); ++i)
        if (auto* page = static_cast<CD3DTexturePage*>(driver.Page(i))) function(*page);
}

} // namespace

void CD3DTexturePage::LoseSetUpTextures() {
    std::vector<CMEM*> chained(m_count);
    chained.resize(Chained(chained.data(), m_count));
    for (CMEM* handle : chained) {
        CResource* texture = TxtrOf(handle);
        if (texture == nullptr) continue;
        const std::int32_t slot = static_cast<std::int32_t>(ResourceEntry(texture->Id())) - 1;
        SetState(slot, TextureState::kLost);
        plat::IDirect3DTexture* held = nullptr;
        plat::IDirectDrawSurface* surface = nullptr;
        WithTexture(slot, [&](CD3DTextureSlot& s) {
            held = s.texture;
            surface = s.surface;
            s.texture = nullptr;
            s.surface = nullptr;
            s.word = 0;
        });
        ReleaseOnce(held);
        ReleaseOnce(surface);
        texture->Unload();
    }
}

void CD3DTexturePage::RestoreSetUpTextures() {
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const auto slot = static_cast<std::int32_t>(i);
        if (StateOf(slot) != TextureState::kLost) continue;
        if (CResource* texture = TxtrOf(ResourceAt(slot))) texture->LoadNow();
    }
}

void CD3DDriver::LoseSetUpSurfaces() {
    ForEachTexturePage(*this, [](CD3DTexturePage& page) { page.LoseSetUpTextures(); });
    m_surfacesLost = 1;
    D3DAppendsSuspended = 1;
}

void CD3DDriver::RestoreSetUpSurfaces() {
    ForEachTexturePage(*this, [](CD3DTexturePage& page) { page.RestoreSetUpTextures(); });
    m_surfacesLost = 0;
    D3DAppendsSuspended = 0;
    m_restorePending = 1;
}
