/*
 * Runs the game's frame loop inside a test, with a scripted or offscreen window, a null audio
 * device, test pads and a test clock. Start brings the services up and StartPlay adds the parts of
 * a play on top of them; StopPlay and Stop undo the two layers from the top down. Step drives each
 * frame: pad words go into the test input, the input service polls them, and the task manager's
 * frame step calls back into Host for the device and scene work. Host also keeps the frame's draw
 * calls, which LastDraws hands to the test.
 */
#include "support/play_harness.h"

#include "app/services.h"
#include "engine/core/task.h"
#include "engine/io/archive.h"
#include "engine/io/file.h"
#include "engine/io/input.h"
#include "engine/io/sound.h"
#include "engine/render/device.h"
#include "engine/render/fade.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "game/actors/hit_worker.h"
#include "game/actors/registries.h"
#include "game/stage/camera.h"
#include "game/stage/player_manager.h"
#include "platform/audio/audio.h"
#include "platform/gfx/gfx.h"

namespace testsupport {

namespace {

namespace pw = plat::window;
namespace gfx = plat::gfx;

// Logical buttons 0 to 7 of every pad read pad buttons 0 to 7 (sources 4 to 11), so each bit of
// a PlayerButton word is one pad button and any combination can be held; logical buttons 8 to 11
// read the centred stick's up direction, never held.
constexpr const char* kKeyIni =
    "[PAD0]\nUP=4\nDOWN=5\nLEFT=6\nRIGHT=7\nBUTTON0=8\nBUTTON1=9\nBUTTON2=10\nBUTTON3=11\n"
    "BUTTON4=0\nBUTTON5=0\nBUTTON6=0\nBUTTON7=0\n"
    "[PAD1]\nUP=4\nDOWN=5\nLEFT=6\nRIGHT=7\nBUTTON0=8\nBUTTON1=9\nBUTTON2=10\nBUTTON3=11\n"
    "BUTTON4=0\nBUTTON5=0\nBUTTON6=0\nBUTTON7=0\n"
    "[PAD2]\nUP=4\nDOWN=5\nLEFT=6\nRIGHT=7\nBUTTON0=8\nBUTTON1=9\nBUTTON2=10\nBUTTON3=11\n"
    "BUTTON4=0\nBUTTON5=0\nBUTTON6=0\nBUTTON7=0\n"
    "[PAD3]\nUP=4\nDOWN=5\nLEFT=6\nRIGHT=7\nBUTTON0=8\nBUTTON1=9\nBUTTON2=10\nBUTTON3=11\n"
    "BUTTON4=0\nBUTTON5=0\nBUTTON6=0\nBUTTON7=0\n";

// Bits 0 to 7 of a pad word are passed on; higher bits are ignored.
constexpr int kPadBits = 8;

// Runs before the window is made and after it is destroyed, so messages queued around one harness
// are not left for the next.
void DrainMessages() {
    pw::Message m;
    while (pw::PeekMessage(&m)) {
    }
}

// LastDraws returns a reference, so it needs an object that outlives the call when there is no
// host.
const std::vector<gfx::RecordedCall> kNoDraws;

} // namespace

// The frame step's services: device and scene around each frame. Input is polled by the harness
// itself just before each frame's updates, so a frame's updates see the word set for that frame.
class PlayHarness::Host final : public IFrameHost {
public:
    explicit Host(pw::Window* window, bool recording) : window_(window), recording_(recording) {}

    void DeviceBegin() override { GetDevice()->Begin(); }
    void SceneBegin() override { GetScene()->Begin(); }
    void InputPoll() override {}
    // On OpenGL rec is null and draws stays empty. When recording, the clear comes just before the
    // render, so draws holds only what this render issued, copied out of the device.
    void SceneRender() override {
        gfx::RecordingDevice* rec = recording_ ? gfx::AsRecording(GetDevice()->GetD3DDevice()) : nullptr;
        // Only the last frame's calls are kept, so a long play does not pile them up.
        if (rec) rec->ClearCalls();
        GetScene()->Render();
        if (rec) draws = rec->CallsOf(gfx::CallKind::DrawPrimitiveUP);
    }
    void DevicePresent() override { GetDevice()->Present(); }
    // Always reports a usable device, so the frame step finds no lost device to recover.
    DeviceState TestCooperativeLevel() override { return DeviceState::kOk; }
    int DeviceReset(int) override { return 1; }
    int IsWindowed() override { return 1; }
    pw::Window* GetHWND() override { return window_; }
    int GetDeviceHeight() override { return GetDevice()->GetHeight(); }
    void DrawFpsText(int, int, const char*) override {}

