// The registry object: the product key written at start-up, the operations below the key
// path, path variables and path macros.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/registry.h"
#include "core/subsystem.h"
#include "plat/drives.h"
#include "plat/registry.h"
#include "plat/testing/registry.h"
#include "support/child_process.h"
#include "support/library_heap.h"

namespace {

// The root ends in a backslash, but it need not: the start-up case whose root lacks one gets the
// same form of key path, joined by a single separator.
constexpr char kRoot[] = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\";
constexpr char kProductKey[] = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor";

// Values written as another program would write them.
void Put(const std::string& path, const char* name, const std::string& text) {
    plat::HKEY key{};
    ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, path.c_str(), 0, "", 0,
                                    plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    plat::RegSetValueExA(key, name, 0, plat::REG_SZ,
                         reinterpret_cast<const plat::BYTE*>(text.c_str()),
                         static_cast<plat::DWORD>(text.size() + 1));
    plat::RegCloseKey(key);
}

void PutNumber(const std::string& path, const char* name, plat::DWORD number) {
    plat::HKEY key{};
    ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, path.c_str(), 0, "", 0,
                                    plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    plat::RegSetValueExA(key, name, 0, plat::REG_DWORD,
                         reinterpret_cast<const plat::BYTE*>(&number), 4);
    plat::RegCloseKey(key);
}

// A value as text ("dword N" for numbers, "missing" when it cannot be read).
std::string Get(const std::string& path, const char* name) {
    // Opens the key and never creates it, so a lookup leaves the store as it was. A missing key
    // and a missing value give the same answer.
    plat::HKEY key{};
    if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, path.c_str(), 0, plat::KEY_ALL_ACCESS,
                            &key) != plat::ERROR_SUCCESS) {
        return "missing";
    }
    char buffer[300] = {};
    plat::DWORD size = sizeof buffer;
    plat::DWORD type = 0;
    const plat::LONG r = plat::RegQueryValueExA(key, name, nullptr, &type,
                                                reinterpret_cast<plat::BYTE*>(buffer), &size);
    plat::RegCloseKey(key);
    if (r != plat::ERROR_SUCCESS) return "missing";
    if (type == plat::REG_DWORD) {
        plat::DWORD number;
        std::memcpy(&number, buffer, 4);
        return "dword " + std::to_string(number);
    }
    return buffer;
}

// Names are compared with case. The cast relies on the list holding only CSubSystemInit nodes.
CSubSystemInit* FindSubsystem(const char* name) {
    for (CListNode* node = SubSystemManager().List().head; node; node = node->next) {
        auto* subsystem = static_cast<CSubSystemInit*>(node);
        if (std::strcmp(subsystem->name, name) == 0) return subsystem;
    }
    return nullptr;
}

// The program's settings as the game makes them, restored afterwards; the store in a fresh
// folder.
class Registry : public ::testing::Test {
protected:
    Registry()
        : m_product(CRegistry::GetProductName()), m_root(CRegistry::GetRootKey()),
          m_state(CRegistry::ReleaseStateSetting()), m_minor(CRegistry::MinorSetting()),
          m_major(CRegistry::MajorSetting()) {
        // These settings are static and outlive a test, so the initialisers above save them first.
        // The registry object is made last, when the settings, the heap and the data folder are in
        // place.
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey(kRoot);
        CRegistry::SetVersion(6, 1, 4);
        registry = std::make_unique<CWin32Registry>();
    }
    ~Registry() override {
        registry.reset();
        CRegistry::SetProductName(m_product);
        CRegistry::SetRootKey(m_root);
        CRegistry::SetVersion(m_state, m_minor, m_major);
    }

    // The order of these members matters: data uses the folder's path, and the heap is built
    // before the others and destroyed after them.
    kalv::test::LibraryHeap heap;
    kalv::test::TempFolder folder;
    plat::testing::DataFolder data{folder.Path()};
    std::unique_ptr<CRegistry> registry;

private:
    // Only the pointers are saved, so the strings behind them must still exist when the destructor
    // hands them back.
    const char* m_product;
    const char* m_root;
    std::uint32_t m_state, m_minor, m_major;
};

