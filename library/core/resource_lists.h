// List resources: an entry whose data is a table of 24-byte sub-headers followed by the
// sub-chunks' data, split into element resources that are slices of the list's data. Frame
// lists hold pointer frames; fonts hold per glyph a character code and a glyph image, and map
// characters to glyphs and measure text.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "core/resource.h"
#include "core/resource_types.h"

// The element kinds of the list classes: the codes of the resources that make up one element.
struct ListElementKinds {
    const std::uint32_t* codes = nullptr;
    std::uint32_t count = 0;
};
// The kinds in force: {"INT ", "ZRLE"} for fonts and {"ZRLE"} for frame lists once registered
// (the resource manager registers them at start), none before.
ListElementKinds FontElementKinds();
ListElementKinds FrameElementKinds();
void RegisterListElementKinds();
void ClearListElementKinds();

class CListResource;

// Told once a list's elements are built (built true) and once they were given back (false),
// under the list's lock and possibly on the file thread, so that the graphics driver can keep
// its own form of the run-length images among them. None until one is set.
using ListImagesHook = void (*)(CListResource& list, bool built);
void SetListImagesHook(ListImagesHook hook);

class CListResource : public CResource {
public:
    // The element kinds are those in force when the list is made.
    explicit CListResource(const ListElementKinds& kinds) : m_kinds(kinds) {}

    // Sub-chunk count, table-part size and element-part size.
    void TakeHeader(const std::uint8_t* header) override;
    // Reads the table part (the first time) and the element part, and builds the elements
    // when both are there.
    void LoadNow() override;
    void Deliver() override;
    // Frees the element part and detaches the elements, which keep their objects for the
    // next load.
    void Unload() override;

    virtual void MakeElements(std::uint32_t count) = 0;
    // 1 when the element refused its sub-header.
    virtual std::int32_t AttachElement(std::uint32_t i, ResourceCursor& table,
                                       ResourceCursor& data) = 0;
    virtual void ReattachElement(std::uint32_t i, ResourceCursor& data) = 0;
    virtual void DetachElement(std::uint32_t i) = 0;
    // The run-length image of element i (a glyph, a pointer frame); null when it has none.
    virtual CZrleResource* ImageElement(std::uint32_t) const { return nullptr; }

    // Sub-chunks / kinds per element.
    std::uint32_t ElementCount() const;
    bool IsBuilt() const { return m_built != 0; }
    bool ElementsMade() const { return m_elementsMade != 0; }
    std::uint32_t SubChunkCount() const { return m_subChunkCount; }
    std::uint32_t TablePartSize() const { return m_tableSize; }
    std::uint32_t ElementPartSize() const { return m_elementSize; }

private:
    // One part's data is there (the table part when table is set).
    void PartArrived(bool table);
    // Attaches the elements once both parts are there; true when one refused.
    bool Build();
    // Gives back whatever part is held and detaches the elements.
    void DropParts();

    ListElementKinds m_kinds;
    std::atomic<std::int32_t> m_built{0};
    std::int32_t m_elementsMade = 0;
    std::int32_t m_tableLoaded = 0;
    std::atomic<std::uint32_t> m_tablePending{0};
    std::int32_t m_elementLoaded = 0;
    std::uint32_t m_subChunkCount = 0;
    std::uint32_t m_tableSize = 0;
    std::uint32_t m_elementSize = 0;
};

// Pointer frames: one run-length image per element.
class CFrameListResource : public CListResource {
public:
    CFrameListResource() : CListResource(FrameElementKinds()) { CFrameListResource::SetType(); }
    ~CFrameListResource() override;
    void SetType() override;

    void MakeElements(std::uint32_t count) override;
    std::int32_t AttachElement(std::uint32_t i, ResourceCursor& table,
                               ResourceCursor& data) override;
    void ReattachElement(std::uint32_t i, ResourceCursor& data) override;
    void DetachElement(std::uint32_t i) override;
    CZrleResource* ImageElement(std::uint32_t i) const override { return Frame(i); }

    std::uint32_t FrameCount() const { return m_count; }
    // Frame i, or null.
    CZrleResource* Frame(std::uint32_t i) const { return i < m_count ? &m_frames[i] : nullptr; }

private:
    CZrleResource* m_frames = nullptr;
    std::uint32_t m_count = 0;
};

class CFontResource;

// Character code to glyph index, -1 where the font has no glyph.
class CGlyphIndexMap {
public:
    static constexpr std::uint32_t kCharacters = 256;
    // For each glyph in order, its character's entry takes its index (so a later glyph of the
    // same character wins); codes outside 0 to 255 are not entered.
    explicit CGlyphIndexMap(CFontResource& font);
    std::int32_t Lookup(std::uint8_t character) const { return m_entries[character]; }

private:
    std::int32_t m_entries[kCharacters];
};

class CFontResource : public CListResource {
public:
    CFontResource() : CListResource(FontElementKinds()) { CFontResource::SetType(); }
    ~CFontResource() override;
    void SetType() override;

    void MakeElements(std::uint32_t count) override;
    std::int32_t AttachElement(std::uint32_t i, ResourceCursor& table,
                               ResourceCursor& data) override;
    void ReattachElement(std::uint32_t i, ResourceCursor& data) override;
    void DetachElement(std::uint32_t i) override;
    CZrleResource* ImageElement(std::uint32_t i) const override { return Glyph(i); }

    // The glyph of a character, or -1 (after waiting for a pending load).
    std::int32_t GlyphIndex(std::uint8_t character);
    // The character code of glyph i (-1 when unknown).
    std::int32_t CharacterOf(std::uint32_t i);
    // Flags 0x60: the width adds each glyph's width + 1 (less 1 at the end), otherwise it is
    // the largest x offset + width; flags 0x180 do the same for the height. A character
    // without a glyph is measured as 'I', and without that as glyph 0.
    void TextExtent(CPoint& out, const char* text, std::uint32_t flags);

    std::uint32_t GlyphCount() const { return m_count; }
    CZrleResource* Glyph(std::uint32_t i) const { return i < m_count ? &m_glyphs[i] : nullptr; }

private:
    CIntResource* m_codes = nullptr;
    CZrleResource* m_glyphs = nullptr;
    std::uint32_t m_count = 0;
    CGlyphIndexMap* m_map = nullptr;
};

// Text-extent flags.
constexpr std::uint32_t kTextAddWidths = 0x60;
constexpr std::uint32_t kTextAddHeights = 0x180;
