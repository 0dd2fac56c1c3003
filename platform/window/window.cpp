#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace plat::window {

namespace {

// A message waiting in the queue. A focus change is applied to its window when the message is
// taken, so the active-window test agrees with the messages already seen.
struct Queued {
    Message message;
    int focus = -1; // -1 no change, 0 loses the focus, 1 gains it
};

// One step of a scripted window's script.
struct ScriptItem {
    bool wait = false;
    Queued queued;
};

bool g_sdlStarted = false;
bool g_glLoaded = false;
bool g_cursorShown = true;
std::vector<Window*> g_windows;
std::deque<Queued> g_queue;
std::deque<ScriptItem> g_script;

bool IsLive(const Window* window) {
    return window && std::find(g_windows.begin(), g_windows.end(), window) != g_windows.end();
}

bool AnyScripted() {
    return std::any_of(g_windows.begin(), g_windows.end(), [](const Window* w) { return w->IsScripted(); });
}

WParam VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<WParam>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WParam>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk::kF1 + static_cast<WParam>(key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return vk::kReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return vk::kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return vk::kControl;
    case SDLK_LALT:
    case SDLK_RALT: return vk::kMenu;
    case SDLK_PAUSE: return vk::kPause;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_PAGEUP: return vk::kPrior;
    case SDLK_PAGEDOWN: return vk::kNext;
    case SDLK_END: return vk::kEnd;
    case SDLK_HOME: return vk::kHome;
    case SDLK_LEFT: return vk::kLeft;
    case SDLK_UP: return vk::kUp;
    case SDLK_RIGHT: return vk::kRight;
    case SDLK_DOWN: return vk::kDown;
    case SDLK_INSERT: return vk::kInsert;
    case SDLK_DELETE: return vk::kDelete;
    default: return 0;
    }
}

// Moves the script into the queue up to its next pause (which stays in the script).
void ReleaseScript() {
    while (!g_script.empty() && !g_script.front().wait) {
        g_queue.push_back(g_script.front().queued);
        g_script.pop_front();
    }
}

// A scripted step is pending at once unless a pause stands before it.
void Script(const ScriptItem& item) {
    if (g_script.empty() && !item.wait) {
        g_queue.push_back(item.queued);
    } else {
        g_script.push_back(item);
    }
}

void TakeSdlEvents() {
    if (!g_sdlStarted) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        Queued queued;
        if (!TranslateEvent(event, &queued.message)) continue;
        if (queued.message.msg == Msg::kActivate && event.type == SDL_WINDOWEVENT) {
            queued.focus = queued.message.wparam ? 1 : 0;
        }
        g_queue.push_back(queued);
    }
}

} // namespace

// Access to the private members of Window for the module's own functions.
struct Internal {
    static Window* FindSdl(uint32_t id) {
        for (Window* w : g_windows) {
            if (w->sdl_ && SDL_GetWindowID(w->sdl_) == id) return w;
        }
        return nullptr;
    }
    static Window* FirstSdl() {
        for (Window* w : g_windows) {
            if (w->sdl_) return w;
        }
        return nullptr;
    }
    static void SetFocus(Window* window, bool focused) {
        if (focused) {
            for (Window* w : g_windows) w->focused_ = false;
        }
        window->focused_ = focused;
    }
    static bool Focused(const Window* window) { return window->focused_; }
    static Window* Make() { return new Window(); }
};

namespace {
void SetFocus(Window* window, bool focused) { Internal::SetFocus(window, focused); }
} // namespace

int Startup() {
    if (g_sdlStarted) return 1;
    // Closing the window is the program's decision (it receives kClose); SDL must not add a quit
    // event of its own when the last window closes.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 0;
    // The OpenGL library stays loaded for the whole run, so that windows coming and going do not
    // load and unload the graphics driver each time. Without it windows are still made; the
    // graphics module reports the failure when it creates its context.
    g_glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    g_sdlStarted = true;
    return 1;
}

void Shutdown() {
    if (!g_sdlStarted) return;
    if (g_glLoaded) SDL_GL_UnloadLibrary();
    g_glLoaded = false;
    SDL_Quit();
    g_sdlStarted = false;
}

