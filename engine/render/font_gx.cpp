/*
 * Draws a text as a grid of character cells, with optional effects that make it appear or
 * disappear. Update only advances the effect's counter and decides when the effect ends, while
 * Draw lays the text out afresh, derives each character's alpha from that counter and sends the
 * visible characters to font primitives. The wipe and cascade effects end according to the alphas
 * the last Draw left behind, so Update and Draw depend on each other. The object holds one
 * reference to its font, which Release gives back.
 */
#include "engine/render/font_gx.h"

#include <algorithm>

#include "engine/core/text.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"

namespace {

constexpr uint16_t kLineBreak = 10;

// Replaces the top byte, which holds the alpha, and keeps the other three; only the low eight bits
// of alpha are used.
CColor WithAlpha(CColor colour, int alpha) {
    return CColor((colour.color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) & 0xFFu) << 24);
}

int AlphaOf(CColor colour) { return static_cast<int>(colour.color >> 24); }

} // namespace

CFontGx::CFontGx() { Clear(); }

CFontGx::~CFontGx() { Release(); }

// Drops font_ without giving its reference back, so Release does that first. The cleared pointer
// and created_ also make a second Release harmless.
void CFontGx::Clear() {
    created_ = 0;
    is3D_ = 0;
    depth_ = 0.0f;
    text_.clear();
    x_ = y_ = 0.0f;
    cellWidth_ = cellHeight_ = 32.0f;
    spacingX_ = spacingY_ = 0.0f;
    lineCount_ = 1;
    lineLength_ = 1;
    alignment_ = kAlignLeft;
    z_ = 0.0f;
    colour_ = CColor(255, 255, 255, 255);
    font_ = nullptr;
    blend_ = 0;
    trans_.Clear();
    visible_ = 0;
    effect_ = kEffectNone;
    effectCounter_ = 0;
    effectLength_ = 30;
    effectSpeed_ = 0.5f;
    cascadeDivisor_ = 8.0f;
    chars_.clear();
    lastShown_ = -1;
}

int CFontGx::Create() {
    created_ = 1;
    GetTaskManager()->Register(static_cast<ITask*>(this), kPriority);
    return 1;
}

void CFontGx::Release() {
    if (created_) GetTaskManager()->Unregister(static_cast<ITask*>(this));
    // The font is given back whether or not the task was created: SetText and SetTexture take
    // their reference before Create as well as after.
    if (font_) GetTextureManager()->Release(font_);
    Clear();
}

void CFontGx::SetText(const std::string& text, int face, int height) {
    text_ = text;
    CTextureManager* textures = GetTextureManager();
    // While the manager has a default font, no atlas is made for the text and font_ stays as it
    // was.
    if (!textures->GetDefaultFont()) {
        if (font_) textures->Release(font_);
        font_ = textures->CreateFont(text_.c_str(), face, height);
    }
    chars_.clear();
    for (const char* p = text_.c_str(); *p != '\0'; p = NextChar(p)) {
        CFontGxChar c;
        // The code is kept in 16 bits, which is enough for a two-byte character.
        c.code = static_cast<uint16_t>(GetCharCode(p));
        chars_.push_back(c);
    }
    // Until the first draw the last character stands for the text's end.
    lastShown_ = static_cast<int>(chars_.size()) - 1;
}

void CFontGx::SetTexture(IFont* font) {
    // Without this test, setting the same font again could release its last reference before
    // AddRef takes a new one.
    if (font == font_) return;
    CTextureManager* textures = GetTextureManager();
    if (font_) textures->Release(font_);
    font_ = font;
    if (font_) textures->AddRef(font_);
}

void CFontGx::SetPosition(float x, float y) {
    x_ = x;
    y_ = y;
}

void CFontGx::SetCellSize(float width, float height) {
    cellWidth_ = width;
    cellHeight_ = height;
}

void CFontGx::SetSpacing(float x, float y) {
    spacingX_ = x;
    spacingY_ = y;
}

void CFontGx::SetEffect(int effect) {
    // Setting the effect that is already running does not restart it.
    if (effect == effect_) return;
    // An appearing effect needs the text visible from its first frame, as Draw skips hidden text.
    // The disappearing ones hide it only when they end.
    if (effect == kEffectFadeIn || effect == kEffectTypeOn || effect == kEffectCascadeIn) Show();
    effect_ = effect;
    effectCounter_ = 0;
}

int CFontGx::CascadeStep(int alpha, float divisor) {
    if (alpha <= 0) return 0;
    // A divisor of 0 gives an infinite quotient, which the truncation clamps: one step does it all.
    const int step = TruncateToInt(static_cast<float>(alpha) / divisor);
    // An alpha of 255 with a divisor of 8 gives a step of 31. An alpha of 5 would give 0 and never
    // move, so the step is at least 1. The early return keeps the upper bound from falling below
    // the lower one, which std::clamp requires.
    return std::clamp(step, 1, alpha);
}

