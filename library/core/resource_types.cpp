// The plain resource classes' type headers and data, and the registration of every class with
// the factory.
#include "core/resource_types.h"

#include <cstring>

#include "core/memory_handle.h"
#include "core/resource_factory.h"
#include "core/resource_lists.h"
#include "core/resource_manager.h"
#include "core/sample_resource.h"

namespace {

// Format values kept with the type number.
constexpr std::uint32_t kFormatImage = 16;
constexpr std::uint32_t kFormatRle = 12;
constexpr std::uint32_t kFormatPalette = 4;

// The cast keeps the bit pattern, so the stored word 0xFFFF reads as -1 and an offset can point
// left or up.
std::int16_t ReadLE16s(const std::uint8_t* p) {
    return static_cast<std::int16_t>(ReadLE16(p));
}

// The unnamed second argument only fits the signature the factory calls. Callers get the handle,
// not the object pointer.
template <typename T> CMEM* Make(ResourceId id, std::uint32_t, std::int32_t loadNow) {
    auto* resource = new T;
    resource->Attach(id, loadNow);
    return resource->Handle();
}

} // namespace

void RegisterResourceClasses() {
    RegisterResourceMaker(ResourceType::kInt, Make<CIntResource>);
    RegisterResourceMaker(ResourceType::kString, Make<CStringResource>);
    RegisterResourceMaker(ResourceType::kBool, Make<CBoolResource>);
    RegisterResourceMaker(ResourceType::kImage, Make<CImageResource>);
    RegisterResourceMaker(ResourceType::kPalette, Make<CPaletteResource>);
    RegisterResourceMaker(ResourceType::kColour, Make<CColourResource>);
    RegisterResourceMaker(ResourceType::kZrle, Make<CZrleResource>);
    RegisterResourceMaker(ResourceType::kBitmap, Make<CBitmapResource>);
    RegisterResourceMaker(ResourceType::kEffect, Make<CSampleResource>);
    RegisterResourceMaker(ResourceType::kTune, Make<CTuneResource>);
    RegisterResourceMaker(ResourceType::kBinary, Make<CBinaryResource>);
    RegisterResourceMaker(ResourceType::kTexture, Make<CTextureResource>);
    RegisterResourceMaker(ResourceType::kClut, Make<CClutResource>);
    RegisterResourceMaker(ResourceType::kMovie, Make<CMovieResource>);
    RegisterResourceMaker(ResourceType::kFrameList, Make<CFrameListResource>);
    RegisterResourceMaker(ResourceType::kFont, Make<CFontResource>);
    RegisterListElementKinds();
}

// Goes through every type number below kCount, so it also clears numbers that were never given a
// maker.
void UnregisterResourceClasses() {
    for (std::uint32_t type = 0; type < ResourceType::kCount; ++type)
        RegisterResourceMaker(type, nullptr);
    ClearListElementKinds();
}

// ---- values --------------------------------------------------------------------------------

void CValueResource::OnData() {
    // Reset first, so that data of under 4 bytes leaves 0 and not the value of an earlier load.
    m_value = 0;
    if (m_data.handle == nullptr || m_size < 4) return;
    CMemLock data(m_data.handle);
    m_value = ReadLE32(data.get<std::uint8_t>() + m_data.offset);
}

// ---- palettes and films --------------------------------------------------------------------

void CPaletteResource::SetType() {
    m_type = ResourceType::kPalette;
    m_format = kFormatPalette;
}

// Copies sizeof m_header, 16 bytes, so the caller must pass a whole type header.
void CPaletteResource::TakeHeader(const std::uint8_t* header) {
    std::memcpy(m_header, header, sizeof m_header);
}

void CMovieResource::SetType() {
    m_type = ResourceType::kMovie;
    m_format = kFormatImage;
}

void CMovieResource::TakeHeader(const std::uint8_t* header) {
    // One loop reads two runs: bytes 0 to 4, and words from offset 6. The last word, i = 4, takes
    // bytes 14 and 15, the end of the header; byte 5 lies between the runs.
    for (std::uint32_t i = 0; i < 5; ++i) {
        m_flags[i] = header[i];
        m_words[i] = ReadLE16(header + 6 + 2 * i);
    }
    m_byte5 = header[5];
}

// ---- images --------------------------------------------------------------------------------

