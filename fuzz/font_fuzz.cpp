// The screen font file from any bytes: read as font file 95 into its section, refused when its
// tables do not fit, and otherwise used to lay out, measure, append to, draw and delete short
// texts full of control bytes, in every font and colour the header may name and beyond.
#include <cstdint>
#include <vector>

#include "core/memory_broker.h"
#include "port/numbered_data.h"
#include "port/port_fixture.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "support/resource_test_support.h"
#include "testkit/font_file.h"

namespace {

constexpr std::int32_t kFontFileNumber = 95;
constexpr std::int32_t kCells = 16;

// Each control byte with and without its parameter, new lines, high bytes and font 2's rule.
const char* const kTexts[] = {
    "Kalvenor \x1f\x01small\x02 back\r\nline\x0b half",
    "\x1e\x05red\x01 \x1e\x10 \x1f\x63 x\x7f\x80\xff",
    "\x1f\x02wide\n\n\x1f\x1c\x1e",
    "\x1f",
};

void UseTexts() {
    DefineTextBox(0, 0, {0, 0, 320, 240});
    DefineTextBox(10, 1, {300, 230, 40, 20});
    SetTextBoxBackground(10, 3, 1);
    OTagCell table[kCells] = {};
    FrameDrawContext context;
    const std::int32_t fonts = TextFontSheet().FontCount();
    for (std::int32_t font = -1; font <= fonts && font < 30; ++font) {
        for (const char* text : kTexts) {
            TextSize size;
            MeasureText(text, font, size);
            std::uint8_t glyph[2];
            GetGlyphSize(text[0], font, glyph);
            const std::int32_t item = CreateText(text, font & 1 ? 10 : 0, 5, 7, font, font & 15);
            AppendText(item, text);
            PrintText(text, 0, 0, 0, font, 17);
            MoveText(item, -3, 250);
            SetTextColour(item, 2);
        }
        ClearOTag(table, kCells);
        AddTextToOTag(context, table, 2, nullptr, 0);
        HideTextBox(10);
        ShowTextBox(10);
        ClearTextBox(0);
        CloseTextBox(10);
    }
    FreeOTag(table, kCells);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::test::ResourceWorld world;
    kalv::testkit::CtrWriter root;
    root.Add("FONT", ResourceType::kBinary, kalv::testkit::Bytes(data, data + size));
    root.Add("TEXT", ResourceType::kPalette, kalv::testkit::TextPaletteData());
    world.Save(root);
    if (!world.Open()) return 0;
    std::vector<ResourceId> list(kFontFileNumber + 1, 0);
    list[kFontFileNumber] = MakeResourceId(0, 1);
    list.push_back(kResourceListEnd);
    port_test::AsyncSwitch sync(false);
    Qeb_RSRC::InstallResourceList(list.data());
    Qeb_RSRC::InitialiseResourceList();
    {
        port_test::SectionsMemory sections;
        if (InitTextSystem(kFontFileNumber, MakeResourceId(0, 2)) == 1) UseTexts();
        FreeTextColours();
    }
    Qeb_RSRC::ReleaseAll();
    Qeb_RSRC::Shutdown();
    Qeb_RSRC::InstallResourceList(nullptr);
    return 0;
}
