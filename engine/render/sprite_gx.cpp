/*
 * Keeps a sprite's lasting state and turns it into a fresh scene primitive each frame. Update
 * advances the running transition and then the trail; Draw queues either one rectangle or the
 * pieces of the transition. Trail copies are full sprites registered as tasks of their own, so the
 * leading sprite only feeds them state through CopyFrom and never draws them. A sprite owns its
 * copies and one texture reference, and Clear gives both back before Reset wipes the fields.
 */
#include "engine/render/sprite_gx.h"

#include <cmath>
#include <new>

#include "engine/core/interpolate.h"
#include "engine/render/batch_gx.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "engine/render/transition.h"

namespace {

constexpr int kSpritePriority = 0;
// One unit in the last place of a float just below 1: each trail copy queues this much further
// back than the one before it.
constexpr float kTrailDepthStep = 1.1920929e-7f;

} // namespace

// Reset rather than Clear: the members have no values yet, and Clear would act on an indeterminate
// created flag and texture pointer.
CSpriteGx::CSpriteGx() { Reset(); }

CSpriteGx::~CSpriteGx() { Clear(); }

void CSpriteGx::Clear() {
    // Forgetting the created flag while still registered would leave the scheduler calling a
    // sprite that may be deleted next, and trail copies or a texture reference that nobody gives
    // back. A sprite that was never created may hold trail copies and a texture too.
    if (created_) GetTaskManager()->Unregister(this);
    TruncateTrail(0);
    GetTextureManager()->Release(texture_);
    texture_ = nullptr;
    Reset();
}

// Overwrites the texture pointer and empties the trail without releasing or deleting anything, so
// on a used sprite it may run only after Clear has given those back.
void CSpriteGx::Reset() {
    created_ = 0;
    space_ = 0;
    depth_ = 0.0f;
    x_ = y_ = 0.0f;
    width_ = height_ = 0.0f;
    z_ = 0.0f;
    color_ = CColor(255, 255, 255, 255);
    blend_ = 0;
    texture_ = nullptr;
    source_ = CRect();
    center_ = CSize();
    flipX_ = flipY_ = 0;
    trans_.Clear();
    visible_ = 0;
    transType_ = 0;
    transCounter_ = 0;
    transLength_ = 30;
    transDirection_ = 0;
    strips_ = 8;
    trailGrowing_ = 0;
    trailRate_ = 1.0f;
    trailCount_ = 0;
    trailAccumulator_ = 0.0f;
    trail_.clear();
}

// The sprite starts hidden; nothing is drawn until Show or an appearing transition.
int CSpriteGx::Create() {
    created_ = 1;
    GetTaskManager()->Register(this, kSpritePriority);
    return 1;
}

// Does nothing for a sprite that was never created; a texture it holds then stays until Clear or
// the destructor.
void CSpriteGx::Release() {
    if (created_) Clear();
}

void CSpriteGx::TruncateTrail(size_t n) {
    while (trail_.size() > n) {
        CSpriteGx* copy = trail_.back();
        trail_.pop_back();
        delete copy;
    }
}

// ---------------------------------------------------------------------------------------------
// Texture and source

void CSpriteGx::SetTexture(ITexture* texture) {
    if (texture == texture_) return;
    CTextureManager* textures = GetTextureManager();
    // Remembered before the pointer is replaced, because only a sprite going from no texture to
    // one may have its source filled in. A swap keeps the source rectangle, even an empty one.
    const bool hadTexture = texture_ != nullptr;
    if (hadTexture) textures->Release(texture_);
    texture_ = texture;
    if (!texture_) return;
    textures->AddRef(texture_);
    // The first texture of a sprite with no source rectangle fills it with the whole image.
    if (!hadTexture && source_.IsEmpty()) source_.Set(0, 0, texture_->GetWidth(), texture_->GetHeight());
}

// The result of Load is stored without an AddRef, so the reference that comes with it is the one
// the sprite later releases. An empty name just drops the current texture, and replacing a held
// texture leaves the source rectangle alone.
void CSpriteGx::LoadTexture(const std::string& name) {
    CTextureManager* textures = GetTextureManager();
    if (texture_) {
        textures->Release(texture_);
        texture_ = name.empty() ? nullptr : textures->Load(name);
        return;
    }
    if (name.empty()) return;
    texture_ = textures->Load(name);
    if (texture_ && source_.IsEmpty()) source_.Set(0, 0, texture_->GetWidth(), texture_->GetHeight());
}