std::unique_ptr<Window> Window::Create(const std::string& title, int clientWidth, int clientHeight) {
    if (clientWidth <= 0 || clientHeight <= 0) return nullptr;
    if (!Startup()) return nullptr;
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                                       clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!sdl) return nullptr;
    // Keys arrive as key messages only; no text composition is wanted.
    SDL_StopTextInput();
    std::unique_ptr<Window> window(Internal::Make());
    window->sdl_ = sdl;
    window->title_ = title;
    g_windows.push_back(window.get());
    return window;
}

std::unique_ptr<Window> Window::CreateScripted(const std::string& title, int clientWidth, int clientHeight) {
    if (clientWidth <= 0 || clientHeight <= 0) return nullptr;
    std::unique_ptr<Window> window(Internal::Make());
    window->title_ = title;
    const int left = window->screenWidth_ / 2 - clientWidth / 2;
    const int top = window->screenHeight_ / 2 - clientHeight / 2;
    window->rect_ = Rect{left, top, left + clientWidth, top + clientHeight};
    window->windowedRect_ = window->rect_;
    g_windows.push_back(window.get());
    SetFocus(window.get(), true);
    return window;
}

Window::~Window() {
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
    std::erase_if(g_queue, [this](const Queued& q) { return q.message.window == this; });
    std::erase_if(g_script, [this](const ScriptItem& s) { return !s.wait && s.queued.message.window == this; });
    if (sdl_) SDL_DestroyWindow(sdl_);
}

void Window::Show() {
    if (sdl_) {
        SDL_ShowWindow(sdl_);
        // A window that appears is the active one; the focus events that follow (which the system
        // may send late, or not at all on a display without a window manager) tell any change.
        SetFocus(this, true);
    }
    shown_ = true;
}

WindowProc Window::SetProc(WindowProc proc) {
    WindowProc previous = proc_;
    proc_ = proc;
    return previous;
}

int Window::SetFullScreen(bool fullScreen) {
    if (sdl_) {
        // The state is kept here: the system confirms a switch only later, through its events.
        if (SDL_SetWindowFullscreen(sdl_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return 0;
        fullScreen_ = fullScreen;
        return 1;
    }
    if (fullScreen == fullScreen_) return 1;
    if (fullScreen) {
        windowedRect_ = rect_;
        rect_ = Rect{0, 0, screenWidth_, screenHeight_};
    } else {
        rect_ = windowedRect_;
    }
    fullScreen_ = fullScreen;
    return 1;
}

bool Window::IsFullScreen() const { return fullScreen_; }

Rect Window::GetClientRect() const {
    if (!sdl_) return rect_;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(sdl_, &x, &y);
    SDL_GetWindowSize(sdl_, &w, &h);
    return Rect{x, y, x + w, y + h};
}

int Window::SetClientRect(const Rect& rect) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return 0;
    if (sdl_) {
        SDL_SetWindowSize(sdl_, rect.Width(), rect.Height());
        SDL_SetWindowPosition(sdl_, rect.left, rect.top);
        return 1;
    }
    rect_ = rect;
    return 1;
}

void Window::GetScreenSize(int* width, int* height) const {
    int w = screenWidth_, h = screenHeight_;
    if (sdl_) {
        SDL_DisplayMode mode{};
        int display = SDL_GetWindowDisplayIndex(sdl_);
        if (display < 0) display = 0;
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
            w = mode.w;
            h = mode.h;
        } else {
            w = h = 0;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

void Window::ScriptMessage(Msg msg, WParam wparam, LParam lparam) {
    if (sdl_) return;
    ScriptItem item;
    item.queued.message = Message{msg == Msg::kQuit ? nullptr : this, msg, wparam, lparam};
    Script(item);
}

void Window::ScriptFocus(bool active) {
    if (sdl_) return;
    ScriptItem item;
    item.queued.message = Message{this, Msg::kActivate, active ? WParam{1} : WParam{0}, 0};
    item.queued.focus = active ? 1 : 0;
    Script(item);
}

void Window::ScriptWait() {
    if (sdl_) return;
    ScriptItem item;
    item.wait = true;
    g_script.push_back(item);
}

void Window::ScriptScreenSize(int width, int height) {
    if (sdl_) return;
    screenWidth_ = width;
    screenHeight_ = height;
}

bool TranslateEvent(const SDL_Event& event, Message* out) {
    Message m;
    switch (event.type) {
    case SDL_QUIT:
        // An outside request to end (a signal): treated as closing the main window.
        m.window = Internal::FirstSdl();
        m.msg = Msg::kClose;
        break;
    case SDL_WINDOWEVENT:
        m.window = Internal::FindSdl(event.window.windowID);
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: m.msg = Msg::kClose; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: m.msg = Msg::kActivate; m.wparam = 1; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: m.msg = Msg::kActivate; m.wparam = 0; break;
        case SDL_WINDOWEVENT_ENTER: m.msg = Msg::kSetCursor; break;
        default: return false;
        }
        break;
    case SDL_KEYDOWN: {
        m.window = Internal::FindSdl(event.key.windowID);
        if (!m.window) m.window = Internal::FirstSdl();
        m.wparam = VirtualKey(event.key.keysym.sym);
        if (m.wparam == 0) return false;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0 || m.wparam == vk::kMenu;
        m.msg = alt ? Msg::kSysKeyDown : Msg::kKeyDown;
        m.lparam = event.key.repeat ? (LParam{1} << 30) : 0;
        break;
    }
    case SDL_MOUSEMOTION:
        m.window = Internal::FindSdl(event.motion.windowID);
        m.msg = Msg::kSetCursor;
        break;
    case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_RIGHT) return false;
        m.window = Internal::FindSdl(event.button.windowID);
        if (!m.window) return false;
        int x = 0, y = 0;
        SDL_GetWindowPosition(m.window->GetSdlWindow(), &x, &y);
        m.msg = Msg::kContextMenu;
        m.lparam = MakePointParam(x + event.button.x, y + event.button.y);
        break;
    }
    default:
        return false;
    }
    if (!m.window) return false;
    *out = m;
    return true;
}

