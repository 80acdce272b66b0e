// The installer's copy engine: folder checks, the size pass and the destination checks.
#include "install/installer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/drive.h"
#include "core/output_stream.h"
#include "core/registry.h"
#include "core/string_functions.h"
#include "menu/menu_scene.h"
#include "plat/crt.h"

namespace {

// Prepares an install and checks that it can go ahead. ReadDriveTypes fills the drive table that
// InitSourceAndDest searches for a default source and CheckDestination later consults.
// CheckFolders turns the two edit fields into the source, destination and script paths, SizePass
// reads the script to add up the bytes needed, and CheckDestination compares that sum with the
// free space, so they must run in that order. A failed check usually fills the error screen's
// lines and returns a code or false; moving to that screen is left to the caller.
constexpr std::uint8_t kSourceField = 20;
constexpr std::uint8_t kDestinationField = 21;
constexpr std::uint8_t kFirstErrorLine = 30;
// Drive numbers count from A as 0, so C is 2 and Z is 25.
constexpr std::uint32_t kDriveC = 2;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The length of a file, or -1 when it cannot be opened.
std::int64_t FileLength(const char* path) {
    plat::CrtFile* file = plat::fopen(path, "rb");
    if (file == nullptr) return -1;
    std::int64_t length = -1;
    // A failed seek leaves -1, so callers treat it like a file that cannot be opened.
    if (plat::fseek(file, 0, plat::kSeekEnd) == 0) length = plat::ftell(file);
    plat::fclose(file);
    return length;
}

// Cuts the text to size - 1 characters and always ends it with a zero. size must be at least 1, or
// size - 1 wraps round. memmove allows text and out to overlap.
void CopyCut(char* out, const char* text, std::size_t size) {
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memmove(out, text, length);
    out[length] = 0;
}

} // namespace

const char* StartSectionName(std::uint8_t installType) {
    static const char* const kSections[] = {"WIN_Minimum", "WIN_Medium", "WIN_Maximum"};
    // The remainder keeps the index inside the table, so type 3 gives "WIN_Minimum" again.
    return kSections[installType % 3];
}

// Returns 0 when the file cannot be opened, 1 for a name ending in .DLL in any case, and 255 for
// any other file.
std::uint8_t GetDllFileKind(const char* path) {
    plat::CrtFile* file = plat::fopen(path, "rb");
    if (file == nullptr) return 0;
    plat::fclose(file);
    const char* dot = std::strrchr(path, '.');
    // A dot followed by a separator belongs to a folder: "C:\LIB.DLL\README" has no extension and
    // gives 255.
    const bool inName = dot != nullptr && std::strpbrk(dot, "\\/") == nullptr;
    return inName && CompareNoCase(dot, ".DLL") == 0 ? 1 : 255;
}

// True when target has the higher version: ms decides, and ls counts only when the ms parts are
// equal. Equal versions, or one that is not present, give false.
bool IsNewerVersion(const FileVersion& source, const FileVersion& target) {
    if (!source.present || !target.present) return false;
    if (target.ms != source.ms) return target.ms > source.ms;
    return target.ls > source.ls;
}

bool AddTrailingBackslash(char* path, int size) {
    const std::size_t length = std::strlen(path);
    if (length > 0 && path[length - 1] == '\\') return true;
    // Room is needed for the backslash and the closing zero: with size 256 a path of 254
    // characters still fits, one of 255 is refused and left unchanged.
    if (static_cast<int>(length) + 2 > size) return false;
    path[length] = '\\';
    path[length + 1] = 0;
    return true;
}

