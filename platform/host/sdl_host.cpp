// The SDL host: every shown top-level window of the program is a window of the real display
// at its client size, showing its client picture (with its shown children); the real
// keyboard, mouse, focus and close box feed the window system's input; the sound devices'
// mix plays through SDL audio once the program opens a sound device, and DSOUND.DLL is there.
// While a fake full-screen device (DisplayDib or DirectDraw) holds the screen, one window
// shows that screen instead, doubled when it is narrow, and its input goes to the window that
// holds the screen. A windowed DirectDraw program's primary surface (the desktop's) shows in
// that window too, beside the program's windows, which stay shown.
// A window with a menu bar shows it in the row above its client area; the bar and its popups
// take the clicks and keys meant for them (sdl_menu.h), and a command chosen there reaches the
// window as the user's menu choice.
// Runs on the main thread only, from the message retrieval.
#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake_devices.h"
#include "host_backend.h"
#include "plat/user.h"
#include "sdl_keys.h"
#include "sdl_menu.h"
#include "sound_engine.h"
#include "window_input.h"
#include "window_system.h"

namespace plat::detail {

namespace {

// SDL asks with a box on X11 from a forked copy of the process, and waits for that copy's
// answer. The copy must not outlive the process: a fatal report ends the program right after
// its box, and a program ended by hand while its box is up must not leave a second copy
// behind with the box. The copy made for a box dies with the thread that waits for it.
std::atomic<bool> g_askingInChild{false};
std::atomic<pid_t> g_boxOwner{0};

void BoxCopyDiesWithOwner() {
    if (!g_askingInChild.load()) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The owner went before the signal was asked for.
    if (::getppid() != g_boxOwner.load()) ::_exit(1);
}

int ShowBoxFromChild(const SDL_MessageBoxData& data, int& chosen) {
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, &BoxCopyDiesWithOwner); });
    g_boxOwner = ::getpid();
    g_askingInChild = true;
    const int result = SDL_ShowMessageBox(&data, &chosen);
    g_askingInChild = false;
    return result;
}

struct TopWindow {
    HWND handle = nullptr;
    bool shown = false;
    bool minimised = false;
    RECT client; // on the screen
    std::string title;
    bool menu = false; // it has a menu bar
};

std::vector<TopWindow> TopWindows() {
    auto& s = Sys();
    Lock lock(s.mutex);
    std::vector<TopWindow> tops;
    for (HWND top : s.topLevel) {
        Window* w = FindWindowLocked(top);
        if (!w) continue;
        tops.push_back({top, (w->style & WS_VISIBLE) != 0, (w->style & WS_MINIMIZE) != 0,
                        ClientScreenRectLocked(*w), w->title, HasMenuBarLocked(*w)});
    }
    return tops;
}

POINT ClientOrigin(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(window);
    return w ? ClientOriginOnScreenLocked(*w) : POINT{};
}

int CursorCount() {
    auto& s = Sys();
    Lock lock(s.mutex);
    return s.cursorCount;
}

// The version of the DirectSound that a machine with sound output has.
constexpr DWORD kDirectSoundVersionMS = 0x00040005;

// SDL's audio thread takes the mix as it needs it.
void FillAudio(void*, Uint8* stream, int length) {
    PullMixedSound(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 4);
}

