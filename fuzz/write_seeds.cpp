// Writes the seed corpus of every fuzz target, built by the test kit's writers (and the
// registry store's own text form), the demo set's files and the saved sections of a demo game,
// into <folder>/<target>/: write_seeds <folder>.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "crew/activities.h"
#include "crew/character_table.h"
#include "crew/crew_save.h"
#include "crew/knowledge.h"
#include "crew/reply_lists.h"
#include "crew/reply_text.h"
#include "crew/script_machine.h"
#include "fuzz_input.h"
#include "fuzzed_types.h"
#include "port/scratch_area.h"
#include "registry_store.h"
#include "saved_section.h"
#include "shell/game_config.h"
#include "shell/shell_settings.h"
#include "support/save_files.h"
#include "testkit/adpcm_encoder.h"
#include "testkit/character_table_writer.h"
#include "testkit/copy_list_writer.h"
#include "testkit/ctr_writer.h"
#include "testkit/dct_encoder.h"
#include "testkit/film_writer.h"
#include "testkit/font_file.h"
#include "testkit/item_table_writer.h"
#include "testkit/jobs_writer.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"
#include "testkit/routing_writer.h"
#include "testkit/versioned_file.h"
#include "world/deck_tables.h"
#include "world/figure_tables.h"
#include "world/items.h"
#include "world/jobs.h"
#include "world/new_game_tables.h"

namespace {

namespace tk = kalv::testkit;
using kalv::fuzz::Bytes;

// Numbers the seeds of each target separately and writes each one as a file of its own under the
// target's folder. One object has to serve the whole run, since the counters live in it: a second
// one would start at seed-000 again and overwrite what the first wrote.
class Corpus {
public:
    explicit Corpus(std::string folder) : m_folder(std::move(folder)) {}

    void Add(const std::string& target, const Bytes& input) {
        const std::string folder = m_folder + "/" + target;
        std::filesystem::create_directories(folder);
        char name[32];
        // A target seen for the first time gets a counter of 0 from the map, so its files are
        // seed-000, seed-001 and so on. Names follow the order of the Add calls, so a seed put in
        // the middle renames those after it. A new run overwrites equal names but leaves files
        // with higher numbers from an earlier run in place.
        std::snprintf(name, sizeof name, "seed-%03d", m_counts[target]++);
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.data()),
                  static_cast<std::streamsize>(input.size()));
    }
    // Takes the characters as they are, embedded zeros included, and adds no terminating zero.
    void Add(const std::string& target, const std::string& text) {
        Add(target, Bytes(text.begin(), text.end()));
    }

private:
    std::string m_folder;
    std::map<std::string, int> m_counts;
};

// JoinParts takes byte vectors, so text parts pass through here first.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A repeatable sawtooth with no random source, so the seeds come out the same in every run. Each
// step adds 2731 and the ramp falls back on passing 40000: sample 0 is -20000, sample 14 is 18234
// and sample 15 is -19035. Values stay within -20000 to 19999.
std::vector<std::int16_t> Wave(std::size_t n) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < n; ++i)
        samples.push_back(static_cast<std::int16_t>((i * 2731) % 40000 - 20000));
    return samples;
}

// Meant for tiny pictures: at 2 by 2 the first two channels are 0 or 100. From x = 3 on the
// product no longer fits a byte, and 300 would become 44.
tk::Rgb Gradient(int x, int y) {
    return {static_cast<std::uint8_t>(x * 100), static_cast<std::uint8_t>(y * 100), 9};
}

void OptionSeeds(Corpus& corpus) {
    const char* lines[] = {
        "/memsize=4000000 /numcmems=2500 /+debugwin",
        "/driver=DDraw,+sound /grp:a=1,+b,-c /path=c:\\games\\kalv",
        "/x=-12 /x=12ab /name= /+a,-a /gr:a=7 /verbose",
    };
    for (const char* line : lines)
        corpus.Add("command_line", line);
    // Line breaks inside one command line, where the three lines above use spaces between their
    // options.
    corpus.Add("command_line", "/memsize=1000\n/+findpath\n/driver=gdi");
    // A comment line, two options on one line, an indented comment and a final line break.
    corpus.Add("option_file", "# defaults\n/memsize=4000000 /+debugwin\n #x=3\n/driver=ddraw\n");
    // Windows line ends, and an option name of 300 characters.
    corpus.Add("option_file", "/grp:a=1,+b\r\n/" + std::string(300, 'n') + "=1\n");
}

