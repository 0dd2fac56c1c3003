#include "engine/core/task.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/window/window.h"
#include "support/failing_heap.h"

namespace {

namespace pw = plat::window;
using Log = std::vector<std::string>;

// A task that writes "U name" and "D name" into a log and may run a hook in its update.
class LogTask : public ITask {
public:
    LogTask(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    void Update() override {
        log_->push_back("U " + name_);
        if (onUpdate) {
            // The hook may destroy this task: keep a copy and touch no member after it.
            const std::function<void()> hook = onUpdate;
            hook();
        }
    }
    void Draw() override {
        log_->push_back("D " + name_);
        if (onDraw) onDraw();
    }
    std::function<void()> onUpdate;
    std::function<void()> onDraw;

private:
    std::string name_;
    Log* log_;
};

// The device, scene and input service as the frame step sees them; every call goes into the log.
class TestHost : public IFrameHost {
public:
    explicit TestHost(Log* log) : log_(log) {}
    void DeviceBegin() override { log_->push_back("device begin"); }
    void SceneBegin() override { log_->push_back("scene begin"); }
    void InputPoll() override { log_->push_back("input poll"); }
    void SceneRender() override { log_->push_back("scene render"); }
    void DevicePresent() override { log_->push_back("present"); }
    DeviceState TestCooperativeLevel() override {
        ++tests;
        if (onTest) onTest();
        if (states.empty()) return DeviceState::kOk;
        const DeviceState s = states.front();
        if (states.size() > 1) states.pop_front();
        return s;
    }
    int DeviceReset(int w) override {
        log_->push_back("reset " + std::to_string(w));
        if (resetResults.empty()) return 1;
        const int r = resetResults.front();
        resetResults.pop_front();
        return r;
    }
    int IsWindowed() override { return windowed; }
    pw::Window* GetHWND() override { return window; }
    int GetDeviceHeight() override { return 480; }
    void DrawFpsText(int x, int y, const char* text) override {
        log_->push_back("fps " + std::to_string(x) + "," + std::to_string(y) + " " + text);
    }

    std::deque<DeviceState> states; // the last one repeats
    std::deque<int> resetResults;   // 1 when empty
    std::function<void()> onTest;
    int tests = 0;
    int windowed = 1;
    pw::Window* window = nullptr;

private:
    Log* log_;
};

void DrainMessages() {
    pw::Message m;
    while (pw::PeekMessage(&m)) {
    }
}

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DrainMessages();
        window = pw::Window::CreateScripted("Tarvost", 640, 480);
        host.window = window.get();
        tm.Init();
        tm.SetFrameHost(&host);
    }
    void TearDown() override {
        tm.SetFrameHost(nullptr);
        window.reset();
        DrainMessages();
    }

    // Only the task calls of the log.
    Log Tasks() const {
        Log out;
        for (const auto& s : log) {
            if (s.size() > 2 && (s[0] == 'U' || s[0] == 'D') && s[1] == ' ') out.push_back(s);
        }
        return out;
    }
    // Runs n frame steps, expecting each to go on.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(tm.Frame(), 1);
    }
    // Opens the first frame and forgets what that logged.
    void Open() {
        ASSERT_EQ(tm.Frame(), 1);
        log.clear();
        clock.ClearSleeps();
        host.tests = 0;
    }
    // Runs the frame in which the tasks registered so far are fresh, and forgets it.
    void Settle() {
        ASSERT_EQ(tm.Frame(), 1);
        log.clear();
        clock.ClearSleeps();
    }

    plat::clock::TestClock clock{10000};
    plat::clock::ScopedBackend scopedClock{&clock};
    Log log;
    TestHost host{&log};
    std::unique_ptr<pw::Window> window;
    CTaskManager tm;
};

