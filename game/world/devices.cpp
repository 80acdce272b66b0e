// The hand-held devices' driver: the table of item kinds, starting and stopping a device, its
// frame, its message, picture and document, its sounds, its meters and its saved section.
#include "world/devices.h"

#include <algorithm>
#include <cstring>

#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/speech_boxes.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/pad_state.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "world/items.h"
#include "world/overlay_sprites.h"
#include "world/position.h"
#include "world/save_stream.h"
#include "world/screen_effects.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_sound.h"
#include "world/world_state.h"

// Runs at most one device at a time, with its whole state in g_Device. UseDevice ends the running
// device, fills the state from the request and calls the start function found through the item
// kind's row; UpdateDevice then calls the frame function once per call until the cancel control, a
// maze deck or the device itself leads to StopDevice. Messages live apart from the device: they
// count down even when none is active, so a stop function can leave one behind. Loading a saved
// game keeps the kind, target and parameter but runs the start function again, because sheets,
// sections and text slots belong to the session that obtained them.
DeviceState g_Device;
// A channel above 0 means the sound counts as running. StopDeviceSound sets it back to 0, whereas
// StopDeviceSounds leaves it alone, and RestartDeviceSounds relies on that difference.
std::int32_t g_DeviceSoundChannels[kDeviceSounds] = {};

// Each row is item kind, parameter, device. The parameter is the part of kDocumentFile to read for
// printouts, documents and notes, and the sprite sheet for pictures; the other rows hold 0. Rows
// are not sorted, and DeviceRow takes the first match, so a second row for the same kind would
// never be reached.
const DeviceEntry kDeviceEntries[kDeviceRows] = {
    {0x86, 0, DeviceKind::kRepairKit},
    {0x87, 0, DeviceKind::kSuit},
    {0x88, 0, DeviceKind::kMedicalScanner},
    {0x89, 0, DeviceKind::kGoggles},
    {0x8A, 0, DeviceKind::kRadiationDetector},
    {0x8B, 0, DeviceKind::kClock},
    {0x8D, 0, DeviceKind::kShortTimer},
    {0x8E, 0, DeviceKind::kTachyonTracer},
    {0x8F, 0, DeviceKind::kTemporalTracker},
    {0xA2, 3, DeviceKind::kPrintout},
    {0xB5, 11, DeviceKind::kPrintout},
    {0x91, 2, DeviceKind::kDocument},
    {0x92, 0, DeviceKind::kDocument},
    {0x93, 1, DeviceKind::kPrintout},
    {0x94, 9, DeviceKind::kDocument},
    {0x95, 4, DeviceKind::kNote},
    {0x96, 5, DeviceKind::kNote},
    {0x97, 0, DeviceKind::kLongTimer},
    {0xA9, 7, DeviceKind::kDocument},
    {0xA3, 8, DeviceKind::kPrintout},
    {0xAA, 10, DeviceKind::kNote},
    {0xC3, 200, DeviceKind::kPicture},
    {0xC4, 201, DeviceKind::kPicture},
    {0xC5, 202, DeviceKind::kPicture},
    {0xC6, 203, DeviceKind::kPicture},
    {0xC7, 204, DeviceKind::kPicture},
    {0xC8, 205, DeviceKind::kPicture},
    {0xC9, 206, DeviceKind::kPicture},
    {0xCA, 207, DeviceKind::kPicture},
    {0xCB, 208, DeviceKind::kPicture},
    {0xCC, 209, DeviceKind::kPicture},
    {0xCD, 210, DeviceKind::kPicture},
    {0xCE, 211, DeviceKind::kPicture},
    {0xAB, 212, DeviceKind::kPicture},
    {0xA4, 213, DeviceKind::kPicture},
};

const char* const kDeviceTexts[DeviceText::kCount] = {
    "Powering up Chronometer...",
    "Powering up Radiation Detector...",
    "Powering up Medical Scanner...",
    "Powering up Tachyon Scanner...",
    "Powering up Temporal Tracker...",
    "Powering up Substance Analyzer...",
    "Powering up Repair Kit Scanner...",
    "Powering up Display...",
    "Getting Printout...",
    "Getting Note...",
    "Getting Document...",
    "Getting Picture...",
    "Wunday",
    "Tooday",
    "Teeday",
    "Forday",
    "You put the Goggles on",
    "You take the Goggles off",
    "You put the Environment Suit on",
    "You take the Environment Suit off",
    "Working...",
    "Scanning Item...",
    "SUBJECT",
    "Incomplete",
    "Component breakdown",
    "FAILED",
    "Item incapable of component breakdown.",
    "Overall item status",
    "OPERATIONAL",
    "NON-FUNCTIONAL",
    "You put the clothing on",
    "You take the clothing off",
    "Out of range",
};

