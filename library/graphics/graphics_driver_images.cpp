// The driver base's image cache: its pages of image slots, the registration, preparation,
// conversion and release of image resources, the image memory budget and the 24-bit texture
// conversions.
#include <cstring>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/resource_types.h"
#include "graphics/dct_decoder.h"
#include "graphics/graphics_driver.h"
#include "graphics/graphics_memory.h"

namespace {

// Textures are at most this wide; every converted row holds this many entries.
constexpr std::uint32_t kTextureRow = 256;

std::int32_t SlotIndex(ResourceId id) {
    return static_cast<std::int32_t>(ResourceEntry(id)) - 1;
}

bool IsCompressedPicture(CDriverResource& resource) {
    switch (resource.Type()) {
    case ResourceType::kImage:
        return static_cast<CImageResource&>(resource).IsCompressed();
    case ResourceType::kBitmap:
        return static_cast<CBitmapResource&>(resource).IsCompressed();
    default:
        return false;
    }
}

void MarkReady(CDriverResource& resource) {
    resource.SetDriverLoaded(1);
    resource.SetDriverPending(0);
}

// The conversion did not happen: the resource keeps its loaded data and may be tried again.
void MarkNotConverted(CGraphicsDriver& driver, CDriverResource& resource) {
    if (CResourcePage* page = driver.Page(ResourceFileIndex(resource.Id()))) {
        const auto slot = static_cast<std::int32_t>(ResourceEntry(resource.Id())) - 1;
        if (page->StateOf(slot) == ImageState::kConverted)
            page->SetState(slot, ImageState::kToConvert);
    }
    resource.SetDataState(DriverDataState::kLoaded);
    resource.SetDriverLoaded(0);
    resource.SetDriverPending(0);
}

// Whether the conversion running on this thread reports why it failed: only the first try of
// an image does, so that a draw asking again every frame does not repeat it.
thread_local bool t_reportFailures = false;

void ReportFailure(const char* what, ResourceId id) {
    if (cerr == nullptr || !t_reportFailures) return;
    std::lock_guard lock(cerr->Mutex());
    *cerr << "CGraphicsDriver::ConvertResource - " << what << " ";
    cerr->PutResourceId(id);
    *cerr << "\n";
}

// Decodes a compressed picture or texture into out; a refusal is reported and leaves the
// loaded data with the resource.
bool Decode(CGraphicsDriver& driver, ResourceData& out, CDriverResource& resource,
            const ResourceData& data, std::int32_t texture, std::uint32_t& charged) {
    ResourceData made;
    const DctResult result = driver.DecodeDctImage(made, resource, data, texture, charged);
    if (result != DctResult::kOk) {
        if (data.handle) ReportFailure(DescribeDct(result), resource.Id());
        MarkNotConverted(driver, resource);
        return false;
    }
    out = made;
    return true;
}

// A decoded picture's pixel size goes into its fields, where the draw code reads it.
void SetPictureBits(CDriverResource& resource, std::uint8_t bits) {
    if (resource.Type() == ResourceType::kImage) {
        static_cast<CImageResource&>(resource).SetBitsPerPixel(bits);
    } else if (resource.Type() == ResourceType::kBitmap) {
        static_cast<CBitmapResource&>(resource).SetBitsPerPixel(bits);
    }
}

} // namespace

CResourcePage** CGraphicsDriver::AllocPages(std::uint16_t count) {
    auto** pages = new CResourcePage*[count];
    for (std::uint16_t i = 0; i < count; ++i)
        pages[i] = new CDriverImagePage;
    return pages;
}

std::uint32_t CGraphicsDriver::StateOfSlot(ResourceId id) {
    CResourcePage* page = Page(ResourceFileIndex(id));
    return page ? page->StateOf(SlotIndex(id)) : ImageState::kEmpty;
}

