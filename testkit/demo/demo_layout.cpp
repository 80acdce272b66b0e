// The demo set's layout on disk (the root file, one child file per file index, entries at
// their id's position with small fillers before them) and the run-from-CD registry layout.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/resource_id.h"
#include "plat/registry.h"
#include "testkit/demo/demo_set.h"
#include "testkit/fake_cd.h"
#include "testkit/resource_data.h"

namespace kalv::testkit {

namespace demo {

void DemoSet::Put(std::uint32_t id, CtrEntry entry) {
    const std::uint32_t file = id >> 16;
    const auto number = static_cast<std::uint16_t>(id & 0xFFFF);
    if (number == 0) throw std::logic_error("entry numbers start at 1");
    auto& entries = m_files[file];
    if (!entries.emplace(number, std::move(entry)).second)
        throw std::logic_error("resource id placed twice: " + std::to_string(id));
}

CtrEntry FillerEntry(std::uint8_t type, std::uint16_t entry) {
    CtrEntry e;
    e.name = "SPARE" + std::to_string(entry);
    e.type = type;
    switch (type) {
    case ResourceType::kTexture: {
        // A 16 x 16 checker in two greys.
        Bytes texels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const std::uint8_t v = ((x / 4 + y / 4) % 2) != 0 ? 96 : 64;
                texels.insert(texels.end(), {v, v, v});
            }
        e.data = texels;
        e.header = TextureHeader(16, 16, 0, 0);
        break;
    }
    case ResourceType::kPalette:
        e.data = PaletteData({{0, 0, 0}});
        break;
    case ResourceType::kBitmap:
        e.data = Bytes(16 * 16, 1);
        e.header = BitmapHeader(16, 16, 8);
        break;
    case ResourceType::kZrle:
        e.data = EncodeRle(2, 2, Bytes(4, 1));
        e.header = ZrleHeader(0, 0, 2, 2);
        break;
    case ResourceType::kEffect:
        e.data = Pcm16(std::vector<std::int16_t>(64, 0));
        e.header = SampleHeader({});
        break;
    default:
        e.type = ResourceType::kBinary;
        e.data = Bytes(2048, 0);
        break;
    }
    return e;
}

void AddWorld(DemoSet& set) {
    AddDecks(set);
    AddRouting(set);
    AddItems(set);
    AddStory(set);
    AddCrew(set);
    AddFigures(set);
    AddJobs(set);
    AddPhrases(set);
    AddFaces(set);
    AddStationSystems(set);
    AddTerminal(set);
    AddEffectPictures(set);
    AddDevices(set);
    AddStatusScreenPictures(set);
    // Last, so that the writers before it draw the same random numbers as without it.
    AddWorldSounds(set);
}

} // namespace demo

namespace {

std::string ChildName(std::uint32_t file) {
    char name[16];
    std::snprintf(name, sizeof name, "KALV_%02X.CTR", file);
    return name;
}

// The highest file index the set uses (the label files lie above the game's).
std::uint32_t LastFile(const demo::DemoSet& set) {
    std::uint32_t last = demo_id::kLastGameFile;
    for (const auto& [file, entries] : set.Files())
        last = std::max(last, file);
    return last;
}

bool IsFilmFile(std::uint32_t file) {
    return file >= demo_id::kFirstFilmFile && file <= demo_id::kLastGameFile;
}

// The installer's copy list: every install type takes the program and the root file, and the
// uninstaller into the Windows folder; Medium adds the child files the game reads through
// General, Maximum also the films it reads through Movies. These are the folders the registry
// points each type at after an installation.
CopyListWriter DemoCopyList(std::uint32_t lastFile) {
    CopyListWriter list;
    list.Begin("WIN_Minimum").Copy("PROGRAM").End();
    list.Begin("WIN_Medium").Copy("PROGRAM").Copy("GENERAL").End();
    list.Begin("WIN_Maximum").Copy("PROGRAM").Copy("GENERAL").Copy("MOVIES").End();
    list.Begin("PROGRAM").File("KALVENOR.EXE").File(kDemoRootFile);
    list.CopyToWindows("REMOVER").End();
    list.Begin("REMOVER").File("KALV_REM.EXE").End();
    for (const bool films : {false, true}) {
        list.Begin(films ? "MOVIES" : "GENERAL");
        for (std::uint32_t file = 1; file <= lastFile; ++file)
            if (IsFilmFile(file) == films)
                list.File(std::string(kDemoChildFolder) + "\\" + ChildName(file));
        list.End();
    }
    return list;
}

} // namespace