namespace {

using StartFunction = void (*)();
using FrameFunction = void (*)(OTagCell*);
using StopFunction = void (*)();

// The screen effect carries on without the device, so active, which UseDevice has just set, is
// cleared again: no frame or stop function runs for a timer, and a saved game does not start it
// again from here.
void StartShortTimer() {
    StartEffect(ScreenEffect::kShortTimer);
    g_Device.active = 0;
}

void StartLongTimer() {
    StartEffect(ScreenEffect::kLongTimer);
    g_Device.active = 0;
}

struct DeviceFunctions {
    StartFunction start;
    FrameFunction frame;
    StopFunction stop;
};

namespace ds = device_screens;
// By DeviceKind.
constexpr DeviceFunctions kFunctions[] = {
    {ds::StartRepairKit, ds::RepairReport, nullptr},
    {ds::StartSuit, ds::SuitTint, ds::StopSuit},
    {ds::StartMedicalScanner, ds::MedicalReadings, ds::StopMedicalScanner},
    {ds::StartGoggles, ds::GogglesTint, ds::StopGoggles},
    {ds::StartRadiationDetector, ds::RadiationReading, ds::StopRadiationDetector},
    {ds::StartClock, ds::ClockReading, nullptr},
    {StartShortTimer, nullptr, nullptr},
    {ds::StartTachyonTracer, ds::TachyonReport, nullptr},
    {ds::StartTemporalTracker, ds::TrackerReading, ds::StopTemporalTracker},
    {ds::StartPrintout, ds::DocumentText, nullptr},
    {ds::StartDocument, ds::DocumentText, nullptr},
    {ds::StartNote, ds::DocumentText, nullptr},
    {StartLongTimer, nullptr, nullptr},
    {ds::StartPicture, ds::PictureFrame, nullptr},
};

// The device's number is used directly as the index, so kFunctions must keep the order of
// DeviceKind and have an entry for each of its devices. The row must be valid; callers test for -1
// first.
const DeviceFunctions& FunctionsOf(std::int32_t row) {
    return kFunctions[static_cast<std::size_t>(kDeviceEntries[row].device)];
}

constexpr std::int32_t kMessageFrames = 45;
constexpr std::int32_t kMessageX = 20;
constexpr std::int32_t kMessageY = 210;
constexpr std::int32_t kMessageColour = 6;
constexpr std::int32_t kWaitColour = 7;
constexpr std::int32_t kMessageBox = 0;
constexpr std::int32_t kFont = 0;
constexpr std::int16_t kRetryFrames = 60;

// The row of the running device's kind: -1 when none (a state loaded with a kind of no row).
std::int32_t RunningRow() {
    return DeviceRow(g_Device.kind);
}

// Counts the retry down while a picture or a document is not there: the models no scene uses
// are freed each time it runs out.
void CountRetry() {
    // With a start of 60, the sixtieth failed frame frees the models and the count begins again,
    // so memory is cleared about once every 60 waiting frames and not in each one.
    if (--g_Device.retry <= 0) {
        FreeUnusedModels();
        g_Device.retry = kRetryFrames;
    }
}

void StartRow(std::int32_t row) {
    if (const StartFunction start = FunctionsOf(row).start) start();
}

} // namespace

std::int32_t DeviceRow(std::int32_t itemKind) {
    for (std::int32_t row = 0; row < kDeviceRows; ++row)
        if (kDeviceEntries[row].itemKind == itemKind) return row;
    return -1;
}

