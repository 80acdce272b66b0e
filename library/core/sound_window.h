// The binding of the sound device to the window that holds the display: the DirectDraw driver
// asks for it when it takes the display, so that the sound device's cooperation follows the
// same window. The display drivers do not reach into the sound library: the "Sound" subsystem
// sets the binder when it makes its device selector and takes it away when it deletes it;
// while there is none, asking does nothing.
#pragma once

class CWindow;

using SoundWindowBinder = void (*)(CWindow& window);

// Null takes the binder away.
void SetSoundWindowBinder(SoundWindowBinder binder);
void BindSoundWindow(CWindow& window);