bool CGraphicsDriver::RegisterResource(CDriverResource& resource, ResourceData& out) {
    out = {};
    auto* page = static_cast<CDriverImagePage*>(Page(ResourceFileIndex(resource.Id())));
    if (page == nullptr) return true;
    const std::int32_t slot = SlotIndex(resource.Id());
    std::uint32_t state;
    bool chained = false;
    switch (resource.Type()) {
    case ResourceType::kImage:
    case ResourceType::kBitmap:
        chained = IsCompressedPicture(resource);
        state = chained ? ImageState::kToConvert : ImageState::kAsLoaded;
        break;
    case ResourceType::kTexture:
        chained = true;
        state = ImageState::kToConvert;
        break;
    case ResourceType::kClut:
    case ResourceType::kZrle:
        state = ImageState::kAsLoaded;
        break;
    default:
        page->WithSlot(slot, [&](CImageSlot& s) { s.value = resource.Handle(); });
        return true;
    }
    // Only the images made for this driver are chained, so only they go to the budget.
    if (chained) Add(resource);
    page->WithSlot(slot, [&](CImageSlot& s) {
        s.value = resource.Handle();
        s.state = state;
    });
    return true;
}

void CGraphicsDriver::PrepareResource(ResourceData& out, CDriverResource& resource,
                                      const ResourceData& data, std::uint32_t&) {
    auto* page = static_cast<CDriverImagePage*>(Page(ResourceFileIndex(resource.Id())));
    std::uint32_t state = ImageState::kEmpty;
    if (page) page->WithSlot(SlotIndex(resource.Id()), [&](CImageSlot& s) { state = s.state; });
    if (state == 1 || state == 2) {
        page->SetState(SlotIndex(resource.Id()), ImageState::kConverted);
        resource.SetDataState(DriverDataState::kConverted);
    } else {
        // A resource without a slot of its kind is kept as loaded.
        if (state == ImageState::kAsLoaded)
            page->SetState(SlotIndex(resource.Id()), ImageState::kPrepared);
        resource.SetDataState(DriverDataState::kLoaded);
    }
    ConvertImage(out, resource, data, true);
}

void CGraphicsDriver::ConvertResource(ResourceData& out, CDriverResource& resource,
                                      const ResourceData& data) {
    // A later try of a conversion that failed: it was reported when it first failed.
    ConvertImage(out, resource, data, false);
}

bool CGraphicsDriver::ConvertImage(ResourceData& out, CDriverResource& resource,
                                   const ResourceData& data, bool report) {
    struct Reporting {
        explicit Reporting(bool on) : previous(t_reportFailures) { t_reportFailures = on; }
        ~Reporting() { t_reportFailures = previous; }
        bool previous;
    } reporting(report && data.handle != nullptr);
    out = data;
    if (resource.Id() == 0) {
        MarkReady(resource);
        return true;
    }
    bool converted = false;
    std::uint32_t charged = 0; // set by the picture decoder; texture conversions set their own
    switch (resource.Type()) {
    case ResourceType::kImage:
    case ResourceType::kBitmap:
        if (IsCompressedPicture(resource)) {
            if (!Decode(*this, out, resource, data, 0, charged)) return false;
            SetPictureBits(resource,
                           m_pixelMode == PixelMode::k16Bit ? 16
                           : m_pixelMode == PixelMode::k32Bit || m_pixelMode == PixelMode::k24Bit
                               ? 24
                               : 8);
            converted = true;
        }
        break;
    case ResourceType::kTexture: {
        if (static_cast<CTextureResource&>(resource).IsCompressed()) {
            if (!Decode(*this, out, resource, data, 1, charged)) return false;
            converted = true;
            break;
        }
        ResourceData made;
        const std::int32_t ok = m_pixelMode == PixelMode::k8Bit
                                    ? Convert24To8(made, resource, data)
                                    : Convert24To15(made, resource, data);
        if (!ok) {
            MarkNotConverted(*this, resource);
            return false;
        }
        out = made;
        converted = true;
        break;
    }
    default:
        break;
    }
    auto* page = static_cast<CDriverImagePage*>(Page(ResourceFileIndex(resource.Id())));
    if (page) {
        page->WithSlot(SlotIndex(resource.Id()), [&](CImageSlot& s) {
            s.word = reinterpret_cast<std::uintptr_t>(out.handle);
            if (charged) s.charged = charged;
            if (converted) s.state = ImageState::kConverted;
        });
    }
    if (converted) resource.SetDataState(DriverDataState::kConverted);
    MarkReady(resource);
    return true;
}

