/*
 * Tests a window layer with its own message queue, procedures and focus state, first on scripted
 * windows and then on real SDL windows. A scripted window is fed by the test: messages, focus
 * changes and pauses are queued, PeekMessage takes what is ready and WaitMessage lets the script
 * go on past a pause. For SDL windows, events are either translated directly or pushed into SDL's
 * queue and picked up by PeekMessage. DispatchMessage and SendMessage then reach the window's
 * current procedure. The queue, the active window and the cursor state are reached through free
 * functions and outlast a single window, so the fixtures clean up around each test.
 */
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace {

namespace pw = plat::window;
using pw::LParam;
using pw::LResult;
using pw::Msg;
using pw::WParam;

// Takes every waiting message.
std::vector<pw::Message> Drain() {
    // The messages come back in the order they were taken. With a scripted window the loop also
    // ends at a pause, so one call returns just the part of the script before the next wait.
    std::vector<pw::Message> out;
    pw::Message m;
    while (pw::PeekMessage(&m)) out.push_back(m);
    return out;
}

// Procedures of a chain record who saw what.
std::vector<std::string> g_calls;
// HookProc passes messages on to this procedure. It has to hold what SetProc returned when the
// hook was installed, before a message is sent through the hook.
pw::WindowProc g_previous = nullptr;

// Returns 7 so that a result from here can be told from the 0 of the default procedure and the 42
// of the hook.
LResult BaseProc(pw::Window*, Msg msg, WParam wparam, LParam) {
    g_calls.push_back("base " + std::to_string(static_cast<int>(msg)) + " " + std::to_string(wparam));
    return 7;
}

LResult HookProc(pw::Window* window, Msg msg, WParam wparam, LParam lparam) {
    g_calls.push_back("hook " + std::to_string(static_cast<int>(msg)));
    if (msg == Msg::kCommand && wparam == 99) return 42; // handled here, not passed on
    return pw::CallProc(g_previous, window, msg, wparam, lparam);
}

class ScriptedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages that an earlier test left in the queue would otherwise be the first ones this
        // test sees.
        Drain();
        g_calls.clear();
        window = pw::Window::CreateScripted("Tarvost", 640, 480);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        window.reset();
        // Draining comes after the window is gone because a posted quit belongs to no window and
        // so survives the window's destruction.
        Drain();
        pw::ShowCursor(true);
    }
    std::unique_ptr<pw::Window> window;
};

TEST_F(ScriptedWindow, StartsCentredActiveAndHidden) {
    EXPECT_TRUE(window->IsScripted());
    EXPECT_EQ(window->GetSdlWindow(), nullptr);
    EXPECT_EQ(window->GetTitle(), "Tarvost");
    EXPECT_FALSE(window->IsShown());
    window->Show();
    EXPECT_TRUE(window->IsShown());
    int w = 0, h = 0;
    window->GetScreenSize(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    // Centred on the 1280 by 1024 screen: (1280 - 640) / 2 = 320 and (1024 - 480) / 2 = 272. The
    // right and bottom edges are 320 + 640 = 960 and 272 + 480 = 752.
    EXPECT_EQ(window->GetClientRect(), (pw::Rect{320, 272, 960, 752}));
    EXPECT_EQ(pw::GetActiveWindow(), window.get());
    EXPECT_EQ(window->GetProc(), nullptr);
}

TEST_F(ScriptedWindow, ProcedureChainPassesOnOrHandles) {
    EXPECT_EQ(window->SetProc(BaseProc), nullptr);
    g_previous = window->SetProc(HookProc);
    EXPECT_EQ(g_previous, BaseProc);
    EXPECT_EQ(window->GetProc(), HookProc);

    EXPECT_EQ(pw::SendMessage(window.get(), Msg::kCommand, 5), 7);
    EXPECT_EQ(pw::SendMessage(window.get(), Msg::kCommand, 99), 42);
    // The 6 is the numeric value of kCommand. The first send is recorded by the hook and then by
    // the base, with its parameter 5; the second carries 99, which the hook answers itself, so the
    // base has no entry for it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"hook 6", "base 6 5", "hook 6"}));

    // Restoring the previous procedure takes the hook out of the chain.
    EXPECT_EQ(window->SetProc(g_previous), HookProc);
    g_calls.clear();
    // The same 99 that the hook answered with 42 now reaches the base procedure and gives 7.
    EXPECT_EQ(pw::SendMessage(window.get(), Msg::kCommand, 99), 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"base 6 99"}));

    // A null previous procedure falls back to the default one.
    EXPECT_EQ(pw::CallProc(nullptr, window.get(), Msg::kCommand, 1, 0), 0);
    // Sending to a null window is allowed and gives 0.
    EXPECT_EQ(pw::SendMessage(nullptr, Msg::kCommand, 1), 0);
}

