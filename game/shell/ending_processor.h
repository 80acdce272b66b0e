// The ending: the picture of the ending the story reached with the player's score, at least
// five seconds of it, then the closing film after a key is released, then the front end.
#pragma once

#include <cstdint>

#include "core/resource_id.h"
#include "graphics/raster_commands.h"
#include "shell/view_processor.h"

// The endings 1..13: picture 0x4A0000 + n and palette 0x4A0011 + n; the score panel picture.
constexpr ResourceId kEndingPictureBase = 0x4A0000;
constexpr ResourceId kEndingPaletteBase = 0x4A0011;
constexpr ResourceId kScorePanel = 0x4A0010;
constexpr std::int32_t kLastEnding = 13;
// The picture shows this long before a key counts, and before the panel shows.
constexpr std::uint32_t kEndingWaitMilliseconds = 5000;
constexpr std::int32_t kClosingFilm = 178;

class CEndingView : public CView {
public:
    // Gives the ending's palette back.
    ~CEndingView() override;
    void Activate() override;
    void Deactivate() override;
    void Render(CBaseWindow& window, const CRect& argument) override;

    TileCommand tile;
    std::uint32_t showTime = 0;
    std::uint32_t panelDeadline = 0;
    std::uint32_t startTime = 0;
    std::uint32_t inputDeadline = 0;
    std::int32_t waited = 0;
    std::int32_t keyReleased = 0;
    std::int32_t firstFrame = 0;
    char scoreText[128] = {};
};

class CEndingProcessor : public CViewProcessor<CEndingView> {
public:
    // Takes the ending number (at most 13), its palette and the score.
    CEndingProcessor();
    ~CEndingProcessor() override = default;

    int ProcessMsg(CMessage& message) override;
    void Start() override;
    std::int32_t Process() override;

    std::int16_t scoreX = 0;
    std::int16_t scoreY = 0;
};

// Where the score text and the score panel go for an ending.
CPoint ScoreTextPosition(std::int32_t ending);
CPoint ScorePanelPosition(std::int32_t ending);

CProcessor* MakeEndingProcessor();