void CompactFileName(const char* path, char* out, int width) {
    // A width of 0 would make CopyCut's size - 1 wrap round.
    if (width <= 0) return;
    const std::string whole = path;
    const std::size_t slash = whole.rfind('\\');
    std::string result = whole;
    if (slash != std::string::npos) {
        std::string folder = whole.substr(0, slash);
        const std::string name = whole.substr(slash + 1);
        std::size_t dropped = 0;
        // Drops folders from the end until the name fits. With width 20,
        // "C:\GAMES\KALVENOR\DATA\MAP.BIN" gives 30, then 26, then 18 against 19, and becomes
        // "C:\GAMES\..\MAP.BIN". One "\..\" stands for all the dropped folders.
        while (folder.size() + name.size() + dropped + 1 >= static_cast<std::size_t>(width - 1)) {
            const std::size_t last = folder.rfind('\\');
            if (last == std::string::npos) break; // only the drive is left
            folder.resize(last);
            ++dropped;
        }
        if (dropped > 0) result = folder + "\\..\\" + name;
    }
    // A name still too long once only the drive is left loses its end here.
    CopyCut(out, result.c_str(), static_cast<std::size_t>(width));
    if (cdebug) *cdebug << "CompactFileName -> " << out << "\n";
}

// Accepts names that stay below the folder they are read from: not empty, no leading separator, no
// colon and no ".." part. "DATA\..\X" is refused, while "A..B\X" passes because only a whole part
// of two dots counts.
bool IsRelativeListName(const char* name) {
    if (name[0] == 0 || IsSeparator(name[0]) || std::strchr(name, ':') != nullptr) return false;
    for (const char* part = name; *part != 0;) {
        std::size_t length = 0;
        while (part[length] != 0 && !IsSeparator(part[length]))
            ++length;
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        part += length;
        if (*part != 0) ++part;
    }
    return true;
}

CInstaller::CInstaller(CInstallScreen& screen) : m_screen(screen) {}

// Sets the texts only and does not change the screen. An empty string clears what an earlier error
// left on that line. SetItemText copies, so callers may pass local buffers.
void CInstaller::ReportInstallError(const char* line1, const char* line2, const char* line3,
                                    const char* line4) {
    const char* lines[] = {line1, line2, line3, line4};
    for (int i = 0; i < 4; ++i)
        m_screen.SetItemText(kFirstErrorLine + i, kScreenError, lines[i]);
}

void CInstaller::SetScreen(std::uint8_t screen) {
    // Saved before m_currentScreen is overwritten below.
    m_previousScreen = m_currentScreen;
    m_screen.ShowScreen(kScreenNone);
    m_currentScreen = screen;
    // Every item stays hidden until the camera has flown to the screen.
    if (m_placesKnown && screen < 10) {
        const LongVector& look = m_lookAt[screen];
        const LongVector& at = m_cameraAt[screen];
        SetMenuLookTarget(look.x, look.y, look.z);
        SetMenuCameraTarget(at.x, at.y, at.z);
    }
    m_cameraArrived = false;
}

std::uint32_t CInstaller::DriveTypeOf(char letter) const {
    const int c = std::toupper(static_cast<unsigned char>(letter));
    // Anything but a letter gives kNone instead of an index outside the table: 'd' reads entry 3,
    // '1' reads none.
    return c >= 'A' && c <= 'Z' ? m_driveTypes[c - 'A'] : DriveType::kNone;
}

void CInstaller::ReadDriveTypes() {
    CDrive drive;
    // Entries 0 and 1, drives A and B, are not queried and keep the value they had.
    for (std::uint32_t n = kDriveC; n < 26; ++n)
        m_driveTypes[n] = drive.DriveType(n);
}

void CInstaller::InitSourceAndDest() {
    char letter = 0;
    char expanded[CRegistry::kPathSize] = {};
    // The game's CD is found by its volume label.
    const char macro[] = "<CDROM::KALV14M>";
    if (g_pRegistry != nullptr && g_pRegistry->ExpandPath(macro, expanded, sizeof expanded) &&
        std::isalpha(static_cast<unsigned char>(expanded[0])))
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(expanded[0])));
    // Without a drive from the label, the first CD-ROM drive from C upwards is taken; the test on
    // letter ends the search. If there is none, C is used.
    for (std::uint32_t n = kDriveC; letter == 0 && n < 26; ++n) {
        if (m_driveTypes[n] == DriveType::kCdRom) letter = static_cast<char>('A' + n);
    }
    if (letter == 0) letter = 'C';
    const char source[] = {letter, ':', '\\', 0};
    CopyCut(m_sourcePath, source, sizeof m_sourcePath);
    CopyCut(m_destinationPath, "C:\\GAMES\\KALVENOR", sizeof m_destinationPath);
    // The fields exist only once the options screen is built; before that just the two path
    // members are set.
    if (CInstItem* field = m_screen.FindItem(kSourceField, kInstEditField, kScreenOptions))
        CopyCut(field->text, m_sourcePath, sizeof field->text);
    if (CInstItem* field = m_screen.FindItem(kDestinationField, kInstEditField, kScreenOptions))
        CopyCut(field->text, m_destinationPath, sizeof field->text);
}

