// The autorun's resource set.
#include "testkit/autorun_data.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "core/resource_id.h"
#include "menu/installer_layout.h"
#include "testkit/film_writer.h"
#include "testkit/font_file.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit {

namespace {

namespace id = autorun_id;
// Index 0 is the root and 1 to 9 are the children. AutorunData makes kLastFile + 1 writers, and
// AutorunChildNames counts from 1 up to this value, so name i belongs to writer i + 1.
constexpr std::uint32_t kLastFile = 9;
constexpr std::uint16_t kAreaWidth = 320, kAreaHeight = 240;

bool Missing(const AutorunDataOptions& o, std::uint32_t resource) {
    return std::find(o.missing.begin(), o.missing.end(), resource) != o.missing.end();
}

std::vector<Rgb> Palette(int shift) {
    std::vector<Rgb> rows;
    // Red climbs, blue falls, and green climbs three times as fast and wraps at 256. The shift
    // touches green alone: row 100 has green 300 & 0xFF = 44 with shift 0, and 364 & 0xFF = 108
    // with shift 64, so the window and area palettes differ in every row.
    for (int i = 0; i < 256; ++i)
        rows.push_back({static_cast<std::uint8_t>(i),
                        static_cast<std::uint8_t>((i * 3 + shift) & 0xFF),
                        static_cast<std::uint8_t>(255 - i)});
    return rows;
}

// The background: bands of colour, 640 x 480, at 16 or 8 bits a pixel.
CtrEntry Background(std::uint32_t resource) {
    const bool sixteen = resource == id::kBackground16;
    constexpr std::uint16_t w = 640, h = 480;
    Bytes pixels;
    pixels.reserve(std::size_t{w} * h * (sixteen ? 2 : 1));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Squares of 40 pixels, numbered by the sum of their column and row, so equal bands
            // run diagonally. Pixel (100, 90) lies in square (2, 2) and gets band 4.
            const int band = (x / 40 + y / 40) % 8;
            if (sixteen) {
                // The three parts never overlap: x / 32 is at most 19 (bits 0 to 4), y / 16 at
                // most 29 (bits 5 to 9) and the band at most 7 (bits 12 to 14). Pixel (100, 90)
                // gives 4 << 12 | 5 << 5 | 3 = 0x40A3, stored as A3 40.
                const auto value = static_cast<std::uint16_t>(band << 12 | (y / 16) << 5 | x / 32);
                pixels.push_back(static_cast<std::uint8_t>(value));
                pixels.push_back(static_cast<std::uint8_t>(value >> 8));
            } else {
                // Palette indices 16 to 72 in steps of 8, one for each band.
                pixels.push_back(static_cast<std::uint8_t>(16 + band * 8));
            }
        }
    }
    return {"BACKGROUND", ResourceType::kBitmap, pixels,
            BitmapHeader(w, h, static_cast<std::uint8_t>(sixteen ? 16 : 8))};
}

CtrEntry ButtonPicture(std::uint32_t resource) {
    // Three consecutive pictures share one button's size: id 20 gives (20 - 16) / 3 = 1, the 194 x
    // 35 button. The id must lie between kFirstButtonPicture and kLastButtonPicture, which
    // EntryFor checks, or the index leaves the table.
    const ButtonSize size = kAutorunButtonSizes[(resource - id::kFirstButtonPicture) / 3];
    const Bytes pixels(std::size_t{size.width} * size.height, AutorunButtonColour(resource));
    return {"BUTTON", ResourceType::kBitmap, pixels, BitmapHeader(size.width, size.height, 8)};
}

// Frames that grow from the middle of the area to fill it.
CtrEntry Animation(int frames) {
    std::vector<GlyphSpec> specs;
    for (int f = 0; f < frames; ++f) {
        // Multiplying before dividing makes the last frame exactly the full area. Four frames are
        // 80, 160, 240 and 320 wide and 60, 120, 180 and 240 high. With no frames the loop body
        // never runs, so nothing is divided by zero and the list is empty.
        const auto w = static_cast<std::uint16_t>(kAreaWidth * (f + 1) / frames);
        const auto h = static_cast<std::uint16_t>(kAreaHeight * (f + 1) / frames);
        const Bytes pixels(std::size_t{w} * h, static_cast<std::uint8_t>(200 + f));
        // (89, 100) is the corner of the full-size frame, and half of the unused width and height
        // centres a smaller one. The first of four frames lands at (89 + 120, 100 + 90) = (209,
        // 190).
        specs.emplace_back(0, static_cast<std::int16_t>(89 + (kAreaWidth - w) / 2),
                           static_cast<std::int16_t>(100 + (kAreaHeight - h) / 2), w, h,
                           EncodeRle(w, h, pixels));
    }
    const auto elements = FrameElements(specs);
    return {"OPENING", ResourceType::kFrameList, ListData(elements), ListHeader(elements)};
}