void CtrSeeds(Corpus& corpus) {
    tk::CtrWriter root;
    root.Add("LOGO", ResourceType::kZrle, {1, 2, 3, 4}, tk::HeaderWords(0x00050004, 7));
    root.Add("TABLE", ResourceType::kBinary, {9, 8, 7});
    // The children are named in the order in which their files are joined below: ROOMS.CTR is the
    // second part and SOUND.CTR the third.
    root.AddChild("C:\\KIDS\\ROOMS.CTR").AddChild("C:\\SOUND.CTR");
    tk::CtrWriter rooms;
    rooms.Add("E0", ResourceType::kBinary, {1});
    rooms.Add("E1", ResourceType::kInt, {2, 0, 0, 0});
    tk::CtrWriter sound;
    sound.Add("S0", ResourceType::kEffect, tk::Pcm16(Wave(8)), tk::SampleHeader({}));
    corpus.Add("ctr_file", kalv::fuzz::JoinParts({root.Build(), rooms.Build(), sound.Build()}));
    // The same entries and child names again in the other byte order. This time the root goes
    // alone, with no files for its children.
    root.SetByteOrder(tk::ByteOrder::kBig);
    corpus.Add("ctr_file", root.Build());
    // A file with no entries and no children.
    tk::CtrWriter empty;
    corpus.Add("ctr_file", empty.Build());
}

void ResourceSeeds(Corpus& corpus) {
    using kalv::fuzz::ResourceInput;
    using kalv::fuzz::SelectorOf;
    // Puts the type's selector, the type header and the data together in the form the target reads
    // back. SelectorOf turns the type into the selector, so the seeds need not know the order of
    // the fuzzed types.
    const auto add = [&](std::uint32_t type, const tk::TypeHeader& header, const Bytes& data) {
        corpus.Add("resource_classes", ResourceInput(SelectorOf(type), header, data));
    };
    // Low byte first, these four bytes are 0x12345678.
    add(ResourceType::kInt, {}, {0x78, 0x56, 0x34, 0x12});
    add(ResourceType::kString, {}, Text("Kalvenor"));
    // Eight pixel bytes for 4 by 2 at 8 bits, behind a table of two offsets; the header's last
    // argument, 2, has to agree with that table's length.
    add(ResourceType::kImage, tk::ImageHeader(4, 2, 8, 0, 2), tk::ImageData({8, 12}, Bytes(8, 5)));
    // Three rows of four: zeros at both ends, zeros at the end only, and no zeros, so the encoder
    // meets a different run pattern in each row.
    const Bytes pixels = {0, 1, 2, 0, 3, 3, 0, 0, 4, 4, 4, 4};
    add(ResourceType::kZrle, tk::ZrleHeader(1, -1, 4, 3), tk::EncodeRle(4, 3, pixels));
    add(ResourceType::kBitmap, tk::BitmapHeader(4, 2, 8), Bytes(8, 7));
    add(ResourceType::kPalette, {}, tk::PaletteData({{255, 0, 0}, {0, 0, 255}}));
    add(ResourceType::kTexture, tk::TextureHeader(2, 2, 0, 0), tk::TextureData(2, 2, Gradient));
    add(ResourceType::kEffect, tk::SampleHeader({}), tk::Pcm16(Wave(32)));
    // The header's flags and the data have to agree: the header says compressed and stereo, and
    // the samples are encoded as stereo.
    add(ResourceType::kEffect, tk::SampleHeader({11025, true, true, true}),
        tk::AdpcmData(Wave(64), true));
    // All flags off, with an odd number of data bytes.
    add(ResourceType::kEffect, tk::SampleHeader({22050, false, false, false}), Bytes(33, 0x80));
    // The third glyph's character, 300, lies beyond a byte, while the target looks glyphs up by
    // byte values 0 to 255. It can still be reached by its index.
    const auto glyphs = tk::FontElements({{'I', 0, 0, 2, 8}, {'A', 0, 1, 5, 7}, {300, 0, 0, 3, 3}});
    add(ResourceType::kFont, tk::ListHeader(glyphs), tk::ListData(glyphs));
    const auto frames = tk::FrameElements({{0, 1, 2, 3, 4}, {0, -1, -2, 3, 1}});
    add(ResourceType::kFrameList, tk::ListHeader(frames), tk::ListData(frames));
    // The font's elements again under the plain list type, for which the target finds out by
    // dynamic cast whether it got a frame list or a font.
    add(ResourceType::kList, tk::ListHeader(glyphs), tk::ListData(glyphs));
    add(ResourceType::kMovie, tk::MovieHeader({}), Bytes(16, 0));
}

