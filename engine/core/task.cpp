#include "engine/core/task.h"

#include <cstdio>

#include "platform/clock/clock.h"
#include "platform/window/window.h"

namespace {

// The frame-rate line is drawn this far from the left and from the bottom of the device window.
constexpr int kFpsTextX = 50;
constexpr int kFpsTextFromBottom = 50;
// A frame more than this many milliseconds behind schedule may skip its draw.
constexpr int kLateLimit = 10;

} // namespace

CTaskManager::CTaskManager() { Clear(); }

CTaskManager::~CTaskManager() { Term(); }

void CTaskManager::Clear() {
    initialized_ = 0;
    quit_ = 0;
    frameOpen_ = 0;
    frameStart_ = 0;
    frameEnd_ = 0;
    frameRate_ = 60;
    elapsed_ = 0;
    measuredFps_ = 0;
    framesInWindow_ = 0;
    frameSkip_ = 0;
    skipThisFrame_ = 0;
    showFps_ = 0;
    updatePause_ = 0;
    index_.clear();
    entries_.clear();
}

int CTaskManager::Init() {
    initialized_ = 1;
    return 1;
}

void CTaskManager::Term() {
    if (initialized_) Clear();
}

CTaskManager::Entries::const_iterator CTaskManager::FindTask(const ITask* task) const {
    auto found = index_.find(task);
    return found != index_.end() ? Entries::const_iterator(found->second) : entries_.end();
}

int CTaskManager::Register(ITask* task, int32_t priority) {
    // No task, nothing to run: a null entry would only be called through in the next pass.
    if (!task) return 1;
    CTaskEntry entry;
    entry.task = task;
    entry.priority = priority;
    entry.fresh = 1;
    auto found = index_.find(task);
    if (found == index_.end()) {
        index_.emplace(task, entries_.insert(entry)); // after every entry of equal priority
        return 1;
    }
    auto old = found->second;
    if (passDepth_ > 0) {
        // A pass may be standing on this very entry: erasing it would pull the ground from
        // under the walk. The entry is disowned instead (dead, no task) and erased at the end
        // of the frame like every other dead entry.
        old->dead = 1;
        const_cast<CTaskEntry&>(*old).task = nullptr;
    } else {
        entries_.erase(old);
    }
    found->second = entries_.insert(entry);
    return 1;
}

void CTaskManager::Unregister(ITask* task) {
    auto found = index_.find(task);
    if (found != index_.end()) found->second->dead = 1;
}

void CTaskManager::Sleep(ITask* task, int frames) {
    auto found = index_.find(task);
    if (found == index_.end()) return;
    found->second->sleep = frames;
    if (frames == 0) found->second->fresh = 0;
}

int CTaskManager::Frame() {
    if (frameOpen_) {
        ++passDepth_;
        if (updatePause_ == 0) {
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (!it->fresh && !it->dead && it->sleep == 0) it->task->Update();
            }
        }
        if (!skipThisFrame_) {
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (!it->fresh && !it->dead) it->task->Draw();
            }
        }
        --passDepth_;
        EndFrame();
    }
    if (!PumpMessages()) return 0;
    BeginFrame();
    return 1;
}

void CTaskManager::BeginFrame() {
    frameOpen_ = 1;
    frameStart_ = plat::clock::Now();
    if (host_) {
        if (!skipThisFrame_) {
            host_->DeviceBegin();
            host_->SceneBegin();
        }
        host_->InputPoll();
    }
}

void CTaskManager::EndFrame() {
    if (!skipThisFrame_ && host_) {
        host_->SceneRender();
        host_->DevicePresent();
    }
    if (updatePause_ > 0) --updatePause_;

    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->dead) {
            // A dead entry that still names its task is the one the index holds for it.
            if (it->task) index_.erase(it->task);
            it = entries_.erase(it);
            continue;
        }
        it->fresh = 0;
        if (it->sleep > 0) --it->sleep;
        ++it;
    }

    if (showFps_ && host_) {
        char text[64];
        const uint32_t spent = plat::clock::Now() - frameStart_;
        std::snprintf(text, sizeof text, "fps = %2d, tpf = %2d", measuredFps_, static_cast<int>(spent));
        host_->DrawFpsText(kFpsTextX, host_->GetDeviceHeight() - kFpsTextFromBottom, text);
    }

    frameEnd_ = plat::clock::Now();
    ++framesInWindow_;
    const uint32_t spent = frameEnd_ - frameStart_; // unsigned: a wrap of the counter still subtracts right
    elapsed_ += static_cast<int>(spent);
    if (elapsed_ >= 1000) {
        elapsed_ = 0;
        measuredFps_ = framesInWindow_;
        framesInWindow_ = 0;
    }

    // A rate of 0 or less would divide by zero; such a rate runs unpaced.
    const int budget = frameRate_ > 0 ? 1000 / frameRate_ : 0;
    if (skipThisFrame_) {
        skipThisFrame_ = 0;
    } else {
        const int lag = framesInWindow_ * budget - elapsed_;
        if (lag < -kLateLimit) {
            if (frameSkip_) skipThisFrame_ = 1;
        } else if (lag > 0) {
            const int wait = budget - static_cast<int>(spent);
            if (wait > 0) {
                plat::clock::Sleep(static_cast<uint32_t>(wait));
                elapsed_ += wait;
            }
        }
    }
    frameOpen_ = 0;
}

void CTaskManager::TakeMessages() {
    plat::window::Message message;
    while (plat::window::PeekMessage(&message)) {
        if (message.msg == plat::window::Msg::kQuit) quit_ = 1;
        plat::window::DispatchMessage(message);
    }
}

int CTaskManager::PumpMessages() {
    for (;;) {
        TakeMessages();
        if (quit_) return 0;
        // While the device window is not the active one the program stands still here.
        if (!host_ || plat::window::GetActiveWindow() == host_->GetHWND()) break;
        plat::window::WaitMessage();
    }
    if (host_) {
        DeviceState state = host_->TestCooperativeLevel();
        if (state != DeviceState::kOk) {
            while (!quit_ && state == DeviceState::kLost) {
                // Give the system time to hand the display back instead of spinning.
                plat::clock::Sleep(1);
                TakeMessages();
                state = host_->TestCooperativeLevel();
            }
            if (!host_->DeviceReset(host_->IsWindowed())) return 0;
        }
    }
    return quit_ ? 0 : 1;
}

CTaskManager* GetTaskManager() {
    static CTaskManager manager;
    return &manager;
}
