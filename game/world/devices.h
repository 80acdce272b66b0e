// The hand-held devices: items that are used rather than carried (a clock, scanners, goggles, the
// environment suit, trackers, printouts, notes, documents and pictures), each shown by one
// device that runs every frame until Cancel, another device, losing the item or a maze deck.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/prim_records.h"

struct ItemInstance;

// The running device, saved whole in the saved game. Every field is a number: the message is a
// text item or a speech slot, the sheets are sprite-sheet ids, the target a character or an
// item instance.
struct DeviceState {
    std::uint8_t active = 0;
    std::uint8_t messageShown = 0;
    // The message is a text box (a speech slot) rather than a text item.
    std::uint8_t messageIsBox = 0;
    std::uint8_t pictureReady = 0;
    std::uint8_t sheetLoaded = 0;
    std::uint8_t documentLoaded = 0;
    std::uint16_t kind = 0;
    // The instance used, bits 12..23 of the request's third word.
    std::uint16_t instance = 0;
    std::uint16_t messageCountdown = 0;
    std::int16_t pictureX = 0;
    std::int16_t pictureY = 0;
    std::int16_t documentSection = -1;
    std::int16_t retry = 0;
    std::int32_t message = 0;
    std::int32_t sheet = 0;
    std::int32_t parameter = 0;
    // A character, an item instance, or the device's own step flag.
    std::int32_t target = 0;
    std::int32_t value[3] = {};
};
static_assert(sizeof(DeviceState) == 48);
static_assert(offsetof(DeviceState, kind) == 6 && offsetof(DeviceState, message) == 20 &&
              offsetof(DeviceState, target) == 32 && offsetof(DeviceState, value) == 36);
extern DeviceState g_Device;

// The device rows of the item kinds: the kind, the row's parameter (a document's sector or a
// picture's sheet) and which device shows it.
enum class DeviceKind : std::uint8_t {
    kRepairKit,
    kSuit,
    kMedicalScanner,
    kGoggles,
    kRadiationDetector,
    kClock,
    kShortTimer,
    kTachyonTracer,
    kTemporalTracker,
    kPrintout,
    kDocument,
    kNote,
    kLongTimer,
    kPicture,
};
struct DeviceEntry {
    std::uint16_t itemKind;
    std::uint16_t parameter;
    DeviceKind device;
};
constexpr std::int32_t kDeviceRows = 35;
extern const DeviceEntry kDeviceEntries[kDeviceRows];
// The row of the item kind, or -1.
std::int32_t DeviceRow(std::int32_t itemKind);

// The devices' texts, in their table's order.
namespace DeviceText {
enum : std::int32_t {
    kChronometer,
    kRadiation,
    kMedical,
    kTachyon,
    kTemporal,
    kSubstance,
    kRepairKit,
    kDisplay,
    kPrintout,
    kNote,
    kDocument,
    kPicture,
    kWunday,
    kTooday,
    kTeeday,
    kForday,
    kGogglesOn,
    kGogglesOff,
    kSuitOn,
    kSuitOff,
    kWorking,
    kScanningItem,
    kSubject,
    kIncomplete,
    kBreakdown,
    kFailed,
    kNoBreakdown,
    kItemStatus,
    kOperational,
    kNonFunctional,
    kClothingOn,
    kClothingOff,
    kOutOfRange,
    kCount,
};
} // namespace DeviceText
extern const char* const kDeviceTexts[DeviceText::kCount];

// Starts the device of the request's item kind (the request is shaped like an item instance:
// first word bits 0..11 the kind, third word bits 0..11 the target and 12..23 the instance):
// the running one stops first. 0 when the kind has no device.
std::int32_t UseDevice(const ItemInstance& request);
// Stops the running device: its message goes, its picture is released and its stop runs.
void StopDevice();
// The instance in use as a device, or -1 while none runs.
std::int32_t DeviceInUse();
// The item kind of the running device, or -1.
std::int32_t ActiveDevice();
// Each frame from the world tick: the message's countdown, Cancel, and the device's frame into
// the table's entry (its meters into the next entry).
void UpdateDevice(OTagCell* entry);

// The saved game's section of the device: its 48 bytes. Loading stops the running device and
// starts the loaded one again.
void SaveDeviceState();
bool LoadDeviceState();

// The devices' looping sounds: 0 the suit, 1 the radiation detector, 2 the medical scanner.
constexpr std::int32_t kDeviceSounds = 3;
constexpr std::int32_t kDeviceSoundSamples[kDeviceSounds] = {36, 23, 24};
constexpr std::int32_t kDeviceSoundVolume = 2000;
// The channel each sound plays on (0 silent); kept while the ambience has them stopped.
extern std::int32_t g_DeviceSoundChannels[kDeviceSounds];
void StartDeviceSound(std::int32_t n);
void StopDeviceSound(std::int32_t n);
// With the ambience: every device sound stopped, its channel kept; those with a channel played
// again.
void StopDeviceSounds();
void RestartDeviceSounds();

