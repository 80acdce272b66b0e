// Block-transform compressed pictures: the input is a selector, a 16-byte type header and the
// compressed data (see fuzz_input.h). The selector's bits 0-1 choose a bitmap, an image or a
// texture (the header gets its compressed flag), or (3) a texture whose header is kept as it
// is, so that stored texels are converted as well; bits 2-4 the pixel mode the picture is
// decoded in and bits 5-7 the pixel mode the display changes to while the picture is held, so
// that the decoder runs in every mode and converts again across a change. Once the files are
// closed the display changes mode once more, with nothing of the deleted picture left for
// the driver to unload. Width and height are kept below 512.
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "graphics/dct_fixture.h"

namespace {

using graphics_test::DctWorld;

constexpr std::int32_t kModes[] = {PixelMode::k32Bit, PixelMode::k24Bit, PixelMode::k16Bit,
                                   PixelMode::k8Bit, PixelMode::k4BitDesktop};
constexpr std::uint32_t kKinds[] = {ResourceType::kBitmap, ResourceType::kImage,
                                    ResourceType::kTexture, ResourceType::kTexture};
// The kind whose header keeps its own flags.
constexpr std::uint8_t kAsStored = 3;

constexpr std::uint32_t kModeCount = sizeof kModes / sizeof kModes[0];

std::int32_t ModeOf(std::uint32_t bits) {
    return kModes[bits % kModeCount];
}

// The mode after the given one in the table, so that a change always happens.
std::int32_t NextMode(std::int32_t mode) {
    std::uint32_t i = 0;
    while (i < kModeCount && kModes[i] != mode)
        ++i;
    return ModeOf(i + 1);
}

// The inverse table of a palette of 64 colours spread over the cube, for the 8-bit modes.
const std::vector<std::uint8_t>& InverseTable() {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<kalv::testkit::Rgb> colours;
        for (int i = 0; i < 64; ++i)
            colours.push_back({static_cast<std::uint8_t>((i & 3) * 85),
                               static_cast<std::uint8_t>((i >> 2 & 3) * 85),
                               static_cast<std::uint8_t>((i >> 4 & 3) * 85)});
        return graphics_test::InverseTableOf(colours);
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::FuzzedEntry entry;
    if (!kalv::fuzz::ReadResourceInput(data, size, entry)) return 0;
    const std::uint32_t type = kKinds[entry.selector & 3];
    // The compressed flag: bit 1 of the flags byte at 9, or of the texture's flags at 8.
    if ((entry.selector & 3) != kAsStored)
        entry.header[type == ResourceType::kTexture ? 8 : 9] |= 2;
    // Width (at 0) and height (at 4) below 512: every block and edge case, without decoding
    // pictures so large that each run takes seconds.
    entry.header[1] &= 1;
    entry.header[5] &= 1;
    const std::int32_t mode = ModeOf(entry.selector >> 2 & 7);
    const std::int32_t changed = ModeOf(entry.selector >> 5 & 7);

    DctWorld world(mode);
    world.Driver().SetColourTables(InverseTable().data(), nullptr);
    kalv::testkit::CtrWriter w;
    w.Add("PICTURE", static_cast<std::uint8_t>(type), entry.data, entry.header);
    if (!world.OpenResources(w)) return 0;
    const ResourceId id = MakeResourceId(0, 1);
    if (CMEM* h = world.vezRes->Get(id, type, 1)) {
        auto* picture = static_cast<CDriverResource*>(ResourceOf(h));
        picture->IsReadyGraphics();
        // Converted again for the new mode while the picture is held and its file open.
        if (changed != mode) world.Device().SetPixelMode(changed);
        picture->IsReadyGraphics();
        picture->GetData();
        world.vezRes->Release(id);
    }
    world.vezRes->Close();
    world.Device().SetPixelMode(NextMode(world.Driver().GetPixelMode()));
    return 0;
}