TEST_F(Registry, TheSubsystemRecordsTheReleaseStateVersionAndRunningAtStartUp) {
    const struct {
        const char* root;
        std::uint32_t state, minor, major;
        const char* key;
        const char* version;
    } cases[] = {
        {kRoot, 6, 1, 4, kProductKey, "Master"},
        {kRoot, 7, 4, 1, kProductKey, "Demo"},
        {"SOFTWARE\\Corbel Tinworks", 8, 0, 2, "SOFTWARE\\Corbel Tinworks\\Kalvenor",
         "Internet Demo"},
        // A state past the names records "None" rather than reading past the table.
        {kRoot, 42, 0, 0, kProductKey, "None"},
    };
    CSubSystemInit* subsystem = FindSubsystem("Registry");
    ASSERT_NE(subsystem, nullptr);
    EXPECT_EQ(subsystem->initKey, 155);
    EXPECT_EQ(subsystem->pollKey, 125);
    COutputStreamBuf buffer(nullptr, 0, nullptr);
    COutputStream messages(&buffer);
    COptionStore options;
    for (const auto& c : cases) {
        // Initialise uses the root and version in force when it runs, so they are set before it.
        // Three of the cases write to the same key, and each must replace the values left by an
        // earlier one.
        CRegistry::SetRootKey(c.root);
        CRegistry::SetVersion(c.state, c.minor, c.major);
        ASSERT_EQ(subsystem->Initialise(messages, options), 1);
        ASSERT_NE(g_pRegistry, nullptr);
        EXPECT_EQ(Get(c.key, "Version"), c.version);
        EXPECT_EQ(Get(c.key, "Minor"), "dword " + std::to_string(c.minor));
        EXPECT_EQ(Get(c.key, "Major"), "dword " + std::to_string(c.major));
        EXPECT_EQ(Get(c.key, "Running"), "dword 1");
        EXPECT_STREQ(g_pRegistry->KeyPath(), c.key);
        EXPECT_EQ(subsystem->Quit(messages), 1);
        EXPECT_EQ(g_pRegistry, nullptr);
        EXPECT_EQ(Get(c.key, "Running"), "dword 1") << "nothing clears Running at the end";
    }
}

TEST_F(Registry, WritingTheProductKeyFailsWithoutAProductOrWhenWritesFail) {
    {
        // Writes fail for as long as this object lives. The block ends it before the checks that
        // follow, so the zeros after SetProductName(nullptr) come from the missing product name.
        plat::testing::RegistryWriteFailure failing;
        EXPECT_EQ(registry->WriteProductKey(), 0);
    }
    EXPECT_EQ(Get(kProductKey, "Version"), "missing");
    CRegistry::SetProductName(nullptr);
    EXPECT_EQ(registry->WriteProductKey(), 0);
    EXPECT_EQ(registry->ClearRunning(), 0);
    EXPECT_FALSE(folder.Exists("registry.txt"));
    CRegistry base;
    // The name is set again so that the base class's 0 cannot be put down to a missing product.
    CRegistry::SetProductName("Kalvenor");
    EXPECT_EQ(base.WriteProductKey(), 0) << "the platform-free object reaches no registry";
}

TEST_F(Registry, ReadingAProductsKey) {
    ASSERT_EQ(registry->WriteProductKey(), 1);
    EXPECT_EQ(registry->IsRunning("Kalvenor"), 1);
    EXPECT_STREQ(registry->GetVersionName("KALVENOR"), "Master");
    // The state is worked out from the stored version text: Master gives 6, and bETA below gives
    // 4, whatever the case of its letters. An unknown text such as Gold gives 0, the same as a key
    // that cannot be read.
    EXPECT_EQ(registry->GetReleaseState("Kalvenor"), 6u);
    EXPECT_EQ(registry->GetMinor("Kalvenor"), 1);
    EXPECT_EQ(registry->GetMajor("Kalvenor"), 4);
    EXPECT_EQ(registry->ClearRunning(), 1);
    EXPECT_EQ(registry->IsRunning("Kalvenor"), 0);

    // Another product: unreadable, unknown and differently written states.
    const std::string other = std::string(kRoot) + "Other";
    EXPECT_EQ(registry->IsRunning("Other"), 0);
    EXPECT_EQ(registry->GetVersionName("Other"), nullptr);
    EXPECT_EQ(registry->GetReleaseState("Other"), 0u);
    // Failure is -1 and not 0, because 0 is a valid version number.
    EXPECT_EQ(registry->GetMinor("Other"), -1);
    EXPECT_EQ(registry->GetMajor("Other"), -1);
    Put(other, "Version", "bETA");
    EXPECT_EQ(registry->GetReleaseState("Other"), 4u);
    Put(other, "Version", "Gold");
    EXPECT_EQ(registry->GetReleaseState("Other"), 0u);
    EXPECT_STREQ(registry->KeyPath(), other.c_str()) << "the readings set the key path";
}