namespace device_parts {

// The message number is either a speech slot or a text item, and messageIsBox tells which of the
// two must be released. Calling this with nothing shown does nothing.
void RemoveMessage() {
    DeviceState& d = g_Device;
    if (!d.messageShown) return;
    // A frame's table is drawn before the next frame begins, so both buffers' glyphs of the
    // message can go at once.
    if (d.messageIsBox)
        CloseSpeech(d.message);
    else
        DeleteDrawnText(d.message);
    d.messageShown = 0;
    d.messageIsBox = 0;
    d.messageCountdown = 0;
}

// The old message goes first, even if the new one then finds no room. A plain message leaves after
// 45 calls of UpdateDevice, whereas a box from OpenDeviceText has a countdown of 0 and stays until
// it is removed.
void ShowMessage(const char* text) {
    RemoveMessage();
    const std::int32_t item =
        CreateText(text, kMessageBox, kMessageX, kMessageY, kFont, kMessageColour);
    if (item < 0) return;
    g_Device.message = item;
    g_Device.messageShown = 1;
    g_Device.messageIsBox = 0;
    g_Device.messageCountdown = kMessageFrames;
}

void OpenDeviceText(const char* text, std::uint32_t colour, std::int32_t x, std::int32_t y,
                    std::int32_t w, std::int32_t h, std::uint8_t style) {
    RemoveMessage();
    const SpeechRect rect{x, y, w, h};
    const SpeechStyle look{colour, style};
    const std::uint8_t slot = OpenSpeech(rect, text, look, &CrewMember(kPlayerCharacter));
    if (slot == kNoSpeechSlot) return;
    g_Device.message = slot;
    g_Device.messageShown = 1;
    g_Device.messageIsBox = 1;
    g_Device.messageCountdown = 0;
}

void PrintFor1Frame(const char* text, std::int32_t x, std::int32_t y, std::int32_t colour) {
    PrintText(text, kMessageBox, x, y, kFont, colour);
}

// sheetLoaded means that a sheet has been asked for and must be unloaded later, not that it can be
// drawn yet; WaitPicture tests that. The sheet number is overwritten, so an earlier one has to be
// unloaded beforehand, as StopDevice does.
void ShowPicture(std::int32_t sheet, std::int32_t x, std::int32_t y) {
    DeviceState& d = g_Device;
    d.sheet = LoadSpriteSheet(sheet, 0);
    d.pictureX = static_cast<std::int16_t>(x);
    d.pictureY = static_cast<std::int16_t>(y);
    d.sheetLoaded = 1;
}

std::int32_t WaitPicture(const char* text) {
    DeviceState& d = g_Device;
    if (d.sheetLoaded && IsSpriteSheetResident(static_cast<std::uint16_t>(d.sheet))) {
        d.pictureReady = 1;
        return 1;
    }
    PrintFor1Frame(text, kMessageX, kMessageY, kWaitColour);
    CountRetry();
    return 0;
}

void DrawPicture(OTagCell* entry) {
    DrawSprite(static_cast<std::uint16_t>(g_Device.sheet), g_Device.pictureX, g_Device.pictureY,
               entry);
}

// Works over several frames: it gets a section, starts the read, and answers 0 until the section
// is flagged as loaded. The section number is kept between calls, so the read is started once.
// Only a failed allocation counts the retry down, since freeing models can help there but not with
// a read already under way.
std::int32_t LoadDocument(const char* text) {
    DeviceState& d = g_Device;
    if (d.documentLoaded) return 1;
    if (d.documentSection < 0) {
        const std::int32_t section = Allocate(1);
        if (section < 0) {
            PrintFor1Frame(text, kMessageX, kMessageY, kWaitColour);
            CountRetry();
            return 0;
        }
        d.documentSection = static_cast<std::int16_t>(section);
        ReadFilePartToSection(section, kDocumentFile, d.parameter, 1);
    }
    if (!(GetSectionFlags(d.documentSection) & SectionFlag::kLoaded)) {
        PrintFor1Frame(text, kMessageX, kMessageY, kWaitColour);
        return 0;
    }
    d.documentLoaded = 1;
    return 1;
}

const char* DocumentBytes(char* buffer, std::size_t size) {
    if (g_Device.documentSection < 0 || size == 0) return nullptr;
    const auto* bytes = static_cast<const char*>(SectionAddress(g_Device.documentSection));
    if (bytes == nullptr) return nullptr;
    // A sector without a terminating zero is shown up to its end.
    const std::size_t n =
        std::min<std::size_t>(size - 1, static_cast<std::size_t>(kDocumentSectorBytes));
    std::size_t length = 0;
    while (length < n && bytes[length] != 0)
        ++length;
    std::memcpy(buffer, bytes, length);
    buffer[length] = 0;
    return buffer;
}

bool GamePaused() {
    return g_WorldHold != kWorldRuns;
}

} // namespace device_parts

