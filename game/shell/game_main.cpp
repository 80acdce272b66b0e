// The game's application main.
#include "shell/game_main.h"

int GameMain(COptionStore&) {
    // The shell does not run yet: the program starts and stops through the library.
    return 0;
}