void CImageResource::SetType() {
    m_type = ResourceType::kImage;
    m_format = kFormatImage;
}

// Must run before OnData, which needs m_tableCount to find the pixels. Bytes 2-3 and 6-7 are
// skipped.
void CImageResource::TakeHeader(const std::uint8_t* header) {
    m_width = ReadLE16(header);
    m_height = ReadLE16(header + 4);
    m_bitsPerPixel = header[8];
    m_flags = header[9];
    m_word10 = ReadLE16(header + 10);
    m_tableCount = ReadLE32(header + 12);
}

// With data at offset 100 and 3 table entries, the pixels start at 100 + 3 * 4 = 112, in the same
// block.
void CImageResource::OnData() {
    // The pixels follow the table of offsets.
    m_pixels = {m_data.handle, m_data.offset + m_tableCount * 4};
}

// Answers the address of a member, so the pointer is good only while the resource lives, and the
// next OnData changes what it shows.
const ResourceData* CImageResource::GetData() {
    WaitLoaded();
    return &m_pixels;
}

std::uint32_t CImageResource::TableOffset(std::uint32_t i) {
    CLockGuard guard(*this);
    // The sum is made in 64 bits: for i = 0x3FFFFFFF, i * 4 + 4 would wrap to 0 in 32 bits and
    // pass the test. With 10 bytes of data, entry 2 needs 12 and gives 0.
    if (i >= m_tableCount || m_data.handle == nullptr || std::uint64_t{i} * 4 + 4 > m_size) {
        return 0;
    }
    CMemLock data(m_data.handle);
    return ReadLE32(data.get<std::uint8_t>() + m_data.offset + i * 4);
}

void CZrleResource::SetType() {
    m_type = ResourceType::kZrle;
    m_format = kFormatRle;
}

// The fields are packed without gaps, so width is at 4 and height at 6, unlike the image header.
void CZrleResource::TakeHeader(const std::uint8_t* header) {
    m_x = ReadLE16s(header);
    m_y = ReadLE16s(header + 2);
    m_width = ReadLE16(header + 4);
    m_height = ReadLE16(header + 6);
    m_word8 = ReadLE16(header + 8);
    m_word10 = ReadLE16(header + 10);
}

void CBitmapResource::SetType() {
    m_type = ResourceType::kBitmap;
    m_format = kFormatRle;
}

// Same layout as the first 12 bytes of an image header, but with no table count.
void CBitmapResource::TakeHeader(const std::uint8_t* header) {
    m_width = ReadLE16(header);
    m_height = ReadLE16(header + 4);
    m_bitsPerPixel = header[8];
    m_flags = header[9];
    m_word10 = ReadLE16(header + 10);
}

void CTextureResource::SetType() {
    m_type = ResourceType::kTexture;
    m_format = kFormatImage;
}

void CTextureResource::TakeHeader(const std::uint8_t* header) {
    m_width = ReadLE16(header);
    m_height = ReadLE16(header + 4);
    // A full word here, where images and bitmaps have a depth byte and a flags byte.
    m_flags = ReadLE16(header + 8);
    m_word10 = ReadLE16(header + 10);
    m_clutEntry = ReadLE32(header + 12);
}

void CTextureResource::OnData() {
    // The test of m_clut keeps a second call from taking another hold, since OnUnload releases
    // only one.
    if (m_clutEntry == 0 || m_clut != nullptr || g_pVezRes == nullptr) return;
    // Entry 4 gives number 5 in the texture's own file. The id is kept because OnUnload releases
    // by id.
    m_clutId = MakeResourceId(ResourceFileIndex(m_id), m_clutEntry + 1);
    m_clut = g_pVezRes->Get(m_clutId, ResourceType::kClut, 1);
}

void CTextureResource::OnUnload() {
    if (m_clut == nullptr) return;
    // Cleared before the release, so Clut() no longer hands out the table, and cleared even when
    // there is no manager left to release it to.
    m_clut = nullptr;
    if (g_pVezRes) g_pVezRes->Release(m_clutId);
}

void CClutResource::SetType() {
    m_type = ResourceType::kClut;
    m_format = kFormatPalette;
}

// Only the first four header bytes are kept.
void CClutResource::TakeHeader(const std::uint8_t* header) {
    m_word0 = ReadLE32(header);
}
