/*
 * Takes the process from the guard and the window through the services and the main routine to the
 * exit code. WinMain calls InitInstance, Run and ExitInstance in that order, so the window exists
 * for as long as the services run. WndProc hands each message to its handler. The key handlers
 * change nothing themselves: they send close or command messages back to the window, so a key and
 * a command take the same path.
 */
#include "app/shell.h"

#include <cstdio>
#include <memory>

#include "app/main_routine.h"
#include "engine/render/device.h"
#include "platform/instance_lock/instance_lock.h"

using plat::window::LParam;
using plat::window::LResult;
using plat::window::Msg;
using plat::window::Rect;
using plat::window::WParam;
using plat::window::Window;

namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

std::unique_ptr<Window> g_window;
std::unique_ptr<plat::instance_lock::InstanceLock> g_guard;
InstanceFailure g_failure = InstanceFailure::kNone;

// Moves the window so that its client area has the device's size, centred on the screen.
void CentreOnScreen(Window* window, int width, int height) {
    int screenWidth = 0, screenHeight = 0;
    window->GetScreenSize(&screenWidth, &screenHeight);
    // The rectangle is laid around the origin and then moved to the middle of the screen. For 640
    // x 480 on a 1920 x 1080 screen, left and right go from -320 and 320 to 640 and 1280, top and
    // bottom from -240 and 240 to 300 and 780.
    Rect rect{-width / 2, -height / 2, width / 2, height / 2};
    rect.left += screenWidth / 2;
    rect.right += screenWidth / 2;
    rect.top += screenHeight / 2;
    rect.bottom += screenHeight / 2;
    window->SetClientRect(rect);
}

LResult OnClose(Window*, WParam, LParam) {
    // Only asks for the quit. The default handling is skipped and the window stays until
    // ExitInstance, because the services still use it while they stop.
    plat::window::PostQuitMessage(0);
    return 1;
}

LResult OnSetCursor(Window* window, WParam wparam, LParam lparam) {
    if (GetDevice()->IsWindowed()) return plat::window::DefProc(window, Msg::kSetCursor, wparam, lparam);
    // Returning 1 without the default handling keeps it from setting a cursor again in full
    // screen.
    plat::window::ShowCursor(false);
    return 1;
}

LResult OnContextMenu(Window* window, WParam wparam, LParam lparam) {
    // The position is packed as x in the low 16 bits and y in the high 16: 0x00640032 is x 50, y
    // 100.
    const int x = static_cast<int>(static_cast<uint32_t>(lparam) & 0xFFFFu);
    const int y = static_cast<int>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFFu);
    // No menu opens over the client area.
    if (window->GetClientRect().Contains(x, y)) return 1;
    return plat::window::DefProc(window, Msg::kContextMenu, wparam, lparam);
}

LResult OnKeyDown(Window* window, WParam wparam, LParam lparam) {
    if (wparam == plat::window::vk::kEscape) return plat::window::SendMessage(window, Msg::kClose);
    return plat::window::DefProc(window, Msg::kKeyDown, wparam, lparam);
}

LResult OnSysKeyDown(Window* window, WParam wparam, LParam lparam) {
    if (wparam == plat::window::vk::kReturn) {
        // kCommandFullScreen is even, so setting its lowest bit gives kCommandWindowed: 40002 in a
        // window, 40003 in full screen. Changing the command numbers can break this.
        const unsigned command = kCommandFullScreen | (GetDevice()->IsWindowed() ? 0u : 1u);
        plat::window::SendMessage(window, Msg::kCommand, command);
        return 1;
    }
    return plat::window::DefProc(window, Msg::kSysKeyDown, wparam, lparam);
}

LResult OnCommand(Window* window, WParam wparam, LParam lparam) {
    CDevice* device = GetDevice();
    switch (static_cast<unsigned>(wparam & 0xFFFFu)) {
    case kCommandClose:
        return plat::window::SendMessage(window, Msg::kClose);
    case kCommandFullScreen:
        // The device is reset only when the mode really changes; a repeated command does nothing
        // and still counts as handled.
        if (device->IsWindowed()) device->Reset(0);
        return 1;
    case kCommandWindowed:
        // The window is centred only after the reset succeeded, and with the size the device has
        // then.
        if (!device->IsWindowed() && device->Reset(1)) CentreOnScreen(window, device->GetWidth(), device->GetHeight());
        return 1;
    default:
        return plat::window::DefProc(window, Msg::kCommand, wparam, lparam);
    }
}