// Copies t1 for a value below -29, t2 for -29..-10, t3 for -9..10, t4 for 11..30, t5 above 30
// into the destination of the given size (cut to fit, always terminated); answers the copied
// length + 1.
std::int32_t PickRangeText(char* destination, std::size_t size, std::int32_t value, const char* t1,
                           const char* t2, const char* t3, const char* t4, const char* t5);

// A meter of the target value drawn into the entry as gouraud quads, its shown value moving a
// quarter of the way towards the target (with a little noise) unless the game is paused and
// kept within 0..max; answers the new shown value.
struct MeterShape {
    std::int32_t max = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t slant = 0;
    std::int32_t shadow = 0;
    bool inverted = false;
};
std::int32_t DrawMeter(OTagCell* entry, std::int32_t target, std::int32_t shown,
                       const MeterShape& shape);

// The device screens, called by the device table (device_screens.cpp).
namespace device_screens {
void StartRepairKit();
void RepairReport(OTagCell* entry);
void StartSuit();
void SuitTint(OTagCell* entry);
void StopSuit();
void StartMedicalScanner();
void MedicalReadings(OTagCell* entry);
void StopMedicalScanner();
void StartGoggles();
void GogglesTint(OTagCell* entry);
void StopGoggles();
void StartRadiationDetector();
void RadiationReading(OTagCell* entry);
void StopRadiationDetector();
void StartClock();
void ClockReading(OTagCell* entry);
void StartTachyonTracer();
void TachyonReport(OTagCell* entry);
void StartTemporalTracker();
void TrackerReading(OTagCell* entry);
void StopTemporalTracker();
void StartPrintout();
void StartDocument();
void StartNote();
void DocumentText(OTagCell* entry);
void StartPicture();
void PictureFrame(OTagCell* entry);
} // namespace device_screens

// The repair kit's report on an instance, built into the bounded buffer; answers the buffer.
namespace device_report {
const char* RepairReport(char* out, std::size_t size, std::int32_t instance);
} // namespace device_report

// What the screens share with the device driver (devices.cpp).
namespace device_parts {
// A message at (20, 210) in text box 0 for 45 frames, replacing any other.
void ShowMessage(const char* text);
// Removes the message: the text item is deleted or the text box closed.
void RemoveMessage();
// Loads the picture's sheet and keeps its place.
void ShowPicture(std::int32_t sheet, std::int32_t x, std::int32_t y);
// 1 once the picture's sheet is resident; until then the text shows and the models not in use
// are freed every 60 frames.
std::int32_t WaitPicture(const char* text);
// Draws the picture at its place into the entry.
void DrawPicture(OTagCell* entry);
// Reads the row's document sector into a section of its own: 1 once it is in; until then the
// text shows (and, while no section can be had, the models are freed every 60 frames).
std::int32_t LoadDocument(const char* text);
// The document's text, cut at the sector's end, or null.
const char* DocumentBytes(char* buffer, std::size_t size);
// Opens the text in a box of the player's speech slots and keeps it as the message.
void OpenDeviceText(const char* text, std::uint32_t colour, std::int32_t x, std::int32_t y,
                    std::int32_t w, std::int32_t h, std::uint8_t style);
// The text for one frame at (x, y) of text box 0 in the text colour.
void PrintFor1Frame(const char* text, std::int32_t x, std::int32_t y, std::int32_t colour);
// The world holds the game (the in-game menu or a speech confirmation).
bool GamePaused();
} // namespace device_parts

// Item kinds the devices and the demo's placement name.
namespace DeviceItem {
constexpr std::uint16_t kRepairKit = 0x86;
constexpr std::uint16_t kSuit = 0x87;
constexpr std::uint16_t kMedicalScanner = 0x88;
constexpr std::uint16_t kGoggles = 0x89;
constexpr std::uint16_t kRadiationDetector = 0x8A;
constexpr std::uint16_t kClock = 0x8B;
constexpr std::uint16_t kTachyonTracer = 0x8E;
constexpr std::uint16_t kTemporalTracker = 0x8F;
constexpr std::uint16_t kPrintout = 0x93;
constexpr std::uint16_t kNote = 0x95;
constexpr std::uint16_t kFirstPicture = 0xC3;
} // namespace DeviceItem

// The numbered file of the documents, one 2048-byte sector each.
constexpr std::int32_t kDocumentFile = 109;
constexpr std::int32_t kDocumentSectorBytes = 2048;
