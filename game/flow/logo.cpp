/*
 * Takes one sprite through appearing, holding and disappearing, one step per Update once Init has
 * set alive_. The sprite's transition decides how long the first and last states take; counter_
 * times only the hold. Elsewhere counter_ marks a state's first frame.
 */
#include "game/flow/logo.h"

#include "engine/render/device.h"
#include "game/flow/screen_sprite.h"

namespace {
constexpr int kPriority = 0;
constexpr float kDepth = 0.0f;
} // namespace

CLogo::CLogo() {
    CreateScreenSprite(&logo_, kImage, kDepth);
    CentreOnTexture(&logo_, static_cast<float>(GetDevice()->GetWidth() / 2),
                    static_cast<float>(GetDevice()->GetHeight() / 2));
    logo_.SetTransitionLength(kFadeFrames);
    GetTaskManager()->Register(this, kPriority);
}

CLogo::~CLogo() {
    GetTaskManager()->Unregister(this);
    logo_.Release();
}

void CLogo::Init() {
    alive_ = 1;
    state_ = State::kAppearing;
    counter_ = 0;
}

void CLogo::Update() {
    if (!alive_) return;
    switch (state_) {
    case State::kAppearing:
        if (counter_ == 0) StartTransition(&logo_, Transition::kGradientAppear);
        // Asked after the start above, or the state would end in its first frame. Counting moves
        // counter_ off 0, so the transition is not started again.
        if (logo_.IsInTransition()) {
            ++counter_;
        } else {
            state_ = State::kShowing;
            counter_ = 0;
        }
        break;
    case State::kShowing:
        if (++counter_ >= kHoldFrames) {
            state_ = State::kDisappearing;
            counter_ = 0;
        }
        break;
    case State::kDisappearing:
        if (counter_ == 0) StartTransition(&logo_, Transition::kGradientDisappear);
        if (logo_.IsInTransition()) ++counter_;
        else alive_ = 0;
        break;
    }
}
