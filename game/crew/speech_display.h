// The speech display: seven speech slots, each a balloon with a tail to its speaker, a box or a
// text window, whose text is word-wrapped into a shared line store, laid out as text items in
// the text boxes 5 to 7, typed out a character a frame, and closed by its owner once done.
#pragma once

#include <cstdint>

#include "crew/conversation.h"
#include "crew/speech_boxes.h"
#include "port/coord_frame.h"
#include "port/prim_records.h"

struct Character;

constexpr std::int32_t kSpeechSlots = 7;
// The text boxes speech uses; character 1 always uses the last.
constexpr std::int32_t kFirstSpeechBox = 5;
constexpr std::int32_t kSpeechBoxes = 3;
constexpr std::int32_t kStationComputer = 1;
// The sprite sheets of the balloons' corners and tails, and of the speech icons (set 0).
constexpr std::int32_t kBalloonSheet = 192;
constexpr std::int32_t kSpeechIconSheet = 199;
// Frames a finished line stays before it is done.
constexpr std::int32_t kSpeechLinger = 50;

// The style byte (SpeechStyle::style): display kind in bits 0-1, frame in bits 4-5, font in
// bits 6-7.
namespace SlotStyle {
constexpr std::uint8_t kSpeech = 0x00;
constexpr std::uint8_t kLineWindow = 0x01;
constexpr std::uint8_t kPageWindow = 0x02;
constexpr std::uint8_t kHyperPage = 0x03;
constexpr std::uint8_t kFlatBox = 0x00;
constexpr std::uint8_t kBalloon = 0x10;
constexpr std::uint8_t kFramedBox = 0x20;
constexpr std::uint8_t kNoBackground = 0x30;
constexpr std::uint8_t kKindMask = 0x03;
constexpr std::uint8_t kFrameMask = 0x30;
} // namespace SlotStyle

namespace SpeechProgress {
constexpr std::int32_t kTyping = 0;
constexpr std::int32_t kLingering = 1;
constexpr std::int32_t kDone = 2;
constexpr std::int32_t kWaiting = 3; // for the player's confirmation
} // namespace SpeechProgress

// At a new game: the sprite sheets, the line store's section, and every slot free.
void InitSpeech();
// Frees every chunk, box, slot, line item and line record.
void ResetSpeech();
// OpenSpeech (refused with 255), CloseSpeech (1 for a slot number outside 0..6, 255 for a free
// slot, else 0 once closed) and IsSpeechDone are declared with the speech boxes.
// Closes every balloon and framed box and resets (a game loaded, the world shut down).
void CloseAllSpeech();
// With the confirmation on and "Cancel/Confirm speech" held: every waiting line is done and the
// world runs again; 1 when one was confirmed.
std::int32_t ConfirmSpeech();
// Once a frame: chooses what is shown, advances and lays out every slot.
void UpdateSpeech(OTagCell* table);
// Scrolls a window to its top line plus the delta (when above 0) and selects the link at its
// next step (-1 none): the terminal's page history brings a page back as it was left.
void ScrollSpeech(std::int32_t slot, std::int32_t lineDelta, std::int32_t link);
// Draws a shown window's scroll arrows into its box's entry of the table: an up arrow while
// lines lie above, a down arrow while lines lie below, their red level bouncing; a page's four
// arrows in the link colours.
void DrawSpeechArrows(std::int32_t slot, OTagCell* table);
// Moves a slot's rectangle and its text box.
void MoveSpeechBox(std::int32_t slot, std::int32_t x, std::int32_t y);
// Gives the line store's section back (the world shuts down).
void ReleaseSpeech();

// What an open slot shows, for tests and for the terminal's tests: its text as typed so far and
// whole (the lines joined by line ends), its speaker (-1 none), rectangle and progress.
constexpr std::int32_t kSpeechViewText = 1000;
struct SpeechView {
    std::int32_t speaker = -1;
    SpeechRect rect;
    std::int32_t progress = 0;
    std::int32_t shown = 0; // 1 while it holds a text box
    std::int32_t box = -1;
    std::int32_t lines = 0;
    std::int32_t topLine = 0;         // the line at the top of the box
    std::int32_t offset = 0;          // pixels the lines stand above their places while scrolling
    std::int32_t linkCount = 0;
    std::int32_t selectedLink = -1;
    std::uint8_t lineCodes[100] = {}; // the colour or font code carried into each line
    char typed[kSpeechViewText] = {};
    char whole[kSpeechViewText] = {};
};
// False for a free slot or one outside 0..6.
bool ViewSpeech(std::int32_t slot, SpeechView& out);

// Where a speaker other than the player, the station's computer and character 2 speaks from on
// the screen: its figure's speech point (tests put points of their own).
using SpeakerPointSource = ScreenPlace (*)(const Character& speaker);
extern SpeakerPointSource g_SpeakerPoint;
