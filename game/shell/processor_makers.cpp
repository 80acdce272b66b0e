// The game's processors registered with the processor switch.
#include "shell/processor_makers.h"

#include "shell/ending_processor.h"
#include "shell/game_processor.h"
#include "shell/intro_processor.h"

void InstallProcessorMakers() {
    SetProcessorMaker(PROC_INTRO, &MakeIntroProcessor);
    SetProcessorMaker(PROC_GAME, &MakeGameProcessor);
    SetProcessorMaker(PROC_ENDING, &MakeEndingProcessor);
}