CtrEntry Cue(std::uint32_t resource) {
    std::vector<std::int16_t> samples(AutorunCueSamples(resource));
    // A sawtooth from -8000 to 7999 whose slope depends on the id's low byte, so cues differ in
    // sound as well as length. For 0x70002 the step is 194: sample 1 is -7806, and sample 83 has
    // wrapped to 16102 % 16000 - 8000 = -7898. The arithmetic is unsigned, and the cast to 16 bits
    // restores the negative values.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i * (resource & 0xFF) * 97) % 16000 - 8000);
    SampleSpec spec;
    spec.adpcm = (resource & 1) == 0; // every other cue packed, as the CD mixes both
    // The data and the header must both follow spec.adpcm, or the header would describe the wrong
    // encoding.
    return {"CUE", ResourceType::kEffect, spec.adpcm ? AdpcmData(samples, false) : Pcm16(samples),
            SampleHeader(spec)};
}

CtrEntry Film(int frames) {
    MovieSpec spec;
    spec.width = kAreaWidth;
    spec.height = kAreaHeight;
    FilmWriter film(spec);
    const FilmPlaneSizes sizes = PlaneSizes(kAreaWidth, kAreaHeight, 0);
    // One film: a header before each frame would start it again, and its frames would follow
    // one another without waiting for the frame clock.
    film.Movie();
    for (int f = 0; f < frames; ++f) {
        FilmFrame frame;
        frame.width = kAreaWidth;
        frame.height = kAreaHeight;
        // % binds like * and before +, so this is 8 + ((f * 8) % 48): 8, 16, 24, 32, 40, 48, then
        // 8 again. The six frames of the default film therefore all differ in brightness.
        const auto shade = static_cast<std::uint8_t>(8 + f * 8 % 48);
        // The planes take their lengths from PlaneSizes rather than from the picture's width and
        // height, since the colour planes have dimensions of their own.
        frame.y.assign(std::size_t{sizes.lumaWidth} * sizes.lumaHeight, shade);
        frame.u.assign(std::size_t{sizes.colourWidth} * sizes.colourHeight, 32);
        frame.v.assign(std::size_t{sizes.colourWidth} * sizes.colourHeight, 32);
        film.Frame(frame);
    }
    film.End();
    // A braced list is evaluated left to right, so Build runs before Header.
    return {"FILM", ResourceType::kMovie, film.Build(), film.Header()};
}

namespace il = kalv::installer_layout;

// The installer's menu images: a backdrop box and a plate for each picture, each face of its
// own colour, so that every image (a highlighted one included) draws differently.
Bytes MenuImages() {
    ModelFileWriter file;
    for (int image = 0; image < il::kInstallerImageCount; ++image) {
        std::array<BoxFace, 6> faces{};
        for (int f = 0; f < 6; ++f)
            faces[static_cast<std::size_t>(f)] = {static_cast<std::uint8_t>(40 + image * 2),
                                                  static_cast<std::uint8_t>(60 + f * 30),
                                                  static_cast<std::uint8_t>(255 - image * 2), 0};
        // Image 0 is the backdrop and gets a box five times the size of the plates.
        const std::int16_t half = image == 0 ? 300 : 60;
        Bytes bytes = ModelBytes({{BoxModel(half, faces)}});
        const auto row = il::kImageTable[static_cast<std::size_t>(image)];
        // Each image must fill exactly the sectors its table row gives, because the next one is
        // appended straight after it. Zeros pad the model up to that length.
        bytes.resize(static_cast<std::size_t>(row.sectorCount) * kModelSectorSize, 0);
        file.AddRaw(bytes);
    }
    return file.Build();
}