bool CGraphicsDriver::ReleaseResource(ResourceId id, CMEM* data) {
    auto* page = static_cast<CDriverImagePage*>(Page(ResourceFileIndex(id)));
    bool ours = false;
    std::uint32_t charged = 0;
    if (page) {
        page->WithSlot(SlotIndex(id), [&](CImageSlot& s) {
            // Only a block this driver converted is its to free.
            ours = s.state == ImageState::kConverted && data != nullptr &&
                   s.word == reinterpret_cast<std::uintptr_t>(data);
            charged = s.charged;
            s.charged = 0;
            s.word = 0;
        });
    }
    Remove(id);
    m_inUse -= charged;
    if (ours) MemDelete(data->Address());
    // The resource manager's bytes went back when the converted block replaced the loaded one.
    return false;
}

std::int32_t CGraphicsDriver::AllocImageMemory(void*& out, std::uint32_t n) {
    while (m_budget != 0 && std::uint64_t{m_budget} < std::uint64_t{m_inUse} + n) {
        if (!FreeOldest()) return 0;
    }
    void* memory = MemTryNew(n ? n : 1);
    if (memory == nullptr) return 0;
    out = memory;
    m_inUse += n;
    return 1;
}

template <typename Entry, typename Make>
std::int32_t CGraphicsDriver::ConvertTexture(ResourceData& out, CDriverResource& texture,
                                             const ResourceData& data, Make make) {
    if (texture.Type() != ResourceType::kTexture || data.handle == nullptr) return 0;
    auto& t = static_cast<CTextureResource&>(texture);
    const std::uint32_t width = t.Width();
    const std::uint32_t height = t.Height();
    // Nothing is read past the data: a texture smaller than its size says is refused.
    if (std::uint64_t{width} * height * 3 > texture.GetSize()) {
        ReportFailure("texture data shorter than its size in", texture.Id());
        return 0;
    }
    const std::uint32_t bytes = height * kTextureRow * static_cast<std::uint32_t>(sizeof(Entry));
    void* block = nullptr;
    if (!AllocImageMemory(block, bytes)) {
        ReportFailure("no image memory within the budget for texture", texture.Id());
        return 0;
    }
    const std::uint32_t columns = width < kTextureRow ? width : kTextureRow;
    {
        // The colour tables a conversion reads are replaced under this lock.
        CLockGuard tables(m_tableLock);
        CMemLock source(data.handle);
        const std::uint8_t* from = source.get<std::uint8_t>() + data.offset;
        auto* to = static_cast<std::uint8_t*>(block);
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = from + std::size_t{y} * width * 3;
            for (std::uint32_t x = 0; x < columns; ++x) {
                const Entry e = make(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
                std::memcpy(to + (std::size_t{y} * kTextureRow + x) * sizeof(Entry), &e,
                            sizeof(Entry));
            }
        }
    }
    out = {CMemBroker::HandleOf(block), 0};
    auto* page = static_cast<CDriverImagePage*>(Page(ResourceFileIndex(texture.Id())));
    if (page) page->WithSlot(SlotIndex(texture.Id()), [&](CImageSlot& s) { s.charged = bytes; });
    return 1;
}

std::int32_t CGraphicsDriver::Convert24To8(ResourceData& out, CDriverResource& texture,
                                           const ResourceData& data) {
    // The block, once made, stays the driver's until it goes; its contents are read under
    // the table lock (ConvertTexture).
    const std::uint8_t* inverse;
    {
        CLockGuard guard(m_tableLock);
        inverse = BlockBytes(m_inverse);
    }
    if (inverse == nullptr) {
        ReportFailure("no palette to convert to for texture", texture.Id());
        return 0;
    }
    return ConvertTexture<std::uint8_t>(
        out, texture, data, [inverse](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
            return inverse[(r / 8) * 1024 + (g / 8) * 32 + b / 8];
        });
}

std::int32_t CGraphicsDriver::Convert24To15(ResourceData& out, CDriverResource& texture,
                                            const ResourceData& data) {
    return ConvertTexture<std::uint16_t>(
        out, texture, data, [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
            return static_cast<std::uint16_t>((r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
        });
}

std::int32_t CGraphicsDriver::Convert24To18(ResourceData& out, CDriverResource& texture,
                                            const ResourceData& data) {
    return ConvertTexture<std::uint32_t>(out, texture, data,
                                         [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
                                             return (r >> 2) << 16 | (g >> 2) << 8 | (b >> 2);
                                         });
}
