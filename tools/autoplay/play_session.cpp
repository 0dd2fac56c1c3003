#include "tools/autoplay/play_session.h"

#include <algorithm>

#include "app/services.h"
#include "engine/core/rand.h"
#include "engine/core/task.h"
#include "engine/io/archive.h"
#include "engine/io/file.h"
#include "engine/io/input.h"
#include "engine/io/sound.h"
#include "engine/render/device.h"
#include "engine/render/fade.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "game/flow/context.h"
#include "game/flow/game_routine.h"
#include "game/stage/stage.h"
#include "platform/audio/audio.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "tools/autoplay/play_state.h"

namespace {

namespace gfx = plat::gfx;
namespace pw = plat::window;

constexpr const char* kArchive = "data.pak";
// No such file is read: every logical button keeps its default source.
constexpr const char* kNoKeyConfig = "";
constexpr int kScriptedButtons = 8; // the bits of a script word: logical buttons 0 to 7

void DrainMessages() {
    pw::Message m;
    while (pw::PeekMessage(&m)) {
    }
}

} // namespace

// The frame step's services. Pad 0 is driven through its built-in keys, so that any combination
// of the eight buttons can be held (a stick cannot point left and right at once).
class CPlaySession::Host final : public IFrameHost {
public:
    Host(pw::Window* window, bool recording) : window_(window), recording_(recording) {}

    void DeviceBegin() override { GetDevice()->Begin(); }
    void SceneBegin() override { GetScene()->Begin(); }
    void InputPoll() override;
    void SceneRender() override;
    void DevicePresent() override;
    DeviceState TestCooperativeLevel() override { return DeviceState::kOk; }
    int DeviceReset(int) override { return 1; }
    int IsWindowed() override { return 1; }
    pw::Window* GetHWND() override { return window_; }
    int GetDeviceHeight() override { return GetDevice()->GetHeight(); }
    void DrawFpsText(int, int, const char*) override {}

    // Arms the host for one play.
    void Begin(IPadSource* pads, IFrameObserver* observer) {
        pads_ = pads;
        observer_ = observer;
        frame_ = 0;
        bossPending_ = 0;
        quitPosted_ = 0;
        seen_ = PlayResult{};
        hash_ = CStateHash{};
    }
    PlayResult End() {
        PlayResult result = seen_;
        result.frames = frame_;
        result.hash = hash_.Get();
        pads_ = nullptr;
        observer_ = nullptr;
        return result;
    }

    plat::clock::TestClock clock;
    plat::input::TestInput input;

private:
    pw::Window* window_;
    bool recording_;
    IPadSource* pads_ = nullptr;
    IFrameObserver* observer_ = nullptr;
    int frame_ = 0; // frames that have ended; also the number of the frame being polled for
    int bossPending_ = 0;
    int quitPosted_ = 0;
    PlayResult seen_;
    CStateHash hash_;
};

void CPlaySession::Host::InputPoll() {
    if (pads_) {
        const unsigned word = pads_->NextWord(frame_);
        for (int b = 0; b < kScriptedButtons; ++b) input.SetKey(CInput::GetBuiltInKey(0, b), (word >> b) & 1u);
        // A skip asked for before the stage exists waits for it.
        if (pads_->IsBossAt(frame_)) bossPending_ = 1;
        if (bossPending_ && GetStageProxy()->GetStage() && GetStageProxy()->IsStarted()) {
            GetStageProxy()->SkipToBoss();
            bossPending_ = 0;
        }
    }
    GetInput()->Poll();
    if (observer_) observer_->FrameBegun(frame_);
}

void CPlaySession::Host::SceneRender() {
    GetScene()->Render();
    // Nobody reads the recorded calls; dropping them keeps a long play's memory flat.
    if (recording_) {
        if (gfx::RecordingDevice* rec = gfx::AsRecording(GetDevice()->GetD3DDevice())) rec->ClearCalls();
    }
    if (observer_) observer_->FrameSubmitted(frame_);
}