TEST_F(ScriptedWindow, MessagesArriveInOrderAndDispatchToTheCurrentProcedure) {
    window->SetProc(BaseProc);
    window->ScriptMessage(Msg::kKeyDown, 27);
    window->ScriptMessage(Msg::kClose);
    pw::PostQuitMessage(3);

    pw::Message m;
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.window, window.get());
    EXPECT_EQ(m.msg, Msg::kKeyDown);
    EXPECT_EQ(m.wparam, 27u);
    EXPECT_EQ(pw::DispatchMessage(m), 7);
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.msg, Msg::kClose);
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.msg, Msg::kQuit);
    EXPECT_EQ(m.window, nullptr);
    EXPECT_EQ(m.wparam, 3u);
    EXPECT_EQ(pw::DispatchMessage(m), 0); // the quit message has no window
    EXPECT_FALSE(pw::PeekMessage(&m));
    // Only the key message was dispatched to a procedure. The close message was taken but not
    // dispatched, and the quit message has no window whose procedure could run.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(ScriptedWindow, FocusChangesApplyWhenTheirMessageIsTaken) {
    window->ScriptFocus(false);
    // Queuing the focus change does not apply it yet. The active window changes at the moment
    // PeekMessage hands out the activate message, so a program sees both in step.
    EXPECT_EQ(pw::GetActiveWindow(), window.get());
    pw::Message m;
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.msg, Msg::kActivate);
    EXPECT_EQ(m.wparam, 0u);
    EXPECT_EQ(pw::GetActiveWindow(), nullptr);

    window->ScriptFocus(true);
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.msg, Msg::kActivate);
    EXPECT_EQ(m.wparam, 1u);
    EXPECT_EQ(pw::GetActiveWindow(), window.get());
}

TEST_F(ScriptedWindow, WaitReleasesThePausedScriptAndTakesNothing) {
    // The script is A, pause, B, pause, C. Draining gives only A, and each wait that finds nothing
    // ready opens one pause.
    window->ScriptMessage(Msg::kKeyDown, 'A');
    window->ScriptWait();
    window->ScriptMessage(Msg::kKeyDown, 'B');
    window->ScriptWait();
    window->ScriptMessage(Msg::kKeyDown, 'C');

    auto first = Drain();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].wparam, WParam{'A'});

    pw::WaitMessage();
    pw::WaitMessage(); // a message is waiting: the second wait returns and releases nothing more
    auto second = Drain();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].wparam, WParam{'B'});

    pw::WaitMessage();
    auto third = Drain();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].wparam, WParam{'C'});

    // The script is spent: waiting would hang, so the wait posts quit instead.
    pw::WaitMessage();
    auto last = Drain();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].msg, Msg::kQuit);
}

TEST_F(ScriptedWindow, ScriptedQuitHasNoWindow) {
    window->ScriptWait();
    window->ScriptMessage(Msg::kQuit, 5);
    // The script begins with a pause, so even the quit message stays back until a wait releases
    // it.
    EXPECT_TRUE(Drain().empty());
    pw::WaitMessage();
    auto m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].msg, Msg::kQuit);
    EXPECT_EQ(m[0].window, nullptr);
    EXPECT_EQ(m[0].wparam, 5u);
}