// The screen font: one font of 6 x 8 glyphs.
const GlyphTable& ScreenFont() {
    // Built on the first call and then shared, so the glyph resources take their sizes from the
    // same table that the font file is written from.
    static const GlyphTable font = UniformFont(6, 8);
    return font;
}

CtrEntry FontFile() {
    FontFileSpec spec;
    spec.textureId = 1;
    for (std::size_t i = 0; i < spec.colours.size(); ++i)
        spec.colours[i] = {static_cast<std::uint8_t>(120 + i * 8), 200,
                           static_cast<std::uint8_t>(255 - i * 8), 0};
    spec.fonts = {ScreenFont()};
    return {"FONT", ResourceType::kBinary, FontFileBytes(spec)};
}

CtrEntry Glyph(std::uint32_t resource) {
    // The first glyph resource is character 33, while the font's table starts at character 32. The
    // first resource therefore reads table entry 1, and entry 0 has no glyph resource.
    const auto c = static_cast<std::size_t>(33 + (resource - il::kFirstGlyph));
    const GlyphEntry& g = ScreenFont()[c - 32];
    return {"GLYPH", ResourceType::kZrle,
            EncodeRle(g.width, g.height, GlyphPixels(g.width, g.height)),
            ZrleHeader(0, 0, g.width, g.height)};
}

// The pointer: an arrow, and the busy frames, a bar that grows frame by frame.
CtrEntry PointerImage(std::uint32_t resource) {
    constexpr std::uint16_t kSize = 16;
    Bytes pixels(std::size_t{kSize} * kSize, 0);
    if (resource == il::kPointerArrow) {
        // Row y has y / 2 + 1 pixels set from the left edge: one in row 0, eight in row 15.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x <= y / 2; ++x)
                pixels[static_cast<std::size_t>(y * kSize + x)] = 255;
    } else {
        // Frame 0 draws a bar one pixel wide and frame 15 one of all 16 pixels. A higher frame
        // number would run on into the next row, so the busy frames must not outnumber kSize.
        const auto frame = static_cast<int>(resource - il::kFirstBusyPointer);
        for (int y = 6; y < 10; ++y)
            for (int x = 0; x <= frame; ++x)
                pixels[static_cast<std::size_t>(y * kSize + x)] =
                    static_cast<std::uint8_t>(200 + frame);
    }
    return {"POINTER", ResourceType::kZrle, EncodeRle(kSize, kSize, pixels),
            ZrleHeader(0, 0, kSize, kSize)};
}

// Ids between the arrow and the first busy frame match neither test, and EntryFor gives them
// fillers.
bool IsPointerImage(std::uint32_t resource) {
    return resource == il::kPointerArrow ||
           (resource >= il::kFirstBusyPointer &&
            resource < il::kFirstBusyPointer + il::kBusyPointerFrames);
}

// The entry that holds the resource, or a binary filler when it is to be missing.
CtrEntry EntryFor(std::uint32_t resource, const AutorunDataOptions& o) {
    // Tested first, so an id that is both missing and replaced comes out missing. The entry is
    // still written, since dropping it would move every later resource of its file to another
    // entry number.
    if (Missing(o, resource)) return {"MISSING", ResourceType::kBinary, Bytes(4, 0)};
    // Tested before the ids of the set, so a replacement wins over the built-in resource, and an
    // id that the set does not know still gets its entry.
    if (const auto found = o.replaced.find(resource); found != o.replaced.end())
        return found->second;
    if (resource == id::kBackground16 || resource == id::kBackground8) return Background(resource);
    if (resource == id::kWindowPalette)
        return {"PALETTE", ResourceType::kPalette, PaletteData(Palette(0))};
    if (resource == id::kAreaPalette)
        return {"AREA", ResourceType::kPalette, PaletteData(Palette(64))};
    if (resource >= id::kFirstButtonPicture && resource <= id::kLastButtonPicture)
        return ButtonPicture(resource);
    if (resource == id::kAnimation) return Animation(o.animationFrames);
    if (resource >= id::kFirstCue && resource <= id::kLastCue) return Cue(resource);
    if (resource == id::kFilm) return Film(o.filmFrames);
    if (resource == il::kImageResource) return {"MENUIMAGES", ResourceType::kBinary, MenuImages()};
    if (resource == il::kFontResource) return FontFile();
    if (resource >= il::kFirstGlyph && resource <= il::kLastGlyph) return Glyph(resource);
    if (IsPointerImage(resource)) return PointerImage(resource);
    return {"FILLER", ResourceType::kBinary, Bytes(4, 0)};
}

} // namespace