class SdlHost final : public HostBackend {
public:
    SdlHost() { OfferDirectSound(kDirectSoundVersionMS, 0); }
    ~SdlHost() override {
        if (audio_) {
            SDL_CloseAudioDevice(audio_);
            SetSoundOutput(false);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        WithdrawDirectSound();
        for (auto& [handle, shown] : shown_)
            SDL_DestroyWindow(shown.window);
        if (fullScreen_) SDL_DestroyWindow(fullScreen_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    HostKind Kind() const override { return HostKind::Sdl; }

    unsigned long InputTaken() const override { return inputTaken_; }

    void Pump() override {
        if (!audioTried_ && SoundDevicesInUse()) StartAudio();
        TakeEvents();
        const bool fullScreen = FullScreenShown();
        FollowWindows(fullScreen);
        RaiseAsked();
        Present();
        PresentScreen();
        int cursorShown = CursorCount() >= 0 ? SDL_ENABLE : SDL_DISABLE;
        if (cursorShown != cursorShown_) {
            SDL_ShowCursor(cursorShown);
            cursorShown_ = cursorShown;
        }
    }

    std::optional<int> AskMessageBox(const char* caption, const char* text,
                                     unsigned type) override {
        // Plain arrays: asking takes nothing from the program's heap.
        struct Choice {
            int id;
            const char* label;
        };
        static const Choice kinds[][3] = {
            {{IDOK, "OK"}},
            {{IDOK, "OK"}, {IDCANCEL, "Cancel"}},
            {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}},
            {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}},
            {{IDYES, "Yes"}, {IDNO, "No"}},
            {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}},
        };
        unsigned kind = type & MB_TYPEMASK;
        const Choice* choices = kinds[kind < std::size(kinds) ? kind : 0];
        std::size_t count = 0;
        while (count < 3 && choices[count].label != nullptr)
            ++count;
        std::size_t defaultButton = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
        if (defaultButton >= count) defaultButton = 0;
        SDL_MessageBoxButtonData buttons[3] = {};
        bool hasCancel = false;
        for (std::size_t i = 0; i < count; ++i) {
            Uint32 flags = 0;
            if (i == defaultButton) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (choices[i].id == IDCANCEL) {
                flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
                hasCancel = true;
            }
            buttons[i] = {flags, choices[i].id, choices[i].label};
        }
        Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
        unsigned iconBits = type & 0xF0;
        if (iconBits == MB_ICONHAND) icon = SDL_MESSAGEBOX_ERROR;
        if (iconBits == MB_ICONEXCLAMATION) icon = SDL_MESSAGEBOX_WARNING;
        SDL_MessageBoxData data{};
        data.flags = icon | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        data.title = caption;
        data.message = text;
        data.numbuttons = static_cast<int>(count);
        data.buttons = buttons;
        int chosen = -1;
        const int shown = ShowBoxFromChild(data, chosen);
        if (shown != 0) {
            std::fprintf(stderr, "The SDL host cannot show the box: %s\n", SDL_GetError());
            return std::nullopt;
        }
        // Closing the box without a button cancels where it can, else takes the default.
        if (chosen < 0) chosen = hasCancel ? IDCANCEL : choices[defaultButton].id;
        return chosen;
    }

    // The window that holds the full screen shows as the full screen; of a window with a
    // menu bar, the client area below the bar's row.
    bool ReadShownWindow(HWND window, Picture& picture) override {
        if (fullScreen_ && window && window == FullScreenWindow()) {
            return ReadSurface(fullScreen_, 0, picture);
        }
        auto it = shown_.find(window);
        if (it == shown_.end() || !it->second.window) return false;
        return ReadSurface(it->second.window, it->second.menuRow, picture);
    }

    bool ReadShownWithMenuBar(HWND window, Picture& picture) override {
        auto it = shown_.find(window);
        if (it == shown_.end() || !it->second.window) return false;
        return ReadSurface(it->second.window, 0, picture);
    }

    std::optional<RECT> MenuPlace(HWND window, int popup, int item) override {
        auto it = shown_.find(window);
        if (it == shown_.end() || !it->second.window || it->second.menuRow == 0) return {};
        std::optional<RECT> place = it->second.menus.Place(popup, item);
        if (!place) return {};
        int x = 0, y = 0;
        SDL_GetWindowPosition(it->second.window, &x, &y);
        return RECT{place->left + x, place->top + y, place->right + x, place->bottom + y};
    }

