#pragma once
// The window and its messages.
//
// A Window is the program's main window: an SDL window made for OpenGL (the graphics module
// creates its context on it), or a scripted window that needs no SDL at all, into which a test
// queues messages and focus changes.
//
// Messages follow one thread-wide queue: PeekMessage takes the next message (first turning the
// pending SDL events into messages), DispatchMessage hands it to the current procedure of its
// window, SendMessage calls that procedure at once, PostQuitMessage queues the quit message that
// has no window. A window's procedure is a plain function; whoever replaces it keeps the previous
// one and passes on what it does not handle with CallProc, so several services can hook the same
// window in a chain.
//
// SDL video is initialised once by this module (other modules add their subsystems with
// SDL_InitSubSystem) and shut down by Shutdown, which the program calls last.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace plat::window {

class Window;

// Message kinds the program handles.
enum class Msg : uint32_t {
    kNull = 0,
    kActivate,      // wparam: 1 activated, 0 deactivated
    kClose,         // the user asks to close the window
    kQuit,          // ends the message loop; no window; wparam: exit code
    kKeyDown,       // wparam: virtual-key number; lparam bit 30: the key was already down (repeat)
    kSysKeyDown,    // a key pressed while Alt is held (Alt+Enter gives wparam 13); lparam as kKeyDown
    kCommand,       // low 16 bits of wparam: command identifier
    kSetCursor,     // the pointer moved over the window; the procedure sets the cursor
    kContextMenu,   // lparam: screen point, x in bits 0-15, y in bits 16-31
    kInitMenuPopup, // a menu is about to open (there is no menu; nothing sends it)
};

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WindowProc = LResult (*)(Window* window, Msg msg, WParam wparam, LParam lparam);

struct Message {
    Window* window = nullptr;
    Msg msg = Msg::kNull;
    WParam wparam = 0;
    LParam lparam = 0;
};

// Virtual-key numbers carried by kKeyDown and kSysKeyDown.
namespace vk {
constexpr WParam kBack = 8, kTab = 9, kReturn = 13, kShift = 16, kControl = 17, kMenu = 18,
                 kPause = 19, kEscape = 27, kSpace = 32, kPrior = 33, kNext = 34, kEnd = 35,
                 kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kInsert = 45,
                 kDelete = 46, kF1 = 112; // F1 to F12 are 112 to 123; digits and letters are ASCII
} // namespace vk

// A rectangle in screen pixels: left and top inclusive, right and bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

class Window {
public:
    // An SDL window for OpenGL with this caption and a client area of this size, centred on the
    // screen, with a minimise box and no sizing frame; hidden until Show. Null on failure.
    static std::unique_ptr<Window> Create(const std::string& title, int clientWidth, int clientHeight);
    // A scripted window: the same operations with no SDL behind them, for tests. It is active from
    // its creation until the test scripts a focus loss, on a screen of 1280x1024 unless the test
    // sets another.
    static std::unique_ptr<Window> CreateScripted(const std::string& title, int clientWidth, int clientHeight);

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool IsScripted() const { return sdl_ == nullptr; }
    SDL_Window* GetSdlWindow() const { return sdl_; }
    const std::string& GetTitle() const { return title_; }

    // Shows the window, which becomes the active window.
    void Show();
    bool IsShown() const { return shown_; }

    // Replaces the window's procedure and returns the one it had (null: the default procedure).
    WindowProc SetProc(WindowProc proc);
    WindowProc GetProc() const { return proc_; }

    // Full screen covers the whole screen; leaving it gives the window its earlier rectangle back
    // where the system allows (callers that need a size set it again). 1 on success.
    int SetFullScreen(bool fullScreen);
    // The mode last switched to.
    bool IsFullScreen() const;

    // The client area in screen coordinates.
    Rect GetClientRect() const;
    // Moves and sizes the client area to this screen rectangle. 1 on success.
    int SetClientRect(const Rect& rect);
    // The size of the screen the window is on.
    void GetScreenSize(int* width, int* height) const;

    // Scripted windows only (nothing happens on an SDL window).
    // Appends a message to the script; it becomes pending after the waits scripted before it.
    void ScriptMessage(Msg msg, WParam wparam = 0, LParam lparam = 0);
    // Appends a focus change: taking it from the queue sets the window active or inactive and it
    // is delivered as kActivate.
    void ScriptFocus(bool active);
    // Appends a pause: what follows becomes pending only once somebody waits for messages.
    void ScriptWait();
    void ScriptScreenSize(int width, int height);

private:
    Window() = default;

    friend struct Internal;
    SDL_Window* sdl_ = nullptr;
    std::string title_;
    WindowProc proc_ = nullptr;
    bool shown_ = false;
    bool focused_ = false;
    bool fullScreen_ = false;
    Rect rect_;          // scripted: the client area
    Rect windowedRect_;  // scripted: the client area before full screen
    int screenWidth_ = 1280, screenHeight_ = 1024;
};

// Initialises SDL video once; 1 on success. Window::Create calls it.
int Startup();
// Destroys nothing but SDL itself: call it after every window and service has ended.
void Shutdown();

// Takes the next message of the thread into *out; false when none is waiting. SDL events waiting
// are turned into messages first (window close and the quit event become kClose to the window,
// focus changes become kActivate, keys kKeyDown or kSysKeyDown, pointer motion kSetCursor, a
// right-button release kContextMenu).
bool PeekMessage(Message* out);
// Calls the current procedure of the message's window; 0 for a message without a live window.
LResult DispatchMessage(const Message& message);
// Calls the current procedure of the window at once and returns its result.
LResult SendMessage(Window* window, Msg msg, WParam wparam = 0, LParam lparam = 0);
// Queues kQuit with this exit code.
void PostQuitMessage(int exitCode);
// Blocks until a message is waiting, taking none. On scripted windows a wait releases the next
// part of the script; with nothing left to release it posts kQuit, so a script can never hang.
void WaitMessage();
// The window that has the input focus (null when none of ours has it): the window last shown or
// activated, until it loses the focus.
Window* GetActiveWindow();

// The default procedure: kSetCursor shows the arrow cursor; nothing else has a default action.
// Returns 0.
LResult DefProc(Window* window, Msg msg, WParam wparam, LParam lparam);
// Calls previous, or DefProc when previous is null.
LResult CallProc(WindowProc previous, Window* window, Msg msg, WParam wparam, LParam lparam);

// The pointer's cursor over our windows: the arrow (shown) or none.
void ShowCursor(bool shown);
bool IsCursorShown();

// Turns one SDL event into a message for one of our windows; false when it means nothing here.
// PeekMessage uses it; exposed so that tests can check the mapping.
bool TranslateEvent(const SDL_Event& event, Message* out);

// Packs and unpacks a context-menu point.
inline LParam MakePointParam(int x, int y) {
    return static_cast<LParam>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

} // namespace plat::window