TEST_F(Registry, OperationsBelowTheKeyPath) {
    // These operations work relative to the key path, which WriteProductKey sets; until then even
    // the empty sub key, which names the product key itself, is refused.
    EXPECT_EQ(registry->CreateSubKey("Config"), 0) << "no key path yet";
    EXPECT_EQ(registry->SetSubInt("", "Zoom", 2), 0);
    ASSERT_EQ(registry->WriteProductKey(), 1);

    EXPECT_EQ(registry->CreateSubKey("Config"), 1);
    EXPECT_EQ(registry->SetSubInt("Config", "VolumeSFX", 12), 1);
    EXPECT_EQ(registry->SetSubString("", "Root", "C:\\GAMES\\KALV"), 1);
    EXPECT_EQ(registry->SetSubString("Patches", "Autorun", "C:\\PATCH.EXE"), 0)
        << "values are written only into keys that exist";
    EXPECT_EQ(Get(std::string(kProductKey) + "\\Config", "VolumeSFX"), "dword 12");

    char text[CRegistry::kPathSize];
    // Filled with x so that a terminator has to come from GetSubValue itself.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(registry->GetSubValue("", "Root", text), 1);
    EXPECT_STREQ(text, "C:\\GAMES\\KALV");
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(registry->GetSubValue("Config", "VolumeSFX", text), 1);
    // The number arrives as its 4 raw bytes, lowest first: 12, 0, 0, 0. The terminator then goes
    // to index 4.
    EXPECT_EQ(text[0], 12);
    EXPECT_EQ(text[4], 0) << "a terminator follows the value read";
    std::uint32_t number = 0;
    ASSERT_EQ(registry->QuerySubValue("Config", "VolumeSFX", &number, 4), 1);
    EXPECT_EQ(number, 12u);
    // The path has 13 characters and a terminator, 14 bytes against the 5 on offer. The call fails
    // instead of cutting the value.
    EXPECT_EQ(registry->QuerySubValue("", "Root", text, 5), 0) << "too long for the buffer";
    EXPECT_EQ(registry->GetSubValue("Config", "Missing", text), 0);

    EXPECT_EQ(registry->DeleteSubValue("Config", "VolumeSFX"), 1);
    EXPECT_EQ(registry->DeleteSubValue("Config", "VolumeSFX"), 0);
    EXPECT_EQ(registry->DeleteSubKey(""), 1) << "the product key, with its sub keys";
    EXPECT_EQ(Get(kProductKey, "Version"), "missing");
    EXPECT_EQ(Get(std::string(kProductKey) + "\\Config", ""), "missing");
    EXPECT_EQ(registry->DeleteSubKey(""), 0);

    // Keys by absolute path below the root record, as the installer makes them.
    CRegistry::KeyRecord& root = registry->RootKey();
    // CreateNamedKey also moves the key path to the new key, which is why KeyPath can name the
    // target of SetString below.
    EXPECT_EQ(registry->CreateNamedKey(
                  root, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "Kalvenor"),
              1);
    EXPECT_EQ(registry->SetString(root, registry->KeyPath(), "DisplayName", "Kalvenor"), 1);
    EXPECT_EQ(
        Get("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvenor", "DisplayName"),
        "Kalvenor");
    EXPECT_EQ(registry->CloseKey(root), 0) << "the root record is never closed";
}

TEST_F(Registry, KeyPathsThatDoNotFitAreRefused) {
    const std::string longName(300, 'k');
    // A path that is too long leaves the key path empty and not cut, so later calls are refused
    // instead of reaching some other key.
    EXPECT_EQ(registry->SetKeyPath(kRoot, longName.c_str()), 0);
    EXPECT_STREQ(registry->KeyPath(), "");
    EXPECT_EQ(registry->SetSubString("", "Value", "text"), 0);
    EXPECT_EQ(registry->SetKeyPath("SOFTWARE", "Kalvenor"), 1);
    EXPECT_STREQ(registry->KeyPath(), "SOFTWARE\\Kalvenor");
    // The key path is good here; it is the path joined with the sub key that does not fit.
    EXPECT_EQ(registry->CreateSubKey(longName.c_str()), 0);
}

