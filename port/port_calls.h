// The console-style call surface of the port layer under the console library's names: the
// trace hook every call reports to, the calls that only trace or answer what the console
// library answered when it did nothing, the console start-up stubs, the sound-sample calls
// and the sample-data operations. The sections calls live in sections.h and the numbered
// data in numbered_data.h.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

// Call groups, as the trace hook receives them.
namespace PortGroup {
constexpr int kSetup = 0;
constexpr int kCd = 1;
constexpr int kGpu = 2;
constexpr int kMainRam = 3;
constexpr int kVideoRam = 4;
constexpr int kFont = 5;
constexpr int kFilm = 6;
constexpr int kSound = 7;
constexpr int kMemoryCard = 8;
constexpr int kCount = 9;
} // namespace PortGroup

// How much of a call this platform implements.
namespace PortStatus {
constexpr int kNotImplemented = 0;
constexpr int kPartial = 1;
constexpr int kFull = 2;
constexpr int kNotSupported = 3;
constexpr int kCount = 4;
} // namespace PortStatus

// The group names (five characters, padded with spaces) and the status names, by number.
extern const char* const g_PortGroupNames[PortGroup::kCount];
extern const char* const g_PortStatusNames[PortStatus::kCount];

// Every call reports (group, call name, status) here. Nothing listens in the program; a test
// installs a hook to see what each call reports.
using PortTraceHook = void (*)(int group, const char* name, int status);
extern PortTraceHook g_pPortTraceHook;
void PortTrace(int group, const char* name, int status);

// The sound state of the port layer: whether sound is available and how many effect voices
// the current driver has. The game start-up sets it once the sound driver is chosen.
void SetPortSoundState(bool available, std::int32_t voiceCount);
bool PortSoundAvailable();
std::int32_t PortSoundVoices();

// A rectangle of the console's video memory.
struct ConsoleRect {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t w = 0;
    std::int16_t h = 0;
};

// ---- SETUP ----
void SetupGPU();
// Writes "Fatal Error !" and the quoted message to cerr; the program goes on.
void FatalError(const char* message);
void DumpScreen();

// ---- CD ----
std::int32_t AddCDPRead();
// The console made its file system from these tables; here nothing opens a file by them.
std::int32_t CreateDirectory(const char* const* folders, const char* const* files);
// Counts the console file names up to the first empty one and keeps the count.
void SetupCD();
std::int32_t CdFileCount();

// ---- GPU ----
void GPUwait();
void GPUclear();
void EnableGPUcycle(void* pointer, std::int32_t value);
void SetFrameRate();
std::int32_t AddRawLoadImage();
std::int32_t AddLoadImage(std::int32_t id = 0, void* destination = nullptr, std::int32_t flags = 0);

// ---- VRAM ----
void SetupVR();
void VRDefragment();
void ReserveTextureSpace(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
void GetTextureRECT(std::int32_t id, ConsoleRect* rectangle);
void StartVRusage();
void StopVRusage();
void ShowVRusage();
// -1 in the low 16 bits.
std::uint32_t Assign_Texture();
std::int32_t Remove_Texture();
std::int32_t VRrelocate();

// ---- FILM ----
// The current sound driver's stream volume; 0 without a driver.
std::int32_t SetupPlayer(std::int32_t unused, std::int32_t value);
// The film volume v (0..32767): twice v when sound is available, else 0.
std::int32_t SetupXAPlayer(std::int32_t volume);
std::int32_t FilmPlayer();
std::int32_t InitFilm();
std::int32_t RepeatFilm();
std::int32_t ReleaseCodebookMemory();
void StopPlayer();
void EndFilmWithFade();
void LoadCodebook();

// ---- SOUND ----
void SetupSPU();
void AwaitSongReady();
void FadeCDXA();
void SoundQueue(std::int32_t value);
std::int32_t SetSongChannels();
std::int32_t Install_Song();
std::int32_t Play_Song();
std::int32_t Stop_Song();
std::int32_t OpenSampleBank(std::int32_t bank);
// Makes count samples from firstId resident; -1 when it did.
std::int32_t Install_Samples(ResourceId firstId, std::int32_t unused, std::int32_t count);
// Stops every voice and releases count samples from firstId + offset; 1 when it did.
std::int32_t UnInstall_Samples(ResourceId firstId, std::int32_t offset, std::int32_t count);
// Plays sample bank + index at volumes 0..4096 each side; answers the channel.
std::int32_t Play_Sample(ResourceId bank, std::int32_t index, std::int32_t pitch, std::int32_t left,
                         std::int32_t right, std::int32_t loop);
std::int32_t Stop_Sample(ResourceId bank, std::int32_t index, std::int32_t channel,
                         std::int32_t unused);
std::int32_t ChangeSampleVolume(ResourceId bank, std::int32_t index, std::int32_t channel,
                                std::int32_t left, std::int32_t right, std::int32_t unused);
// 1: the console asked its sound chip. Here a sample is ready once its resource is in memory, so
// the plain question answers 1 and a question about a sample's id answers whether it is.
std::int32_t IsSampleReady(ResourceId sample = 0);
// Waits, without a POLL, until none of the count samples from the first is still being read
// (their reads finish on the file thread): afterwards each asked-for sample is ready or never
// comes, however fast the reads ran.
void WaitForSampleReads(ResourceId first, std::int32_t count);
std::int32_t SamplePointer();
std::int32_t RelNote2Pitch(std::int32_t bank, std::int32_t index, std::int32_t pitch);

// ---- MCARD ----
std::int32_t SaveGame();

// ---- sample data of the game sound (not traced) ----
// The address of a known resource's data, made resident; the data stays where it is and in
// memory until UnlockSoundData. Null when the resource is not known.
void* LockSoundData(ResourceId id);
void UnlockSoundData(ResourceId id);
// The length of a known resource's data in bytes; 0 when it is not known.
std::uint32_t SoundDataSize(ResourceId id);
// One binary resource made resident, or released.
std::int32_t LoadDataResource(ResourceId id);
std::int32_t UnloadDataResource(ResourceId id);

// ---- console start-up stubs (not traced) ----
void PadInit(std::int32_t value);
std::int32_t SetVideoMode(std::int32_t mode);
std::int32_t LoadImage(const ConsoleRect* rectangle, const void* data);
std::int32_t ResetCallback();
std::int32_t ReadRootCounter(std::int32_t counter);
void SelectDebugOption(std::int32_t value);
std::int32_t ResetGPU(std::int32_t mode);
std::int32_t SetDisplayEnable(std::int32_t flag);