std::uint32_t AutorunCueSamples(std::uint32_t cueId) {
    // 2205 samples are 0.1 s at 22050 Hz, and each following cue is 331 samples longer, up to 2205
    // + 16 * 331 = 7501 for 0x70011.
    return 2205 + (cueId - id::kFirstCue) * 331;
}

std::uint8_t AutorunButtonColour(std::uint32_t pictureId) {
    return static_cast<std::uint8_t>(100 + (pictureId - id::kFirstButtonPicture) * 5);
}

std::vector<std::string> AutorunChildNames() {
    std::vector<std::string> names;
    for (std::uint32_t file = 1; file <= kLastFile; ++file) {
        char name[16];
        std::snprintf(name, sizeof name, "RAREDU%02u.CTR", file);
        names.emplace_back(name);
    }
    return names;
}

std::vector<CtrWriter> AutorunData(const AutorunDataOptions& options) {
    // Every resource of the set by file index and entry number.
    std::map<std::uint32_t, std::vector<std::uint32_t>> files;
    // An id's high 16 bits are the file index and its low 16 bits the entry number, counted from
    // 1. CtrWriter numbers entries in the order they are added, so each list must ascend without
    // gaps. That is why the loops start at entry 1 and not at the first id in use.
    for (std::uint32_t r = 1; r <= id::kLastButtonPicture; ++r)
        files[0].push_back(r);
    files[2].push_back(il::kImageResource);
    files[3].push_back(il::kFontResource);
    for (std::uint32_t r = 0x40001; r <= il::kLastGlyph; ++r)
        files[4].push_back(r);
    for (std::uint32_t r = 0x50001; r < il::kFirstBusyPointer + il::kBusyPointerFrames; ++r)
        files[5].push_back(r);
    files[6].push_back(id::kAnimation);
    for (std::uint32_t r = id::kFirstCue; r <= id::kLastCue; ++r)
        files[7].push_back(r);
    files[8].push_back(id::kAreaPalette);
    files[9].push_back(id::kFilm);
    // What the caller adds joins its file at its own entry number, fillers before it.
    for (const auto& [resource, entry] : options.replaced) {
        std::vector<std::uint32_t>& list = files[resource >> 16];
        // For an id already in the list, first lies beyond it and the loop adds nothing, as
        // EntryFor swaps the content. Otherwise the gap is filled: 0x10003 in the empty file 1
        // adds 0x10001 to 0x10003. The map yields ids in ascending order, so several additions to
        // one file extend it correctly.
        const std::uint32_t first = list.empty() ? (resource & 0xFFFF0000u) + 1 : list.back() + 1;
        for (std::uint32_t r = first; r <= resource; ++r)
            list.push_back(r);
    }

    std::vector<CtrWriter> writers(kLastFile + 1);
    for (const std::string& child : AutorunChildNames())
        writers[0].AddChild(child);
    for (const auto& [file, resources] : files) {
        // Must come before writers[file]: a replaced id such as 0xA0001 asks for file 10, and
        // there are only ten writers, 0 to 9.
        if (file > kLastFile) throw std::out_of_range("the autorun's set has no such file");
        for (std::uint32_t resource : resources)
            writers[file].Add(EntryFor(resource, options));
    }
    return writers;
}

void WriteAutorunData(const std::string& folder, const AutorunDataOptions& options) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    // The whole set is built before the first save, so an id out of range throws without leaving
    // some of the files written.
    const auto writers = AutorunData(options);
    const auto names = AutorunChildNames();
    writers[0].Save((fs::path(folder) / kAutorunRootFile).string());
    // All nine children are saved, even one without entries, because the root lists every name.
    for (std::size_t i = 0; i < names.size(); ++i)
        writers[i + 1].Save((fs::path(folder) / names[i]).string());
}

} // namespace kalv::testkit