TEST_F(Registry, PathVariablesAndTheFileName) {
    registry->AddPathVariable("SaveDir", "C:\\OLD");
    registry->AddPathVariable("savedir", "C:\\SAVES");
    char out[CRegistry::kPathSize];
    ASSERT_EQ(registry->FindPathVariable("SAVEDIR", out), 1);
    EXPECT_STREQ(out, "C:\\SAVES") << "the newest wins";
    EXPECT_EQ(registry->FindPathVariable("SaveDi", out), 0);
    char small[4];
    // C:\SAVES needs 9 bytes with its terminator.
    EXPECT_EQ(registry->FindPathVariable("SaveDir", small, sizeof small), 0) << "does not fit";
    registry->ClearPathVariables();
    EXPECT_EQ(registry->FindPathVariable("SaveDir", out), 0);

    EXPECT_STREQ(registry->GetFileName(), "Kalvenor.REG");
    // The joined string is gone after this statement, so SetFileName has to keep a copy. A name
    // that is too long, as below, is cut to the buffer, where a key path would be refused.
    registry->SetFileName((std::string("C:\\GAMES\\KALVENOR\\") + registry->GetFileName()).c_str());
    EXPECT_STREQ(registry->GetFileName(), "C:\\GAMES\\KALVENOR\\Kalvenor.REG");
    registry->SetFileName(std::string(400, 'f').c_str());
    EXPECT_EQ(std::strlen(registry->GetFileName()), CRegistry::kPathSize - 1);
}

class PathMacros : public Registry {
protected:
    PathMacros() {
        registry->WriteProductKey();
        const std::string product = kProductKey;
        Put(product, "Root", "C:\\GAMES\\KALV");
        // Put creates the sub key. The value holds a macro itself, so it takes a second expansion.
        Put(product + "\\MINIMUM", "GENERAL", "<Kalvenor\\Root>\\CTRS");
        Put(product, "Which", "Root");
        // Loop names itself, and PingA and PingB name each other. Without a limit on the nesting
        // these expansions would not end.
        Put(product, "Loop", "<Kalvenor\\Loop>");
        Put(product, "PingA", "x<Kalvenor\\PingB>");
        Put(product, "PingB", "<Kalvenor\\PingA>");
        PutNumber(product, "Letters", 0x44434241); // "ABCD" when read as text
        Put("SOFTWARE\\Aldermoor\\Corbel Tinworks", "Drive", "D:");
        registry->AddPathVariable("SaveDir", "C:\\SAVES");
        // The name has the form of a registry value but no such value exists, so the expansion
        // falls back to the variable.
        registry->AddPathVariable("Kalvenor\\Missing", "from a variable");
        plat::MapDrive({'D', cd.Path(), plat::DRIVE_CDROM, "OTHER", 0, 0});
        plat::MapDrive({'E', cd.Path(), plat::DRIVE_CDROM, "KALV14M", 0, 0});
        // The fixed disk C carries the same label as the CD-ROM E, so <CDROM::KALV14M> gives E:
        // only if the drive type is checked too.
        plat::MapDrive({'C', cd.Path(), plat::DRIVE_FIXED, "KALV14M", 0, 0});
    }
    ~PathMacros() override {
        // The drive map is not part of the fixture, so the mappings would stay for later tests and
        // point to a folder whose owner, cd, is gone.
        for (const char letter : {'C', 'D', 'E'}) plat::UnmapDrive(letter);
    }

    kalv::test::TempFolder cd;
};

