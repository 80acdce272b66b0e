// The binding of the sound device to the window that holds the display: the DirectDraw driver
// asks for it when it takes the display, so that the sound device's cooperation follows the
// same window. The sound library sets the binder while its device selector exists; until
// then asking does nothing.
#pragma once

class CWindow;

using SoundWindowBinder = void (*)(CWindow& window);

// Null takes the binder away.
void SetSoundWindowBinder(SoundWindowBinder binder);
void BindSoundWindow(CWindow& window);
