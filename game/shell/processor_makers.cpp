// The game's processors registered with the processor switch.
#include "shell/processor_makers.h"

#include "shell/ending_processor.h"
#include "shell/frontend/frontend_processor.h"
#include "shell/game_processor.h"
#include "shell/intro_processor.h"

namespace {

// Puts the game's maker in the table unless one is there already: a maker installed before
// the game starts (a test's own processor) stays in place.
void InstallMaker(ProcessorId id, ProcessorMaker maker) {
    if (ProcessorMaker earlier = SetProcessorMaker(id, maker)) SetProcessorMaker(id, earlier);
}

} // namespace

void InstallProcessorMakers() {
    InstallMaker(PROC_INTRO, &MakeIntroProcessor);
    InstallMaker(PROC_FRONTEND, &MakeFrontendProcessor);
    InstallMaker(PROC_GAME, &MakeGameProcessor);
    InstallMaker(PROC_ENDING, &MakeEndingProcessor);
}
