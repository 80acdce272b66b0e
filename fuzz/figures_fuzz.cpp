// ANIM.ASC and the figure files from any bytes: the input's parts are ANIM.ASC, MALE.SQS,
// FEMALE.SQS and DROID.SQS (a missing part leaves the demo's); a new game on the demo set loads
// them and is ticked for three game seconds while the crew's figures walk, stand, idle and turn;
// then every group, transition and sequence the tables may name, and beyond, is asked for.
#include <cstdint>

#include "demo_game.h"
#include "world/figure_data.h"
#include "world/figure_tables.h"

namespace ft = figure_tables;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::fuzz::DemoGame game(
        kalv::fuzz::ReplacedFiles(data, size,
                                  {ft::kAnimTableFile, ft::kMaleSequenceFile,
                                   ft::kFemaleSequenceFile, ft::kDroidSequenceFile}));
    game.Tick(90);
    for (std::int32_t body = -1; body <= ft::kBodyTypeCount; ++body) {
        for (std::int32_t n = -1; n <= 80; ++n) {
            FindFigureGroup(body, n);
            FindFigureTransition(body, n);
            if (const auto sequence = FindFigureSequence(body, n))
                for (std::int32_t w = 0; w < 20; ++w)
                    FigureFrameWord(*sequence, sequence->frameCount, w);
        }
        for (std::int32_t i = 0; i < 16; ++i)
            FigureLimbLength(body, i);
        for (std::int32_t chain = 0; chain < 5; ++chain)
            FigureSharedRootOffset(body, chain);
    }
    return 0;
}