std::int32_t UseDevice(const ItemInstance& request) {
    // Three numbers of 12 bits are unpacked from the request. If words[2] is 0x045011, the target
    // is 0x011 and the instance 0x045. A kind with no row answers 0 and leaves the running device
    // alone.
    const std::int32_t row = DeviceRow(static_cast<std::int32_t>(request.words[0] & 0xFFF));
    if (row < 0) return 0;
    // Must come before the state is overwritten, as it needs the old kind and sheet. The stop
    // function may show a message, such as the goggles coming off, so RemoveMessage follows it.
    StopDevice();
    device_parts::RemoveMessage();
    DeviceState& d = g_Device;
    d.active = 1;
    d.kind = kDeviceEntries[row].itemKind;
    d.target = static_cast<std::int32_t>(request.words[2] & 0xFFF);
    d.instance = static_cast<std::uint16_t>((request.words[2] >> 12) & 0xFFF);
    d.messageShown = d.messageIsBox = 0;
    d.pictureReady = d.sheetLoaded = d.documentLoaded = 0;
    d.documentSection = -1;
    d.retry = kRetryFrames;
    d.messageCountdown = 0;
    d.parameter = kDeviceEntries[row].parameter;
    // Comes last, because the start sets sheetLoaded through ShowPicture and may read the
    // parameter; clearing the flags after it would lose the sheet.
    StartRow(row);
    return 1;
}

void StopDevice() {
    DeviceState& d = g_Device;
    // Nothing runs: no stop is run twice (a second stop would say the goggles came off again).
    if (!d.active) return;
    // The message is removed before the stop function runs, so one shown by that function stays
    // up. Clearing active leaves the kind in place, and RunningRow still finds the right stop
    // function below.
    device_parts::RemoveMessage();
    if (d.sheetLoaded) UnloadSpriteSheet(static_cast<std::uint16_t>(d.sheet));
    d.sheetLoaded = 0;
    d.pictureReady = 0;
    if (d.documentSection >= 0) DeAllocate(d.documentSection);
    d.documentSection = -1;
    d.active = 0;
    const std::int32_t row = RunningRow();
    if (row < 0) return;
    if (const StopFunction stop = FunctionsOf(row).stop) stop();
}

std::int32_t DeviceInUse() {
    return g_Device.active ? g_Device.instance : -1;
}

std::int32_t ActiveDevice() {
    return g_Device.active ? g_Device.kind : -1;
}

void UpdateDevice(OTagCell* entry) {
    DeviceState& d = g_Device;
    // Comes before the test of active, so messages left by a stopped device still run out. A
    // countdown of 0 is not touched, which keeps boxes open.
    if (d.messageShown && d.messageCountdown > 0 && --d.messageCountdown == 0)
        device_parts::RemoveMessage();
    if (!d.active) return;
    const WorldState state = g_WorldState;
    if (!device_parts::GamePaused() && (state < WS_TALK || state == WS_READ) &&
        ControlPressed(kCancelWord)) {
        // Clears the control's press, so that code reading the pad later does not act on it as
        // well.
        PadClear(g_ControlWords.words[kCancelWord]);
        StopDevice();
        return;
    }
    if (g_CurrentDeck >= kFirstMazeDeck) {
        StopDevice();
        device_parts::RemoveMessage();
        return;
    }
    const std::int32_t row = RunningRow();
    if (row < 0) return;
    if (const FrameFunction frame = FunctionsOf(row).frame) frame(entry);
}

// No field is tagged, so LoadDeviceState must read the same fields in the same order and widths.
// Coordinates go out as unsigned 16-bit values and come back through a signed cast: -8 is written
// as 65528 and read as -8 again.
void SaveDeviceState() {
    const DeviceState& d = g_Device;
    SaveStream& s = g_SaveStream;
    s.WriteU8(d.active);
    s.WriteU8(d.messageShown);
    s.WriteU8(d.messageIsBox);
    s.WriteU8(d.pictureReady);
    s.WriteU8(d.sheetLoaded);
    s.WriteU8(d.documentLoaded);
    s.WriteU16(d.kind);
    s.WriteU16(d.instance);
    s.WriteU16(d.messageCountdown);
    s.WriteU16(static_cast<std::uint16_t>(d.pictureX));
    s.WriteU16(static_cast<std::uint16_t>(d.pictureY));
    s.WriteU16(static_cast<std::uint16_t>(d.documentSection));
    s.WriteU16(static_cast<std::uint16_t>(d.retry));
    s.WriteU32(static_cast<std::uint32_t>(d.message));
    s.WriteU32(static_cast<std::uint32_t>(d.sheet));
    s.WriteU32(static_cast<std::uint32_t>(d.parameter));
    s.WriteU32(static_cast<std::uint32_t>(d.target));
    for (const std::int32_t v : d.value)
        s.WriteU32(static_cast<std::uint32_t>(v));
}