int CSpriteGx::GetTextureWidth() const { return texture_ ? texture_->GetWidth() : 0; }
int CSpriteGx::GetTextureHeight() const { return texture_ ? texture_->GetHeight() : 0; }

// ---------------------------------------------------------------------------------------------
// Transitions and trail

void CSpriteGx::SetTransition(int type) {
    if (type == transType_) return;
    if (type == 1 || type == 3 || type == 5) visible_ = 1;
    transType_ = type;
    transCounter_ = 0;
}

void CSpriteGx::SetTrailLength(int n) {
    if (n < 0) n = 0;
    // trailCount_ is the number of copies in use and must not exceed trail_.size(), since Update
    // indexes the vector with it.
    if (n < trailCount_) trailCount_ = n;
    const size_t length = static_cast<size_t>(n);
    TruncateTrail(length);
    while (trail_.size() < length) {
        CSpriteGx* copy = new (std::nothrow) CSpriteGx;
        if (!copy) break; // the trail stays as long as memory allowed
        copy->Create();
        trail_.push_back(copy);
    }
    if (trailCount_ > static_cast<int>(trail_.size())) trailCount_ = static_cast<int>(trail_.size());
}

CSpriteGx* CSpriteGx::GetTrailSprite(int r) const {
    if (r < 0 || r >= static_cast<int>(trail_.size())) return nullptr;
    return trail_[static_cast<size_t>(r)];
}

// The trail and its settings stay out, so a copy never grows a trail of its own from the sprite it
// follows.
void CSpriteGx::CopyFrom(const CSpriteGx* other) {
    if (!other || other == this) return;
    space_ = other->space_;
    depth_ = other->depth_;
    x_ = other->x_;
    y_ = other->y_;
    width_ = other->width_;
    height_ = other->height_;
    z_ = other->z_;
    color_ = other->color_;
    blend_ = other->blend_;
    if (other->texture_ != texture_) {
        // The other's reference is taken before this one's is given back, so a texture the two
        // share can never reach zero in between.
        CTextureManager* textures = GetTextureManager();
        if (other->texture_) textures->AddRef(other->texture_);
        textures->Release(texture_);
        texture_ = other->texture_;
    }
    source_ = other->source_;
    center_ = other->center_;
    flipX_ = other->flipX_;
    flipY_ = other->flipY_;
    trans_.Copy(&other->trans_);
    visible_ = other->visible_;
    transType_ = other->transType_;
    transCounter_ = other->transCounter_;
    transLength_ = other->transLength_;
    transDirection_ = other->transDirection_;
    strips_ = other->strips_;
}