TEST_F(ScriptedWindow, DestroyedWindowLeavesNoMessageBehind) {
    auto other = pw::Window::CreateScripted("other", 100, 100);
    other->ScriptMessage(Msg::kClose);
    other->ScriptWait();
    other->ScriptMessage(Msg::kClose);
    window->ScriptMessage(Msg::kKeyDown, 1);
    // The script now reads: other's close, pause, other's close, this window's key. The posted
    // quit does not belong to the script and is not held back by the pause.
    pw::PostQuitMessage(0);
    pw::Message m;
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.window, other.get());
    other.reset();
    auto now = Drain();
    // The key message is still behind the pause, which stays in the script although the window
    // that asked for it is destroyed. Quit is therefore the only message ready.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].msg, Msg::kQuit);
    pw::WaitMessage();
    auto later = Drain(); // the other window's second close went with it
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].window, window.get());
    EXPECT_EQ(later[0].msg, Msg::kKeyDown);
}

TEST_F(ScriptedWindow, FullScreenCoversTheScreenAndLeavingItRestores) {
    window->ScriptScreenSize(800, 600);
    // Read after the screen size was changed, so it is the rectangle that leaving full screen must
    // bring back.
    const pw::Rect windowed = window->GetClientRect();
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->SetFullScreen(true), 1);
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_EQ(window->GetClientRect(), (pw::Rect{0, 0, 800, 600}));
    EXPECT_EQ(window->SetFullScreen(false), 1);
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->GetClientRect(), windowed);

    EXPECT_EQ(window->SetClientRect(pw::Rect{10, 20, 110, 220}), 1);
    EXPECT_EQ(window->GetClientRect(), (pw::Rect{10, 20, 110, 220}));
    // Left and right are both 10, so the width is zero. The call returns 0 and the rectangle set
    // before stays in force.
    EXPECT_EQ(window->SetClientRect(pw::Rect{10, 20, 10, 220}), 0);
    EXPECT_EQ(window->GetClientRect(), (pw::Rect{10, 20, 110, 220}));
}

TEST_F(ScriptedWindow, DefaultProcedureShowsTheCursor) {
    pw::ShowCursor(false);
    EXPECT_FALSE(pw::IsCursorShown());
    EXPECT_EQ(pw::DefProc(window.get(), Msg::kSetCursor, 0, 0), 0);
    EXPECT_TRUE(pw::IsCursorShown());
}

TEST(WindowRect, ContainsIsHalfOpen) {
    const pw::Rect r{10, 20, 30, 40};
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_TRUE(r.Contains(29, 39));
    EXPECT_FALSE(r.Contains(30, 39));
    EXPECT_FALSE(r.Contains(29, 40));
    EXPECT_FALSE(r.Contains(9, 25));
    // The x value fills the low 16 bits and y the next 16, so x = 0xFFFF and y = 0x1234 give
    // 0x1234FFFF.
    EXPECT_EQ(pw::MakePointParam(0xFFFF, 0x1234), LParam{0x1234FFFF});
}

TEST(WindowCreate, RefusesAnEmptyClientArea) {
    EXPECT_EQ(pw::Window::CreateScripted("x", 0, 480), nullptr);
    EXPECT_EQ(pw::Window::CreateScripted("x", 640, -1), nullptr);
}

// The SDL window, on SDL's offscreen video driver.
// SDL stays initialised to the end of the process: shutting it down unloads the graphics driver,
// whose start-up allocations the leak checker could then no longer attribute to it.
class SdlWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Comes before the first Startup, because SDL chooses its video driver when its video
        // subsystem starts.
        testsupport::UseHeadlessSdl();
        ASSERT_EQ(pw::Startup(), 1);
        ASSERT_EQ(pw::Startup(), 1); // a second start-up changes nothing
    }
    void SetUp() override {
        window = pw::Window::Create("Tarvost", 640, 480);
        ASSERT_NE(window, nullptr);
        // Creating a window can itself make SDL queue events. They are taken here so that the
        // tests see only what they push.
        Drain();
    }
    void TearDown() override {
        window.reset();
        Drain();
    }
    // SDL events name their window by this id, and translation uses it to find the window a
    // message is for.
    uint32_t Id() const { return SDL_GetWindowID(window->GetSdlWindow()); }
    // The event starts zeroed, so fields that a test does not set have a known value.
    SDL_Event WindowEvent(uint8_t what) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = Id();
        e.window.event = what;
        return e;
    }
    // The defaults describe a first press with no modifier held; repeat is 1 for the presses SDL
    // makes while a key stays down.
    SDL_Event Key(SDL_Keycode key, uint16_t mod = 0, uint8_t repeat = 0) const {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = Id();
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        return e;
    }
    std::unique_ptr<pw::Window> window;
};

