// The Direct3D driver's textures of list images: the glyphs of fonts and the frames of pointer
// frame lists have no directory entry and so no slot in the pages. Each is uploaded through the
// same road as a slot's texture when its list is built, held by the driver keyed by the image,
// and given back when the list unloads.
#include "core/resource_lists.h"
#include "graphics/d3d_driver.h"

namespace {

// A list built or given back, told to the Direct3D driver in force (held meanwhile).
void OnListImages(CListResource& list, bool built) {
    CDriverLock driver;
    auto* d3d = driver ? dynamic_cast<CD3DDriver*>(driver.get()) : nullptr;
    if (d3d == nullptr) return;
    if (built) {
        d3d->LoadListImages(list);
    } else {
        d3d->ReleaseListImages(list);
    }
}

void Release(CD3DHeldTexture& held) {
    ReleaseOnce(held.texture);
    ReleaseOnce(held.surface);
}

} // namespace

void InstallListImagesHook() {
    SetListImagesHook(&OnListImages);
}

void CD3DDriver::LoadListImages(CListResource& list) {
    for (std::uint32_t i = 0; i < list.ElementCount(); ++i) {
        if (CZrleResource* image = list.ImageElement(i)) LoadListImage(*image);
    }
}

void CD3DDriver::ReleaseListImages(CListResource& list) {
    CLockGuard guard(m_lock);
    for (std::uint32_t i = 0; i < list.ElementCount(); ++i) {
        auto found = m_listImages.find(list.ImageElement(i));
        if (found == m_listImages.end()) continue;
        Release(found->second);
        m_listImages.erase(found);
    }
}

std::int32_t CD3DDriver::LoadListImage(CZrleResource& image) {
    CLockGuard guard(m_lock);
    // An image without pixels, or whose data is gone, has nothing to upload.
    if (image.Width() == 0 || image.Height() == 0 || !image.IsResident()) return 0;
    CD3DHeldTexture& held = m_listImages[&image];
    Release(held);
    held = {};
    UploadTexture(image, *image.GetData(), held);
    return held.texture != nullptr && held.handle != 0;
}

void CD3DDriver::ReleaseListImageTextures() {
    CLockGuard guard(m_lock);
    for (auto& [image, held] : m_listImages)
        Release(held);
    m_listImages.clear();
}

bool CD3DDriver::RecordedTextureSize(CZrleResource& image, std::int32_t& width,
                                     std::int32_t& height) {
    if (image.Id() != 0) return RecordedTextureSize(image.Id(), width, height);
    CLockGuard guard(m_lock);
    auto found = m_listImages.find(&image);
    if (found == m_listImages.end() || !found->second.held) return false;
    width = found->second.width;
    height = found->second.height;
    return true;
}

plat::D3DTEXTUREHANDLE CD3DDriver::TextureHandleFor(CZrleResource& image) {
    if (image.Id() != 0) return TextureHandleFor(image.Id());
    CLockGuard guard(m_lock);
    // While the surfaces are lost nothing is drawn, and nothing is uploaded either.
    if (D3DAppendsSuspended) return 0;
    if (m_listImages.find(&image) == m_listImages.end()) LoadListImage(image);
    auto found = m_listImages.find(&image);
    // The handle belongs to the device drawing now (a bitmap's has its own).
    return HandleOnDevice(found != m_listImages.end() ? found->second.texture : nullptr);
}
