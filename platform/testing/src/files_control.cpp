// The test control of files and drives over the emulation's internal switches.
#include "file_hooks.h"
#include "plat/testing/files.h"

namespace plat::testing {

// Steers the file layer through scope objects that fill shared switches and put them back when
// they end. Drives go through the drive table, while dialog answers and file faults live in two
// shared structures, each guarded by its own mutex. The dialog script queues answers beforehand
// and later reads back which dialogs were shown.
TestDrives::TestDrives() {
    detail::ResetDrives(false);
}
TestDrives::~TestDrives() {
    detail::ResetDrives(false);
}

// The entry is built afresh, so mapping a letter does not carry over sizes given by SetSpace; set
// the space after mapping.
void TestDrives::Map(char letter, const std::string& hostFolder, UINT type,
                     const std::string& label, bool writable) {
    DriveEntry entry;
    entry.letter = letter;
    entry.hostFolder = hostFolder;
    entry.type = type;
    entry.label = label;
    entry.writable = writable;
    MapDrive(entry);
}

void TestDrives::SetSpace(char letter, std::uint64_t freeBytes, std::uint64_t totalBytes) {
    DriveEntry entry;
    // The existing entry is read first so that folder, type, label and the writable flag survive
    // the new mapping. A letter that is not mapped is left alone.
    if (!FindDrive(letter, entry)) return;
    entry.freeBytes = freeBytes;
    entry.totalBytes = totalBytes;
    MapDrive(entry);
}

OpenFileDialogScript::OpenFileDialogScript() {
    std::lock_guard lock(detail::DialogMutex());
    // Assigning a fresh value drops answers and shown dialogs left by an earlier script before the
    // scripted flag is set.
    detail::Dialogs() = {};
    detail::Dialogs().scripted = true;
}
OpenFileDialogScript::~OpenFileDialogScript() {
    std::lock_guard lock(detail::DialogMutex());
    detail::Dialogs() = {};
}
void OpenFileDialogScript::Choose(const std::string& path, int folderChanges) {
    std::lock_guard lock(detail::DialogMutex());
    detail::DialogAnswer answer;
    // The path is converted to its host form when the answer is queued, not when a dialog opens.
    answer.path = detail::ToHost(path);
    answer.folderChanges = folderChanges;
    detail::Dialogs().answers.push_back(answer);
}
void OpenFileDialogScript::Cancel() {
    std::lock_guard lock(detail::DialogMutex());
    detail::DialogAnswer answer;
    answer.cancel = true;
    detail::Dialogs().answers.push_back(answer);
}
std::vector<ShownDialog> OpenFileDialogScript::Shown() const {
    std::lock_guard lock(detail::DialogMutex());
    std::vector<ShownDialog> shown;
    for (const auto& r : detail::Dialogs().shown) {
        shown.push_back(
            {r.title, r.filter, r.defaultExtension, r.flags, r.fileBufferSize, r.answered});
    }
    return shown;
}

FileFaults::FileFaults() {
    std::lock_guard lock(detail::FileFaultMutex());
    detail::FileFaults() = {};
}
FileFaults::~FileFaults() {
    std::lock_guard lock(detail::FileFaultMutex());
    detail::FileFaults() = {};
}
void FileFaults::FailOpens(unsigned count) {
    std::lock_guard lock(detail::FileFaultMutex());
    detail::FileFaults().failOpens = count;
}
// There is one pair of fields for reads, so a second call replaces the first. Writes have their
// own pair.
void FileFaults::ShortRead(unsigned nth, std::size_t bytes) {
    std::lock_guard lock(detail::FileFaultMutex());
    detail::FileFaults().readsToShort = nth;
    detail::FileFaults().shortReadBytes = bytes;
}
void FileFaults::ShortWrite(unsigned nth, std::size_t bytes) {
    std::lock_guard lock(detail::FileFaultMutex());
    detail::FileFaults().writesToShort = nth;
    detail::FileFaults().shortWriteBytes = bytes;
}

} // namespace plat::testing