bool LoadDeviceState() {
    StopDevice();
    device_parts::RemoveMessage();
    SaveStream& s = g_SaveStream;
    // Reading goes into a local copy, so a failed stream leaves g_Device stopped and not half
    // filled.
    DeviceState d;
    d.active = s.ReadU8();
    d.messageShown = s.ReadU8();
    d.messageIsBox = s.ReadU8();
    d.pictureReady = s.ReadU8();
    d.sheetLoaded = s.ReadU8();
    d.documentLoaded = s.ReadU8();
    d.kind = s.ReadU16();
    d.instance = s.ReadU16();
    d.messageCountdown = s.ReadU16();
    d.pictureX = static_cast<std::int16_t>(s.ReadU16());
    d.pictureY = static_cast<std::int16_t>(s.ReadU16());
    d.documentSection = static_cast<std::int16_t>(s.ReadU16());
    d.retry = static_cast<std::int16_t>(s.ReadU16());
    d.message = static_cast<std::int32_t>(s.ReadU32());
    d.sheet = static_cast<std::int32_t>(s.ReadU32());
    d.parameter = static_cast<std::int32_t>(s.ReadU32());
    d.target = static_cast<std::int32_t>(s.ReadU32());
    for (std::int32_t& v : d.value)
        v = static_cast<std::int32_t>(s.ReadU32());
    if (s.Failed()) return false;
    // The message, the sheet and the document section named in the saved state belong to the
    // game that was saved: none of them is held now, so the device's start gets them again.
    d.messageShown = d.messageIsBox = 0;
    d.messageCountdown = 0;
    d.pictureReady = d.sheetLoaded = d.documentLoaded = 0;
    d.documentSection = -1;
    g_Device = d;
    const std::int32_t row = RunningRow();
    // A kind with no row starts nothing and leaves the device inactive.
    if (!d.active || row < 0) {
        g_Device.active = 0;
        return true;
    }
    // g_Device must already hold the loaded state, since the start function reads its parameter
    // and writes to it. Counters kept in value begin again: a repair scan saved at 40 goes back to
    // 100.
    StartRow(row);
    return true;
}

void StartDeviceSound(std::int32_t n) {
    if (n < 0 || n >= kDeviceSounds) return;
    g_DeviceSoundChannels[n] = PlaySoundEffect(kDeviceSoundSamples[n], kDeviceSoundVolume);
}

void StopDeviceSound(std::int32_t n) {
    if (n < 0 || n >= kDeviceSounds) return;
    if (g_DeviceSoundChannels[n] > 0)
        StopSoundEffect(kDeviceSoundSamples[n], g_DeviceSoundChannels[n]);
    g_DeviceSoundChannels[n] = 0;
}

void StopDeviceSounds() {
    for (std::int32_t n = 0; n < kDeviceSounds; ++n)
        if (g_DeviceSoundChannels[n] > 0)
            StopSoundEffect(kDeviceSoundSamples[n], g_DeviceSoundChannels[n]);
}

// StopDeviceSounds has to come first, because each sound is played anew and its old channel number
// is overwritten.
void RestartDeviceSounds() {
    for (std::int32_t n = 0; n < kDeviceSounds; ++n)
        if (g_DeviceSoundChannels[n] > 0) StartDeviceSound(n);
}

std::int32_t PickRangeText(char* destination, std::size_t size, std::int32_t value, const char* t1,
                           const char* t2, const char* t3, const char* t4, const char* t5) {
    // The ranges are: below -29, -29 to -10, -9 to 10, 11 to 30, and above 30. The text is cut to
    // fit and the answer counts the terminating zero: six letters into a size of 4 copy 3 and
    // answer 4, while a size of 0 writes nothing and answers 0.
    const char* text = value < -29   ? t1
                       : value < -9  ? t2
                       : value <= 10 ? t3
                       : value <= 30 ? t4
                                     : t5;
    if (size == 0) return 0;
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(destination, text, length);
    destination[length] = 0;
    return static_cast<std::int32_t>(length + 1);
}