TEST_F(TaskManagerTest, FirstStepOnlyPumpsAndOpensAFrame) {
    LogTask a("a", &log);
    tm.Register(&a, 0);
    EXPECT_FALSE(tm.IsFrameOpen());
    ASSERT_EQ(tm.Frame(), 1);
    EXPECT_TRUE(tm.IsFrameOpen());
    EXPECT_EQ(log, (Log{"device begin", "scene begin", "input poll"}));
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(TaskManagerTest, StepRunsPassesThenEndsThenOpens) {
    Open();
    LogTask a("a", &log);
    tm.Register(&a, 0);
    Frames(2);
    EXPECT_EQ(log, (Log{"scene render", "present", "device begin", "scene begin", "input poll", "U a", "D a",
                        "scene render", "present", "device begin", "scene begin", "input poll"}));
}

TEST_F(TaskManagerTest, OrderIsDescendingPriorityThenRegistration) {
    LogTask a("a", &log), b("b", &log), c("c", &log), d("d", &log), e("e", &log);
    tm.Register(&a, 10);
    tm.Register(&b, 50);
    tm.Register(&c, 10);
    tm.Register(&d, -5);
    tm.Register(&e, 50);
    Open();
    Settle();
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U b", "U e", "U a", "U c", "U d", "D b", "D e", "D a", "D c", "D d"}));

    // Re-registering a moves it behind c; it sits out the rest of the frame it was registered in.
    log.clear();
    EXPECT_EQ(tm.Register(&a, 10), 1);
    EXPECT_EQ(tm.GetEntries().size(), 5u);
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U b", "U e", "U c", "U d", "D b", "D e", "D c", "D d"}));
    log.clear();
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U b", "U e", "U c", "U a", "U d", "D b", "D e", "D c", "D a", "D d"}));
}

TEST_F(TaskManagerTest, TaskRegisteredDuringAFrameStartsInTheNext) {
    LogTask low("low", &log), high("high", &log);
    low.onUpdate = [&] {
        if (tm.FindTask(&high) == tm.GetEntries().end()) tm.Register(&high, 100);
    };
    tm.Register(&low, 0);
    Open();
    Settle();
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U low", "D low"})); // high is fresh: neither updated nor drawn
    log.clear();
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U high", "U low", "D high", "D low"}));
}

TEST_F(TaskManagerTest, TaskUnregisteringItselfIsNotDrawnAndIsGoneAfterTheFrame) {
    LogTask a("a", &log), b("b", &log);
    a.onUpdate = [&] { tm.Unregister(&a); };
    tm.Register(&a, 10);
    tm.Register(&b, 0);
    Open();
    Settle();
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U a", "U b", "D b"}));
    EXPECT_EQ(tm.FindTask(&a), tm.GetEntries().end());
    EXPECT_EQ(tm.GetEntries().size(), 1u);
}

TEST_F(TaskManagerTest, UnregisterThenRegisterLeavesOneFreshEntry) {
    LogTask a("a", &log), b("b", &log);
    tm.Register(&a, 0);
    tm.Register(&b, 0);
    Open();
    Settle();
    // Between frames: the dead entry is replaced at once.
    tm.Unregister(&a);
    tm.Register(&a, 0);
    EXPECT_EQ(tm.GetEntries().size(), 2u);
    ASSERT_NE(tm.FindTask(&a), tm.GetEntries().end());
    EXPECT_EQ(tm.FindTask(&a)->fresh, 1);
    EXPECT_EQ(tm.FindTask(&a)->dead, 0);
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U b", "D b"}));
    log.clear();
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U b", "U a", "D b", "D a"}));

    // From inside a pass: the same outcome once the frame has ended.
    log.clear();
    b.onUpdate = [&] {
        tm.Unregister(&a);
        tm.Register(&a, 0);
    };
    Frames(1);
    b.onUpdate = nullptr;
    EXPECT_EQ(Tasks(), (Log{"U b", "D b"}));
    EXPECT_EQ(tm.GetEntries().size(), 2u);
    int entriesOfA = 0;
    for (const auto& e : tm.GetEntries()) entriesOfA += e.task == &a;
    EXPECT_EQ(entriesOfA, 1);
    log.clear();
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U b", "U a", "D b", "D a"}));
}

// Registering from a pass may replace the entry the pass stands on; the pass must go on with the
// entries that follow, visit nothing twice and touch no erased entry.
TEST_F(TaskManagerTest, TaskReRegisteringItselfDuringThePassKeepsThePassValid) {
    struct Case {
        const char* name;
        int32_t newPriority;
    };
    for (const Case c : {Case{"same priority", 10}, Case{"higher", 99}, Case{"lower", -99}}) {
        SCOPED_TRACE(c.name);
        CTaskManager local;
        local.Init();
        local.SetFrameHost(&host);
        LogTask before("before", &log), self("self", &log), after1("after1", &log), after2("after2", &log);
        int rounds = 0;
        self.onUpdate = [&] {
            if (rounds++ == 0) local.Register(&self, c.newPriority);
        };
        self.onDraw = [&] { local.Register(&self, c.newPriority); };
        local.Register(&before, 20);
        local.Register(&self, 10);
        local.Register(&after1, 10);
        local.Register(&after2, 5);
        ASSERT_EQ(local.Frame(), 1);
        ASSERT_EQ(local.Frame(), 1);
        log.clear();
        ASSERT_EQ(local.Frame(), 1);
        // Updated once, then fresh: the pass goes on, the draw pass skips it.
        EXPECT_EQ(Tasks(), (Log{"U before", "U self", "U after1", "U after2", "D before", "D after1", "D after2"}));
        EXPECT_EQ(local.GetEntries().size(), 4u);
        log.clear();
        self.onDraw = nullptr;
        ASSERT_EQ(local.Frame(), 1);
        int visits = 0;
        for (const auto& s : Tasks()) visits += s == "U self";
        EXPECT_EQ(visits, 1);
        local.SetFrameHost(nullptr);
        log.clear();
    }
}

TEST_F(TaskManagerTest, NewTaskAtTheAddressOfAnErasedOneKeepsThePassValid) {
    struct Case {
        const char* name;
        int32_t newPriority;
        Log secondFrame; // updates of the frame after
    };
    const Case cases[] = {
        {"same priority", 10, {"U first", "U after", "U reborn", "U last"}},
        {"higher", 99, {"U reborn", "U first", "U after", "U last"}},
        {"lower", -99, {"U first", "U after", "U last", "U reborn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTaskManager local;
        local.Init();
        local.SetFrameHost(&host);
        alignas(LogTask) unsigned char storage[sizeof(LogTask)];
        LogTask* old = new (storage) LogTask("old", &log);
        LogTask* live = old;
        LogTask first("first", &log), after("after", &log), last("last", &log);
        // The old task ends itself and, still inside its update, a new task is built in its place
        // and registers: the entry the pass stands on belongs to that address.
        old->onUpdate = [&, old] {
            local.Unregister(old);
            old->~LogTask();
            live = new (storage) LogTask("reborn", &log);
            local.Register(live, c.newPriority);
        };
        local.Register(&first, 10);
        local.Register(old, 10);
        local.Register(&after, 10);
        local.Register(&last, 0);
        ASSERT_EQ(local.Frame(), 1);
        ASSERT_EQ(local.Frame(), 1);
        log.clear();
        ASSERT_EQ(local.Frame(), 1);
        EXPECT_EQ(Tasks(), (Log{"U first", "U old", "U after", "U last", "D first", "D after", "D last"}));
        EXPECT_EQ(static_cast<void*>(live), static_cast<void*>(storage));
        EXPECT_EQ(local.GetEntries().size(), 4u);
        log.clear();
        ASSERT_EQ(local.Frame(), 1);
        Log updates;
        for (const auto& t : Tasks()) {
            if (t[0] == 'U') updates.push_back(t);
        }
        EXPECT_EQ(updates, c.secondFrame);
        local.Unregister(live);
        live->~LogTask();
        local.SetFrameHost(nullptr);
        log.clear();
    }
}

TEST_F(TaskManagerTest, UpdatePauseCountsFramesOrHoldsUntilCleared) {
    LogTask a("a", &log);
    tm.Register(&a, 0);
    Open();
    Settle();
    auto run = [&](int frames) {
        log.clear();
        Frames(frames);
        int updates = 0, draws = 0;
        for (const auto& s : Tasks()) (s[0] == 'U' ? updates : draws)++;
        return std::pair{updates, draws};
    };
    tm.SetUpdatePause(3);
    EXPECT_EQ(run(3), (std::pair{0, 3}));
    EXPECT_EQ(tm.GetUpdatePause(), 0);
    EXPECT_EQ(run(1), (std::pair{1, 1}));

    tm.SetUpdatePause(-1);
    EXPECT_EQ(run(10), (std::pair{0, 10}));
    EXPECT_EQ(tm.GetUpdatePause(), -1);
    tm.SetUpdatePause(0);
    EXPECT_EQ(run(2), (std::pair{2, 2}));
}

TEST_F(TaskManagerTest, SleepSkipsUpdatesButNotDraws) {
    LogTask a("a", &log), b("b", &log);
    tm.Register(&a, 0);
    Open();
    Settle();
    tm.Sleep(&a, 2);
    Frames(3);
    EXPECT_EQ(Tasks(), (Log{"D a", "D a", "U a", "D a"}));

    // A count of 0 makes a task registered in this frame take part in its remaining passes.
    log.clear();
    tm.Register(&b, 0);
    tm.Sleep(&b, 0);
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U a", "U b", "D a", "D b"}));

    // Tasks without an entry: nothing happens.
    LogTask stranger("stranger", &log);
    tm.Sleep(&stranger, 5);
    tm.Unregister(&stranger);
    EXPECT_EQ(tm.GetEntries().size(), 2u);
}

TEST_F(TaskManagerTest, DeadAndFreshEntriesAreSkippedByBothPasses) {
    LogTask a("a", &log), b("b", &log);
    tm.Register(&a, 0);
    tm.Register(&b, 0);
    Open();
    Settle();
    // a kills b in its update: b is neither updated nor drawn in this frame.
    a.onUpdate = [&] { tm.Unregister(&b); };
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U a", "D a"}));
    EXPECT_EQ(tm.GetEntries().size(), 1u);
}

struct PacingCase {
    int rate;
    uint32_t work;
    std::vector<uint32_t> sleeps;
};

TEST_F(TaskManagerTest, PacingSleepsTheRestOfTheBudget) {
    const PacingCase cases[] = {
        {60, 5, {11}}, // 16 ms budget
        {50, 5, {15}}, // 20 ms budget
        {60, 0, {16}},
        {60, 16, {}},  // on schedule
        {60, 20, {}},  // 4 ms late: no sleep, no skip
        {30, 1, {32}},
        {1000, 0, {1}},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + " work " + std::to_string(c.work));
        CTaskManager local;
        local.Init();
        local.SetFrameRate(c.rate);
        local.SetFrameHost(&host);
        LogTask a("a", &log);
        a.onUpdate = [&] { clock.Advance(c.work); };
        local.Register(&a, 0);
        local.Sleep(&a, 0); // live at once, so the measured frame is its first
        ASSERT_EQ(local.Frame(), 1);
        clock.ClearSleeps();
        ASSERT_EQ(local.Frame(), 1);
        EXPECT_EQ(clock.Sleeps(), c.sleeps);
        local.SetFrameHost(nullptr);
    }
}

TEST_F(TaskManagerTest, PumpAndFrameOpeningStayOutsideTheMeasuredSpan) {
    LogTask a("a", &log);
    a.onUpdate = [&] { clock.Advance(5); };
    tm.Register(&a, 0);
    tm.Sleep(&a, 0); // live at once
    host.onTest = [&] { clock.Advance(7); }; // time spent in the message pump
    Open();
    Frames(1);
    EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{11}));
    EXPECT_EQ(tm.GetElapsed(), 16);
}

