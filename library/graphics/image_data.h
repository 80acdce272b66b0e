// What the image renderers share: finding an image resource by id, stamping its use, and its
// data held for one draw.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/resource_manager.h"
#include "core/resource_table.h"

// The loaded resource of an id when it is of the class, else null (also without a manager).
template <typename T> T* FindImageResource(ResourceId id) {
    CMEM* handle = g_pVezRes ? g_pVezRes->Find(id) : nullptr;
    return handle ? dynamic_cast<T*>(ResourceOf(handle)) : nullptr;
}

// Marks the image as drawn now, for the image cache's least-recently-used order.
inline void StampImageUse(CDriverResource& image) {
    image.SetLastUsed(g_ImageUseCounter.fetch_add(1));
}

// The resource's data for the length of one draw: the resource's lock (so the file thread
// cannot unload it meanwhile) and a lock count on its data block. The bytes reach no further
// than the block and the resource's size.
class CHeldImageData {
public:
    explicit CHeldImageData(CDriverResource& resource);
    ~CHeldImageData();
    CHeldImageData(const CHeldImageData&) = delete;
    CHeldImageData& operator=(const CHeldImageData&) = delete;

    const std::uint8_t* bytes = nullptr; // null when the resource holds no data
    std::size_t size = 0;

private:
    CDriverResource& m_resource;
    CMEM* m_block = nullptr;
};