void CPlaySession::Host::DevicePresent() {
    GetDevice()->Present();
    if (!pads_) return;
    // The sound sink mixes what one frame at the current rate plays, so sounds end on time.
    if (plat::audio::Device* sink = plat::audio::GetOutput()) {
        const int rate = std::max(1, GetTaskManager()->GetFrameRate());
        sink->Advance(sink->GetRate() / static_cast<uint32_t>(rate));
    }
    clock.ClearSleeps(); // the pacing's sleeps are not looked at

    const PlayState state = FoldPlayState(frame_, &hash_);
    ++frame_;
    if (state.heroHeld) seen_.score = state.total;
    if (state.cleared || state.bossDestroyed) seen_.bossDead = 1;
    if (frame_ >= pads_->GetLimit() && !quitPosted_) {
        quitPosted_ = 1;
        seen_.limitReached = 1;
        pw::PostQuitMessage(0);
    }
}

CPlaySession::CPlaySession(Device device) : device_(device) {}

CPlaySession::~CPlaySession() { Stop(); }

int CPlaySession::Start() {
    if (started_) return 1;
    started_ = 1;
    if (!StartServices()) {
        Stop();
        return 0;
    }
    return 1;
}

int CPlaySession::StartServices() {
    DrainMessages();
    const bool recording = device_ == Device::kRecording;
    if (recording) {
        gfx::SetSystemFactory([] { return gfx::CreateRecordingSystem(); });
        window_ = pw::Window::CreateScripted("autoplay", 640, 480);
    } else {
        gfx::SetSystemFactory(nullptr);
        window_ = pw::Window::Create("autoplay", 640, 480);
        if (window_) {
            window_->Show(); // the frame step waits while the device window is not the active one
            GetDevice()->SetDeviceWindow(window_.get());
        }
    }
    error_ = "the window";
    if (!window_) return 0;
    host_ = std::make_unique<Host>(window_.get(), recording);
    plat::clock::SetBackend(&host_->clock);
    plat::audio::SetDeviceFactory([] { return plat::audio::Device::OpenTest(); });

    error_ = "the graphics device";
    if (!GetDevice()->Init(CDeviceMode{})) return 0;
    error_ = "the scene";
    if (!GetScene()->Init()) return 0;
    error_ = "the texture manager";
    if (!GetTextureManager()->Init()) return 0;
    error_ = "the input";
    if (!GetInput()->Init(kNoKeyConfig, window_.get(), [this] { return host_->input.CreateService(); })) return 0;
    error_ = "the file service";
    if (!GetFileManager()->Init()) return 0;
    error_ = "the archive service";
    if (!GetArchiveManager()->Init()) return 0;
    error_ = "the archive \"data.pak\"";
    archive_ = GetArchiveManager()->Open(kArchive);
    if (!archive_) return 0;
    error_ = "the sound service";
    if (!GetSoundManager()->Init()) return 0;
    error_ = "the task scheduler";
    if (!GetTaskManager()->Init()) return 0;
    error_ = "the fades";
    if (!GetFadeManager()->Init()) return 0;
    GetTaskManager()->SetFrameHost(host_.get());
    error_ = "";
    return 1;
}

// In the reverse order of the start; each service's Term does nothing when it never started.
void CPlaySession::Stop() {
    if (!started_) return;
    GetTaskManager()->SetFrameHost(nullptr);
    if (archive_) GetArchiveManager()->Close(archive_);
    archive_ = nullptr;
    TermServices(); // the program's own shut-down, safe after the partial start made here
    GetContext()->Clear();
    plat::audio::SetDeviceFactory(nullptr);
    plat::clock::SetBackend(nullptr);
    gfx::SetSystemFactory(nullptr);
    host_.reset();
    window_.reset();
    DrainMessages();
    started_ = 0;
}

PlayResult CPlaySession::Play(IPadSource* pads, IFrameObserver* observer) {
    if (!started_ || !host_ || !pads) return PlayResult{};
    host_->Begin(pads, observer);
    GetContext()->Clear();
    // Every play draws from the shared generator's first number on, as the first play of a run
    // does, so that each play of a process replays alike.
    GetRand()->Seed(CRand::kDefaultSeed);
    CTaskManager* tasks = GetTaskManager();
    // Opens the play's first frame (polling its input); in a later play of the same session the
    // first frame is open already and its input, polled before the play, holds nothing.
    if (!tasks->IsFrameOpen() && !tasks->Frame()) return host_->End();
    PlayGame();
    PlayResult result = host_->End();
    result.resultEnded = GetContext()->GetCount() > 0 ? 1 : 0;
    return result;
}
