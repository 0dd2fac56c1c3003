#pragma once
// The start-up and shut-down of the engine services. InitServices starts them in a fixed order
// and stops at the first failure, after stopping in reverse order whatever had started;
// TermServices stops every service in the exact reverse order of the start-up. Each service's
// Term does nothing when it never started, so TermServices is safe after a partial start.
#include <span>

#include "engine/io/input.h"

// How the start-up opens the services that reach the outside world. The program uses the
// defaults; tests pass their own.
struct ServiceOptions {
    CInput::ServiceFactory inputService = plat::input::CreateSdlService;
};

// One step of the start-up.
struct ServiceStep {
    const char* name;                       // what the failure line calls it
    int (*start)(const ServiceOptions&);    // 1 on success
    void (*stop)();                         // null: nothing to stop
    int required;                           // 0: a failure is passed over and the start-up goes on
};

// The program's start-up, in order: the high-score table, the device, the scene, the texture
// and model managers, the input, the file, archive and sound services, the task scheduler (at
// 60 frames per second, frame skipping and the frame-rate text off, stepping through the app's
// frame host), the fade and debug services, and last the switch to full screen, which may fail:
// the game then stays in its window.
std::span<const ServiceStep> GetServiceSteps();

// Runs the steps in order. At the first required step that fails, every step is stopped in
// reverse order and 0 returned; 1 when every required step succeeded.
int StartServices(std::span<const ServiceStep> steps, const ServiceOptions& options);
// Stops every step, last first.
void StopServices(std::span<const ServiceStep> steps);
// The name of the step the last StartServices failed at; null after a full start.
const char* GetFailedService();

int InitServices(const ServiceOptions& options = {});
void TermServices();