void DctSeeds(Corpus& corpus) {
    std::vector<tk::Rgb> pixels;
    // Row by row, as 32 columns of 16 rows. The factors keep each channel within a byte: red runs
    // from 40 to 133, green from 30 to 105 and blue from 200 down to 154.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            pixels.push_back({static_cast<std::uint8_t>(40 + x * 3),
                              static_cast<std::uint8_t>(30 + y * 5),
                              static_cast<std::uint8_t>(200 - x - y)});
    const Bytes picture = tk::EncodeDct(32, 16, pixels, 4);
    // Bitmap, image and texture, each decoded in one mode and converted into another.
    const std::uint8_t selectors[] = {0 | 0 << 2 | 2 << 5, 1 | 2 << 2 | 3 << 5, 2 | 3 << 2 | 0 << 5,
                                      0 | 4 << 2 | 1 << 5};
    for (std::uint8_t s : selectors) {
        // The low two bits of a selector choose the class, the next three one mode and the bits
        // from the fifth up the other. The second selector is 1 + 8 + 96 = 105: 105 & 3 is 1, an
        // image, with modes 2 and 3.
        const std::uint32_t kind = s & 3;
        const tk::TypeHeader header = kind == 2   ? tk::TextureHeader(32, 16, 2, 0)
                                      : kind == 1 ? tk::ImageHeader(32, 16, 8, 2, 0)
                                                  : tk::BitmapHeader(32, 16, 8, 2);
        // Only the image's data starts with an offset table, here an empty one; bitmap and texture
        // take the encoded picture directly.
        corpus.Add("dct_picture", kalv::fuzz::ResourceInput(
                                      s, header, kind == 1 ? tk::ImageData({}, picture) : picture));
    }
    // A texture of stored texels, converted into the 16-bit and the 8-bit modes.
    corpus.Add("dct_picture",
               kalv::fuzz::ResourceInput(3 | 2 << 2 | 3 << 5, tk::TextureHeader(2, 2, 0, 0),
                                         tk::TextureData(2, 2, Gradient)));
    // A stream that claims more words than it holds.
    corpus.Add("dct_picture", kalv::fuzz::ResourceInput(0 | 3 << 2, tk::BitmapHeader(16, 16, 8, 2),
                                                        tk::DctData({}, 16)));
}

