// The hero's draw behaviours: the hero's cell, the animated hover board behind it, the blink
// while invulnerable, the shake of the hit row and the separate paths of hero and board during
// the entry. Each visible sprite is a primitive of its own; a frame without one skips it.
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "game/actors/tarvost.h"
#include "game/stage/camera.h"

namespace {

constexpr float kHeroDepth = 0.5f;
constexpr float kBoardDepth = 0.51f; // just behind the hero
constexpr int kBoardFrameTicks = 4;

} // namespace

void CTarvost::DrawCell(ITexture* texture, const CSize& cell, const CSize& size, const CSize& anchor,
                        const D3DXVECTOR2& at, float depth) const {
    CRect dest(0, 0, size.x, size.y);
    dest.Offset(static_cast<int>(at.x - static_cast<float>(anchor.x)), static_cast<int>(at.y - static_cast<float>(anchor.y)));
    GetStageCamera()->RectToScreen(&dest, &dest);
    CSprite2D* sprite = GetScene()->CreateSprite2D(depth);
    if (!sprite) return;
    const CRect src(cell.x, cell.y, cell.x + size.x, cell.y + size.y);
    const CColor white(255, 255, 255, 255);
    sprite->AddRectInt(&dest, depth, &white, &src);
    sprite->SetTexture(texture);
}

void CTarvost::DrawSpriteAt(const D3DXVECTOR2& at) const {
    const MotionEntry<CTarvost>& e = GetMotion(row_);
    DrawCell(textures_[e.texture], e.cell, e.size, e.anchor, at, kHeroDepth);
}

void CTarvost::DrawBoardAt(const D3DXVECTOR2& at) const {
    const SpriteCell& c = GetBoardCell((frame_ / kBoardFrameTicks) % kBoardFrames);
    DrawCell(textures_[c.texture], c.position, c.size, c.anchor, at, kBoardDepth);
}

void CTarvost::DrawSprite() { DrawSpriteAt(position_); }

void CTarvost::DrawBoard() { DrawBoardAt(position_); }

void CTarvost::DrawNormal() {
    // While invulnerable the hero blinks; the board does not.
    if (!IsBlinkedOut()) DrawSpriteAt(position_);
    DrawBoardAt(position_);
}

void CTarvost::DrawHit() {
    if (IsBlinkedOut()) {
        DrawBoardAt(position_);
        return;
    }
    // A one-pixel shake of hero and board.
    D3DXVECTOR2 at = position_;
    if (tick_ % 4 == 1) at.x += 1.0f;
    else if (tick_ % 4 == 3) at.x -= 1.0f;
    DrawSpriteAt(at);
    DrawBoardAt(at);
}

void CTarvost::DrawBomb() {
    DrawSpriteAt(position_);
    DrawBoardAt(position_);
}

void CTarvost::DrawAppear() {
    DrawSpriteAt(position_);
    DrawBoardAt(boardPosition_);
}