    // SDL's own wait: the display's events, a time-out, or the event that WakeHostWait pushes.
    // The event that ends it is kept for the next pump, which takes it first.
    bool WaitForEvent(DWORD milliseconds) override {
        if (waited_) return true;
        const int timeout =
            milliseconds > static_cast<DWORD>(INT_MAX) ? -1 : static_cast<int>(milliseconds);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) == 1) waited_ = event;
        return true;
    }

    // A point of a shown window (or of the full screen) puts the real mouse there. Motions
    // still queued from before are dropped, since they would move the cursor back.
    void MoveCursor(int x, int y) override {
        SDL_Window* target = nullptr;
        int windowX = 0, windowY = 0;
        if (fullScreen_) {
            if (x >= 0 && y >= 0 && x * fullScreenScale_ < fullScreenWidth_ &&
                y * fullScreenScale_ < fullScreenHeight_) {
                target = fullScreen_;
                windowX = x * fullScreenScale_;
                windowY = y * fullScreenScale_;
            }
        } else {
            for (const TopWindow& top : TopWindows()) {
                auto it = shown_.find(top.handle);
                if (it == shown_.end() || !it->second.window || it->second.minimised) continue;
                if (x >= top.client.left && x < top.client.right && y >= top.client.top &&
                    y < top.client.bottom) {
                    target = it->second.window;
                    windowX = x - top.client.left;
                    windowY = y - top.client.top + it->second.menuRow;
                    break;
                }
            }
        }
        if (!target) return;
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
        SDL_WarpMouseInWindow(target, windowX, windowY);
    }