// There is no menu, so there are no items whose check marks need setting.
LResult OnInitMenuPopup(Window*, WParam, LParam) { return 1; }

} // namespace

const char* GetTitle() { return "Tarvost"; }

InstanceFailure GetInstanceFailure() { return g_failure; }

Window* GetMainWindow() { return g_window.get(); }

int InitInstance(const InstanceOptions& options) {
    g_failure = InstanceFailure::kNone;
    const std::string title = GetTitle();

    // Only one copy runs at a time. When the guard cannot be made at all the program goes on.
    g_guard = std::make_unique<plat::instance_lock::InstanceLock>();
    const auto guard = g_guard->Acquire(options.guardName.empty() ? title : options.guardName);
    // Only a guard held elsewhere ends the start-up; every other result carries on.
    if (guard == plat::instance_lock::Result::kHeldElsewhere) {
        g_failure = InstanceFailure::kAlreadyRunning;
        // ExitInstance leaves g_failure alone, so the reason can still be read after the clean-up.
        ExitInstance();
        return 0;
    }

    g_window = options.scriptedWindow ? Window::CreateScripted(title, kClientWidth, kClientHeight)
                                      : Window::Create(title, kClientWidth, kClientHeight);
    if (!g_window) {
        g_failure = InstanceFailure::kNoWindow;
        ExitInstance();
        return 0;
    }
    // Set before the window is moved and shown, so that messages from those steps already reach
    // WndProc.
    g_window->SetProc(WndProc);
    CentreOnScreen(g_window.get(), kClientWidth, kClientHeight);
    g_window->Show();
    return 1;
}

void ExitInstance() {
    // The window goes before the guard, so another instance can get in only once this window is
    // gone. Resetting an empty pointer does nothing, which allows repeated calls.
    g_window.reset();
    g_guard.reset();
}

LResult WndProc(Window* window, Msg msg, WParam wparam, LParam lparam) {
    switch (msg) {
    case Msg::kClose: return OnClose(window, wparam, lparam);
    case Msg::kSetCursor: return OnSetCursor(window, wparam, lparam);
    case Msg::kContextMenu: return OnContextMenu(window, wparam, lparam);
    case Msg::kKeyDown: return OnKeyDown(window, wparam, lparam);
    case Msg::kSysKeyDown: return OnSysKeyDown(window, wparam, lparam);
    case Msg::kCommand: return OnCommand(window, wparam, lparam);
    case Msg::kInitMenuPopup: return OnInitMenuPopup(window, wparam, lparam);
    default: return plat::window::DefProc(window, msg, wparam, lparam);
    }
}

int Run(const ServiceOptions& options) {
    // StartServices has already stopped everything on failure, so TermServices is not called here.
    if (!InitServices(options)) return 0;
    Main();
    TermServices();
    return 1;
}

int WinMain(const InstanceOptions& options, const ServiceOptions& services) {
    if (!InitInstance(options)) {
        switch (GetInstanceFailure()) {
        case InstanceFailure::kAlreadyRunning:
            std::fputs("Tarvost is already running.\n", stderr);
            break;
        default:
            std::fputs("Tarvost: the window could not be created.\n", stderr);
            break;
        }
        // InitInstance has already undone the window and the guard on this path.
        plat::window::Shutdown();
        return 1;
    }
    const int ran = Run(services);
    if (!ran) {
        // The name is still set here: stopping the services does not clear it, only the next start
        // does.
        const char* failed = GetFailedService();
        std::fprintf(stderr, "Tarvost: %s could not be started.\n", failed ? failed : "a service");
    }
    ExitInstance();
    plat::window::Shutdown();
    return ran ? 0 : 1;
}
