// The save buffer, the game's saved games on the saved-game device and the option "loadgame".
#include <cstring>

#include "core/memory_broker.h"
#include "core/options.h"
#include "core/output_stream.h"
#include "shell/save_panel.h"
#include "world/world_state.h"

namespace {

struct SaveBuffer {
    CMEM* handle = nullptr;
    std::uint32_t size = 0;
    std::uint32_t length = 0;
};

SaveBuffer g_SaveBuffer;

// A sign at most, then decimal digits and nothing else.
bool IsWholeNumber(const char* text) {
    if (*text == '+' || *text == '-') ++text;
    if (*text == 0) return false;
    for (; *text != 0; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

} // namespace

bool AllocSaveBuffer(std::uint32_t size) {
    FreeSaveBuffer();
    if (g_pMemBroker == nullptr) return false;
    CMEM* handle = nullptr;
    if (!g_pMemBroker->Allocate(handle, size, 0, 0, "Save Buffer") || handle == nullptr) {
        if (cerr) *cerr << "Save buffer: no room for " << size << " bytes\n";
        return false;
    }
    g_SaveBuffer.handle = handle;
    g_SaveBuffer.size = size;
    return true;
}

void* LockSaveBuffer() {
    return g_SaveBuffer.handle ? g_SaveBuffer.handle->Lock() : nullptr;
}

void UnlockSaveBuffer() {
    if (g_SaveBuffer.handle) g_SaveBuffer.handle->Unlock();
}

void FreeSaveBuffer() {
    if (g_SaveBuffer.handle && g_pMemBroker) g_pMemBroker->Free(g_SaveBuffer.handle);
    g_SaveBuffer = SaveBuffer();
}

std::uint32_t SaveBufferSize() {
    return g_SaveBuffer.handle ? g_SaveBuffer.size : 0;
}

void SetSavedGameLength(std::uint32_t length) {
    g_SaveBuffer.length = length;
}

std::uint32_t SavedGameLength() {
    return g_SaveBuffer.length;
}

void ListGameSave(std::int32_t index, const CBackupEntry& entry) {
    if (cdebug) *cdebug << index << ":: Filename=" << entry.saveName << "\n";
}

CBackupEntry* FindGameSave(CBackupDevice& device, std::int32_t n, bool list) {
    if (n < 0) return nullptr;
    std::int32_t index = 0;
    for (CBackupEntry* e = device.FindFirst("*"); e != nullptr; e = device.FindNext()) {
        if (e->value != kGameSaveValue) continue;
        if (list) ListGameSave(index, *e);
        if (index++ == n) return e;
    }
    return nullptr;
}

bool ReadGameSave(CBackupDevice& device, const CBackupEntry* entry, void* buffer,
                  std::uint32_t capacity, std::uint32_t& length) {
    if (entry == nullptr || buffer == nullptr) return false;
    // A file shorter than its header would give a negative length, and more bytes behind the
    // header than the buffer holds would give a length that sends the readers past its end.
    if (entry->fileSize < kSaveHeaderSize || entry->fileSize - kSaveHeaderSize > capacity) {
        if (cerr) {
            *cerr << "Saved game " << entry->fileName << " of " << entry->fileSize
                  << " bytes does not fit the save buffer\n";
        }
        return false;
    }
    if (device.ReadSave(entry, buffer, kWholeSave, capacity) != BackupResult::kOk) return false;
    length = entry->fileSize - kSaveLengthOffset;
    return true;
}

void LoadGameFromOption(COptionStore& options) {
    // The option store reads a value that is not a number as 0, which would load the first
    // saved game: such a value is refused here.
    char value[COptionRecord::kTextSize] = {};
    if (!options.GetString("loadgame", value, sizeof value)) return;
    if (!IsWholeNumber(value)) {
        if (cdebug) *cdebug << "loadgame: \"" << value << "\" is not a number; no game is loaded\n";
        return;
    }
    std::int32_t number = 0;
    options.GetInt("loadgame", number);
    CDiskBackupDevice device;
    if (device.Mount() != BackupResult::kOk) return;
    if (!device.IsMounted()) {
        device.Unmount();
        return;
    }
    if (const CBackupEntry* entry = FindGameSave(device, number, true)) {
        std::uint32_t length = 0;
        bool read = false;
        if (AllocSaveBuffer(kSaveBufferSize)) {
            read = ReadGameSave(device, entry, LockSaveBuffer(), kSaveBufferSize, length);
            UnlockSaveBuffer();
        }
        if (read) {
            SetSavedGameLength(length);
            options.RemoveSwitch("frontend");
            g_GameLoaded = 1;
        } else {
            FreeSaveBuffer();
        }
    }
    device.Unmount();
}
