#pragma once
// The process around the game: the single-instance guard, the main window and its procedure,
// the start-up of the services, the main routine and the shut-down.
#include <string>

#include "app/services.h"
#include "platform/window/window.h"

// Window commands (sent by the window keys; there is no menu).
constexpr unsigned kCommandClose = 40001;
constexpr unsigned kCommandFullScreen = 40002;
constexpr unsigned kCommandWindowed = 40003;

// The game's title ("Tarvost"): the window caption and the name of the single-instance guard.
const char* GetTitle();

// How the shell makes its window and guard. The program uses the defaults; tests pick a scripted
// window and a guard name of their own.
struct InstanceOptions {
    bool scriptedWindow = false;
    std::string guardName; // empty: the title
};

// Why InitInstance failed, for the one line the entry prints.
enum class InstanceFailure {
    kNone,
    kAlreadyRunning, // another instance holds the guard
    kNoWindow,       // the window could not be made
};

// The guard and the main window: 1 on success; on failure everything made is undone and 0 returned.
int InitInstance(const InstanceOptions& options = {});
InstanceFailure GetInstanceFailure();
// Destroys the main window and gives the guard back; safe to call at any time.
void ExitInstance();
// The main window; null before InitInstance and after ExitInstance.
plat::window::Window* GetMainWindow();

// The main window's procedure.
plat::window::LResult WndProc(plat::window::Window* window, plat::window::Msg msg, plat::window::WParam wparam,
                              plat::window::LParam lparam);

// InitServices, then Main and TermServices; 0 when the services could not be started (they are
// stopped again then), else 1.
int Run(const ServiceOptions& options = {});

// The process entry: InitInstance, Run, ExitInstance. 0 after a normal run; 1, after one line on
// stderr, when another instance runs, the window cannot be made or a service cannot be started.
int WinMain(const InstanceOptions& options = {}, const ServiceOptions& services = {});