void FilmSeeds(Corpus& corpus) {
    // The input is the type header followed at once by the film's bytes, with no part lengths
    // between them.
    const auto add = [&](const tk::FilmWriter& film) {
        const tk::TypeHeader header = film.Header();
        Bytes input(header.begin(), header.end());
        const Bytes data = film.Build();
        input.insert(input.end(), data.begin(), data.end());
        corpus.Add("film", input);
    };
    tk::MovieSpec video{.keyInterval = 2, .width = 16, .height = 16};
    // A 16 by 16 picture takes one plane of 256 bytes and two of 8 by 8, 64 bytes each. The sizes
    // have to follow the width and height given in the film's spec.
    tk::FilmFrame key{16, 16, 0, Bytes(256, 20), Bytes(64, 30), Bytes(64, 40)};
    // The second frame holds coded differences instead of values: +2 for the first plane, -4 for
    // the second and no change for the third.
    tk::FilmFrame delta{16,
                        16,
                        4,
                        Bytes(256, tk::DeltaValue(2)),
                        Bytes(64, tk::DeltaValue(-4)),
                        Bytes(64, tk::DeltaValue(0))};
    tk::FilmWriter lzss(video);
    // Palette, a chunk coded ABCD and audio stand between the two frames, so a reader has to get
    // past them before it can apply the second frame to the first.
    lzss.Movie()
        .Frame(key)
        .Palette(Bytes(10, 1))
        .Chunk(tk::Code("ABCD"), Bytes(5, 0))
        .Audio(Bytes(7, 3))
        .Frame(delta)
        .End();
    add(lzss);

    // Shifts bind tighter than the bitwise or, so run is 0xF147 and one is 0x1140. The code is
    // built from just these two words, and the video chunks below use no others.
    const std::uint16_t run = 0x8000 | 7 << 12 | 5 << 6 | 7;
    const std::uint16_t one = 0x1000 | 5 << 6;
    const tk::FilmHuffmanCode code({run, one});
    // The spec is reused at 8 by 8. The first film has already been built and added, so the change
    // cannot reach it.
    video.width = video.height = 8;
    tk::FilmWriter huffman(video);
    huffman.Movie().Huffman(code).Video(code, {run, one}).Video(code, {run, one}).End();
    add(huffman);

    // Sound without pictures. The spec says stereo, 16-bit and compressed, and both audio chunks
    // are encoded to match.
    const tk::MovieSpec sound{.hasAudio = 1,
                              .hasVideo = 0,
                              .stereo = 1,
                              .is16Bit = 1,
                              .compressed = 1,
                              .rate = 22050,
                              .chunkSize = 64};
    tk::FilmWriter audio(sound);
    audio.Movie().Audio(tk::AdpcmData(Wave(256), true)).Audio(tk::AdpcmData(Wave(256), true)).End();
    add(audio);
}

// Models: a coloured box, a textured one, a model of two parts, and a box further into its
// section; each input is the part offset (two bytes) and the section.
void ModelSeeds(Corpus& corpus) {
    std::array<tk::BoxFace, 6> colours{};
    std::array<tk::BoxFace, 6> textured{};
    // The first channel of the coloured faces goes from 0 to 200 in steps of 40, so no two faces
    // share a colour. The textured faces are white and alternate between 0x330006 and 0x330007.
    for (int i = 0; i < 6; ++i) {
        colours[i] = {static_cast<std::uint8_t>(40 * i), 200, 90, 0};
        textured[i] = {255, 255, 255, 0x330006 + i % 2};
    }
    // Writes the part offset low byte first, fills the section with zeros up to that offset and
    // puts the model there. For offset 2048 the input starts with the bytes 0 and 8, and the model
    // begins at input byte 2050: two bytes of offset and 2048 of padding.
    const auto add = [&](const Bytes& model, std::uint16_t offset) {
        Bytes input{static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8)};
        input.resize(2 + offset, 0);
        input.insert(input.end(), model.begin(), model.end());
        corpus.Add("model", input);
    };
    add(tk::ModelBytes({{tk::BoxModel(100, colours)}}), 0);
    add(tk::ModelBytes({{tk::BoxModel(64, textured)}}), 0);
    // Both boxes stand in the inner list, which makes them two parts of a single model.
    add(tk::ModelBytes({{tk::BoxModel(100, colours), tk::BoxModel(30, textured)}}), 0);
    add(tk::ModelBytes({{tk::BoxModel(8, colours)}}), 2048);
}

// Screen fonts: one font, three of different sizes with coloured text, the most fonts whose
// tables still fit the section, and one font more than that.
void FontSeeds(Corpus& corpus) {
    tk::FontFileSpec one;
    one.fonts = {tk::UniformFont(5, 8)};
    corpus.Add("font", tk::FontFileBytes(one));
    tk::FontFileSpec three;
    three.boxTemplate = 2;
    three.textureId = 0x4100;
    three.fonts = {tk::UniformFont(6, 10, 5), tk::UniformFont(3, 5, 2), tk::UniformFont(8, 16, 6)};
    // The loop takes the colour table's own size. 16 * c fits a byte up to c = 15; the third
    // channel is c itself and keeps later entries apart where the first would repeat.
    for (std::size_t c = 0; c < three.colours.size(); ++c)
        three.colours[c] = {static_cast<std::uint8_t>(16 * c), 200, static_cast<std::uint8_t>(c),
                            0};
    corpus.Add("font", tk::FontFileBytes(three));
    tk::FontFileSpec most;
    // 28 is the limit for fonts of this very size. Another width, height or third argument may
    // move it, and the pair of seeds then no longer sits on both sides of the edge.
    most.fonts.assign(28, tk::UniformFont(4, 7, 3));
    corpus.Add("font", tk::FontFileBytes(most));
    most.fonts.push_back(tk::UniformFont(4, 7, 3));
    corpus.Add("font", tk::FontFileBytes(most));
}