// Adds no separator, so folder must already end in one. Returns false with out untouched when the
// joined path and its closing zero do not fit. out must not overlap either input, because memcpy
// is used.
bool CInstaller::JoinPath(char* out, const char* folder, const char* name) {
    const std::size_t a = std::strlen(folder);
    const std::size_t b = std::strlen(name);
    if (a + b >= kInstallPathSize) return false;
    std::memcpy(out, folder, a);
    std::memcpy(out + a, name, b + 1);
    return true;
}

// Returns 0 when both folders can be used, 2 for a source problem or a missing field, and 3 for
// the destination. For a source of "D:\SETUP" it leaves "D:\SETUP\" in m_sourcePath and
// "D:\SETUP\FILES.SCP" in m_scriptPath.
int CInstaller::CheckFolders() {
    CInstItem* source = m_screen.FindItem(kSourceField, kInstEditField, kScreenOptions);
    CInstItem* destination = m_screen.FindItem(kDestinationField, kInstEditField, kScreenOptions);
    if (source == nullptr || destination == nullptr) return 2;
    // A folder that leaves no room for its "\" (and a name after it) cannot be used.
    const bool sourceFits = std::strlen(source->text) < kInstallPathSize - 1;
    const bool destinationFits = std::strlen(destination->text) < kInstallPathSize - 1;
    if (sourceFits) {
        CopyCut(m_sourcePath, source->text, sizeof m_sourcePath);
        AddTrailingBackslash(m_sourcePath, sizeof m_sourcePath);
    }
    if (destinationFits) {
        CopyCut(m_destinationPath, destination->text, sizeof m_destinationPath);
        AddTrailingBackslash(m_destinationPath, sizeof m_destinationPath);
    }

    CDrive drive;
    drive.Select(kDriveC);
    // sourceFits is tested first, since m_sourcePath still holds an earlier folder when the new
    // text was too long.
    if (!sourceFits || drive.ChangeDirectory(source->text) != 1 ||
        !JoinPath(m_scriptPath, m_sourcePath, "FILES.SCP")) {
        ReportInstallError("COULD NOT CHANGE TO DIRECTORY:", source->text, "", "");
        if (cdebug) *cdebug << "Directory Change FAILED.\n";
        return 2;
    }
    CopyCut(source->text, drive.GetCurrentDirectory(), sizeof source->text);

    if (!destinationFits || drive.ChangeDirectory(destination->text) != 1) {
        // Reached only when the folder cannot be entered, so an existing destination is used
        // without making anything.
        if (!destinationFits || MakeRecordedPath(drive, destination->text) != 1) {
            ReportInstallError("COULD NOT MAKE DIRECTORY:", destination->text, "", "");
            if (cdebug) *cdebug << "Directory Creation FAILED.\n";
            return 3;
        }
        CopyCut(destination->text, drive.GetCurrentDirectory(), sizeof destination->text);
    }
    return 0;
}

// Ends SizePass once the script is open: reports, closes it and hands back the failure code 4.
// path may be the caller's word buffer.
int CInstaller::SizeFailure(const char* path) {
    ReportInstallError("Unable to open File :", path, "", "");
    m_script.Close();
    return 4;
}