int CFontGx::Reached(int steps) const {
    const int n = static_cast<int>(chars_.size());
    // At a speed of 0.5, five steps reach 2.5, so two characters. Limiting the value to n before
    // truncation keeps a large counter within range.
    const float reached = std::min(static_cast<float>(steps) * effectSpeed_, static_cast<float>(n));
    return std::clamp(TruncateToInt(reached), 0, n);
}

// The appearing effects wait for the last character that its line lets be seen: a text whose last
// lines are hidden would otherwise never finish appearing.
int CFontGx::LastAlphaAtLeastColour() const {
    // Without a shown character there is nothing to wait for, so the effect may end.
    if (lastShown_ < 0 || lastShown_ >= static_cast<int>(chars_.size())) return 1;
    return AlphaOf(chars_[lastShown_].color) >= ColourAlpha();
}

int CFontGx::LastAlphaZero() const {
    if (chars_.empty()) return 1;
    return AlphaOf(chars_.back().color) == 0;
}

void CFontGx::EndEffect(int hide) {
    if (hide) Hide();
    effect_ = kEffectNone;
    effectCounter_ = 0;
}

void CFontGx::Update() {
    switch (effect_) {
    case kEffectNone:
        effectCounter_ = 0;
        break;
    case kEffectFadeIn:
    case kEffectFadeOut:
        // A length of 0 or less is a fade already complete: it ends at its first update.
        ++effectCounter_;
        // With a length of 30 the counter is drawn at 1 to 29, and the 30th update ends the
        // effect. The argument is worked out before EndEffect resets effect_.
        if (effectCounter_ >= effectLength_) EndEffect(effect_ == kEffectFadeOut);
        break;
    case kEffectTypeOn:
    case kEffectCascadeIn:
        // At the first update the alphas still come from before the effect, often at full
        // strength, and would end it at once. The counter must therefore have moved before they
        // are tested.
        if (effectCounter_ > 0 && LastAlphaAtLeastColour())
            EndEffect(0);
        else
            ++effectCounter_;
        break;
    case kEffectErase:
    case kEffectCascadeOut:
        if (effectCounter_ > 0 && LastAlphaZero())
            EndEffect(1);
        else
            ++effectCounter_;
        break;
    default:
        break;
    }
}

void CFontGx::Draw() {
    if (!visible_) return;
    // Layout resets every character's colour, and the effects then reduce it. Without that reset
    // each frame's reduction would add to the last one.
    Layout();
    switch (effect_) {
    case kEffectFadeIn:
    case kEffectFadeOut:
        ApplyFade();
        break;
    case kEffectTypeOn:
    case kEffectErase:
        ApplyWipe();
        break;
    case kEffectCascadeIn:
    case kEffectCascadeOut:
        ApplyCascade();
        break;
    default:
        break;
    }
    Emit();
}

void CFontGx::Layout() {
    // Spacing lies on both sides of a cell: a width of 32 with a spacing of 2 advances by 36, and
    // the first cell starts 2 to the right of x_.
    const float advanceX = cellWidth_ + 2.0f * spacingX_;
    const float advanceY = cellHeight_ + 2.0f * spacingY_;
    const int n = static_cast<int>(chars_.size());
    const CColor hidden = WithAlpha(colour_, 0);
    int line = 0;
    int first = 0;
    int counted = 0;
    lastShown_ = -1;
    // A line ends at a line break, at lineLength_ characters or at the end of the text. A break
    // straight after a full line ends another, empty line: with a length of 3, "ABC", a break and
    // "D" put D on the third line.
    for (int i = 0; i < n; ++i) {
        bool ends = false;
        if (chars_[i].code == kLineBreak) {
            ends = true;
        } else {
            ++counted;
            if (counted >= lineLength_) ends = true;
        }
        if (i == n - 1) ends = true;
        if (!ends) continue;

        // Characters are placed only once their line has ended, because right and centre alignment
        // need its count. With a length of 10 and 4 characters, the indexes run from 6 to 9 on the
        // right and from 3 to 6 in the centre. A line break is not counted but is placed after the
        // last character.
        const int m = counted;
        const bool shown = line < lineCount_;
        for (int j = 0; first + j <= i; ++j) {
            float index;
            if (alignment_ == kAlignRight)
                index = static_cast<float>(lineLength_ - m + j);
            else if (alignment_ == kAlignCentre)
                index = static_cast<float>(lineLength_ - m) * 0.5f + static_cast<float>(j);
            else
                index = static_cast<float>(j);
            CFontGxChar& c = chars_[first + j];
            c.x = x_ + spacingX_ + index * advanceX;
            c.y = y_ + spacingY_ + static_cast<float>(line) * advanceY;
            c.color = shown ? colour_ : hidden;
        }
        if (shown) lastShown_ = i;
        ++line;
        first = i + 1;
        counted = 0;
    }
}

