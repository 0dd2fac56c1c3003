/*
 * Feeds sprite quads to primitives taken from the scene. A batch shares one primitive among quads
 * until its capacity is reached, while the single-quad functions take one each. Cells are placed
 * in stage pixels and the stage camera converts them to the screen pixels dest expects;
 * AnchoredRect leaves that conversion to its caller.
 */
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
    // Held because Renew replaces sprite_: with capacity 4, the fourth call raises count_ to 4,
    // Renew sets it back to 0, and the fourth quad still lands in the old primitive.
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
    // The mask wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
    return CColor((color.color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24));
}

CRect AnchoredRect(const SpriteCell& cell, const D3DXVECTOR2& at, int width, int height) {
    // Multiplying first keeps the ratio: anchor 16 in a cell 32 wide drawn 48 wide gives -16 * 48
    // / 32 = -24.
    const int dx = cell.size.x != 0 ? -cell.anchor.x * width / cell.size.x : -cell.anchor.x;
    const int dy = cell.size.y != 0 ? -cell.anchor.y * height / cell.size.y : -cell.anchor.y;
    CRect rect(0, 0, width, height);
    rect.Offset(TruncateToInt(static_cast<float>(dx) + at.x), TruncateToInt(static_cast<float>(dy) + at.y));
    return rect;
}

CRect CellScreenRect(const SpriteCell& cell, const D3DXVECTOR2& at) {
    CRect rect(0, 0, cell.size.x, cell.size.y);
    // Truncated before the camera conversion: at.x 10.75 with anchor 4 puts the left edge at stage
    // pixel 6.
    rect.Offset(TruncateToInt(at.x - static_cast<float>(cell.anchor.x)),
                TruncateToInt(at.y - static_cast<float>(cell.anchor.y)));
    return StageRectToScreen(rect);
}

CSprite2D* DrawOwnQuad(float depth, const CRect& dest, const CColor& color, const CRect& src, ITexture* texture,
                       int blend) {
    CSprite2D* sprite = GetScene()->CreateSprite2D(depth);
    if (!sprite) return nullptr;
    sprite->AddRectInt(&dest, depth, &color, &src);
    sprite->SetTexture(texture);
    if (blend >= 0) sprite->SetBlend(blend);
    return sprite;
}

void DrawTurnedQuad(float depth, const CRect& dest, const CColor& color, const CRect& src, ITexture* texture,
                    int blend, float x, float y, float angle) {
    CSprite2D* sprite = DrawOwnQuad(depth, dest, color, src, texture, blend);
    if (!sprite) return;
    // The quad is already in screen pixels, so its pivot must be too.
    const D3DXVECTOR3 pivot = StageToScreen(x, y, depth);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, angle);
    sprite->SetMatrix(&turn);
    sprite->SetPivot(&pivot);
}