void AdpcmSeeds(Corpus& corpus) {
    Bytes mono = ::testkit::EncodeAdpcm(Wave(200), false);
    // One byte goes in front of the encoded data: 0 here, and 0xD8 for the stereo seed, which is
    // 88 with the top bit set.
    mono.insert(mono.begin(), 0);
    corpus.Add("adpcm", mono);
    Bytes stereo = ::testkit::EncodeAdpcm(Wave(200), true);
    stereo.insert(stereo.begin(), 88 | 0x80);
    corpus.Add("adpcm", stereo);
}

// Low byte first whatever the host's byte order: 80 gives the bytes 80, 0, 0, 0. The braces build
// the string from four characters, so zero bytes are kept, where a C string would end at the
// first.
std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// Builds a save file by hand: version, a second number, two 32-byte text fields, header size and
// data length, then the data. That is 4 + 4 + 32 + 32 + 4 + 4 = 80 bytes, the default header size.
// Another headerSize changes the claim only; the data still follows at byte 80.
std::string SaveFile(const std::string& name, const std::string& data, std::uint32_t version = 1,
                     std::uint32_t headerSize = 80) {
    std::string comment = "Kalvenor (Corbel Tinworks Ltd)";
    // Pads the 30 characters with two zeros; the field has to be exactly 32 bytes for the offsets
    // after it to hold.
    comment.resize(32, '\0');
    // A name of 32 characters or more fills its field and leaves no terminating zero. The seed
    // with 40 letters N stores 32 of them.
    std::string saveName = name.substr(0, 32);
    saveName.resize(32, '\0');
    return Le32(version) + Le32(2) + comment + saveName + Le32(headerSize) +
           Le32(static_cast<std::uint32_t>(data.size())) + data;
}

void SaveSeeds(Corpus& corpus) {
    // The first part is the search pattern and the others become the save files in order.
    corpus.Add("saved_games",
               kalv::fuzz::JoinParts({Text("*"), Text(SaveFile("(  5: 7: 9) Dock", "0123456789")),
                                      Text(SaveFile(std::string(40, 'N'), "abc"))}));
    // Dock claims a 96-byte header although the whole file is 83 bytes long. Dusk has version 2
    // and no data at all, and its name does not fit the pattern if ? stands for one character.
    corpus.Add("saved_games",
               kalv::fuzz::JoinParts({Text("D?ck*"), Text(SaveFile("Dock", "xyz", 1, 96)),
                                      Text(SaveFile("Dusk", "", 2))}));
}

// Save files as the save panel's tests write them: games and another program's save, names with
// control bytes, a game that fills the save buffer and one a byte too large, and damaged
// length claims.
void SavePanelSeeds(Corpus& corpus) {
    using kalv::test::CountingData;
    using kalv::test::SaveFileBytes;
    // The first byte, 1, asks for the second game, counting from 0. The other program's file
    // carries 7 where the games carry 2. The third name is split into two literals because the hex
    // escape would otherwise take the c of "code" as another digit.
    corpus.Add("save_panel",
               kalv::fuzz::JoinParts(
                   {Bytes{1}, SaveFileBytes({1, "( 5: 7: 9) Dock", 2, CountingData(300, 1)}),
                    SaveFileBytes({2, "Other", 7, CountingData(20, 2)}),
                    SaveFileBytes({3,
                                   "Tab\tand\x01"
                                   "code",
                                   2, CountingData(40, 3)})}));
    // 51200 bytes of data are exactly the size of the save buffer.
    corpus.Add(
        "save_panel",
        kalv::fuzz::JoinParts({Bytes{0}, SaveFileBytes({1, "Full", 2, CountingData(51200, 4)})}));
    corpus.Add(
        "save_panel",
        kalv::fuzz::JoinParts({Bytes{0}, SaveFileBytes({1, "Over", 2, CountingData(51201, 5)})}));
    // Ten bytes of data under a claimed length of 900.
    corpus.Add("save_panel",
               kalv::fuzz::JoinParts(
                   {Bytes{0}, SaveFileBytes({1, "Claims", 2, CountingData(10, 6), 900})}));
}

