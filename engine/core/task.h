#pragma once
// The task scheduler and the frame loop.
//
// Everything that acts or draws once per frame is an ITask registered with the one CTaskManager
// under a priority (higher runs first, equal priorities in registration order). Time advances only
// when somebody calls CTaskManager::Frame: it finishes the open frame (update pass, draw pass,
// render and present, bookkeeping, pacing), pumps the window messages (where a lost graphics
// device is waited for and reset), and opens the next frame (device and scene begin, input poll).
//
// The scheduler reaches the graphics device, the scene and the input service through IFrameHost,
// which the program sets; with no host the frame step still pumps messages and paces.
#include <cstdint>
#include <memory_resource>
#include <set>
#include <unordered_map>

namespace plat::window {
class Window;
}

class ITask {
public:
    virtual ~ITask() = 0;
    virtual void Update() {}
    virtual void Draw() {}
};

inline ITask::~ITask() = default;

// What the graphics device says of itself when asked before a frame.
enum class DeviceState {
    kOk,       // ready to draw
    kLost,     // lost (another program took the display); wait until it can be reset
    kNotReset, // lost but ready to be reset now
};

// The services around one frame, as the frame step calls them.
class IFrameHost {
public:
    virtual ~IFrameHost() = default;
    virtual void DeviceBegin() = 0;       // the device opens a frame
    virtual void SceneBegin() = 0;        // the scene starts collecting primitives
    virtual void InputPoll() = 0;         // input is read once per frame
    virtual void SceneRender() = 0;       // the scene draws what it collected
    virtual void DevicePresent() = 0;     // the device shows the back buffer
    virtual DeviceState TestCooperativeLevel() = 0;
    virtual int DeviceReset(int windowed) = 0; // 1 windowed, else full screen; 1 on success
    virtual int IsWindowed() = 0;
    virtual plat::window::Window* GetHWND() = 0; // the device window
    virtual int GetDeviceHeight() = 0;
    // Draws one line of text straight onto the device window at (x, y), outside the scene.
    virtual void DrawFpsText(int x, int y, const char* text) = 0;
};

// One registered task.
struct CTaskEntry {
    ITask* task = nullptr;
    int32_t priority = 0;
    // The flags change while the entry sits in the ordered set; they take no part in the order.
    mutable int fresh = 0;
    mutable int dead = 0;
    mutable int sleep = 0;
};

struct CTaskEntryOrder {
    bool operator()(const CTaskEntry& a, const CTaskEntry& b) const { return a.priority > b.priority; }
};

// Entries live in an ordered multiset (equal priorities in insertion order) beside an index from
// task to entry, so that Register, Unregister and Sleep find a task's entry without a walk. Both
// take their nodes from one pool that keeps every node given back for the next Register: once the
// number of tasks has reached its peak, registering and unregistering allocate nothing.
class CTaskManager {
public:
    using Entries = std::pmr::multiset<CTaskEntry, CTaskEntryOrder>;

    CTaskManager();
    virtual ~CTaskManager();
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;

    void Clear();
    int Init();
    void Term();

    int Register(ITask* task, int32_t priority);
    void Unregister(ITask* task);
    void Sleep(ITask* task, int frames);

    // One frame step: 1 to go on, 0 when the loop must end (quit, or the device could not be reset).
    int Frame();

    void SetFrameRate(int framesPerSecond) { frameRate_ = framesPerSecond; }
    int GetFrameRate() const { return frameRate_; }
    void SetFrameSkip(int flag) { frameSkip_ = flag; }
    void SetShowFps(int flag) { showFps_ = flag; }
    void SetUpdatePause(int frames) { updatePause_ = frames; }
    int IsQuit() const { return quit_; }

    // The services the frame step calls; null for none. The host outlives its use here.
    void SetFrameHost(IFrameHost* host) { host_ = host; }
    IFrameHost* GetFrameHost() const { return host_; }

    // Read-only views for diagnostics and tests.
    const Entries& GetEntries() const { return entries_; }
    Entries::const_iterator FindTask(const ITask* task) const;
    int IsInitialized() const { return initialized_; }
    int IsFrameOpen() const { return frameOpen_; }
    int IsSkipThisFrame() const { return skipThisFrame_; }
    int GetMeasuredFps() const { return measuredFps_; }
    int GetUpdatePause() const { return updatePause_; }
    int GetElapsed() const { return elapsed_; }
    int GetFramesInWindow() const { return framesInWindow_; }

private:
    void BeginFrame();
    void EndFrame();
    int PumpMessages();
    void TakeMessages();

    int initialized_ = 0;
    int quit_ = 0;
    int frameOpen_ = 0;
    uint32_t frameStart_ = 0;
    uint32_t frameEnd_ = 0;
    int frameRate_ = 60;
    int elapsed_ = 0;
    int measuredFps_ = 0;
    int framesInWindow_ = 0;
    int frameSkip_ = 0;
    int skipThisFrame_ = 0;
    int showFps_ = 0;
    int updatePause_ = 0;
    // Declared before the containers that draw on it, so that it outlives them.
    std::pmr::unsynchronized_pool_resource pool_;
    Entries entries_{&pool_};
    // The entry of every task that has one; an entry disowned during a pass (see Register) is
    // nobody's and is not in it.
    std::pmr::unordered_map<const ITask*, Entries::iterator> index_{&pool_};

    IFrameHost* host_ = nullptr;
    int passDepth_ = 0; // non-zero while an update or draw pass walks the entries
};

CTaskManager* GetTaskManager();