TEST_F(SdlWindow, IsAnOpenGlWindowOfTheClientSizeCentredAndFixed) {
    SDL_Window* sdl = window->GetSdlWindow();
    ASSERT_NE(sdl, nullptr);
    EXPECT_FALSE(window->IsScripted());
    const uint32_t flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
    // A new window stays hidden until Show, which is checked again at the end of this test.
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Tarvost");

    int sw = 0, sh = 0;
    window->GetScreenSize(&sw, &sh);
    ASSERT_GT(sw, 0);
    ASSERT_GT(sh, 0);
    const pw::Rect r = window->GetClientRect();
    EXPECT_EQ(r.Width(), 640);
    EXPECT_EQ(r.Height(), 480);
    EXPECT_EQ(r.left, (sw - 640) / 2);
    EXPECT_EQ(r.top, (sh - 480) / 2);

    window->Show();
    EXPECT_TRUE(window->IsShown());
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
}

TEST_F(SdlWindow, EventsTranslateToMessages) {
    struct Case {
        const char* name;
        SDL_Event event;
        bool translated;
        Msg msg;
        WParam wparam;
        LParam lparam;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = Id();
    SDL_Event left{};
    left.type = SDL_MOUSEBUTTONUP;
    left.button.windowID = Id();
    left.button.button = SDL_BUTTON_LEFT;
    // Copied from the left button event, so it keeps the type and window id and differs in the
    // button and the position.
    SDL_Event right = left;
    right.button.button = SDL_BUTTON_RIGHT;
    right.button.x = 10;
    right.button.y = 20;
    // SDL gives mouse positions relative to the window, while the context menu message carries
    // screen positions. The expected point is thus the client corner plus (10, 20).
    const pw::Rect r = window->GetClientRect();

    // Rows marked false carry kNull and zeros only to fill the struct. An SDL quit event is
    // expected as a close message for the window and not as kQuit, so the program can still decide
    // whether to end. A held Alt turns a key into kSysKeyDown, and a repeated press sets bit 30 of
    // lparam.
    const Case cases[] = {
        {"close", WindowEvent(SDL_WINDOWEVENT_CLOSE), true, Msg::kClose, 0, 0},
        {"focus gained", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), true, Msg::kActivate, 1, 0},
        {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), true, Msg::kActivate, 0, 0},
        {"pointer enters", WindowEvent(SDL_WINDOWEVENT_ENTER), true, Msg::kSetCursor, 0, 0},
        {"moved", WindowEvent(SDL_WINDOWEVENT_MOVED), false, Msg::kNull, 0, 0},
        {"quit event", quit, true, Msg::kClose, 0, 0},
        {"Esc", Key(SDLK_ESCAPE), true, Msg::kKeyDown, 27, 0},
        {"Enter", Key(SDLK_RETURN), true, Msg::kKeyDown, 13, 0},
        {"keypad Enter", Key(SDLK_KP_ENTER), true, Msg::kKeyDown, 13, 0},
        {"Alt+Enter", Key(SDLK_RETURN, KMOD_LALT), true, Msg::kSysKeyDown, 13, 0},
        {"right Alt+Enter", Key(SDLK_RETURN, KMOD_RALT), true, Msg::kSysKeyDown, 13, 0},
        {"Alt alone", Key(SDLK_LALT), true, Msg::kSysKeyDown, 18, 0},
        {"letter", Key(SDLK_z), true, Msg::kKeyDown, 'Z', 0},
        {"digit", Key(SDLK_7), true, Msg::kKeyDown, '7', 0},
        {"F12", Key(SDLK_F12), true, Msg::kKeyDown, 123, 0},
        {"arrow", Key(SDLK_LEFT), true, Msg::kKeyDown, 37, 0},
        {"repeat", Key(SDLK_ESCAPE, 0, 1), true, Msg::kKeyDown, 27, LParam{1} << 30},
        {"unmapped key", Key(SDLK_F20), false, Msg::kNull, 0, 0},
        {"motion", motion, true, Msg::kSetCursor, 0, 0},
        {"left button", left, false, Msg::kNull, 0, 0},
        {"right button", right, true, Msg::kContextMenu, 0, pw::MakePointParam(r.left + 10, r.top + 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pw::Message m;
        ASSERT_EQ(pw::TranslateEvent(c.event, &m), c.translated);
        if (!c.translated) continue;
        EXPECT_EQ(m.window, window.get());
        EXPECT_EQ(m.msg, c.msg);
        EXPECT_EQ(m.wparam, c.wparam);
        EXPECT_EQ(m.lparam, c.lparam);
    }

    // An event for a window that is not ours means nothing.
    SDL_Event stranger = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    // An id well away from this window's own, so the lookup finds no window.
    stranger.window.windowID = Id() + 1000;
    pw::Message m;
    EXPECT_FALSE(pw::TranslateEvent(stranger, &m));
}

TEST_F(SdlWindow, PumpTurnsPendingEventsIntoMessagesAndTracksFocus) {
    EXPECT_EQ(pw::GetActiveWindow(), nullptr); // hidden
    window->Show();
    EXPECT_EQ(pw::GetActiveWindow(), window.get());

    SDL_Event gained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event esc = Key(SDLK_ESCAPE);
    SDL_Event lost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // The focus loss is pushed before the key, and the messages must come out in that order. The
    // window stops being active when the first of them is taken.
    ASSERT_EQ(SDL_PushEvent(&lost), 1);
    ASSERT_EQ(SDL_PushEvent(&esc), 1);
    pw::Message m;
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.msg, Msg::kActivate);
    EXPECT_EQ(m.wparam, 0u);
    EXPECT_EQ(pw::GetActiveWindow(), nullptr);
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.msg, Msg::kKeyDown);
    EXPECT_EQ(m.wparam, 27u);
    EXPECT_FALSE(pw::PeekMessage(&m));

    ASSERT_EQ(SDL_PushEvent(&gained), 1);
    pw::WaitMessage(); // an event waits: returns at once and takes nothing
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(m.msg, Msg::kActivate);
    EXPECT_EQ(m.wparam, 1u);
    EXPECT_EQ(pw::GetActiveWindow(), window.get());
}

