// The trace hook, the calls that only trace or answer the console library's "nothing done"
// results, and the console start-up stubs.
#include "port/port_calls.h"

#include "core/output_stream.h"
#include "port/numbered_data.h"

// Answers a set of console-style calls here without carrying out their work. Most pass a group,
// name and status to PortTrace, which hands them to a hook if one is installed, and those with a
// result return a fixed value through Traced. The start-up stubs at the end bypass the hook and
// write to cdebug or do nothing. The only state besides the hook is the file count, which SetupCD
// fills and CdFileCount reads.
const char* const g_PortGroupNames[PortGroup::kCount] = {
    "SETUP", "CD   ", "GPU  ", "MRAM ", "VRAM ", "FONT ", "FILM ", "SOUND", "MCARD"};
// Indexed by the PortStatus constants, so the order must follow their values: kNotSupported is 3
// and picks the fourth text. A constant added without its text would leave a null pointer at the
// end.
const char* const g_PortStatusNames[PortStatus::kCount] = {
    "not implemented", "partially implemented", "fully implemented",
    "not supported (this call should be removed)"};

// Null until someone installs a hook, and tracing then costs one pointer test.
PortTraceHook g_pPortTraceHook = nullptr;

// The hook is copied to a local first, so the pointer tested is the pointer called. It runs inside
// the traced call, which waits for it to return.
void PortTrace(int group, const char* name, int status) {
    if (PortTraceHook hook = g_pPortTraceHook) hook(group, name, status);
}

namespace {

// Stays 0 until SetupCD has run.
std::int32_t g_cdFileCount = 0;

// Traces the call and answers what the console library answered.
std::int32_t Traced(int group, const char* name, int status, std::int32_t answer) {
    // The hook has no way to change the answer, since it runs first and returns nothing.
    PortTrace(group, name, status);
    return answer;
}

void WriteDebug(const char* text) {
    if (cdebug) *cdebug << text;
}

} // namespace

// ---- SETUP ----

void SetupGPU() {
    PortTrace(PortGroup::kSetup, "SetupGPU", PortStatus::kNotImplemented);
}

// Returns to its caller like an ordinary call, so code after it must cope with the failure it
// reported. The trace goes out even when cerr is null, and a null message is printed as an empty
// pair of quotes.
void FatalError(const char* message) {
    PortTrace(PortGroup::kSetup, "FatalError", PortStatus::kNotImplemented);
    if (cerr)
        *cerr << "Fatal Error !\n"
              << "'" << (message ? message : "") << "'\n";
}

void DumpScreen() {
    PortTrace(PortGroup::kSetup, "DumpScreen", PortStatus::kNotImplemented);
}

// ---- CD ----

std::int32_t AddCDPRead() {
    return Traced(PortGroup::kCd, "AddCDPRead", PortStatus::kNotSupported, 0);
}

// Neither table is read, so null arguments make no difference to the answer.
std::int32_t CreateDirectory(const char* const*, const char* const*) {
    return Traced(PortGroup::kCd, "CreateDirectory", PortStatus::kNotSupported, 0);
}

void SetupCD() {
    PortTrace(PortGroup::kCd, "SetupCD", PortStatus::kNotSupported);
    // Counting starts afresh in a local, so a second call replaces the kept count instead of
    // adding to it.
    std::int32_t count = 0;
    // The null test must come first because the second test reads the entry's first character.
    // Either kind of entry ends the table: "A", "B", "" gives 2. A table without such an end would
    // be read past its last entry.
    while (CdFileTable[count] != nullptr && CdFileTable[count][0] != 0)
        ++count;
    g_cdFileCount = count;
}

std::int32_t CdFileCount() {
    return g_cdFileCount;
}

// ---- GPU ----

void GPUwait() {
    PortTrace(PortGroup::kGpu, "GPUwait", PortStatus::kNotSupported);
}
void GPUclear() {
    PortTrace(PortGroup::kGpu, "GPUclear", PortStatus::kNotSupported);
}
void EnableGPUcycle(void*, std::int32_t) {
    PortTrace(PortGroup::kGpu, "EnableGPUcycle", PortStatus::kNotSupported);
}
void SetFrameRate() {
    PortTrace(PortGroup::kGpu, "SetFrameRate", PortStatus::kNotSupported);
}

std::int32_t AddRawLoadImage() {
    return Traced(PortGroup::kGpu, "AddRawLoadImage", PortStatus::kNotSupported, 0);
}

// Nothing is written to the destination; a caller that goes on to read it finds what was there
// before.
std::int32_t AddLoadImage(std::int32_t, void*, std::int32_t) {
    return Traced(PortGroup::kGpu, "AddLoadImage", PortStatus::kNotSupported, 0);
}

// ---- VRAM ----

