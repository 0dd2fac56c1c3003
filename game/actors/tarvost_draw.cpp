// The hero's draw behaviours: the hero's cell, the animated hover board behind it, the blink
// while invulnerable, the shake of the hit row and the separate paths of hero and board during
// the entry. Each visible sprite is a primitive of its own; a frame without one skips it.
#include "game/actors/sprite_batch.h"
#include "game/actors/tarvost.h"

namespace {

constexpr float kHeroDepth = 0.5f;
constexpr float kBoardDepth = 0.51f; // just behind the hero
constexpr int kBoardFrameTicks = 4;

} // namespace

void CTarvost::DrawCell(const SpriteCell& cell, const D3DXVECTOR2& at, float depth) const {
    DrawOwnQuad(depth, CellScreenRect(cell, at), CColor(255, 255, 255, 255), cell.Source(), textures_[cell.texture],
                -1);
}

void CTarvost::DrawSpriteAt(const D3DXVECTOR2& at) const {
    const MotionEntry<CTarvost>& e = GetMotion(row_);
    DrawCell(SpriteCell{e.texture, e.cell, e.size, e.anchor}, at, kHeroDepth);
}

void CTarvost::DrawBoardAt(const D3DXVECTOR2& at) const {
    DrawCell(GetBoardCell((frame_ / kBoardFrameTicks) % kBoardFrames), at, kBoardDepth);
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
