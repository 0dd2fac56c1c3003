#include "game/flow/title.h"

#include "engine/io/sound.h"
#include "engine/render/device.h"
#include "engine/render/fade.h"
#include "game/flow/screen_input.h"
#include "game/flow/screen_loop.h"
#include "game/flow/screen_sprite.h"

namespace {

constexpr int kPriority = 0;
constexpr float kTitleDepth = 0.5f;
constexpr float kLineDepth = 1.0f;
constexpr float kMenuDepth = 0.25f;
constexpr float kCursorDepth = 0.1f;

constexpr const char* kLineImages[CTitle::kLineCount] = {
    "title\\line_01.bmp", "title\\line_02.bmp", "title\\line_03.bmp", "title\\line_04.bmp", "title\\line_05.bmp",
    "title\\line_06.bmp", "title\\line_07.bmp", "title\\line_08.bmp", "title\\line_09.bmp", "title\\line_10.bmp",
    "title\\line_11.bmp", "title\\line_12.bmp", "title\\line_13.bmp", "title\\line_14.bmp", "title\\line_15.bmp",
    "title\\line_16.bmp", "title\\line_17.bmp", "title\\line_18.bmp", "title\\line_19.bmp",
};

// The wipe of a picture: its length, its direction and one strip per 32 pixels of its width.
void SetWipe(CSpriteGx* sprite, TransitionDirection direction) {
    sprite->SetTransitionLength(CTitle::kWipeLength);
    SetTransitionDirection(sprite, direction);
    sprite->SetStripCount(static_cast<int>(sprite->GetWidth()) / CTitle::kStripWidth);
}

} // namespace

const char* CTitle::GetLineImage(int i) { return kLineImages[i]; }

CTitle::CTitle() {
    const float cx = static_cast<float>(GetDevice()->GetWidth() / 2);
    const float cy = static_cast<float>(GetDevice()->GetHeight() / 2);

    CreateScreenSprite(&title_, kTitleImage, kTitleDepth);
    CentreOnTexture(&title_, cx, cy);
    SetWipe(&title_, TransitionDirection::kRight);

    for (int i = 0; i < kLineCount; ++i) {
        CSpriteGx* line = &lines_[i];
        CreateScreenSprite(line, kLineImages[i], kLineDepth);
        CentreOnTexture(line, cx, cy);
        // Each picture is stretched over the whole screen.
        line->SetSize(static_cast<float>(GetDevice()->GetWidth()), static_cast<float>(GetDevice()->GetHeight()));
    }

    CreateScreenSprite(&menu_, kMenuImage, kMenuDepth);
    CentreOnTexture(&menu_, cx, static_cast<float>(kMenuY));
    SetWipe(&menu_, TransitionDirection::kDown);

    // The cursor shows one square cell of its strip at a time.
    CreateScreenSprite(&cursor_, kCursorImage, kCursorDepth);
    const int h = cursor_.GetTextureHeight();
    cursor_.SetSize(static_cast<float>(h), static_cast<float>(h));
    cursor_.SetCenter(h / 2, h / 2);
    cursor_.SetPosition(static_cast<float>(kCursorX), static_cast<float>(kCursorY[kStart]));
    cursor_.SetTransitionLength(kWipeLength);

    CSoundManager* sounds = GetSoundManager();
    change_ = sounds->Load(kChangeSound);
    decide_ = sounds->Load(kDecideSound);
    titleSound_ = sounds->Load(kTitleSound);
    fade_ = GetFadeManager()->GetDefaultFade();
    GetTaskManager()->Register(this, kPriority);
    PlaySound(titleSound_, 0);
}

CTitle::~CTitle() {
    GetTaskManager()->Unregister(this);
    CSoundManager* sounds = GetSoundManager();
    sounds->Release(change_);
    sounds->Release(decide_);
    sounds->Release(titleSound_);
    cursor_.Release();
    menu_.Release();
    for (CSpriteGx& line : lines_) line.Release();
    title_.Release();
}

int CTitle::Run() {
    int result = kEnded;
    animating_ = 1;

    // The entrance: the fade from black, then the title's, the menu's and the cursor's wipes in
    // turn. Input is not read until all have ended.
    int running = 1;
    if (fade_) {
        fade_->FadeInWait();
        running = fade_->IsFadingIn() ? 0 : 1;
    }
    if (running) {
        StartTransition(&title_, Transition::kSoftWipeAppear);
        running = WaitForTransition(&title_);
    }
    if (running) {
        StartTransition(&menu_, Transition::kSoftWipeAppear);
        running = WaitForTransition(&menu_);
    }
    if (running) {
        cursorActive_ = 1;
        StartTransition(&cursor_, Transition::kGradientAppear);
        running = WaitForTransition(&cursor_);
    }

    while (running && GetTaskManager()->Frame()) {
        if (IsScreenPressed(ScreenButton::kDecide)) {
            result = selected_;
            PlaySound(decide_, 0);
            break;
        }
        // Up and down in the same frame cancel out.
        if (IsScreenStep(ScreenButton::kUp)) Step(-1);
        if (IsScreenStep(ScreenButton::kDown)) Step(1);
    }

    if (fade_) fade_->FadeOutWait();
    return result;
}

void CTitle::Step(int delta) {
    selected_ = (selected_ + delta + kItems) % kItems;
    PlaySound(change_, 0);
}

void CTitle::Update() {
    if (animating_) {
        ++lineCounter_;
        const int shown = (lineCounter_ / kLineFrames) % kLineCount;
        for (int i = 0; i < kLineCount; ++i) {
            if (i == shown) lines_[i].Show();
            else lines_[i].Hide();
        }
    }
    if (cursorActive_) {
        ++cursorCounter_;
        cursor_.SetPosition(static_cast<float>(kCursorX), static_cast<float>(kCursorY[selected_]));
        // The strip's cells are as wide as it is tall; an image narrower than it is tall, or none
        // at all, has no cell to pick.
        const int h = cursor_.GetTextureHeight();
        const int cells = h > 0 ? cursor_.GetTextureWidth() / h : 0;
        if (cells > 0) {
            const int f = (cursorCounter_ / kCursorFrames) % cells;
            cursor_.SetSourceRect(f * h, 0, (f + 1) * h, h);
        }
    }
}
