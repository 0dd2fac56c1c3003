#include "game/actors/sprite_batch.h"

#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "game/stage/camera.h"

void CSpriteBatch::Reset(ITexture* texture) {
    texture_ = texture;
    Renew();
}

void CSpriteBatch::Forget() {
    sprite_ = nullptr;
    count_ = 0;
}

void CSpriteBatch::Renew() {
    count_ = 0;
    sprite_ = GetScene()->CreateSprite2D(depth_);
    if (!sprite_) return;
    sprite_->SetTexture(texture_);
    sprite_->SetBlend(blend_);
    if (trans_) sprite_->SetTransEx(trans_);
}

int CSpriteBatch::Add(const CRect& dest, const CColor& color, const CRect& src) {
    // A renewal that found no primitive is tried again here.
    if (!sprite_) Renew();
    CSprite2D* target = sprite_;
    if (!target) return 0;
    ++count_;
    if (count_ >= target->GetCapacity()) Renew();
    target->AddRectInt(&dest, depth_, &color, &src);
    return 1;
}

CRect StageRectToScreen(const CRect& world) {
    CRect screen;
    GetStageCamera()->RectToScreen(&world, &screen);
    return screen;
}

D3DXVECTOR3 StageToScreen(float x, float y, float z) {
    const D3DXVECTOR2 world(x, y);
    D3DXVECTOR2 screen;
    GetStageCamera()->ToScreen(&world, &screen);
    return D3DXVECTOR3(screen.x, screen.y, z);
}

int ColorAlpha(const CColor& color) { return static_cast<int>(color.color >> 24); }

CColor ColorWithAlpha(const CColor& color, int alpha) {
    return CColor((color.color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24));
}
