// The data of an image resource held for one draw.
#include "graphics/image_data.h"

#include <algorithm>

#include "core/memory_handle.h"

CHeldImageData::CHeldImageData(CDriverResource& resource) : m_resource(resource) {
    m_resource.Lock();
    const ResourceData* data = m_resource.GetData();
    if (data == nullptr || data->handle == nullptr) return;
    m_block = data->handle;
    bytes = static_cast<const std::uint8_t*>(m_block->Lock()) + data->offset;
    // The block's size counts its header, which lies before the address.
    const std::uint64_t end = m_block->GetSize();
    const std::uint64_t start = std::uint64_t{m_block->GetOffset()} + data->offset;
    const std::uint64_t inBlock = end > start ? end - start : 0;
    // A converted image is the driver's whole block; otherwise the data may be a slice of a
    // list's block, and the resource's size is where it ends.
    const bool converted = m_resource.DataState() == DriverDataState::kConverted;
    size = static_cast<std::size_t>(
        converted ? inBlock : std::min<std::uint64_t>(inBlock, m_resource.GetSize()));
}

CHeldImageData::~CHeldImageData() {
    if (m_block) m_block->Unlock();
    m_resource.Unlock();
}
