#pragma once
// The play harness: a play run in real frames with no display, no sound card and no real time.
//
// Start brings the engine services up headless: the one graphics device on the recording backend
// (or OpenGL on SDL's offscreen driver), the null sound sink, the input service on the test input
// backend with four pads, the scene, textures, files (and an archive, if asked), sounds, tasks and
// fades, on a test clock, so the frame pacing never waits. StartPlay starts a play's parts in the
// game routine's order (player manager [and the hero], camera, stage, the player-shot, enemy,
// enemy-shot and effect registries, the hit worker; then the stage runs) and StopPlay stops them in
// the reverse order, without the fades the game shows around a play. Step runs frame steps: every
// task updates, draws, and the scene renders.
//
// Pads are driven by words of PlayerButton bits (up, down, left, right, buttons 0 to 3), either
// held until changed or scripted frame by frame; the updates of a frame see that frame's word.
//
// Example:
//
//     testsupport::PlayHarness play;                      // recording backend, plain stage
//     ASSERT_EQ(play.Start(), 1);
//     ASSERT_EQ(play.StartPlay(), 1);
//     testsupport::TestPlayer* player = play.AddPlayer(0, 320.0f, 240.0f);
//     auto* bullet = new CEnemyShot(0);                   // registers itself
//     bullet->SetPosition(D3DXVECTOR2(320.0f, 200.0f));
//     bullet->Add(new CMoveGo(D3DXVECTOR2(0.0f, 4.0f), -1));
//     play.ScriptPad(0, {PadRight, PadRight | PadButton0});
//     ASSERT_EQ(play.Step(10), 1);
//     EXPECT_EQ(player->hitsTaken, 1);
//     play.StopPlay();                                    // deletes what is still registered
//
// The harness owns the services for its lifetime (one harness at a time); its destructor stops
// the play and the services if the test did not.
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "game/actors/player.h"
#include "game/stage/stage.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "support/render_fixture.h"
#include "support/support.h"

class CArchive;

namespace testsupport {

// The priorities of the task's live (registered, not unregistered) entries in the scheduler:
// {10} for a part of a play that registered once at priority 10.
inline std::vector<int> LivePriorities(const ITask* task) {
    std::vector<int> priorities;
    for (const CTaskEntry& e : GetTaskManager()->GetEntries()) {
        if (e.task == task && !e.dead) priorities.push_back(e.priority);
    }
    return priorities;
}

// The vertices a recorded draw call was given.
template <class V>
std::vector<V> DrawnVertices(const plat::gfx::RecordedCall& call) {
    std::vector<V> v(call.bytes.size() / sizeof(V));
    if (!v.empty()) std::memcpy(v.data(), call.bytes.data(), v.size() * sizeof(V));
    return v;
}

// A stage with the default area tests and plain flags: the quiet stage of a play that spawns
// nothing by itself.
class PlainStage : public IStage {
public:
    void StartRunning() override {
        running = 1;
        started = 1;
    }
    void StopRunning() override { running = 0; }
    int IsRunning() override { return running; }
    int IsStarted() override { return started; }
    int IsCleared() override { return cleared; }
    void SetCleared(int flag) override { cleared = flag; }
    void FreezeLoop() override { frozen = 1; }

    int running = 0;
    int started = 0;
    int cleared = 0;
    int frozen = 0;
};

// A player standing where the test puts it: its body is a circle of `bodyRadius` at (x, y) (none
// while bodyRadius <= 0), its attack one of `attackRadius` (none while <= 0) with `damage` and
// `flags`. It counts and keeps what reached it. The player manager owns it.
class TestPlayer : public IPlayer {
public:
    TestPlayer(int index, float px, float py) : x(px), y(py), index_(index) {}

    void GetHitInfo(HitInfo& info) override;
    void OnHitOther(const HitInfo& mine, const HitInfo& other) override;
    void OnHitBy(const HitInfo& mine, const HitInfo& attacker) override;
    int GetPlayerIndex() override { return index_; }
    float GetX() override { return x; }
    float GetY() override { return y; }
    int GetScore() override { return score; }
    void AddScore(int points) override {
        if (!locked) score += points;
    }
    int GetBonus() override { return bonus; }
    void AddBonus(int points) override { bonus += points; }
    int IsScoreLocked() override { return locked; }
    void SetScoreLock(int lock) override { locked = lock; }
    void Leave() override { left = 1; }
    int IsDead() override { return dead; }