TEST_F(SdlWindow, DispatchReachesTheProcedure) {
    window->SetProc(BaseProc);
    // This fixture does not clear the record in SetUp, and tests on scripted windows write to the
    // same list.
    g_calls.clear();
    SDL_Event close = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    pw::Message m;
    ASSERT_TRUE(pw::PeekMessage(&m));
    EXPECT_EQ(pw::DispatchMessage(m), 7);
    // The 2 is the numeric value of kClose and the 0 its wparam.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"base 2 0"}));
}

TEST_F(SdlWindow, SwitchesFullScreenAndMovesItsClientArea) {
    window->Show();
    ASSERT_EQ(window->SetFullScreen(true), 1);
    EXPECT_TRUE(window->IsFullScreen());
    ASSERT_EQ(window->SetFullScreen(false), 1);
    EXPECT_FALSE(window->IsFullScreen());
    // The rectangle is 740 - 100 = 640 wide and 530 - 50 = 480 high, so the window moves and keeps
    // its size.
    ASSERT_EQ(window->SetClientRect(pw::Rect{100, 50, 740, 530}), 1);
    const pw::Rect r = window->GetClientRect();
    EXPECT_EQ(r.Width(), 640);
    EXPECT_EQ(r.Height(), 480);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
}

TEST_F(SdlWindow, RefusesAnEmptyClientArea) {
    EXPECT_EQ(pw::Window::Create("x", 0, 480), nullptr);
    EXPECT_EQ(pw::Window::Create("x", 640, 0), nullptr);
}

TEST_F(SdlWindow, CursorFollowsShowCursor) {
    pw::ShowCursor(false);
    // SDL_QUERY reports the cursor state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    pw::ShowCursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

} // namespace
