// The host that shows the program's windows and brings in the user's input.
//
// The SDL host shows every shown top-level window as a window of the real display, at its
// client size, with its client picture, and feeds keys, the mouse, focus changes and close
// requests into the window system; it runs on the program's main thread, inside PeekMessageA
// and GetMessageA. The headless host shows nothing and takes no input: the program runs on
// alone, as the tests run it. The choice is made once, when the main thread first looks for a
// message (or shows a message box). The SDL host asks the user the main thread's message
// boxes; boxes of other threads, and all boxes of the headless host, are asked of nobody and
// take the button that ends or declines (Cancel, No, Abort, or OK when it is the only one).
#pragma once

namespace plat {

enum class HostKind { Headless, Sdl };

// The choice: `request` is the value of KALV_HOST ("headless" or "sdl"; anything else or
// nothing lets the platform choose), then the SDL host when it was built in and a display
// exists, else the headless host. An SDL host that cannot start leaves the headless one.
HostKind ChooseHost(const char* request, bool sdlBuilt, bool displayExists);

// The host running now (chosen at this call when it was not yet).
HostKind ActiveHost();

// Counts a frame that the program has drawn and shown. Nothing is done with the count unless
// the environment names a file in KALV_FRAME_COUNT_FILE, for a measurement from outside the
// program (the idle benchmark): the frames counted and the milliseconds of the real clock
// since the first are then written there as "<frames> <milliseconds>\n", the file replaced
// whole, at most once a second.
void CountFrameDrawn();

} // namespace plat