namespace {

PrimPolyG4* NewQuad(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                    std::int32_t x2, std::int32_t y2, std::int32_t x3, std::int32_t y3) {
    auto* q = static_cast<PrimPolyG4*>(AllocPrim(sizeof(PrimPolyG4)));
    if (q == nullptr) return nullptr;
    *q = PrimPolyG4{};
    InitPolyG4(q);
    q->x0 = static_cast<std::int16_t>(x0), q->y0 = static_cast<std::int16_t>(y0);
    q->x1 = static_cast<std::int16_t>(x1), q->y1 = static_cast<std::int16_t>(y1);
    q->x2 = static_cast<std::int16_t>(x2), q->y2 = static_cast<std::int16_t>(y2);
    q->x3 = static_cast<std::int16_t>(x3), q->y3 = static_cast<std::int16_t>(y3);
    return q;
}

PrimColour Colour(std::int32_t r, std::int32_t g, std::int32_t b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b), 0};
}

void SetHead(PrimPolyG4* q, const PrimColour& c) {
    q->head.r = c.r, q->head.g = c.g, q->head.b = c.b;
}

// Left colour on the left corners, right colour on the right ones.
void ColourLeftRight(PrimPolyG4* q, const PrimColour& left, const PrimColour& right) {
    SetHead(q, left);
    q->c1 = right;
    q->c2 = left;
    q->c3 = right;
}

} // namespace

std::int32_t DrawMeter(OTagCell* entry, std::int32_t target, std::int32_t shown,
                       const MeterShape& m) {
    if (!device_parts::GamePaused()) {
        // The aim wavers from 16 below the target to 15 above it, and the bar moves a quarter of
        // the way there, so it trembles even when the target is steady. From 40 with an aim of 100
        // it goes to 55. In a pause the value holds still.
        const std::int32_t aim = target + static_cast<std::int32_t>(GameRand() & 31) - 16;
        shown += (aim - shown) >> 2;
    }
    shown = std::clamp(shown, 0, m.max);
    // A width below 2 would make half 0, and the divisions below would fail.
    if (m.max <= 0 || m.width < 2) return shown;
    // The bar is drawn in two pieces that meet at half width, where the colour is yellow. With a
    // maximum of 256, a width of 50 and 192 shown, the length is 37: the first piece takes 25, the
    // second 12, and w is 12 * 255 / 25 = 122, so an upright bar ends in (133, 255, 0).
    std::int32_t o = m.width * shown / m.max;
    const std::int32_t half = m.width / 2;
    std::int32_t u = 0;
    if (shown > m.max / 2) {
        u = o - half;
        o = half;
    }
    const std::int32_t v = o * 255 / half;
    const std::int32_t w = u * 255 / half;
    OTagCell* cell = entry + 1;
    const std::int32_t x = m.x, y = m.y, bottom = m.y + m.height;
    if (PrimPolyG4* q = NewQuad(x, y, x + o, y, x + m.slant, bottom, x + m.slant + o, bottom)) {
        if (m.inverted)
            ColourLeftRight(q, Colour(0, 255, 0), Colour(v, 255, 0));
        else
            ColourLeftRight(q, Colour(255, 0, 0), Colour(255, v, 0));
        AddPrim(cell, q);
    }
    if (shown > m.max / 2) {
        const std::int32_t a = x + o, b = x + o + u;
        if (PrimPolyG4* q = NewQuad(a, y, b, y, a + m.slant, bottom, b + m.slant, bottom)) {
            if (m.inverted)
                ColourLeftRight(q, Colour(255, 255, 0), Colour(255, 255 - w, 0));
            else
                ColourLeftRight(q, Colour(255, 255, 0), Colour(255 - w, 255, 0));
            AddPrim(cell, q);
        }
    }
    // Added to the same cell after the bar, so it is drawn before it and lies beneath. It spans
    // the full width, not the filled part, and thus also shows how far the bar can go.
    if (m.shadow != 0) {
        const std::int32_t sx = x - m.shadow, sy = y + m.shadow, sb = bottom + m.shadow;
        if (PrimPolyG4* q =
                NewQuad(sx, sy, sx + m.width, sy, sx + m.slant, sb, sx + m.slant + m.width, sb)) {
            SetHead(q, Colour(100, 100, 100));
            q->c1 = Colour(50, 50, 50);
            q->c2 = Colour(50, 50, 50);
            q->c3 = Colour(0, 0, 0);
            AddPrim(cell, q);
        }
    }
    return shown;
}
