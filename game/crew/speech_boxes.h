// The speech display as the crew use it: its text boxes 5 to 7, hidden while the save panel is
// open, and the slots that show a line.
#pragma once

#include <cstdint>

struct Character;

void HideSpeechBoxes();
void ShowSpeechBoxes();

// A speech box's place and look.
struct SpeechRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
struct SpeechStyle {
    std::uint32_t colour = 0xFFFFFF;
    std::uint8_t style = 0;
};
// Opens a speech slot showing the text (a balloon with its tail at the speaker, or a box): its
// index, 255 when none. A hypertext page is given with its size in bytes: nothing past it is
// read, and a page of size 0 is refused.
std::uint8_t OpenSpeech(const SpeechRect& rect, const char* text, const SpeechStyle& style,
                        const Character* speaker, std::uint32_t pageBytes = 0);
std::int32_t CloseSpeech(std::int32_t slot);
// 1 when the slot has shown its text (or is no slot).
std::int32_t IsSpeechDone(std::int32_t slot);