    std::vector<gfx::RecordedCall> draws;

private:
    pw::Window* window_;
    bool recording_;
};

// ---- Test player ---------------------------------------------------------------------------------

void TestPlayer::GetHitInfo(HitInfo& info) {
    // Cleared before the dead check, so a dead player reports neither a body nor an attack
    // whatever info held before.
    info.Clear();
    if (dead) return;
    if (bodyRadius > 0.0f) {
        info.body.kind = HitShapeCircle;
        info.body.centre = D3DXVECTOR2(x, y);
        info.body.radius = bodyRadius;
    }
    // Damage, flags and owner are filled in only together with an attack shape; a player with just
    // a body leaves them cleared.
    if (attackRadius > 0.0f) {
        info.attack.kind = HitShapeCircle;
        info.attack.centre = D3DXVECTOR2(x, y);
        info.attack.radius = attackRadius;
        info.damage = damage;
        info.flags = flags;
        info.owner = this;
    }
}

void TestPlayer::OnHitOther(const HitInfo&, const HitInfo&) { ++hitsGiven; }

void TestPlayer::OnHitBy(const HitInfo&, const HitInfo& attacker) {
    ++hitsTaken;
    // Keeps a copy, so a test can still read it after the attacker is gone; a later hit overwrites
    // it.
    lastAttacker = attacker;
}

// ---- Harness -------------------------------------------------------------------------------------

PlayHarness::PlayHarness(PlayOptions options) : options_(std::move(options)) {}

PlayHarness::~PlayHarness() { Stop(); }

int PlayHarness::Start() {
    if (started_) return 1;
    clockScope_.emplace(&clock_);
    // started_ is still 0 here and Stop would return at once, so a partial start is undone by
    // calling StopServices directly. From the next step on, Stop does the whole job.
    if (!StartServices()) {
        StopServices();
        clockScope_.reset();
        return 0;
    }
    started_ = 1;
    frame_ = 0;
    // Opens the first frame: nothing updates yet.
    if (!GetTaskManager()->Frame()) {
        Stop();
        return 0;
    }
    return 1;
}

void PlayHarness::Stop() {
    if (!started_) return;
    StopPlay();
    StopServices();
    clockScope_.reset();
    started_ = 0;
}

// Returns 0 at the first failure and leaves what already started for Start to undo. The graphics
// and audio factories are set before the device's Init, so that they are in place for whatever it
// opens.
int PlayHarness::StartServices() {
    UseHeadlessSdl();
    DrainMessages();
    const bool recording = options_.backend == RenderBackend::kRecording;
    if (recording) {
        gfx::SetSystemFactory([] { return gfx::CreateRecordingSystem(); });
        window_ = pw::Window::CreateScripted("play", 640, 480);
    } else {
        gfx::SetSystemFactory(nullptr);
        window_ = pw::Window::Create("play", 640, 480);
        if (window_) {
            window_->Show(); // the frame step waits while the device window is not the active one
            GetDevice()->SetDeviceWindow(window_.get());
        }
    }
    if (!window_) return 0;
    plat::audio::SetDeviceFactory([] { return plat::audio::Device::OpenNull(); });
    if (!GetDevice()->Init(CDeviceMode{})) return 0;
    if (!GetScene()->Init()) return 0;
    if (!GetTextureManager()->Init()) return 0;

    // The pads are attached before the input service starts on this test input.
    for (int i = 0; i < plat::input::kMaxPads; ++i) input_.AttachPad("play pad");
    dir_ = std::make_unique<TempDir>();
    const std::string keyIni = dir_->Write("key.ini", std::string(kKeyIni)).string();
    if (!GetInput()->Init(keyIni, window_.get(), [this] { return input_.CreateService(); })) return 0;

    if (!GetFileManager()->Init()) return 0;
    if (!GetArchiveManager()->Init()) return 0;
    if (!options_.archive.empty()) {
        archive_ = GetArchiveManager()->Open(options_.archive);
        if (!archive_) return 0;
    }
    if (!GetSoundManager()->Init()) return 0;
    if (!GetTaskManager()->Init()) return 0;
    if (!GetFadeManager()->Init()) return 0;
    host_ = std::make_unique<Host>(window_.get(), recording);
    GetTaskManager()->SetFrameHost(host_.get());
    return 1;
}

// In the reverse order of the start; each service's Term does nothing when it never started.
void PlayHarness::StopServices() {
    // The task manager holds a plain pointer to the host, so it is detached before the host is
    // destroyed.
    GetTaskManager()->SetFrameHost(nullptr);
    host_.reset();
    if (archive_) GetArchiveManager()->Close(archive_);
    archive_ = nullptr;
    TermServices(); // the program's own shut-down, safe after the partial start made here
    gfx::SetSystemFactory(nullptr);
    plat::audio::SetDeviceFactory(nullptr);
    // The window goes only after the services are shut down, because the device was running on it.
    window_.reset();
    dir_.reset();
    DrainMessages();
}

int PlayHarness::StartPlay() {
    if (!started_) return 0;
    if (playing_) return 1;
    savedRate_ = GetTaskManager()->GetFrameRate();
    GetTaskManager()->SetFrameRate(options_.frameRate);

    GetPlayerManager()->Start();
    if (options_.hero) GetPlayerManager()->Create(CPlayerManager::kTypeTarvost, 0);
    GetStageCamera()->Start();
    plainStage_ = nullptr;
    // A plain play never calls Create, as the first test already decides. A game play calls it and
    // falls back to the plain stage when it returns 0.
    if (options_.stage != PlayStage::kGame || !GetStageProxy()->Create(0)) {
        plainStage_ = new PlainStage;
        GetStageProxy()->Hold(plainStage_);
    }
    GetPlayerShotManager()->Start();
    GetEnemyManager()->Start();
    GetEnemyShotManager()->Start();
    GetEffectManager()->Start();
    GetHitWorker()->Start();
    GetStageProxy()->StartRunning();
    // Set before the step, so StopPlay still takes the parts down if that step fails.
    playing_ = 1;
    // Tasks registered in a frame first update in the next one: one step makes the parts live.
    return Step(1);
}

void PlayHarness::StopPlay() {
    if (!playing_) return;
    GetStageProxy()->StopRunning();
    GetHitWorker()->Stop();
    GetEffectManager()->Stop();
    GetEnemyShotManager()->Stop();
    GetEnemyManager()->Stop();
    GetPlayerShotManager()->Stop();
    GetStageProxy()->Release();
    // The proxy was handed the stage, so the harness only forgets its pointer and never deletes
    // it.
    plainStage_ = nullptr;
    GetStageCamera()->Stop();
    GetPlayerManager()->Stop();
    GetTaskManager()->SetFrameRate(savedRate_);
    playing_ = 0;
}

void PlayHarness::ApplyPads() {
    for (int pad = 0; pad < plat::input::kMaxPads; ++pad) {
        // A waiting script word wins over the held one and is used up by the frame. With script
        // {1, 3} and held 0, three frames see 1, 3 and 0.
        unsigned word = held_[pad];
        if (!script_[pad].empty()) {
            word = script_[pad].front();
            script_[pad].pop_front();
        }
        // Every button is written each frame, so a cleared bit releases its button: 0x11 presses
        // buttons 0 and 4 and releases the other six.
        for (int bit = 0; bit < kPadBits; ++bit) input_.SetPadButton(pad, bit, (word >> bit) & 1u);
    }
}

// The pads are set before the poll and the poll runs before the updates, so a word takes effect in
// its own frame. The count includes the step made by StartPlay but not the frame opened by Start:
// after Start, StartPlay and Step(10), GetFrame gives 11.
int PlayHarness::Step(int frames) {
    if (!started_) return 0;
    for (int i = 0; i < frames; ++i) {
        ApplyPads();
        GetInput()->Poll();
        ++frame_;
        if (!GetTaskManager()->Frame()) return 0;
    }
    return 1;
}

// Leaves a running script alone, so the held word shows only once the script's words are used up.
// A pad out of range is ignored.
void PlayHarness::HoldPad(int pad, unsigned word) {
    if (pad < 0 || pad >= plat::input::kMaxPads) return;
    held_[pad] = word;
}

// Replaces whatever was left of an earlier script. An empty list simply releases the pad from the
// next frame on.
void PlayHarness::ScriptPad(int pad, std::vector<unsigned> words) {
    if (pad < 0 || pad >= plat::input::kMaxPads) return;
    held_[pad] = 0;
    script_[pad].assign(words.begin(), words.end());
}

TestPlayer* PlayHarness::AddPlayer(int index, float x, float y) {
    auto* player = new TestPlayer(index, x, y);
    // When the manager refuses the player, it is still owned here and must be deleted.
    if (!GetPlayerManager()->Add(player)) {
        delete player;
        return nullptr;
    }
    return player;
}

// The reference points into the host: its contents change with each rendered frame, and it dies
// with the host when the services stop.
const std::vector<gfx::RecordedCall>& PlayHarness::LastDraws() const { return host_ ? host_->draws : kNoDraws; }

gfx::RecordingDevice* PlayHarness::Recording() const {
    if (!started_ || options_.backend != RenderBackend::kRecording) return nullptr;
    return gfx::AsRecording(GetDevice()->GetD3DDevice());
}

} // namespace testsupport