TEST_F(TaskManagerTest, MeasuringWindowRestartsAtOneSecond) {
    LogTask a("a", &log);
    a.onUpdate = [&] { clock.Advance(5); };
    tm.Register(&a, 0);
    tm.Sleep(&a, 0); // live at once
    Open();
    // Each frame works 5 ms and sleeps 11; the 64th frame brings the window to 1013 ms.
    Frames(63);
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(63, 11));
    EXPECT_EQ(tm.GetElapsed(), 63 * 16);
    clock.ClearSleeps();
    Frames(1);
    EXPECT_TRUE(clock.Sleeps().empty()); // frames in the window is 0: lag 0, no sleep
    EXPECT_EQ(tm.GetMeasuredFps(), 64);
    EXPECT_EQ(tm.GetElapsed(), 0);
    EXPECT_EQ(tm.GetFramesInWindow(), 0);
    Frames(1);
    EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{11}));
}

TEST_F(TaskManagerTest, ElapsedTimeSurvivesAWrapOfTheMillisecondCounter) {
    clock.Set(0xFFFFFFFEu);
    LogTask a("a", &log);
    a.onUpdate = [&] { clock.Advance(5); };
    tm.Register(&a, 0);
    tm.Sleep(&a, 0); // live at once
    Open();
    Frames(1);
    EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{11}));
    EXPECT_EQ(tm.GetElapsed(), 16);
}

