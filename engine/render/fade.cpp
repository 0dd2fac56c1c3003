/*
 * Draws full-screen transitions of three kinds: a plain coloured rectangle, a field of moving
 * streaks, and a texture-target image stretched over the screen. Each is a task whose CFadeClock
 * counts frames and turns its state into an alpha or strength, which Draw applies to the colours
 * it queues. Clock state 0 draws nothing, 1 draws at full strength, 2 falls towards 0 and 3 rises
 * towards 1. CFadeManager owns the fades it makes and deletes them in Remove or Term, while a fade
 * destroyed elsewhere takes itself out through Forget.
 */
#include "engine/render/fade.h"

#include <new>

#include "engine/core/rand.h"
#include "engine/render/device.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"

namespace {

constexpr int kFadePriority = 0;

// The alpha is the top byte of the packed colour.
int AlphaOf(const CColor& c) { return static_cast<int>(c.color >> 24); }

// Replaces the alpha byte and keeps the other three: 0xFF102030 with alpha 128 becomes 0x80102030.
// Only the low eight bits of alpha are used, so 256 would wrap to 0.
CColor WithAlpha(const CColor& c, int alpha) {
    return CColor((c.color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24));
}

// Int(n) of the shared generator for a count that is never negative here.
int RandInt(int n) { return n > 0 ? static_cast<int>(GetRand()->Int(static_cast<uint32_t>(n))) : 0; }

CRect ScreenRect() {
    const CDevice* device = GetDevice();
    return CRect(0, 0, device->GetWidth(), device->GetHeight());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// IFade

IFade::~IFade() = default;

// Blocks the caller while running whole task frames until the fade has finished. A false result
// from Frame ends the wait early, possibly with the fade still under way.
void IFade::FadeInWait() {
    FadeIn();
    while (IsFadingIn()) {
        if (!GetTaskManager()->Frame()) break;
    }
}

void IFade::FadeOutWait() {
    FadeOut();
    while (IsFadingOut()) {
        if (!GetTaskManager()->Frame()) break;
    }
}

// ---------------------------------------------------------------------------------------------
// CFadeClock

void CFadeClock::Step() {
    // Counting comes before the comparison, so from counter 0 with 30 frames the 30th step ends
    // the fade. In states 0 and 1 the counter advances without effect.
    ++counter;
    if (counter < frames) return;
    if (state == 2) {
        Set(0);
    } else if (state == 3) {
        Set(1);
    }
}

// Multiplies before dividing, because counter / frames alone would truncate to 0 in integers. With
// alpha 255, 30 frames and counter 10, state 2 gives 255 * 20 / 30 = 170 and state 3 gives 85.
int CFadeClock::ScaleAlpha(int alpha) const {
    switch (state) {
    case 1:
        return alpha;
    case 2:
        // The fade states are entered only with a positive frame count; the guard keeps a
        // cleared clock from dividing by zero all the same.
        return frames > 0 ? alpha * (frames - counter) / frames : 0;
    case 3:
        // Without a frame count the answer is the value this fade ends on, full alpha, just as
        // state 2 answers 0.
        return frames > 0 ? alpha * counter / frames : alpha;
    default:
        return 0;
    }
}

// The same curve as ScaleAlpha on a scale of 0 to 1, for a caller that has several alphas to
// scale.
float CFadeClock::Strength() const {
    switch (state) {
    case 1:
        return 1.0f;
    case 2:
        return frames > 0 ? static_cast<float>(frames - counter) / static_cast<float>(frames) : 0.0f;
    case 3:
        return frames > 0 ? static_cast<float>(counter) / static_cast<float>(frames) : 1.0f;
    default:
        return 0.0f;
    }
}

// ---------------------------------------------------------------------------------------------
// CFade

CFade::CFade() { Clear(); }

// The owner is told last. When the manager itself is deleting the fade, it has already left the
// set and Forget finds nothing to erase.
CFade::~CFade() {
    Release();
    if (owner_) owner_->Forget(this);
}

// Leaves owner_ alone, so a released fade still belongs to its manager.
void CFade::Clear() {
    created_ = 0;
    depth_ = 0.0f;
    color_ = CColor();
    clock_.Clear();
    screenTaken_ = 0;
    screen_ = CRect();
}

int CFade::Create(int frames, float depth, const CColor& color) {
    created_ = 1;
    clock_.frames = frames;
    depth_ = depth;
    color_ = color;
    GetTaskManager()->Register(this, kFadePriority);
    return 1;
}

void CFade::Release() {
    if (!created_) return;
    GetTaskManager()->Unregister(this);
    Clear();
}

int CFade::GetDrawAlpha() const { return clock_.ScaleAlpha(AlphaOf(color_)); }

void CFade::Draw() {
    // The rectangle is taken at the first Draw, even in state 0, and kept until Clear.
    if (!screenTaken_) {
        screen_ = ScreenRect();
        screenTaken_ = 1;
    }
    if (clock_.state == 0) return;
    CSprite2D* sprite = GetScene()->CreateSprite2D(depth_);
    if (!sprite) return;
    const CColor color = WithAlpha(color_, GetDrawAlpha());
    const CRect source;
    sprite->AddRectInt(&screen_, depth_, &color, &source);
}

// ---------------------------------------------------------------------------------------------
// CFadeNoise

CFadeNoise::CFadeNoise() { Clear(); }

CFadeNoise::~CFadeNoise() {
    Release();
    if (owner_) owner_->Forget(this);
}

void CFadeNoise::Clear() {
    created_ = 0;
    depth_ = 0.0f;
    color_ = CColor();
    clock_.Clear();
    streaks_.clear();
}

// Places a streak at random, from fully left of the screen up to the right edge. The length must
// already be set: for width 640 and length 400, x is RandInt(1040) - 400.
void CFadeNoise::Restart(CFadeStreak& streak, int width, int height) {
    streak.x = RandInt(width + streak.length) - streak.length;
    streak.y = RandInt(height);
}

int CFadeNoise::Create(int frames, float depth, const CColor& color) {
    created_ = 1;
    clock_.frames = frames;
    depth_ = depth;
    color_ = color;

    const CRect screen = ScreenRect();
    const int alpha = AlphaOf(color);
    streaks_.assign(kStreakCount, CFadeStreak());
    CRand* rand = GetRand();
    for (int i = 0; i < kStreakCount; ++i) {
        CFadeStreak& s = streaks_[static_cast<size_t>(i)];
        s.speed = kSpeed;
        // The last kWhiteStreaks entries are white and longer, starting at 400 pixels instead of
        // 100.
        const bool white = i >= kStreakCount - kWhiteStreaks;
        s.length = white ? RandInt(100) + 400 : RandInt(400) + 100;
        const CColor base = white ? CColor(255, 255, 255, 0) : color;
        // The left end is dim and the right end bright. If both draws gave 0.125 with alpha 200,
        // they would be 25 and 175. White streaks use the alpha of the fade colour too, as the 0
        // in their base is replaced.
        const int startAlpha = static_cast<int>(rand->Real(0.25f) * alpha);
        const int endAlpha = static_cast<int>((rand->Real(0.25f) + 0.75) * alpha);
        s.start = WithAlpha(base, startAlpha);
        s.end = WithAlpha(base, endAlpha);
        Restart(s, screen.right, screen.bottom);
    }
    GetTaskManager()->Register(this, kFadePriority);
    return 1;
}

void CFadeNoise::Release() {
    if (!created_) return;
    GetTaskManager()->Unregister(this);
    Clear();
}

void CFadeNoise::Update() {
    clock_.Step();
    // The clock is stepped first, so the update that reaches state 0 no longer moves the streaks.
    if (clock_.state == 0) return;
    const CRect screen = ScreenRect();
    for (CFadeStreak& s : streaks_) {
        s.x += s.speed;
        // x is the left end, so a streak is replaced only once its whole length has passed the
        // right edge.
        if (s.x > screen.right) Restart(s, screen.right, screen.bottom);
    }
}

void CFadeNoise::Draw() {
    const float strength = clock_.Strength();
    if (!(strength > 0.0f) || streaks_.empty()) return;
    CLine2D* line = GetScene()->CreateLine2D(depth_);
    if (!line) return;
    for (const CFadeStreak& s : streaks_) {
        const D3DXVECTOR3 left(static_cast<float>(s.x), static_cast<float>(s.y), depth_);
        const D3DXVECTOR3 right(static_cast<float>(s.x + s.length), static_cast<float>(s.y), depth_);
        // Scales a copy; the stored alphas must stay intact, or the fading would compound from
        // frame to frame.
        const CColor startColor = WithAlpha(s.start, static_cast<int>(AlphaOf(s.start) * strength));
        const CColor endColor = WithAlpha(s.end, static_cast<int>(AlphaOf(s.end) * strength));
        line->AddVertex(&left, &startColor);
        line->AddVertex(&right, &endColor);
    }
    // Additive blending can only brighten the picture, so with a black fade colour just the white
    // streaks show.
    line->SetBlend(kBlendAdd);
}

// ---------------------------------------------------------------------------------------------
// CFadeTarget

CFadeTarget::CFadeTarget() { Clear(); }

CFadeTarget::~CFadeTarget() {
    Release();
    if (owner_) owner_->Forget(this);
}

// Drops the snapshot pointer without giving its reference back, so Release has to do that first.
void CFadeTarget::Clear() {
    created_ = 0;
    depth_ = 0.0f;
    snapshot_ = nullptr;
    clock_.Clear();
    screenTaken_ = 0;
    screen_ = CRect();
}

int CFadeTarget::Create(int frames, float depth) {
    created_ = 1;
    clock_.frames = frames;
    depth_ = depth;
    // A null target does not fail the creation: the clock can still run, and Draw queues nothing.
    snapshot_ = GetTextureManager()->CreateTextureTarget();
    GetTaskManager()->Register(this, kFadePriority);
    return 1;
}

void CFadeTarget::Release() {
    if (!created_) return;
    GetTaskManager()->Unregister(this);
    GetTextureManager()->Release(snapshot_);
    Clear();
}

void CFadeTarget::Draw() {
    if (!screenTaken_) {
        screen_ = ScreenRect();
        screenTaken_ = 1;
    }
    if (clock_.state == 0 || !snapshot_) return;
    CSprite2D* sprite = GetScene()->CreateSprite2D(depth_);
    if (!sprite) return;
    // White leaves the image's colours unchanged when they are multiplied; only the alpha carries
    // the fade.
    const CColor color(255, 255, 255, static_cast<unsigned int>(clock_.ScaleAlpha(255)));
    const CRect source(0, 0, snapshot_->GetWidth(), snapshot_->GetHeight());
    sprite->SetTexture(snapshot_);
    sprite->AddRectInt(&screen_, depth_, &color, &source);
}

// ---------------------------------------------------------------------------------------------
// CFadeManager

CFadeManager::CFadeManager() {
    initialised_ = 0;
    defaultFade_ = nullptr;
}

CFadeManager::~CFadeManager() { Term(); }

void CFadeManager::Clear() {
    initialised_ = 0;
    fades_.clear();
    defaultFade_ = nullptr;
}

int CFadeManager::Init() {
    initialised_ = 1;
    // The default fade is opaque black over 30 frames. It sits in the set like any other, with
    // defaultFade_ as a second pointer to it.
    defaultFade_ = CreateFade(30, 0.0f, CColor(0, 0, 0, 255));
    if (!defaultFade_) {
        Clear();
        return 0;
    }
    return 1;
}

void CFadeManager::Term() {
    if (!initialised_) return;
    Remove(defaultFade_);
    // Take the set out first: each fade's destructor asks to be forgotten.
    std::set<IFade*> rest;
    rest.swap(fades_);
    for (IFade* fade : rest) delete fade;
    Clear();
}

// Makes, creates and takes ownership of a fade, or returns null. The owner is set only after
// Create succeeds, so deleting a failed fade does not call back into the manager.
template <class Fade, class... Args>
IFade* CFadeManager::Adopt(Args... args) {
    Fade* fade = new (std::nothrow) Fade;
    if (!fade) return nullptr;
    if (!fade->Create(args...)) {
        delete fade;
        return nullptr;
    }
    fade->owner_ = this;
    fades_.insert(fade);
    return fade;
}

IFade* CFadeManager::CreateFade(int frames, float depth, const CColor& color) {
    return Adopt<CFade>(frames, depth, color);
}

IFade* CFadeManager::CreateFadeNoise(int frames, float depth, const CColor& color) {
    return Adopt<CFadeNoise>(frames, depth, color);
}

IFade* CFadeManager::CreateFadeTarget(int frames, float depth) { return Adopt<CFadeTarget>(frames, depth); }

// The pointer is looked up by address without being read, so null or a fade not in the set is
// ignored.
void CFadeManager::Remove(IFade* fade) {
    auto it = fades_.find(fade);
    if (it == fades_.end()) return;
    // Erased before the delete, because the destructor calls Forget, which would otherwise erase
    // the entry and invalidate the iterator.
    fades_.erase(it);
    if (fade == defaultFade_) defaultFade_ = nullptr;
    delete fade;
}

// Called from fade destructors, so it only drops pointers and must neither delete the fade nor use
// it.
void CFadeManager::Forget(IFade* fade) {
    fades_.erase(fade);
    if (fade == defaultFade_) defaultFade_ = nullptr;
}

CFadeManager* GetFadeManager() {
    // The services a fade's release calls are built first, so they outlive the manager's own
    // clean-up at exit.
    GetTaskManager();
    GetTextureManager();
    static CFadeManager manager;
    return &manager;
}