void SetupVR() {
    PortTrace(PortGroup::kVideoRam, "SetupVR", PortStatus::kNotSupported);
}
void VRDefragment() {
    PortTrace(PortGroup::kVideoRam, "VRDefragment", PortStatus::kNotSupported);
}
void ReserveTextureSpace(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    PortTrace(PortGroup::kVideoRam, "ReserveTextureSpace", PortStatus::kNotSupported);
}
// The rectangle is left untouched, so a default-constructed one still holds four zeros afterwards.
void GetTextureRECT(std::int32_t, ConsoleRect*) {
    PortTrace(PortGroup::kVideoRam, "GetTextureRECT", PortStatus::kNotSupported);
}
void StartVRusage() {
    PortTrace(PortGroup::kVideoRam, "StartVRusage", PortStatus::kNotSupported);
}
void StopVRusage() {
    PortTrace(PortGroup::kVideoRam, "StopVRusage", PortStatus::kNotSupported);
}
void ShowVRusage() {
    PortTrace(PortGroup::kVideoRam, "ShowVRusage", PortStatus::kNotSupported);
}

// The value passes through a signed 32-bit answer as 65535 and comes back unchanged, with the
// upper 16 bits clear. Comparing it with a 32-bit -1 therefore fails, unlike the result of
// Remove_Texture.
std::uint32_t Assign_Texture() {
    return Traced(PortGroup::kVideoRam, "Assign_Texture", PortStatus::kNotSupported, 0xFFFF);
}

std::int32_t Remove_Texture() {
    return Traced(PortGroup::kVideoRam, "Remove_Texture", PortStatus::kNotSupported, -1);
}

std::int32_t VRrelocate() {
    return Traced(PortGroup::kVideoRam, "VRrelocate", PortStatus::kNotSupported, 0);
}

// ---- FILM (the players; SetupPlayer and SetupXAPlayer are with the sound calls) ----

std::int32_t FilmPlayer() {
    return Traced(PortGroup::kFilm, "FilmPlayer", PortStatus::kNotImplemented, -1);
}
std::int32_t InitFilm() {
    return Traced(PortGroup::kFilm, "InitFilm", PortStatus::kNotImplemented, -1);
}
std::int32_t RepeatFilm() {
    return Traced(PortGroup::kFilm, "RepeatFilm", PortStatus::kNotImplemented, -1);
}
std::int32_t ReleaseCodebookMemory() {
    return Traced(PortGroup::kFilm, "ReleaseCodebookMemory", PortStatus::kNotImplemented, -1);
}
void StopPlayer() {
    PortTrace(PortGroup::kFilm, "StopPlayer", PortStatus::kNotImplemented);
}
void EndFilmWithFade() {
    PortTrace(PortGroup::kFilm, "EndFilmWithFade", PortStatus::kNotImplemented);
}
void LoadCodebook() {
    PortTrace(PortGroup::kFilm, "LoadCodebook", PortStatus::kNotImplemented);
}

// ---- SOUND (songs; the samples are in port_sound.cpp) ----

void SetupSPU() {
    PortTrace(PortGroup::kSound, "SetupSPU", PortStatus::kNotImplemented);
}
void AwaitSongReady() {
    PortTrace(PortGroup::kSound, "AwaitSongReady", PortStatus::kNotImplemented);
}
void FadeCDXA() {
    PortTrace(PortGroup::kSound, "FadeCDXA", PortStatus::kNotImplemented);
}
void SoundQueue(std::int32_t) {
    PortTrace(PortGroup::kSound, "SoundQueue", PortStatus::kNotImplemented);
}

// Here -1 means that nothing was done, whereas Install_Samples answers -1 on success; results
// cannot be tested alike across the sound calls.
std::int32_t SetSongChannels() {
    return Traced(PortGroup::kSound, "SetSongChannels", PortStatus::kNotImplemented, -1);
}
std::int32_t Install_Song() {
    return Traced(PortGroup::kSound, "Install_Song", PortStatus::kNotImplemented, -1);
}
std::int32_t Play_Song() {
    return Traced(PortGroup::kSound, "Play_Song", PortStatus::kNotImplemented, -1);
}
std::int32_t Stop_Song() {
    return Traced(PortGroup::kSound, "Stop_Song", PortStatus::kNotImplemented, -1);
}

// ---- MCARD ----

std::int32_t SaveGame() {
    return Traced(PortGroup::kMemoryCard, "SaveGame", PortStatus::kNotImplemented, -1);
}

// ---- console start-up stubs ----

void PadInit(std::int32_t) {
    WriteDebug("INITSTUF: PadInit()\n");
}

std::int32_t SetVideoMode(std::int32_t) {
    WriteDebug("INITSTUF: SetVideoMode()\n");
    return 0;
}

// Neither the rectangle nor the pixel data is looked at.
std::int32_t LoadImage(const ConsoleRect*, const void*) {
    WriteDebug("INITSTUF: LoadImage()\n");
    return 0;
}

std::int32_t ResetCallback() {
    WriteDebug("INITSTUF: ResetCallback()\n");
    return 0;
}

// Two readings always differ by 0, so a loop waiting for the counter to advance would not end.
std::int32_t ReadRootCounter(std::int32_t) {
    return 0;
}
void SelectDebugOption(std::int32_t) {}
std::int32_t ResetGPU(std::int32_t) {
    return 0;
}
std::int32_t SetDisplayEnable(std::int32_t) {
    return 0;
}