TEST_F(TaskManagerTest, LateFrameSkipsExactlyTheNextDrawWhenSkippingIsOn) {
    LogTask a("a", &log);
    uint32_t work = 30; // 14 ms behind at 60 fps
    a.onUpdate = [&] { clock.Advance(work); };
    tm.Register(&a, 0);
    tm.Sleep(&a, 0);
    tm.SetFrameSkip(1);
    Open();
    Frames(1);
    EXPECT_TRUE(tm.IsSkipThisFrame());
    // The frame now open was begun without device and scene.
    EXPECT_EQ(log, (Log{"U a", "D a", "scene render", "present", "input poll"}));
    log.clear();
    work = 0;
    Frames(1);
    // Updated, neither drawn, rendered nor presented; no pacing; the next frame is drawn again.
    EXPECT_EQ(log, (Log{"U a", "device begin", "scene begin", "input poll"}));
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_FALSE(tm.IsSkipThisFrame());
    log.clear();
    Frames(1);
    EXPECT_EQ(Tasks(), (Log{"U a", "D a"}));
}

TEST_F(TaskManagerTest, OnlyAFrameMoreThanTenMillisecondsLateSkipsTheNextDraw) {
    // At 60 frames per second the budget is 16 ms: work of 16 + n ms puts the frame n ms late.
    const struct {
        uint32_t late;
        bool skips;
    } cases[] = {{0, false}, {9, false}, {10, false}, {11, true}, {40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("late " + std::to_string(c.late) + " ms");
        CTaskManager local;
        local.Init();
        local.SetFrameHost(&host);
        local.SetFrameSkip(1);
        LogTask a("a", &log);
        a.onUpdate = [&] { clock.Advance(16 + c.late); };
        local.Register(&a, 0);
        local.Sleep(&a, 0); // live at once, so the measured frame is its first
        ASSERT_EQ(local.Frame(), 1);
        clock.ClearSleeps();
        ASSERT_EQ(local.Frame(), 1);
        EXPECT_EQ(local.IsSkipThisFrame() != 0, c.skips);
        EXPECT_TRUE(clock.Sleeps().empty()); // late or on time: no pacing sleep
        local.SetFrameHost(nullptr);
    }
}

TEST_F(TaskManagerTest, LateFramesAreAllDrawnWhenSkippingIsOff) {
    LogTask a("a", &log);
    a.onUpdate = [&] { clock.Advance(30); };
    tm.Register(&a, 0);
    tm.Sleep(&a, 0);
    Open();
    Frames(4);
    int draws = 0;
    for (const auto& s : Tasks()) draws += s == "D a";
    EXPECT_EQ(draws, 4);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(TaskManagerTest, FrameRateTextGoesToTheHostAfterThePresent) {
    LogTask a("a", &log);
    a.onUpdate = [&] { clock.Advance(5); };
    tm.Register(&a, 0);
    tm.Sleep(&a, 0); // live at once
    tm.SetShowFps(1);
    Open();
    Frames(1);
    EXPECT_EQ(log, (Log{"U a", "D a", "scene render", "present", "fps 50,430 fps =  0, tpf =  5", "device begin",
                        "scene begin", "input poll"}));
}

TEST_F(TaskManagerTest, QuitMessageEndsTheStepForGood) {
    LogTask a("a", &log);
    tm.Register(&a, 0);
    tm.Sleep(&a, 0);
    Open();
    pw::PostQuitMessage(0);
    EXPECT_EQ(tm.Frame(), 0);
    EXPECT_TRUE(tm.IsQuit());
    EXPECT_FALSE(tm.IsFrameOpen());
    EXPECT_EQ(Tasks(), (Log{"U a", "D a"}));
    log.clear();
    EXPECT_EQ(tm.Frame(), 0);
    EXPECT_TRUE(log.empty());
    tm.Clear();
    EXPECT_FALSE(tm.IsQuit());
}

// The window procedure of the scripted window, for the pump tests.
Log* g_procLog = nullptr;
pw::LResult RecordProc(pw::Window* w, pw::Msg msg, pw::WParam wp, pw::LParam lp) {
    if (g_procLog) g_procLog->push_back("msg " + std::to_string(static_cast<int>(msg)) + " " + std::to_string(wp));
    return pw::DefProc(w, msg, wp, lp);
}

TEST_F(TaskManagerTest, InactiveWindowBlocksUntilItIsActiveAgain) {
    g_procLog = &log;
    window->SetProc(RecordProc);
    Open();
    window->ScriptFocus(false);
    window->ScriptWait();
    window->ScriptMessage(pw::Msg::kKeyDown, 'A');
    window->ScriptWait();
    window->ScriptFocus(true);
    ASSERT_EQ(tm.Frame(), 1);
    g_procLog = nullptr;
    // Deactivation, then (after a wait) a key that leaves the window inactive, then (after a second
    // wait) activation; only then the device is asked and the next frame opens.
    EXPECT_EQ(log, (Log{"scene render", "present", "msg 1 0", "msg 4 65", "msg 1 1", "device begin", "scene begin",
                        "input poll"}));
    EXPECT_EQ(host.tests, 1);
}

TEST_F(TaskManagerTest, WithoutAHostTheStepStillPumpsAndPaces) {
    tm.SetFrameHost(nullptr);
    window->ScriptFocus(false); // no device window to wait for
    LogTask a("a", &log);
    a.onUpdate = [&] { clock.Advance(5); };
    tm.Register(&a, 0);
    tm.Sleep(&a, 0); // live at once
    ASSERT_EQ(tm.Frame(), 1);
    ASSERT_EQ(tm.Frame(), 1);
    EXPECT_EQ(log, (Log{"U a", "D a"}));
    EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{11}));
    pw::PostQuitMessage(0);
    EXPECT_EQ(tm.Frame(), 0);
}