void CSpriteGx::Update() {
    // 1. Transition.
    if (transType_ != 0) {
        ++transCounter_;
        // With length 30 the transition ends in the 30th Update; a length of 1 or less ends it in
        // the first.
        if (transCounter_ >= transLength_) {
            if (transType_ == 2 || transType_ == 4 || transType_ == 6) visible_ = 0;
            transType_ = 0;
            transCounter_ = 0;
        }
    } else {
        transCounter_ = 0;
    }

    // 2, 3. One trail step per whole accumulated unit; the fraction is kept.
    trailAccumulator_ += trailRate_;
    if (!(trailAccumulator_ >= 1.0f)) return;
    // At rate 0.4 the sum runs 0.4, 0.8, 1.2: the third Update takes a step and keeps 0.2. A rate
    // above 1 still gives one step per Update, as the whole part is dropped.
    trailAccumulator_ -= std::floor(trailAccumulator_);

    // 4. Grow or shrink by one.
    const int length = static_cast<int>(trail_.size());
    if (trailGrowing_) {
        trailCount_ = trailCount_ + 1 < length ? trailCount_ + 1 : length;
    } else {
        trailCount_ = trailCount_ - 1 > 0 ? trailCount_ - 1 : 0;
        if (!trail_.empty()) {
            // After the decrement trailCount_ is the index of the copy that just fell out of use.
            // It is hidden, and its texture reference is given back without waiting for the copy
            // to be deleted.
            CSpriteGx* last = trail_[static_cast<size_t>(trailCount_)];
            last->Hide();
            last->SetTexture(nullptr);
        }
    }

    // 5. Shift the copies one step back.
    for (int r = trailCount_ - 1; r >= 1; --r) {
        trail_[static_cast<size_t>(r)]->CopyFrom(trail_[static_cast<size_t>(r - 1)]);
    }
    if (trailCount_ > 0) trail_[0]->CopyFrom(this);

    // 6. Each copy just behind the one before it, fading out along the trail.
    const int alpha = ColorAlpha(color_);
    for (int r = 0; r < trailCount_; ++r) {
        CSpriteGx* copy = trail_[static_cast<size_t>(r)];
        copy->depth_ = depth_ + static_cast<float>(r + 1) * kTrailDepthStep;
        // The step is taken over the full length, not the copies in use, so the fade does not
        // shift while the trail grows. With length 3 the copies take steps 1, 2 and 3 of 4 from
        // the sprite's alpha towards 0.
        copy->color_ = ColorWithAlpha(copy->color_, StepLerpInt(alpha, 0, r + 1, length + 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CSpriteGx::ComputeRect(float x, float y, float width, float height, const CRect* source, const CSize* center,
                            int flipX, int flipY, CFloatRect* out) {
    const CSize size = source->GetSize();
    const float sw = static_cast<float>(size.x);
    const float sh = static_cast<float>(size.y);
    const float cx = static_cast<float>(center->x);
    const float cy = static_cast<float>(center->y);
    float left, right, top, bottom;
    if (size.x != 0) {
        const float s = width / sw;
        left = -cx * s;
        right = (sw - cx) * s;
    } else {
        // An empty source has no scale to divide by, so the centre offset is used unscaled.
        left = -cx;
        right = -cx + width;
    }
    if (size.y != 0) {
        const float s = height / sh;
        top = -cy * s;
        bottom = (sh - cy) * s;
    } else {
        top = -cy;
        bottom = -cy + height;
    }
    if (flipX) {
        // In the example above the flipped edges are 116 and 52: left ends up greater than right,
        // and that reversed order is what carries the mirroring.
        left = -left;
        right = -right;
    }
    if (flipY) {
        top = -top;
        bottom = -bottom;
    }
    out->Set(left, top, right, bottom);
    out->Offset(x, y);
}

void CSpriteGx::ComputeRectInt(int x, int y, int width, int height, const CRect* source, const CSize* center,
                               int flipX, int flipY, CRect* out) {
    CFloatRect r;
    ComputeRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height),
                source, center, flipX, flipY, &r);
    out->Set(TruncateToInt(r.left), TruncateToInt(r.top), TruncateToInt(r.right), TruncateToInt(r.bottom));
}

void CSpriteGx::ComputeRect(CFloatRect* out) const {
    ComputeRect(x_, y_, width_, height_, &source_, &center_, flipX_, flipY_, out);
}

// Each call queues another primitive at the sprite's depth. The scene deletes it at the end of the
// frame, so the pointer must not be kept.
IPrimitiveSprite* CSpriteGx::CreateSprite() {
    CScene* scene = GetScene();
    IPrimitiveSprite* sprite = CreateRetainedPrimitive<IPrimitiveSprite>(
        space_ == 1, trans_, [&] { return scene->CreateSprite3D(depth_); },
        [&] { return scene->CreateSprite2D(depth_); });
    if (!sprite) return nullptr;
    sprite->SetTexture(texture_);
    sprite->SetBlend(blend_);
    return sprite;
}

IPrimitivePolygon* CSpriteGx::CreatePolygon() {
    CScene* scene = GetScene();
    IPrimitivePolygon* polygon = CreateRetainedPrimitive<IPrimitivePolygon>(
        space_ == 1, trans_, [&] { return scene->CreatePolygon3D(depth_); },
        [&] { return scene->CreatePolygon2D(depth_); });
    if (!polygon) return nullptr;
    polygon->SetTexture(texture_);
    polygon->SetBlend(blend_);
    return polygon;
}

// Only queues; the pixels come when the scene renders. A transition type outside 1 to 6 is drawn
// as the plain rectangle.
void CSpriteGx::Draw() {
    if (!visible_) return;
    switch (transType_) {
    case 1:
    case 2:
        DrawGradient();
        return;
    case 3:
    case 4:
        DrawWipe();
        return;
    case 5:
    case 6:
        DrawWipeSoft();
        return;
    default:
        break;
    }
    CFloatRect r;
    ComputeRect(&r);
    IPrimitiveSprite* sprite = CreateSprite();
    if (!sprite) return;
    sprite->AddRect(&r, z_, &color_, &source_);
}