// <KALVENOR\MINIMUM\GENERAL> reads <Kalvenor\Root>\CTRS, whose own macro reads C:\GAMES\KALV;
// \RAZIZIV.CTR is then added. With a macro inside a name, <Kalvenor\Which> first gives Root, and
// that completes the outer name. A failure returns 0 and stops, so nothing after the failing macro
// is added.
TEST_F(PathMacros, ExpandRegistryValuesDrivesAndVariables) {
    const struct {
        const char* text;
        int result;
        const char* out;
    } cases[] = {
        {"C:\\PLAIN\\FILE.CTR", 1, "C:\\PLAIN\\FILE.CTR"},
        {"", 1, ""},
        {"<Kalvenor\\Root>\\CTRS", 1, "C:\\GAMES\\KALV\\CTRS"},
        {"<kalvenor\\ROOT>", 1, "C:\\GAMES\\KALV"},
        // A value holding a macro is expanded again; a macro inside a name first.
        {"<KALVENOR\\MINIMUM\\GENERAL>\\RAZIZIV.CTR", 1, "C:\\GAMES\\KALV\\CTRS\\RAZIZIV.CTR"},
        {"<Kalvenor\\<Kalvenor\\Which>>", 1, "C:\\GAMES\\KALV"},
        // A name without a backslash is a value of the root path itself.
        {"<Drive>\\FILMS", 1, "D:\\FILMS"},
        // The CD-ROM drive by its label: the keyword in any case, the label exactly.
        {"<CDROM::KALV14M>\\MOVIES", 1, "E:\\MOVIES"},
        {"<cdrom::KALV14M>", 1, "E:"},
        {"<Cdrom::KALV14M>", 1, "E:"},
        {"<CDROM::OTHER>", 1, "D:"},
        {"<CDROM::kalv14m>", 0, ""},
        {"<CDROM::NOCD>", 0, ""},
        {"<APP_PATH::>\\x", 1, "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor\\x"},
        {"<DRIVE::KALV14M>", 0, ""},
        // Path variables: by name in any case, and for registry names that are not found.
        {"<SaveDir>\\CTSG0001.SAV", 1, "C:\\SAVES\\CTSG0001.SAV"},
        {"<SAVEDIR>", 1, "C:\\SAVES"},
        {"<Kalvenor\\Missing>", 1, "from a variable"},
        // Failures keep the text before the failing macro.
        {"before<Nothing\\Here>after", 0, "before"},
        {"C:\\<Kalvenor\\Root", 0, "C:\\"},
        {"<Kalvenor\\Loop>", 0, ""},
        {"y<Kalvenor\\PingA>", 0, "y"},
        // A number read as text comes back terminated.
        {"<Kalvenor\\Letters>", 1, "ABCD"},
    };
    for (const auto& c : cases) {
        char out[CRegistry::kPathSize];
        // No zero byte is left in the buffer, so the comparison needs the terminator from
        // ExpandPath, for empty text as well.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(registry->ExpandPath(c.text, out), c.result) << c.text;
        EXPECT_STREQ(out, c.out) << c.text;
    }
}

TEST_F(PathMacros, NestingEndsAtItsDepthLimit) {
    // A chain of values, each naming the next; the last holds the path.
    const auto chain = [&](int links) {
        for (int i = 1; i < links; ++i) {
            Put(kProductKey, ("Link" + std::to_string(i)).c_str(),
                "<Kalvenor\\Link" + std::to_string(i + 1) + ">");
        }
        Put(kProductKey, ("Link" + std::to_string(links)).c_str(), "C:\\END");
        char out[CRegistry::kPathSize];
        return registry->ExpandPath("<Kalvenor\\Link1>", out) == 1 ? std::string(out) : "failed";
    };
    // Together with the text passed in, this chain has kMaxMacroDepth texts, the most that works;
    // one more link fails.
    EXPECT_EQ(chain(CRegistry::kMaxMacroDepth - 1), "C:\\END");
    EXPECT_EQ(chain(CRegistry::kMaxMacroDepth), "failed");
}

TEST_F(PathMacros, ExpansionsNeverWritePastTheirBuffers) {
    const std::string longText(200, 'v');
    Put(kProductKey, "Long", longText);
    registry->AddPathVariable("Huge", std::string(300, 'h').c_str());
    // Plain text is cut to what fits: C:\GAMES in 5 bytes leaves C:\G and the terminator. A
    // macro's value is left out whole: ab<SaveDir> would need 11 bytes, so 6 keep only ab. Both
    // count as failures.
    const struct {
        std::string text;
        std::size_t outSize;
        // Null where only the bounds are checked and not the text left behind.
        const char* out;
    } cases[] = {
        {"C:\\GAMES", 5, "C:\\G"},
        {"<SaveDir>", 4, ""},
        {"ab<SaveDir>", 6, "ab"},
        {"<Kalvenor\\Long>" + std::string(100, 't'), CRegistry::kPathSize, nullptr},
        {"<Huge>", CRegistry::kPathSize, ""},
        {"<" + std::string(300, 'n') + ">", CRegistry::kPathSize, ""},
        {"<CDROM::" + std::string(300, 'l') + ">", CRegistry::kPathSize, ""},
    };
    for (const auto& c : cases) {
        // The out buffer on the heap at its exact size, so that a write past it is caught.
        auto out = std::make_unique<char[]>(c.outSize);
        EXPECT_EQ(registry->ExpandPath(c.text.c_str(), out.get(), c.outSize), 0) << c.text;
        EXPECT_LT(std::strlen(out.get()), c.outSize);
        if (c.out) {
            EXPECT_STREQ(out.get(), c.out) << c.text;
        }
    }
}

} // namespace