TEST_F(TaskManagerTest, LostDeviceIsWaitedForWithSleepsAndResetInItsMode) {
    Open();
    host.windowed = 0;
    host.states = {DeviceState::kLost, DeviceState::kLost, DeviceState::kLost, DeviceState::kNotReset,
                   DeviceState::kOk};
    // Messages are taken between the tries: a key pressed while the device is lost still reaches
    // the window procedure.
    g_procLog = &log;
    window->SetProc(RecordProc);
    host.onTest = [&] {
        if (host.tests == 2) window->ScriptMessage(pw::Msg::kKeyDown, 'B');
    };
    ASSERT_EQ(tm.Frame(), 1);
    g_procLog = nullptr;
    EXPECT_EQ(host.tests, 4);
    // The pacing sleep of the empty frame, then one millisecond before each new try.
    EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{16, 1, 1, 1}));
    EXPECT_EQ(log, (Log{"scene render", "present", "msg 4 66", "reset 0", "device begin", "scene begin", "input poll"}));
}

TEST_F(TaskManagerTest, DeviceReadyForResetIsResetAtOnce) {
    Open();
    host.states = {DeviceState::kNotReset, DeviceState::kOk};
    ASSERT_EQ(tm.Frame(), 1);
    EXPECT_EQ(host.tests, 1);
    EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{16})); // pacing only
    EXPECT_EQ(log, (Log{"scene render", "present", "reset 1", "device begin", "scene begin", "input poll"}));
}