void BuildDemoData(const std::string& folder, const DemoPrograms& programs) {
    demo::DemoSet set;
    demo::AddPictures(set);
    demo::AddSprites(set);
    demo::AddFont(set);
    demo::AddModels(set);
    demo::AddSounds(set);
    demo::AddFilms(set);
    demo::AddWorld(set);

    namespace fs = std::filesystem;
    const fs::path top(folder);
    fs::create_directories(top / kDemoChildFolder);

    CtrWriter root;
    const std::uint32_t last = LastFile(set);
    for (std::uint32_t file = 1; file <= last; ++file) {
        // Films resolve through the Movies path, everything else through General.
        root.AddChild(
            std::string(IsFilmFile(file) ? "<Kalvenor\\Movies>\\" : "<Kalvenor\\General>\\") +
            ChildName(file));
        CtrWriter child;
        const auto found = set.Files().find(file);
        if (found != set.Files().end()) {
            const auto& entries = found->second;
            std::uint16_t number = 1;
            for (const auto& [at, entry] : entries) {
                // Entries before a needed one take that one's type.
                for (; number < at; ++number)
                    child.Add(demo::FillerEntry(entry.type, number));
                child.Add(entry);
                number = static_cast<std::uint16_t>(at + 1);
            }
        }
        child.Save((top / kDemoChildFolder / ChildName(file)).string());
    }
    root.Save((top / kDemoRootFile).string());
    // The autorun's set, the CD's DirectX, the programs and the copy list beside the game's
    // data, so that the autorun also starts from the demo CD and the demo can be installed.
    FakeCd cd;
    cd.autorun = programs.autorun;
    cd.game = programs.game;
    cd.installedGame = programs.game;
    cd.remover = programs.remover;
    cd.copyList = DemoCopyList(last);
    cd.data.replaced = demo::AutorunArt();
    if (!WriteFakeCd(folder, cd))
        throw std::runtime_error("the CD's other files cannot be written");
}

namespace {

class RegistryWriter {
public:
    bool ok = true;

    void String(const std::string& sub, const char* name, const std::string& text) {
        plat::HKEY key{};
        if (!Open(sub, key)) return;
        ok &= plat::RegSetValueExA(
                  key, name, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(text.c_str()),
                  static_cast<plat::DWORD>(text.size() + 1)) == plat::ERROR_SUCCESS;
        plat::RegCloseKey(key);
    }
    void Dword(const std::string& sub, const char* name, std::uint32_t value) {
        plat::HKEY key{};
        if (!Open(sub, key)) return;
        const plat::BYTE bytes[4] = {
            static_cast<plat::BYTE>(value), static_cast<plat::BYTE>(value >> 8),
            static_cast<plat::BYTE>(value >> 16), static_cast<plat::BYTE>(value >> 24)};
        ok &= plat::RegSetValueExA(key, name, 0, plat::REG_DWORD, bytes, 4) == plat::ERROR_SUCCESS;
        plat::RegCloseKey(key);
    }
    // The product key's InstallType, empty when it cannot be read.
    static std::string InstallType() {
        plat::HKEY key{};
        if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, kProductKey, 0, plat::KEY_ALL_ACCESS,
                                &key) != plat::ERROR_SUCCESS)
            return {};
        char text[256] = {};
        plat::DWORD size = sizeof text - 1;
        plat::DWORD type = 0;
        const bool read = plat::RegQueryValueExA(key, "InstallType", nullptr, &type,
                                                 reinterpret_cast<plat::BYTE*>(text),
                                                 &size) == plat::ERROR_SUCCESS &&
                          type == plat::REG_SZ;
        plat::RegCloseKey(key);
        return read ? std::string(text) : std::string();
    }

private:
    bool Open(const std::string& sub, plat::HKEY& key) {
        const std::string path = sub.empty() ? kProductKey : std::string(kProductKey) + "\\" + sub;
        if (plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                                  plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr) != plat::ERROR_SUCCESS) {
            ok = false;
            return false;
        }
        return true;
    }
};

bool SameIgnoringCase(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

} // namespace

bool WriteRunFromCdRegistry() {
    // As the autorun does: a recorded installation is left alone.
    const std::string installed = RegistryWriter::InstallType();
    if (!installed.empty() && !SameIgnoringCase(installed, "NONE")) return true;

    const std::string cd = std::string("<CDROM::") + kDemoCdLabel + ">";
    const std::string onCd = cd + "\\CTRS";
    const std::string fromRoot = "<Kalvenor\\Root>\\CTRS";
    RegistryWriter w;
    w.String("", "InstallType", "NONE");
    w.String("", "General", "<Kalvenor\\<Kalvenor\\InstallType>\\General>");
    w.String("", "Movies", "<Kalvenor\\<Kalvenor\\InstallType>\\Movies>");
    w.String("None", "General", fromRoot);
    w.String("None", "Movies", fromRoot);
    w.String("Medium", "General", ".");
    w.String("Maximum", "General", ".");
    w.String("Maximum", "Movies", ".");
    w.String("", "Root", cd);
    w.String("Minimum", "General", onCd);
    w.String("Minimum", "Movies", onCd);
    w.String("Medium", "Movies", onCd);
    w.Dword("", "KalvMinor", 4);
    w.Dword("", "KalvMajor", 1);
    return w.ok;
}

} // namespace kalv::testkit
