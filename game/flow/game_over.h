#pragma once
// The game-over screen, shown after every player was out: an animated background fades in, the
// game-over picture appears and waits for the decision button, then everything fades out. Its
// music plays once.
#include "engine/core/task.h"
#include "engine/render/sprite_gx.h"

class ISound;

class CGameOver : public ITask {
public:
    static constexpr int kBackgrounds = 3;
    static constexpr int kFadeFrames = 50;
    static constexpr int kBackgroundFrames = 4; // each background picture stays four frames
    static constexpr const char* kPicture = "title\\gameover.bmp";
    static constexpr const char* kMusic = "bgm\\gameover.ogg";

    // Builds the sprites, starts the music once and registers the screen at priority 0.
    CGameOver();
    ~CGameOver() override;
    CGameOver(const CGameOver&) = delete;
    CGameOver& operator=(const CGameOver&) = delete;

    void Init();
    int IsAlive() const { return alive_; }
    void Update() override;

    // Read-only views for tests.
    int GetState() const { return static_cast<int>(state_); }
    const CSpriteGx& GetBackground(int i) const { return backgrounds_[i]; }
    const CSpriteGx& GetPicture() const { return picture_; }
    static const char* GetBackgroundImage(int i);

private:
    enum class State : int { kBackgroundIn, kPicture, kLeaving };

    void SetBackgroundAlpha(int alpha);

    int alive_ = 0;
    State state_ = State::kBackgroundIn;
    int counter_ = 0;
    int animation_ = 0;
    CSpriteGx backgrounds_[kBackgrounds];
    CSpriteGx picture_;
    ISound* music_ = nullptr;
};