void CFontGx::ApplyFade() {
    for (CFontGxChar& c : chars_) {
        const int laidOut = AlphaOf(c.color);
        int alpha;
        if (effectLength_ <= 0) {
            // A fade of no length is already complete.
            alpha = effect_ == kEffectFadeIn ? laidOut : 0;
        } else {
            // For an alpha of 255, a length of 30 and a counter of 10, a fade in gives 255 * 10 /
            // 30 = 85 and a fade out 255 * 20 / 30 = 170.
            const int frames = effect_ == kEffectFadeIn ? effectCounter_ : effectLength_ - effectCounter_;
            // The integer alpha times the frames, then one division: truncating that float gives
            // the same alpha as exact arithmetic.
            alpha = TruncateToInt(static_cast<float>(laidOut) * static_cast<float>(frames) /
                                  static_cast<float>(effectLength_));
        }
        // The laid-out alpha is the upper limit, so characters on hidden lines stay at 0.
        c.color = WithAlpha(c.color, std::clamp(alpha, 0, laidOut));
    }
}

void CFontGx::ApplyWipe() {
    const int k = Reached(effectCounter_);
    const int n = static_cast<int>(chars_.size());
    // Appearing text hides everything from the k-th character on, while erasing hides the first k,
    // so both run from the start of the text to its end.
    if (effect_ == kEffectTypeOn) {
        for (int i = k; i < n; ++i) chars_[i].color = WithAlpha(chars_[i].color, 0);
    } else {
        for (int i = 0; i < k; ++i) chars_[i].color = WithAlpha(chars_[i].color, 0);
    }
}

void CFontGx::ApplyCascade() {
    const int step = CascadeStep(ColourAlpha(), cascadeDivisor_);
    const int n = static_cast<int>(chars_.size());
    if (effect_ == kEffectCascadeIn) {
        // Each character rises towards the alpha its line gives it, so hidden lines stay hidden.
        std::vector<int> target(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            target[i] = AlphaOf(chars_[i].color);
            chars_[i].color = WithAlpha(chars_[i].color, 0);
        }
        // No progress is stored between frames: every step so far is replayed, so the work grows
        // with the counter. With a step of 31 and a speed of 0.5, a counter of 5 has raised the
        // first character three times, to 93, and the second once, to 31.
        for (int s = 0; s < effectCounter_; ++s) {
            const int k = Reached(s);
            for (int i = 0; i < k; ++i)
                chars_[i].color = WithAlpha(chars_[i].color, std::min(AlphaOf(chars_[i].color) + step, target[i]));
        }
    } else {
        // The fall starts from the laid-out alphas and stops at 0, again with the earlier
        // characters ahead of the later ones.
        for (int s = 0; s < effectCounter_; ++s) {
            const int k = Reached(s);
            for (int i = 0; i < k; ++i)
                chars_[i].color = WithAlpha(chars_[i].color, std::max(AlphaOf(chars_[i].color) - step, 0));
        }
    }
}

void CFontGx::Emit() {
    CScene* scene = GetScene();
    IPrimitiveFont* primitive = nullptr;
    int room = 0;
    const D3DXVECTOR2 cell(cellWidth_, cellHeight_);
    for (const CFontGxChar& c : chars_) {
        // A primitive takes a limited number of characters, so a long text continues in a new one,
        // which needs its transform, font and blend set again. If none can be had, the rest of the
        // text is left out for this frame.
        if (!primitive || room <= 0) {
            if (is3D_ == 1) {
                CFont3D* p = scene->CreateFont3D(depth_);
                if (!p) return;
                p->SetWorldMatrix(trans_.GetMatrix());
                primitive = p;
            } else {
                CFont2D* p = scene->CreateFont2D(depth_);
                if (!p) return;
                p->SetTransEx(&trans_);
                primitive = p;
            }
            primitive->SetFont(font_);
            primitive->SetBlend(blend_);
            room = primitive->GetCapacity();
        }
        // Transparent characters are skipped before room is reduced, so they take no space in the
        // primitive.
        if (AlphaOf(c.color) == 0) continue;
        const D3DXVECTOR2 position(c.x, c.y);
        primitive->AddChar(&position, &cell, z_, &c.color, c.code);
        --room;
    }
}