bool PeekMessage(Message* out) {
    TakeSdlEvents();
    ReleaseScript();
    if (g_queue.empty()) return false;
    const Queued queued = g_queue.front();
    g_queue.pop_front();
    if (queued.focus >= 0 && IsLive(queued.message.window)) SetFocus(queued.message.window, queued.focus == 1);
    if (out) *out = queued.message;
    return true;
}

LResult DispatchMessage(const Message& message) {
    if (message.msg == Msg::kQuit) return 0;
    return SendMessage(message.window, message.msg, message.wparam, message.lparam);
}

LResult SendMessage(Window* window, Msg msg, WParam wparam, LParam lparam) {
    if (!IsLive(window)) return 0;
    return CallProc(window->GetProc(), window, msg, wparam, lparam);
}

void PostQuitMessage(int exitCode) {
    Queued queued;
    queued.message = Message{nullptr, Msg::kQuit, static_cast<WParam>(exitCode), 0};
    g_queue.push_back(queued);
}

void WaitMessage() {
    for (;;) {
        if (!g_queue.empty()) return;
        if (!g_script.empty()) {
            // A pause ends here: the next part of the script becomes pending.
            if (g_script.front().wait) g_script.pop_front();
            ReleaseScript();
            if (!g_queue.empty()) return;
            continue;
        }
        if (AnyScripted() || !g_sdlStarted || !Internal::FirstSdl()) {
            // Nothing could ever arrive: end the loop instead of hanging.
            PostQuitMessage(0);
            return;
        }
        if (SDL_WaitEvent(nullptr) == 0) {
            PostQuitMessage(0);
            return;
        }
        TakeSdlEvents();
    }
}

Window* GetActiveWindow() {
    for (Window* w : g_windows) {
        if (Internal::Focused(w)) return w;
    }
    return nullptr;
}

LResult DefProc(Window*, Msg msg, WParam, LParam) {
    if (msg == Msg::kSetCursor) ShowCursor(true);
    return 0;
}

LResult CallProc(WindowProc previous, Window* window, Msg msg, WParam wparam, LParam lparam) {
    if (previous) return previous(window, msg, wparam, lparam);
    return DefProc(window, msg, wparam, lparam);
}

void ShowCursor(bool shown) {
    g_cursorShown = shown;
    if (g_sdlStarted) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool IsCursorShown() { return g_cursorShown; }

} // namespace plat::window
