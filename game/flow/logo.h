#pragma once
// The logo screen, shown once per run before the first title: the logo fades in for a second,
// stays for two and fades out for one. No key shortens it.
#include "engine/core/task.h"
#include "engine/render/sprite_gx.h"

class CLogo : public ITask {
public:
    static constexpr const char* kImage = "title\\logo.bmp";
    static constexpr int kFadeFrames = 60;
    static constexpr int kHoldFrames = 120;

    // Sets the logo up (hidden, centred on the screen) and registers the screen at priority 0.
    CLogo();
    ~CLogo() override;
    CLogo(const CLogo&) = delete;
    CLogo& operator=(const CLogo&) = delete;

    void Init();
    int IsAlive() const { return alive_; }
    void Update() override;

    const CSpriteGx& GetLogo() const { return logo_; }

private:
    enum class State : int { kAppearing, kShowing, kDisappearing };

    int alive_ = 0;
    State state_ = State::kAppearing;
    int counter_ = 0;
    CSpriteGx logo_;
};