// Libraries with a version record: whole, the record alone, two records, one cut short.
void FileVersionSeeds(Corpus& corpus) {
    corpus.Add("file_version", tk::VersionedLibrary({4, 5, 0, 155}));
    corpus.Add("file_version", tk::VersionedLibrary({1, 4, 0, 5}, 200));
    const Bytes record = tk::FixedInfoRecord({6, 0, 1, 2});
    corpus.Add("file_version", record);
    Bytes two = record;
    two.insert(two.end(), record.begin(), record.end());
    corpus.Add("file_version", two);
    // The last ten bytes of the record are missing.
    corpus.Add("file_version", Bytes(record.begin(), record.end() - 10));
}

void RegistrySeeds(Corpus& corpus) {
    plat::detail::RegKey root;
    // AddKey returns the new child, so the chain walks down four levels and product is the
    // innermost key.
    plat::detail::RegKey* product =
        root.AddKey("SOFTWARE")->AddKey("Aldermoor")->AddKey("Corbel Tinworks")->AddKey("Kalvenor");
    product->values.push_back({"Root", 1, "C:\\GAMES\\KALV"});
    // The value names itself, so whoever follows the reference comes back to where they started.
    product->values.push_back({"Loop", 1, "<Kalvenor\\Loop>"});
    // A quote and a control byte in the name, and a backslash, a quote and byte 0xFF in the data:
    // characters the text form has to carry through.
    product->values.push_back({"Quote\"d\x01", 1, "a\\b\"c\xff"});
    // Type 4 is a registry double word, where the type 1 values are strings. The length is given
    // because the data holds zeros, at the first of which a plain literal would end; low byte
    // first it reads as 4.
    product->values.push_back({"Minor", 4, std::string("\x04\0\0\0", 4)});
    product->AddKey("MINIMUM")->values.push_back({"GENERAL", 1, "<Kalvenor\\Root>\\CTRS"});
    // The store is turned into text only now, after the last value has been added.
    const std::string store = plat::detail::FormatStore(root);
    // Three parts: the store, a text with references and lines of settings. Followed through the
    // values above, the text leads in two steps to C:\GAMES\KALV\CTRS\RAZIZIV.CTR: GENERAL names
    // Root, and Root holds the folder.
    corpus.Add("registry", kalv::fuzz::JoinParts({Text(store),
                                                  Text("<KALVENOR\\MINIMUM\\GENERAL>\\RAZIZIV.CTR"),
                                                  Text("SaveDir=C:\\SAVES\nKalvenor\\Missing=x")}));
    // No settings part here, so SaveDir is named without the line that sets it in the seed before.
    // Loop refers to itself.
    corpus.Add("registry", kalv::fuzz::JoinParts({Text(store), Text("<Kalvenor\\Loop>x<APP_PATH::>"
                                                                    "<CDROM::KALV14M><SaveDir>")}));
}

// The record as the front end writes it with its defaults and with every slider at an end.
void GameConfigSeeds(Corpus& corpus) {
    // The defaults have to come first: the rounds below overwrite the same globals, and nothing
    // here puts them back.
    SetConfigDefaults();
    const std::uint8_t* record = WriteConfigRecord();
    // The record is copied before WriteConfigRecord is called again.
    corpus.Add("game_config", Bytes(record, record + kGameConfigSize));
    // One seed with every slider at -900 and one with every slider at 900, both with the load
    // marker at 3.
    for (const std::int32_t slider : {-900, 900}) {
        g_VolumeEnv = g_VolumeSFX = g_VolumeXA = slider;
        g_DiffSim = g_DiffDisease = g_DiffRespect = slider;
        for (std::int32_t& t : g_TuningSliders)
            t = slider;
        g_LoadMarker = 3;
        record = WriteConfigRecord();
        corpus.Add("game_config", Bytes(record, record + kGameConfigSize));
    }
}