TEST_F(TaskManagerTest, QuitDuringALostDeviceEndsTheWaitButStillResets) {
    Open();
    host.states = {DeviceState::kLost};
    host.onTest = [&] {
        if (host.tests == 3) pw::PostQuitMessage(0);
    };
    EXPECT_EQ(tm.Frame(), 0);
    EXPECT_TRUE(tm.IsQuit());
    // The quit posted during the third try is taken with the next messages; the level is asked
    // once more and the wait ends.
    EXPECT_EQ(host.tests, 4);
    EXPECT_EQ(log, (Log{"scene render", "present", "reset 1"}));
}

TEST_F(TaskManagerTest, FailedResetEndsTheStepWithoutQuitAndTheNextStepRetries) {
    LogTask a("a", &log);
    tm.Register(&a, 0);
    tm.Sleep(&a, 0);
    Open();
    host.states = {DeviceState::kNotReset, DeviceState::kNotReset, DeviceState::kOk};
    host.resetResults = {0, 1};
    EXPECT_EQ(tm.Frame(), 0);
    EXPECT_FALSE(tm.IsQuit());
    EXPECT_FALSE(tm.IsFrameOpen());
    EXPECT_EQ(log, (Log{"U a", "D a", "scene render", "present", "reset 1"}));
    log.clear();
    // No frame is open: the next step only pumps, resets again and opens a frame.
    EXPECT_EQ(tm.Frame(), 1);
    EXPECT_EQ(log, (Log{"reset 1", "device begin", "scene begin", "input poll"}));
    EXPECT_TRUE(tm.IsFrameOpen());
}

