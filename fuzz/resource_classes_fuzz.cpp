// Every resource class made from raw bytes: the input is a type, the entry's type header and
// its data (see fuzz_input.h), stored as entry 1 of a root file whose entry 2 holds the same
// bytes as a colour table (the one a texture may name). The resource is loaded through the
// resource manager, with or without drivers that take it, and what each class derives from
// its data is read back: image offset tables, list elements, glyphs and text extents, sample
// decompression and conversion.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/memory_handle.h"
#include "core/resource_lists.h"
#include "core/resource_types.h"
#include "core/sample_resource.h"
#include "fuzz_input.h"
#include "fuzzed_types.h"
#include "support/resource_test_support.h"

namespace {

using kalv::test::CurrentDriver;

constexpr std::uint32_t kMostElements = 64;

void ReadImage(CImageResource& image) {
    image.GetData();
    for (std::uint32_t i = 0; i < image.TableCount() && i < kMostElements; ++i)
        image.TableOffset(i);
}

void ReadFont(CFontResource& font) {
    for (int c = 0; c < 256; ++c)
        font.GlyphIndex(static_cast<std::uint8_t>(c));
    for (std::uint32_t i = 0; i < font.GlyphCount() && i < kMostElements; ++i)
        font.CharacterOf(i);
    const char text[] = "Kalvenor \xE9 AIB~";
    for (std::uint32_t flags :
         {0u, kTextAddWidths, kTextAddHeights, kTextAddWidths | kTextAddHeights}) {
        CPoint extent;
        font.TextExtent(extent, text, flags);
    }
}

void ReadFrames(CFrameListResource& frames) {
    for (std::uint32_t i = 0; i < frames.FrameCount() && i < kMostElements; ++i)
        frames.Frame(i)->GetData();
}

void ReadSample(CSampleResource& sample) {
    if (sample.IsAdpcm()) sample.Decompress(1);
    // Every other width and channel count, at half the rate.
    const SampleFormat source = sample.Format();
    const SampleFormat target{!source.is16Bit, !source.stereo, source.rate / 2 + 1};
    const std::uint32_t bytes = sample.ConvertedSize(target);
    // Conversions far larger than any sample are left out: they only cost time.
    if (bytes > 0x100000) return;
    std::vector<std::uint8_t> output(bytes);
    sample.Convert(target, output.data(), bytes);
}

void Use(CResource& resource, std::uint32_t type) {
    switch (type) {
    case ResourceType::kImage:
        ReadImage(static_cast<CImageResource&>(resource));
        break;
    case ResourceType::kFont:
        ReadFont(static_cast<CFontResource&>(resource));
        break;
    case ResourceType::kList:
    case ResourceType::kFrameList:
        if (auto* frames = dynamic_cast<CFrameListResource*>(&resource)) ReadFrames(*frames);
        if (auto* font = dynamic_cast<CFontResource*>(&resource)) ReadFont(*font);
        break;
    case ResourceType::kEffect:
        ReadSample(static_cast<CSampleResource&>(resource));
        break;
    default:
        resource.GetData();
        break;
    }
}

// Loads the resource, uses it and lets it go; the unused resources are removed, deleting it
// while a driver may still hold it in its page, and it comes back anew the way a resource
// does after a purge. The second time it stays loaded, for the files to delete it as they
// close.
void Load(kalv::test::ResourceWorld& world, std::uint32_t type) {
    const ResourceId id = MakeResourceId(0, 1);
    for (int round = 0; round < 2; ++round) {
        if (CMEM* h = world.manager->Get(id, type, 1)) {
            Use(*ResourceOf(h), type);
            world.manager->Release(id);
        }
        if (round == 0) world.manager->RemoveUnused();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::FuzzedEntry entry;
    if (!kalv::fuzz::ReadResourceInput(data, size, entry)) return 0;
    const std::uint32_t type =
        kalv::fuzz::kFuzzedTypes[(entry.selector & ~kalv::fuzz::kWithoutDrivers) %
                                 kalv::fuzz::kFuzzedTypeCount];

    kalv::test::ResourceWorld world;
    kalv::testkit::CtrWriter w;
    w.Add("FUZZED", static_cast<std::uint8_t>(type), entry.data, entry.header);
    w.Add("CLUT", ResourceType::kClut, entry.data, entry.header);
    world.Save(w);
    if (!world.Open()) return 0;
    if (entry.selector & kalv::fuzz::kWithoutDrivers) {
        Load(world, type);
        return 0;
    }
    CurrentDriver<kalv::test::FakeImageDriver> graphics(g_hPrimaryDriver);
    CurrentDriver<kalv::test::FakeSoundDriver> sound(g_hSoundDriver);
    Load(world, type);
    // The files close while the drivers live: whatever a driver chained leaves its pages as
    // the resources are deleted, and the drivers then go with empty pages.
    world.manager->Close();
    return 0;
}