void CopyListSeeds(Corpus& corpus) {
    // A list whose references all resolve: WIN_Maximum leads to DATA and from there to MORE, and
    // its two system folders have sections of their own. WIN_Medium shares DATA, and WIN_Minimum
    // is empty.
    tk::CopyListWriter full;
    full.Begin("WIN_Maximum")
        .File("KALVENOR.EXE")
        .Copy("DATA")
        .CopyToWindows("WIN")
        .CopyToSystem("SYS")
        .Rename("KALVENOR.EXE", "KALV.EXE")
        .CopyFile("CTRS\\EXTRA.CTR")
        .End();
    full.Begin("DATA").File("CTRS\\RAZIZIV.CTR").Copy("MORE").End();
    full.Begin("MORE").File("CTRS\\ROOMS.CTR").End();
    full.Begin("WIN").File("KALV_REM.EXE").End();
    full.Begin("SYS").File("DISPDIB.DLL").End();
    full.Begin("WIN_Medium").Copy("DATA").End().Begin("WIN_Minimum").End();
    corpus.Add("copy_list", full.Text());

    // Unusual lists: keywords in mixed case, sections that copy themselves, a word of 300
    // characters, and win_minimum left open when LOOP begins. The last section names itself and
    // closes with a bare word instead of End.
    tk::CopyListWriter odd = tk::CopyListWriter().SetKeywordCase(tk::KeywordCase::kMixed);
    odd.Begin("win_minimum").Copy("LOOP").File("A").Begin("LOOP").CopyToWindows("LOOP").End();
    odd.Begin("WIN_Medium").Rename("a", "b").Word(std::string(300, 'w')).End();
    odd.Begin("WIN_Maximum").CopyToWindows("WIN_Maximum").Word("[END]");
    corpus.Add("copy_list", odd.Text());
}

// Route networks: a small graph on one deck, and two decks whose places, links and cells lean
// on each other.
void RoutingSeeds(Corpus& corpus) {
    tk::RoutingDescription one;
    one.points = {{0, 0}, {1000, 0, 64}, {1000, 800}};
    // The graph's slot is empty until emplace fills it; the index is the deck.
    tk::RoutingGraphDescription& dock = one.graphs[3].emplace();
    dock.nodeCount = 2;
    // From node 0 to node 1 over points 0, 1 and 2. Three points make two segments, and the two
    // cells, 4 and 5, belong to them one each; the links below keep the same count.
    dock.links = {{0, 1, {0, 1, 2}, {4, 5}, 1}};
    // Each place starts with its node, which has to be below nodeCount, and a cell that the link
    // crosses.
    dock.places = {{0, 4, 2}, {1, 5}, {1, 4}};
    // 255 fills the cells that get no location of their own; of the 25, only cell 4 is given one.
    dock.cellLocations.assign(25, 255);
    dock.cellLocations[4] = 65;
    // Indexed by station: stations 0 and 2 have places 0 and 1, the others none.
    dock.stationPlaces = {0, -1, 1, -1};
    // The result is dereferenced at once, so a description has to be one the writer accepts.
    corpus.Add("routing", tk::WriteRouting(one)->bytes);

    // Copied only now, when the first deck is complete, so the second network contains it too.
    tk::RoutingDescription two = one;
    // Becomes point 3, which two of the links below start from; without it their index would lie
    // past the end of the list.
    two.points.push_back({-500, 300});
    tk::RoutingGraphDescription& launch = two.graphs[2].emplace();
    launch.nodeCount = 3;
    launch.links = {{0, 1, {3, 0}, {38}}, {2, 1, {2, 0}, {0}}, {0, 2, {3, 1, 2}, {1, 2}}};
    launch.places = {{1, 38}, {2, 0}, {0, 1, 1}};
    launch.cellLocations.assign(59, 255);
    launch.cellLocations[38] = 200;
    corpus.Add("routing", tk::WriteRouting(two)->bytes);
}