    float x, y;
    float bodyRadius = 8.0f;
    float attackRadius = 0.0f;
    int damage = 0;
    int flags = 0;
    int score = 0, bonus = 0, locked = 0, left = 0, dead = 0;
    int hitsTaken = 0;  // OnHitBy calls
    int hitsGiven = 0;  // OnHitOther calls
    HitInfo lastAttacker{};

private:
    int index_;
};

// Which stage a play holds.
enum class PlayStage {
    kPlain, // a PlainStage
    kGame,  // the game's stage, or a PlainStage while it cannot be made
};

// What a harness starts: PlayOptions().OpenGl().Hero()...
struct PlayOptions {
    PlayOptions& OpenGl() {
        backend = RenderBackend::kOpenGl;
        return *this;
    }
    // StartPlay creates the hero as player 0, as the game does.
    PlayOptions& Hero() {
        hero = true;
        return *this;
    }
    PlayOptions& GameStage() {
        stage = PlayStage::kGame;
        return *this;
    }
    // A data archive opened for the files of the play (a path; empty: none).
    PlayOptions& Archive(std::string path) {
        archive = std::move(path);
        return *this;
    }

    RenderBackend backend = RenderBackend::kRecording;
    bool hero = false;
    PlayStage stage = PlayStage::kPlain;
    std::string archive;
    int frameRate = 50; // the rate of a play
};

class PlayHarness {
public:
    explicit PlayHarness(PlayOptions options = {});
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // Starts the services and opens the first frame; 1 on success (on failure what was started is
    // stopped again).
    int Start();
    // Stops the play if it runs, then the services.
    void Stop();

    // Starts a play's parts and steps one frame, so that they are live when it returns; 1 on
    // success. StopPlay stops them (each registry deleting what is still registered) and puts the
    // frame rate back.
    int StartPlay();
    void StopPlay();
    int IsPlaying() const { return playing_; }

    // Runs frame steps; 1 when every step went on (0: a quit, or the device could not be reset).
    int Step(int frames = 1);
    // Frames stepped since Start.
    int GetFrame() const { return frame_; }

    // Holds pad 0 to 3 in this state from the next frame on.
    void HoldPad(int pad, unsigned word);
    // The i-th word is the pad's state in the i-th frame stepped from now; after the last word
    // the pad holds 0.
    void ScriptPad(int pad, std::vector<unsigned> words);

    // A TestPlayer at (x, y) given to the player manager; null when the index is taken.
    TestPlayer* AddPlayer(int index, float x, float y);

    // The stage the play holds when it is the plain one, else null.
    PlainStage* GetPlainStage() const { return plainStage_; }
    // The draw calls of the last frame rendered (recording backend; empty on OpenGL).
    const std::vector<plat::gfx::RecordedCall>& LastDraws() const;
    // The recording device (recording backend; null on OpenGL).
    plat::gfx::RecordingDevice* Recording() const;
    plat::clock::TestClock& Clock() { return clock_; }
    plat::input::TestInput& Input() { return input_; }
    plat::window::Window* Window() const { return window_.get(); }

private:
    class Host;
    int StartServices();
    void StopServices();
    void ApplyPads();

    PlayOptions options_;
    plat::clock::TestClock clock_;
    std::optional<plat::clock::ScopedBackend> clockScope_;
    plat::input::TestInput input_;
    std::unique_ptr<plat::window::Window> window_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<TempDir> dir_;
    CArchive* archive_ = nullptr; // opened for the play's files
    unsigned held_[plat::input::kMaxPads] = {};
    std::deque<unsigned> script_[plat::input::kMaxPads];
    int started_ = 0;
    int playing_ = 0;
    int savedRate_ = 0;
    int frame_ = 0;
    PlainStage* plainStage_ = nullptr;
};

} // namespace testsupport
