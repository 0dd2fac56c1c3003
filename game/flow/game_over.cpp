/*
 * Drives one closing screen as a three-state machine that advances one step per Update call. The
 * constructor creates the sprites, starts the music and registers the task, but Update does
 * nothing until Init sets alive_; Update clears it again once the fade-out is over. counter_ goes
 * back to 0 at every state change, and in the two picture states that 0 is the cue to start a
 * transition. The backgrounds share one alpha, while animation_ runs on across the states and
 * picks which of them is visible.
 */
#include "game/flow/game_over.h"

#include "engine/core/interpolate.h"
#include "engine/io/sound.h"
#include "engine/render/device.h"
#include "game/flow/screen_input.h"
#include "game/flow/screen_sprite.h"

namespace {
constexpr int kPriority = 0;
constexpr float kBackgroundDepth = 0.5f;
constexpr float kPictureDepth = 0.25f;
constexpr int kOpaque = 255;
constexpr const char* kBackgroundImages[CGameOver::kBackgrounds] = {
    "title\\back00.bmp", "title\\back01.bmp", "title\\back02.bmp"};
} // namespace

const char* CGameOver::GetBackgroundImage(int i) { return kBackgroundImages[i]; }

CGameOver::CGameOver() {
    const float cx = static_cast<float>(GetDevice()->GetWidth() / 2);
    const float cy = static_cast<float>(GetDevice()->GetHeight() / 2);
    for (int i = 0; i < kBackgrounds; ++i) {
        CreateScreenSprite(&backgrounds_[i], kBackgroundImages[i], kBackgroundDepth);
        CentreOnTexture(&backgrounds_[i], cx, cy);
        backgrounds_[i].SetTransitionLength(kFadeFrames);
    }
    CreateScreenSprite(&picture_, kPicture, kPictureDepth);
    CentreOnTexture(&picture_, cx, cy);
    picture_.SetTransitionLength(kFadeFrames);
    SetTransitionDirection(&picture_, TransitionDirection::kRight);

    music_ = GetSoundManager()->Load(kMusic);
    PlaySound(music_, 0);
    GetTaskManager()->Register(this, kPriority);
}

CGameOver::~CGameOver() {
    // Leaves the task list before anything is released, so no Update can reach a released sprite.
    GetTaskManager()->Unregister(this);
    GetSoundManager()->Release(music_);
    for (CSpriteGx& background : backgrounds_) background.Release();
    picture_.Release();
}

void CGameOver::Init() {
    alive_ = 1;
    state_ = State::kBackgroundIn;
    counter_ = 0;
}

// Hidden backgrounds get the alpha too, so the one shown next continues at the same fade level.
void CGameOver::SetBackgroundAlpha(int alpha) {
    const CColor colour(kOpaque, kOpaque, kOpaque, static_cast<unsigned>(alpha));
    for (CSpriteGx& background : backgrounds_) background.SetColour(&colour);
}

void CGameOver::Update() {
    if (!alive_) return;
    switch (state_) {
    case State::kBackgroundIn:
        ++counter_;
        SetBackgroundAlpha(StepLerpInt(0, kOpaque, counter_, backgrounds_[0].GetTransitionLength()));
        if (counter_ >= backgrounds_[0].GetTransitionLength()) {
            state_ = State::kPicture;
            counter_ = 0;
        }
        break;
    case State::kPicture:
        if (counter_ == 0) StartTransition(&picture_, Transition::kGradientAppear);
        ++counter_;
        // A press made while the picture is still appearing has no effect.
        if (!picture_.IsInTransition() && IsScreenPressed(ScreenButton::kDecide)) {
            state_ = State::kLeaving;
            counter_ = 0;
        }
        break;
    case State::kLeaving:
        if (counter_ == 0) {
            SetTransitionDirection(&picture_, TransitionDirection::kUniform);
            StartTransition(&picture_, Transition::kGradientDisappear);
        }
        ++counter_;
        // Uses the same 50 frames as the picture's own transition, so both fade out together.
        SetBackgroundAlpha(StepLerpInt(kOpaque, 0, counter_, kFadeFrames));
        if (counter_ >= kFadeFrames) alive_ = 0;
        break;
    }

    // Counted before use, so the first turn is one frame short: values 1 to 3 show picture 0, 4 to
    // 7 picture 1, 8 to 11 picture 2, and 12 wraps to picture 0.
    ++animation_;
    const int shown = (animation_ / kBackgroundFrames) % kBackgrounds;
    for (int i = 0; i < kBackgrounds; ++i) {
        if (i == shown) backgrounds_[i].Show();
        else backgrounds_[i].Hide();
    }
}