TEST_F(TaskManagerTest, ZeroFrameRateRunsUnpaced) {
    tm.SetFrameRate(0);
    EXPECT_EQ(tm.GetFrameRate(), 0);
    LogTask a("a", &log);
    a.onUpdate = [&] { clock.Advance(5); };
    tm.Register(&a, 0);
    tm.Sleep(&a, 0); // live at once
    Open();
    Frames(3);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST(TaskManagerLifecycle, ClearInitTermAndAccessor) {
    CTaskManager tm;
    EXPECT_EQ(tm.IsInitialized(), 0);
    EXPECT_EQ(tm.GetFrameRate(), 60);
    Log log;
    LogTask a("a", &log);
    EXPECT_EQ(tm.Register(&a, 1), 1);
    tm.Term(); // not initialised: nothing
    EXPECT_EQ(tm.GetEntries().size(), 1u);
    EXPECT_EQ(tm.Init(), 1);
    EXPECT_EQ(tm.IsInitialized(), 1);
    tm.SetFrameRate(50);
    tm.SetUpdatePause(4);
    tm.Term();
    EXPECT_EQ(tm.IsInitialized(), 0);
    EXPECT_TRUE(tm.GetEntries().empty());
    EXPECT_EQ(tm.GetFrameRate(), 60);
    EXPECT_EQ(tm.GetUpdatePause(), 0);

    EXPECT_NE(GetTaskManager(), nullptr);
    EXPECT_EQ(GetTaskManager(), GetTaskManager());
}

} // namespace