int CInstaller::SizePass() {
    // Stays 0 on each failure below; the sum is stored only at the section's end.
    m_bytesRequired = 0;
    if (m_script.Open(m_scriptPath) != kScriptToInstall) {
        ReportInstallError("Unable to open File :", m_scriptPath, "", "");
        return 4;
    }
    const char* section = StartSectionName(m_installType);
    if (m_script.FindSection(section) != kScriptToInstall) {
        ReportInstallError("Unable to find :", section, " in script ", m_scriptPath);
        m_script.Close();
        return 4;
    }
    // Summed wide: a list of more than 4 GB asks for all the space a drive can report, so that
    // it never passes the space check by wrapping round.
    std::uint64_t required = 0;
    char word[kScriptWordSize];
    char path[kInstallPathSize];
    for (;;) {
        int token = m_script.ReadToken(word);
        switch (token) {
        case kScriptToInstall:
        case kScriptToWindows:
        case kScriptToSystem: {
            if (!IsRelativeListName(word)) return SizeFailure(word);
            if (!JoinPath(path, m_sourcePath, word)) return SizeFailure(word);
            if (cdebug) *cdebug << "Source - " << path << "\n";
            const std::int64_t length = FileLength(path);
            if (length < 0) return SizeFailure(path);
            required += static_cast<std::uint64_t>(length);
            break;
        }
        case kScriptCopyFile: {
            // The name is used as it stands, without the source folder, and a file that is missing
            // adds nothing instead of failing the pass.
            if (!IsRelativeListName(word)) return SizeFailure(word);
            if (cdebug) *cdebug << "Source - " << word << "\n";
            const std::int64_t length = FileLength(word);
            if (length >= 0) required += static_cast<std::uint64_t>(length);
            break;
        }
        case kScriptRename:
            if (!IsRelativeListName(word)) return SizeFailure(word);
            // A rename takes two words. The second read replaces token, so a list that ends here
            // is caught by the end-of-file test below.
            token = m_script.ReadToken(word); // the new name
            if (token != kScriptEndOfFile && !IsRelativeListName(word)) return SizeFailure(word);
            break;
        case kScriptStartEnd:
            m_script.Close();
            // 5 GB, 5368709120 bytes, would wrap to 1073741824 in 32 bits; it is held at
            // 0xFFFFFFFF instead.
            m_bytesRequired =
                required > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(required);
            return 0;
        default:
            break;
        }
        if (token == kScriptEndOfFile) {
            // The list ended without the start section's "[END]".
            ReportInstallError("Unable to find :", "[END]", " in script ", m_scriptPath);
            m_script.Close();
            return 4;
        }
    }
}

// Needs m_bytesRequired from SizePass and the drive types from ReadDriveTypes. A path without a
// drive letter and colon keeps kNone and is refused as unknown media.
bool CInstaller::CheckDestination() {
    const auto letter = static_cast<unsigned char>(m_destinationPath[0]);
    std::uint32_t type = DriveType::kNone;
    if (std::isalpha(letter) && m_destinationPath[1] == ':')
        type = DriveTypeOf(static_cast<char>(letter));
    if (type == DriveType::kNone || type == DriveType::kOther) {
        ReportInstallError("   UNKNOWN MEDIA TYPE SPECIFIED IN", "            DESTINATION PATH", "",
                           "");
        return false;
    }
    if (type == DriveType::kCdRom || type == DriveType::kNetworkReadOnly) {
        ReportInstallError(" UNABLE TO WRITE TO SPECIFIED DISK", "              OR DIRECTORY", "",
                           "");
        return false;
    }
    CDrive drive;
    const std::uint32_t free =
        drive.FreeBytes(static_cast<std::uint32_t>(std::toupper(letter) - 'A'));
    if (cdebug) {
        *cdebug << "Disk space available : " << free << "\n";
        *cdebug << "Disk space required  : " << m_bytesRequired << "\n";
    }
    // Equality also fails, so a capped sum of 0xFFFFFFFF is refused even when the drive reports
    // that same figure as free.
    if (m_bytesRequired >= free) {
        ReportInstallError("THERE IS NOT ENOUGH SPACE AVAILABLE", "          ON THE SPECIFIED DISK",
                           "", "");
        return false;
    }
    return true;
}