// The world's and the crew's files as the demo set holds them, and the test kit's small tables.
void WorldSeeds(Corpus& corpus) {
    using kalv::fuzz::DemoFile;
    using kalv::fuzz::DemoResource;
    using kalv::fuzz::JoinParts;
    namespace ft = figure_tables;
    std::vector<Bytes> dock;
    // The deck's files are joined in ascending number, so each part's position tells which file it
    // is.
    for (std::int32_t k = 0; k < kDeckFilesPerDeck; ++k)
        dock.push_back(DemoFile(DeckDataFile(3) + k));
    corpus.Add("deck", JoinParts(dock));
    // The deck's first file alone, without the rest.
    corpus.Add("deck", DemoFile(DeckDataFile(3)));
    // Launch Control's data in the Dock's place: a deck file of other cells.
    corpus.Add("deck", DemoFile(DeckDataFile(2)));

    // Each table comes twice: as the demo set holds it and as the kit's writer builds it with
    // nothing added.
    corpus.Add("item_table", DemoResource(kItemTableResource));
    corpus.Add("item_table", tk::ItemTableWriter().Build());
    corpus.Add("location_table", DemoResource(kLocationTableResource));
    corpus.Add("location_table", tk::LocationTableWriter().Build());
    corpus.Add("character_table", DemoResource(kCharacterTableResource));
    corpus.Add("character_table", tk::CharacterTableWriter().Build());
    corpus.Add("jobs", DemoFile(kJobsFile));
    // Two job lists, one with two entries and one empty. If the writer refuses them, the seed is
    // an empty input.
    corpus.Add("jobs", tk::JobsWriter{{{{0, 1, 3}, {5, 2, 2}}, {}}}.Build().value_or(Bytes{}));
    // The animation table comes first, then the male, female and droid sequences; the target tells
    // the parts apart by this order.
    corpus.Add("figures",
               JoinParts({DemoFile(ft::kAnimTableFile), DemoFile(ft::kMaleSequenceFile),
                          DemoFile(ft::kFemaleSequenceFile), DemoFile(ft::kDroidSequenceFile)}));
    corpus.Add("figures", DemoFile(ft::kAnimTableFile));
    // The target puts its input in the place of this very file, so this seed runs the demo's own
    // story.
    corpus.Add("script_out", DemoFile(kScriptFileNumber));
    // The routines alone, as the blank story holds them.
    corpus.Add("script_out", DemoResource(0x460002));
    corpus.Add("phrases", JoinParts({DemoFile(kPhraseFile), DemoFile(kScriptTextFile),
                                     DemoResource(kReplyListResource)}));
    // An empty first part, the second from another resource and no third part.
    corpus.Add("phrases", JoinParts({Bytes{}, DemoResource(0x460001)}));

    // The saved sections of a demo game at its start and a few game seconds on.
    using kalv::fuzz::SaveDemoSection;
    // A game second is 30 frames, so 150 frames are five seconds. Every call starts a demo game of
    // its own, so the ten sections do not depend on each other or on the order in which they are
    // written.
    for (const std::int32_t frames : {1, 150}) {
        corpus.Add("saved_items", SaveDemoSection(frames, [] { SaveItems(); }));
        corpus.Add("saved_crew", SaveDemoSection(frames, [] { SaveCrew(g_CrewState); }));
        corpus.Add("saved_scripts", SaveDemoSection(frames, [] { SaveScripts(); }));
        corpus.Add("saved_activities", SaveDemoSection(frames, [] { SaveActivities(); }));
        corpus.Add("saved_facts", SaveDemoSection(frames, [] { SaveFacts(); }));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted; anything else ends with status 2 before a file is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds <folder>\n");
        return 2;
    }
    // One corpus for all the calls below. Each target is filled by a single function, so seed
    // numbers depend on the order inside that function and not on the order of these calls.
    Corpus corpus(argv[1]);
    OptionSeeds(corpus);
    CtrSeeds(corpus);
    ResourceSeeds(corpus);
    DctSeeds(corpus);
    FilmSeeds(corpus);
    AdpcmSeeds(corpus);
    ModelSeeds(corpus);
    FontSeeds(corpus);
    SaveSeeds(corpus);
    SavePanelSeeds(corpus);
    RegistrySeeds(corpus);
    GameConfigSeeds(corpus);
    CopyListSeeds(corpus);
    FileVersionSeeds(corpus);
    RoutingSeeds(corpus);
    WorldSeeds(corpus);
    return 0;
}
