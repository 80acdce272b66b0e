// The resource classes of the plain types: what each keeps of its entry's 16-byte type header
// and what it derives when its data arrives. The list, font and sample classes have files of
// their own; RegisterResourceClasses gives the factory a maker for every class.
#pragma once

#include <cstdint>

#include "core/resource.h"
#include "core/resource_table.h"

// Registers the maker of every resource class with the factory and the element kinds of the
// list classes; the "Vez Load SubSystem" does it at start. Unregister undoes both.
void RegisterResourceClasses();
void UnregisterResourceClasses();

// A resource whose value is the first 32-bit word of its data (0 when it has fewer bytes).
class CValueResource : public CResource {
public:
    void OnData() override;
    std::uint32_t Value() const { return m_value; }

private:
    std::uint32_t m_value = 0;
};

// A resource class that only names its type.
template <typename Base, std::uint32_t kType> class CTypedResource : public Base {
public:
    CTypedResource() { CTypedResource::SetType(); }
    void SetType() override { this->m_type = kType; }
};

using CIntResource = CTypedResource<CValueResource, ResourceType::kInt>;
using CBoolResource = CTypedResource<CValueResource, ResourceType::kBool>;
using CColourResource = CTypedResource<CValueResource, ResourceType::kColour>;
// The data of a string resource is the text.
using CStringResource = CTypedResource<CResource, ResourceType::kString>;
using CTuneResource = CTypedResource<CResource, ResourceType::kTune>;
using CBinaryResource = CTypedResource<CResource, ResourceType::kBinary>;

// A palette: its type header is kept whole for the palette code.
class CPaletteResource : public CResource {
public:
    CPaletteResource() { CPaletteResource::SetType(); }
    void SetType() override;
    void TakeHeader(const std::uint8_t* header) override;
    const std::uint8_t* Header() const { return m_header; }

private:
    std::uint8_t m_header[16] = {};
};

// A film; the decoder reads the header fields.
class CMovieResource : public CResource {
public:
    CMovieResource() { CMovieResource::SetType(); }
    void SetType() override;
    void TakeHeader(const std::uint8_t* header) override;
    // Header bytes 0 to 4, each widened.
    std::uint32_t Flag(std::uint32_t i) const { return i < 5 ? m_flags[i] : 0; }
    std::uint8_t Byte5() const { return m_byte5; }
    // The 16-bit words at header offsets 6, 8, 10, 12 and 14.
    std::uint16_t Word(std::uint32_t i) const { return i < 5 ? m_words[i] : 0; }

private:
    std::uint32_t m_flags[5] = {};
    std::uint8_t m_byte5 = 0;
    std::uint16_t m_words[5] = {};
};

// An image held by the graphics driver. Its data starts with a table of 32-bit offsets; the
// pixels follow it.
class CImageResource : public CDriverResource {
public:
    CImageResource() { CImageResource::SetType(); }
    void SetType() override;
    void TakeHeader(const std::uint8_t* header) override;
    void OnData() override;
    // The pixels (after waiting for a pending load).
    const ResourceData* GetData() override;
    // Offset i of the data's table; 0 outside the table or the data.
    std::uint32_t TableOffset(std::uint32_t i);

    std::uint16_t Width() const { return m_width; }
    std::uint16_t Height() const { return m_height; }
    std::uint8_t BitsPerPixel() const { return m_bitsPerPixel; }
    // A driver that converts the picture records the pixel size it made.
    void SetBitsPerPixel(std::uint8_t bits) { m_bitsPerPixel = bits; }
    std::uint8_t Flags() const { return m_flags; }
    bool IsCompressed() const { return (m_flags & 3) != 0; }
    std::uint16_t Word10() const { return m_word10; }
    std::uint32_t TableCount() const { return m_tableCount; }

private:
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    std::uint8_t m_bitsPerPixel = 0;
    std::uint8_t m_flags = 0;
    std::uint16_t m_word10 = 0;
    std::uint32_t m_tableCount = 0;
    ResourceData m_pixels;
};

// A run-length coded image (a sprite, a pointer frame or a glyph).
class CZrleResource : public CDriverResource {
public:
    CZrleResource() { CZrleResource::SetType(); }
    void SetType() override;
    void TakeHeader(const std::uint8_t* header) override;

    std::int16_t XOffset() const { return m_x; }
    std::int16_t YOffset() const { return m_y; }
    std::uint16_t Width() const { return m_width; }
    std::uint16_t Height() const { return m_height; }
    std::uint16_t Word8() const { return m_word8; }
    std::uint16_t Word10() const { return m_word10; }

private:
    std::int16_t m_x = 0;
    std::int16_t m_y = 0;
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    std::uint16_t m_word8 = 0;
    std::uint16_t m_word10 = 0;
};

// An uncompressed bitmap: rows of width pixels, 8-bit palette indices or 15-bit colours.
class CBitmapResource : public CDriverResource {
public:
    CBitmapResource() { CBitmapResource::SetType(); }
    void SetType() override;
    void TakeHeader(const std::uint8_t* header) override;

    std::uint16_t Width() const { return m_width; }
    std::uint16_t Height() const { return m_height; }
    std::uint8_t BitsPerPixel() const { return m_bitsPerPixel; }
    // A driver that converts the picture records the pixel size it made.
    void SetBitsPerPixel(std::uint8_t bits) { m_bitsPerPixel = bits; }
    std::uint8_t Flags() const { return m_flags; }
    bool IsCompressed() const { return (m_flags & 3) != 0; }
    std::uint16_t Word10() const { return m_word10; }

private:
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    std::uint8_t m_bitsPerPixel = 0;
    std::uint8_t m_flags = 0;
    std::uint16_t m_word10 = 0;
};

// A texture; with a colour-table entry c it holds the CLUT at entry number c + 1 of its own
// file while its data is there.
class CTextureResource : public CDriverResource {
public:
    CTextureResource() { CTextureResource::SetType(); }
    void SetType() override;
    void TakeHeader(const std::uint8_t* header) override;
    void OnData() override;
    void OnUnload() override;

    std::uint16_t Width() const { return m_width; }
    std::uint16_t Height() const { return m_height; }
    std::uint16_t Flags() const { return m_flags; }
    bool IsCompressed() const { return (m_flags & 2) != 0; }
    std::uint16_t Word10() const { return m_word10; }
    std::uint32_t ClutEntry() const { return m_clutEntry; }
    // The colour table held, or null.
    CMEM* Clut() const { return m_clut; }

private:
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    std::uint16_t m_flags = 0;
    std::uint16_t m_word10 = 0;
    std::uint32_t m_clutEntry = 0;
    CMEM* m_clut = nullptr;
    ResourceId m_clutId = 0;
};

class CClutResource : public CDriverResource {
public:
    CClutResource() { CClutResource::SetType(); }
    void SetType() override;
    void TakeHeader(const std::uint8_t* header) override;
    std::uint32_t Word0() const { return m_word0; }

private:
    std::uint32_t m_word0 = 0;
};
