/*
 * Starts and stops the engine's services from one table of steps. StartServices walks the table
 * forwards and StopServices backwards, so a service can rely on those above it during both its
 * start and its stop. The main window must exist before the device step, which takes it over. The
 * name of a failed step stays in g_failed for the caller to report.
 */
#include "app/services.h"

#include "app/debug.h"
#include "app/frame_host.h"
#include "app/shell.h"
#include "engine/core/task.h"
#include "engine/io/archive.h"
#include "engine/io/file.h"
#include "engine/io/sound.h"
#include "engine/render/device.h"
#include "engine/render/fade.h"
#include "engine/render/model.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "game/flow/context.h"

namespace {

constexpr int kFrameRate = 60;
constexpr const char* kKeyConfig = "key.ini";
constexpr CDeviceMode kStartMode{1, 640, 480, 16};

const char* g_failed = nullptr;

int StartDevice(const ServiceOptions&) {
    // The device takes the active window; the desktop may give the new window its focus only later.
    GetDevice()->SetDeviceWindow(GetMainWindow());
    return GetDevice()->Init(kStartMode);
}

void StopDevice() {
    GetDevice()->Term();
    // The window is let go only after the device has ended on it.
    GetDevice()->SetDeviceWindow(nullptr);
}

int StartInput(const ServiceOptions& options) {
    // The window is asked from the device, so this step has to follow the device's.
    return GetInput()->Init(kKeyConfig, GetDevice()->GetHWND(), options.inputService);
}

int StartTasks(const ServiceOptions&) {
    CTaskManager* tasks = GetTaskManager();
    if (!tasks->Init()) return 0;
    tasks->SetFrameRate(kFrameRate);
    tasks->SetFrameSkip(0);
    tasks->SetShowFps(0);
    tasks->SetFrameHost(GetAppFrameHost());
    return 1;
}

void StopTasks() {
    CTaskManager* tasks = GetTaskManager();
    // The scheduler lets go of the host first, so it no longer steps through it while the host's
    // texture and the scheduler itself are taken down.
    tasks->SetFrameHost(nullptr);
    // The frame host's own texture (the frame-rate text) goes before the texture manager and the
    // device that hold it.
    GetAppFrameHost()->Release();
    tasks->Term();
}

int StartFullScreen(const ServiceOptions&) { return GetDevice()->Reset(0); }

// The getter is a template argument, so each use becomes a plain function that fits the pointers
// of ServiceStep, and the service is fetched only when the step runs.
template <auto Get>
int StartPlain(const ServiceOptions&) {
    return Get()->Init();
}

template <auto Get>
void StopPlain() {
    Get()->Term();
}

constexpr ServiceStep kSteps[] = {
    {"the high-score table", StartPlain<GetContext>, StopPlain<GetContext>, 1},
    {"the graphics device", StartDevice, StopDevice, 1},
    {"the scene", StartPlain<GetScene>, StopPlain<GetScene>, 1},
    {"the texture manager", StartPlain<GetTextureManager>, StopPlain<GetTextureManager>, 1},
    {"the model manager", StartPlain<GetModelManager>, StopPlain<GetModelManager>, 1},
    {"the input", StartInput, StopPlain<GetInput>, 1},
    {"the file service", StartPlain<GetFileManager>, StopPlain<GetFileManager>, 1},
    {"the archive service", StartPlain<GetArchiveManager>, StopPlain<GetArchiveManager>, 1},
    {"the sound service", StartPlain<GetSoundManager>, StopPlain<GetSoundManager>, 1},
    {"the task scheduler", StartTasks, StopTasks, 1},
    {"the fades", StartPlain<GetFadeManager>, StopPlain<GetFadeManager>, 1},
    {"the debug service", StartPlain<GetDebug>, StopPlain<GetDebug>, 1},
    {"the full screen", StartFullScreen, nullptr, 0},
};

} // namespace

std::span<const ServiceStep> GetServiceSteps() { return kSteps; }

int StartServices(std::span<const ServiceStep> steps, const ServiceOptions& options) {
    g_failed = nullptr;
    for (const ServiceStep& step : steps) {
        // The start runs first in the test, so optional steps are tried too; their failure leaves
        // no name in g_failed.
        if (step.start(options) || !step.required) continue;
        g_failed = step.name;
        // This stops the whole list, including the failed step and those after it, so each stop
        // function must cope with a service that never started.
        StopServices(steps);
        return 0;
    }
    return 1;
}

void StopServices(std::span<const ServiceStep> steps) {
    // Going backwards stops the scheduler before the texture manager and the device, which
    // StopTasks still needs to give back the frame-rate atlas.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->stop) it->stop();
    }
}

// Points at the step's own name, not a copy, so the name must outlive the call to StartServices.
const char* GetFailedService() { return g_failed; }

int InitServices(const ServiceOptions& options) { return StartServices(GetServiceSteps(), options); }

void TermServices() { StopServices(GetServiceSteps()); }
