// The lines the speech slots show, noted frame by frame as each opens (its frame, speaker,
// listener and whole text), and their transcript: one line each, "<frame> <speaker> <listener>
// <text>" with the text's line breaks as '|'.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crew/character.h"
#include "crew/speech_display.h"

namespace kalv::test {

// A line the speech slots showed, once it opened: its frame, speaker and listener (-1 none) and
// whole text.
struct ShownLine {
    int frame = 0;
    std::int32_t speaker = -1;
    std::int32_t listener = -1;
    std::string text;
};

inline std::string Transcript(const std::vector<ShownLine>& lines) {
    std::string out;
    for (const ShownLine& l : lines) {
        std::string text = l.text;
        for (char& c : text)
            if (c == '\n') c = '|';
        out += std::to_string(l.frame) + " " + std::to_string(l.speaker) + " " +
               std::to_string(l.listener) + " " + text + "\n";
    }
    return out;
}

// Notes the lines as they open.
class ShownLines {
public:
    // Adds the lines that opened since the last frame. A slot's line is new when the slot was
    // free or showed another speaker or text.
    void Note(int frame, std::vector<ShownLine>& lines) {
        for (std::int32_t slot = 0; slot < kSpeechSlots; ++slot) {
            SpeechView view;
            if (!ViewSpeech(slot, view)) {
                m_shown[slot].reset();
                continue;
            }
            const std::string key = std::to_string(view.speaker) + ":" + view.whole;
            if (m_shown[slot] == key) continue;
            m_shown[slot] = key;
            ShownLine line{frame, view.speaker, -1, view.whole};
            if (view.speaker >= 0)
                line.listener = CrewMember(view.speaker).conversation.sentence.listener;
            lines.push_back(line);
        }
    }
    // Whether a slot shows a line now.
    bool AnyOpen() const {
        for (const auto& shown : m_shown)
            if (shown) return true;
        return false;
    }

private:
    std::optional<std::string> m_shown[kSpeechSlots];
};

} // namespace kalv::test
