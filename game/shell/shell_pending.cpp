// Stand-ins for shell flags that capabilities not built yet will own.
#include "shell/shell_pending.h"

// Stand-in until the display keeps its per-frame clear flag.
std::int32_t g_ScreenClearFlag = 1;