// A shot: lives a given number of updates, then unregisters itself.
class Shot : public ITask {
public:
    void Update() override {
        if (--life == 0) tm->Unregister(this);
    }
    CTaskManager* tm = nullptr;
    int life = 0;
    long serial = 0; // when it was last registered
};

// Fires `perFrame` shots a frame from a fixed magazine, taking the next idle one each time, at
// priorities that go round five values around its own, so that entries come and go at every
// place of the order. Shots that fly ahead of it and die in its frame are fired again in the
// same pass, at the address whose entry has just been marked dead.
class Gun : public ITask {
public:
    Gun(CTaskManager* tm, int shots, int perFrame) : tm_(tm), magazine_(static_cast<size_t>(shots)), perFrame_(perFrame) {
        for (Shot& s : magazine_) s.tm = tm;
    }
    void Update() override {
        for (int fired = 0; fired < perFrame_; ++fired) {
            Shot& s = magazine_[next_];
            next_ = (next_ + 1) % magazine_.size();
            if (s.life > 0) continue; // still flying
            s.life = 1 + static_cast<int>(next_ % 4);
            s.serial = ++serial_;
            const auto old = tm_->FindTask(&s);
            if (old != tm_->GetEntries().end() && old->dead) ++firedOverDeadEntry;
            tm_->Register(&s, static_cast<int32_t>(next_ % 5) * 10 - 20);
        }
    }
    int firedOverDeadEntry = 0;

private:
    CTaskManager* tm_;
    std::vector<Shot> magazine_;
    size_t next_ = 0;
    long serial_ = 0;
    int perFrame_;
};

TEST(TaskManagerHeap, RegisteringAndUnregisteringInSteadyStateAllocateNothing) {
    CTaskManager tm;
    tm.Init();
    tm.SetFrameRate(0); // unpaced: no sleep to wait for
    DrainMessages();
    Gun gun(&tm, 120, 40);
    tm.Register(&gun, 0);
    // The warm-up reaches the peak number of shots in flight.
    for (int i = 0; i < 60; ++i) ASSERT_EQ(tm.Frame(), 1);
    EXPECT_GT(tm.GetEntries().size(), 50u);

    const long before = testsupport::AllocationCount();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(tm.Frame(), 1);
    for (int round = 0; round < 3; ++round) {
        // Registering and unregistering outside a pass, as a screen does.
        Shot extra[8];
        for (Shot& s : extra) tm.Register(&s, 5);
        for (Shot& s : extra) tm.Unregister(&s);
        ASSERT_EQ(tm.Frame(), 1);
    }
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
    EXPECT_GT(gun.firedOverDeadEntry, 0);

    // Reuse kept the order: descending priority, equal priorities in registration order; and
    // every live shot is found at its own entry.
    const CTaskEntry* previous = nullptr;
    int live = 0;
    for (const CTaskEntry& e : tm.GetEntries()) {
        if (e.dead || e.task == &gun) continue;
        ++live;
        const auto* shot = static_cast<const Shot*>(e.task);
        if (previous) {
            ASSERT_GE(previous->priority, e.priority);
            if (previous->priority == e.priority) {
                ASSERT_LT(static_cast<const Shot*>(previous->task)->serial, shot->serial);
            }
        }
        ASSERT_EQ(&*tm.FindTask(shot), &e);
        previous = &e;
    }
    EXPECT_GT(live, 50);
    tm.Term();
}
