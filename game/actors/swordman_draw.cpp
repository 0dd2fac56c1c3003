// The swordsman's draw behaviours: its cell at its position, blinking while invulnerable and
// shaking by a pixel in the hit row. A frame in which the scene has no primitive left skips it.
#include "game/actors/sprite_batch.h"
#include "game/actors/swordman.h"

namespace {

constexpr float kDepth = 0.5f;

} // namespace

void CSwordman::DrawCell(int shift) const {
    const MotionEntry<CSwordman>& e = GetMotion(row_);
    const SpriteCell cell{e.texture, e.cell, e.size, e.anchor};
    CRect dest = CellScreenRect(cell, position_);
    dest.Offset(shift, 0);
    DrawOwnQuad(kDepth, dest, CColor(255, 255, 255, 255), cell.Source(), textures_[e.texture], -1);
}

void CSwordman::DrawSprite() {
    if (!IsBlinkedOut()) DrawCell(0);
}

void CSwordman::DrawHit() {
    if (IsBlinkedOut()) return;
    // A one-pixel shake, right and back and left and back.
    const int phase = tick_ % 4;
    DrawCell(phase == 1 ? 1 : phase == 3 ? -1 : 0);
}