private:
    struct Shown {
        SDL_Window* window = nullptr;
        int width = 0;
        int height = 0;
        bool minimised = false;
        std::string title;
        std::uint64_t stamp = 0;
        bool stale = true; // shown again at the next pump whatever the stamp says
        int menuRow = 0;   // the menu bar's row above the client area (0: no menu bar)
        MenuBarView menus;
        // Where the program last placed the window (its real top-left); the real window follows
        // the program's moves only, so that where the user dragged it stays.
        int x = 0;
        int y = 0;
        // The pictures last shown, kept so that their memory serves the next frame.
        Picture client;
        Picture frame;
    };

    Shown* ShownOf(Uint32 id) {
        if (IsFullScreen(id)) return nullptr;
        for (auto& [handle, shown] : shown_) {
            if (SDL_GetWindowID(shown.window) == id) return &shown;
        }
        return nullptr;
    }

    // What the bar or a popup did with an input: a chosen command goes to the window as the
    // user's menu choice (only an enabled item of its menu can be chosen there).
    static void Apply(HWND window, Shown& shown, const MenuBarView::Outcome& outcome) {
        if (outcome.chosen) InputMenuCommand(window, *outcome.chosen);
        if (outcome.redraw) shown.stale = true;
    }

    // A point of a window with a menu bar goes to the bar while it is in the bar's row or a
    // popup is open; otherwise it is moved to the client area's coordinates. True when the
    // menu took it.
    template <typename Feed> static bool ToMenu(HWND window, Shown* shown, int& y, Feed feed) {
        if (!shown || shown->menuRow == 0) return false;
        const MenuBarView::Outcome outcome = feed(shown->menus);
        Apply(window, *shown, outcome);
        y -= shown->menuRow;
        return outcome.consumed;
    }

    static bool ReadSurface(SDL_Window* shownWindow, int skipRows, Picture& picture) {
        SDL_Surface* surface = SDL_GetWindowSurface(shownWindow);
        if (!surface) return false;
        SDL_Surface* colours = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
        if (!colours) return false;
        const int rows = std::max(colours->h - skipRows, 0);
        picture.width = colours->w;
        picture.height = rows;
        picture.pixels.assign(static_cast<std::size_t>(colours->w) * static_cast<std::size_t>(rows),
                              0);
        for (int y = 0; y < rows; ++y) {
            const auto* row = static_cast<const BYTE*>(colours->pixels) +
                              static_cast<std::ptrdiff_t>(y + skipRows) * colours->pitch;
            std::memcpy(
                &picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(colours->w)],
                row, static_cast<std::size_t>(colours->w) * 4);
        }
        for (Rgb& pixel : picture.pixels)
            pixel &= 0x00FFFFFF;
        SDL_FreeSurface(colours);
        return true;
    }

    bool IsFullScreen(Uint32 id) const { return fullScreen_ && SDL_GetWindowID(fullScreen_) == id; }

    HWND WindowOf(Uint32 id) const {
        if (IsFullScreen(id)) return FullScreenWindow();
        for (const auto& [handle, shown] : shown_) {
            if (SDL_GetWindowID(shown.window) == id) return handle;
        }
        return nullptr;
    }

    // A point of an SDL window to the screen: the full screen's pixels are the screen's.
    void MoveTo(Uint32 id, HWND window, int x, int y) {
        if (IsFullScreen(id)) {
            InputMouseMove(x / fullScreenScale_, y / fullScreenScale_);
            return;
        }
        POINT origin = ClientOrigin(window);
        InputMouseMove(origin.x + x, origin.y + y);
    }

    // The next event: the one a wait took first, then SDL's queue.
    bool NextEvent(SDL_Event& event) {
        if (waited_) {
            event = *waited_;
            waited_.reset();
            return true;
        }
        return SDL_PollEvent(&event) != 0;
    }

    void TakeEvents() {
        bool lost = false;
        bool gained = false;
        SDL_Event event;
        while (NextEvent(event)) {
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
                event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
                ++inputTaken_;
            switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                KeyCode key = KeyOfScancode(event.key.keysym.scancode);
                if (key.virtualKey && !KeyToMenu(event.key, key.virtualKey)) {
                    InputKey(key.virtualKey, key.scanCode, key.extended, event.type == SDL_KEYDOWN);
                }
                break;
            }
            case SDL_MOUSEMOTION:
                if (HWND window = WindowOf(event.motion.windowID)) {
                    int y = event.motion.y;
                    const int x = event.motion.x;
                    if (ToMenu(window, ShownOf(event.motion.windowID), y,
                               [&](MenuBarView& m) { return m.MouseMove(x, y); })) {
                        break;
                    }
                    MoveTo(event.motion.windowID, window, x, y);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                HWND window = WindowOf(event.button.windowID);
                int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                             : event.button.button == SDL_BUTTON_RIGHT  ? 1
                             : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                        : -1;
                if (!window || button < 0) break;
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                int y = event.button.y;
                const int x = event.button.x;
                // The left button works the menu; the others do nothing on it.
                if (ToMenu(window, ShownOf(event.button.windowID), y, [&](MenuBarView& m) {
                        if (button != 0) return m.OtherButton(y);
                        return down ? m.MouseDown(x, y) : m.MouseUp(x, y);
                    })) {
                    break;
                }
                // Double clicks are the window system's to find, by its own rules.
                MoveTo(event.button.windowID, window, x, y);
                InputMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_WINDOWEVENT: {
                HWND window = WindowOf(event.window.windowID);
                if (!window) break;
                switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    gained = true;
                    InputActivate(window);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    lost = true;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    InputClose(window);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    if (IsFullScreen(event.window.windowID)) {
                        fullScreenStale_ = true;
                    } else {
                        shown_[window].stale = true;
                    }
                    break;
                default:
                    break;
                }
                break;
            }
            default:
                break;
            }
        }
        // The focus going from one of the program's windows to another is no switch to
        // another program.
        if (lost && !gained) {
            InputDeactivate();
            for (auto& [handle, shown] : shown_)
                if (shown.menus.Close()) shown.stale = true;
        }
    }

    // A key for the menu of the window that has the keyboard: true when the menu took it.
    // The release of a key whose press the menu took is the menu's too.
    bool KeyToMenu(const SDL_KeyboardEvent& key, UINT virtualKey) {
        const bool down = key.type == SDL_KEYDOWN;
        if (!down && menuKeys_.erase(key.keysym.scancode) > 0) return true;
        Shown* shown = ShownOf(key.windowID);
        if (!shown || shown->menuRow == 0) return false;
        const MenuBarView::Outcome outcome = shown->menus.Key(virtualKey, down);
        Apply(WindowOf(key.windowID), *shown, outcome);
        if (outcome.consumed && down) menuKeys_.insert(key.keysym.scancode);
        return outcome.consumed;
    }

    // A window that another program brought to the front comes up on the real display too.
    void RaiseAsked() {
        HWND raise = nullptr;
        {
            auto& s = Sys();
            Lock lock(s.mutex);
            raise = std::exchange(s.raiseOnHost, nullptr);
        }
        auto it = shown_.find(raise);
        if (it != shown_.end() && it->second.window) SDL_RaiseWindow(it->second.window);
    }

    // While the full screen shows, the desktop's windows are hidden behind it.
    void FollowWindows(bool fullScreen) {
        std::set<HWND> keep;
        for (const TopWindow& top : fullScreen ? std::vector<TopWindow>{} : TopWindows()) {
            int width = top.client.right - top.client.left;
            int height = top.client.bottom - top.client.top;
            if (!top.shown || width <= 0 || height <= 0) continue;
            keep.insert(top.handle);
            // The menu bar's row lies above the client area, inside the real window.
            const int menuRow = top.menu ? GetSystemMetrics(SM_CYMENU) : 0;
            height += menuRow;
            auto it = shown_.find(top.handle);
            if (it == shown_.end() || !it->second.window) {
                Uint32 flags = SDL_WINDOW_SHOWN | (top.minimised ? SDL_WINDOW_MINIMIZED : 0);
                SDL_Window* window =
                    SDL_CreateWindow(top.title.c_str(), top.client.left, top.client.top - menuRow,
                                     width, height, flags);
                if (!window) {
                    std::fprintf(stderr, "The SDL host cannot open a window: %s\n", SDL_GetError());
                    continue;
                }
                Shown& shown = shown_[top.handle];
                shown = {window,
                         width,
                         height,
                         top.minimised,
                         top.title,
                         0,
                         true,
                         menuRow,
                         MenuBarView(menuRow),
                         top.client.left,
                         top.client.top - menuRow,
                         {},
                         {}};
                shown.menus.SetBar(ReadMenuBar(top.handle));
                continue;
            }
            Shown& shown = it->second;
            if (shown.menuRow != menuRow) {
                shown.menuRow = menuRow;
                shown.menus = MenuBarView(menuRow);
                shown.stale = true;
            }
            if (shown.menus.SetBar(menuRow ? ReadMenuBar(top.handle) : std::vector<MenuEntry>{})) {
                shown.stale = true;
            }
            if (shown.width != width || shown.height != height) {
                SDL_SetWindowSize(shown.window, width, height);
                shown.width = width;
                shown.height = height;
                shown.stale = true;
            }
            if (shown.x != top.client.left || shown.y != top.client.top - menuRow) {
                shown.x = top.client.left;
                shown.y = top.client.top - menuRow;
                SDL_SetWindowPosition(shown.window, shown.x, shown.y);
            }
            if (shown.title != top.title) {
                SDL_SetWindowTitle(shown.window, top.title.c_str());
                shown.title = top.title;
            }
            if (shown.minimised != top.minimised) {
                if (top.minimised) {
                    SDL_MinimizeWindow(shown.window);
                } else {
                    SDL_RestoreWindow(shown.window);
                }
                shown.minimised = top.minimised;
                shown.stale = true;
            }
        }
        for (auto it = shown_.begin(); it != shown_.end();) {
            if (keep.count(it->first) && it->second.window) {
                ++it;
                continue;
            }
            if (it->second.window) SDL_DestroyWindow(it->second.window);
            it = shown_.erase(it);
        }
    }

    void Present() {
        for (auto& [handle, shown] : shown_) {
            if (shown.minimised) continue;
            std::uint64_t stamp = ShownPictureStamp(handle);
            if (stamp == shown.stamp && !shown.stale) continue;
            Picture& client = shown.client;
            ShownPictureInto(handle, client);
            SDL_Surface* target = SDL_GetWindowSurface(shown.window);
            if (!target || client.width <= 0 || client.height <= 0) continue;
            Picture& picture = shown.menuRow > 0 ? WithMenuBar(client, shown) : client;
            SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
                picture.pixels.data(), picture.width, picture.height, 32, picture.width * 4,
                SDL_PIXELFORMAT_RGB888);
            if (!source) continue;
            SDL_BlitSurface(source, nullptr, target, nullptr);
            SDL_FreeSurface(source);
            SDL_UpdateWindowSurface(shown.window);
            shown.stamp = stamp;
            shown.stale = false;
        }
    }

    // The client picture below the menu bar's row, the bar above it and an open popup over it,
    // in the window's own frame picture.
    static Picture& WithMenuBar(const Picture& client, Shown& shown) {
        Picture& frame = shown.frame;
        frame.width = shown.width;
        frame.height = shown.height;
        frame.pixels.assign(
            static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), 0);
        const int columns = std::min(client.width, frame.width);
        const int rows = std::min(client.height, frame.height - shown.menuRow);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(&frame.pixels[static_cast<std::size_t>(y + shown.menuRow) *
                                      static_cast<std::size_t>(frame.width)],
                        &client.pixels[static_cast<std::size_t>(y) *
                                       static_cast<std::size_t>(client.width)],
                        static_cast<std::size_t>(columns) * sizeof(Rgb));
        }
        shown.menus.Draw(frame.pixels, frame.width, frame.height);
        return frame;
    }

    // 16-bit stereo at the mix's rate; without an audio device the devices stay silent.
    void StartAudio() {
        audioTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(kSoundOutputRate);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 512;
        wanted.callback = &FillAudio;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (audio_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        SetSoundOutput(true);
        SDL_PauseAudioDevice(audio_, 0);
    }

    // The full screen, or a windowed DirectDraw program's primary surface, in one window.
    // Only when what it shows changed (or the window was uncovered): the picture of an
    // unchanged screen, made and copied out at every pump, was most of a paused game's work.
    void PresentScreen() {
        // Taken before the picture: a change in between shows at the next pump.
        const std::optional<std::uint64_t> stamp = FullScreenStamp();
        if (stamp && fullScreen_ && *stamp == fullScreenStamp_ && !fullScreenStale_) return;
        Picture& picture = fullScreenPicture_;
        if (!stamp || !FullScreenPicture(picture) || picture.width <= 0 || picture.height <= 0) {
            if (fullScreen_) SDL_DestroyWindow(fullScreen_);
            fullScreen_ = nullptr;
            return;
        }
        const int scale = picture.width <= 320 ? 2 : 1;
        const int width = picture.width * scale, height = picture.height * scale;
        if (fullScreen_ && (scale != fullScreenScale_ || width != fullScreenWidth_ ||
                            height != fullScreenHeight_)) {
            SDL_SetWindowSize(fullScreen_, width, height);
        }
        if (!fullScreen_) {
            fullScreen_ = SDL_CreateWindow("Kalvenor", SDL_WINDOWPOS_CENTERED,
                                           SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
            if (!fullScreen_) {
                std::fprintf(stderr, "The SDL host cannot open the full screen: %s\n",
                             SDL_GetError());
                return;
            }
        }
        fullScreenScale_ = scale;
        fullScreenWidth_ = width;
        fullScreenHeight_ = height;
        SDL_Surface* target = SDL_GetWindowSurface(fullScreen_);
        SDL_Surface* source =
            SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height,
                                               32, picture.width * 4, SDL_PIXELFORMAT_RGB888);
        if (target && source) {
            SDL_BlitScaled(source, nullptr, target, nullptr);
            SDL_UpdateWindowSurface(fullScreen_);
            fullScreenStamp_ = *stamp;
            fullScreenStale_ = false;
        }
        if (source) SDL_FreeSurface(source);
    }

    std::map<HWND, Shown> shown_;
    Picture fullScreenPicture_;       // kept so that its memory serves the next pump
    std::optional<SDL_Event> waited_; // the event that ended a wait, for the next pump
    std::set<SDL_Scancode> menuKeys_; // keys pressed for a menu, whose release is its too
    int cursorShown_ = SDL_ENABLE;
    bool audioTried_ = false;
    unsigned long inputTaken_ = 0;
    SDL_AudioDeviceID audio_ = 0;
    SDL_Window* fullScreen_ = nullptr;
    int fullScreenScale_ = 1;
    int fullScreenWidth_ = 0;
    int fullScreenHeight_ = 0;
    std::uint64_t fullScreenStamp_ = 0; // of the picture the full screen shows
    bool fullScreenStale_ = true;       // shown again at the next pump whatever the stamp says
};

} // namespace

std::unique_ptr<HostBackend> MakeSdlHost(std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A click that brings a window to the front also reaches it, as on the desktop it
    // stands for.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Windows show through the display's own framebuffer, never through an OpenGL renderer:
    // loading a GL driver runs its C++ start-up code, whose thousands of allocations would
    // come from the program's heap and use up its memory handles.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back to drawing nowhere; that is no real window.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        error = std::string("no display (SDL offers only its '") + (driver ? driver : "") +
                "' video driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return nullptr;
    }
    return std::unique_ptr<HostBackend>(new SdlHost);
}

bool SdlHostBuilt() {
    return true;
}

void WakeHostWait() {
    // An event of no meaning to the host: its pump drops it.
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

} // namespace plat::detail
