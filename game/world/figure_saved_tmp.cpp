// The figure's saved form: four bytes.
#include "world/figure.h"
#include "world/save_stream.h"

// Stores four fields as single bytes and reads them back in the same order, so both functions must
// change together.
void SaveFigureState(const Figure& figure, SaveStream& stream) {
    stream.WriteU8(static_cast<std::uint8_t>(figure.wantedAnimation));
    stream.WriteU8(figure.currentSequence);
    stream.WriteU8(figure.frame);
    stream.WriteU8(figure.oneShot);
}

void LoadFigureState(Figure& figure, SaveStream& stream) {
    figure.wantedAnimation = stream.ReadU8();
    figure.currentSequence = stream.ReadU8();
    figure.frame = stream.ReadU8();
    figure.oneShot = stream.ReadU8();
    // The hold is not saved, so one step remains.
    figure.holdCount = 1;
}
