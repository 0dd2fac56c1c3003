// The swordsman's draw behaviours: its cell at its position, blinking while invulnerable and
// shaking by a pixel in the hit row. A frame in which the scene has no primitive left skips it.
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "game/actors/player_shot.h"
#include "game/actors/sprite_batch.h"
#include "game/actors/swordman.h"

namespace {

constexpr float kDepth = 0.5f;

} // namespace

void CSwordman::DrawCell(int shift) const {
    const MotionEntry<CSwordman>& e = GetMotion(row_);
    const SpriteCell cell{e.texture, e.cell, e.size, e.anchor};
    CSprite2D* sprite = GetScene()->CreateSprite2D(kDepth);
    if (!sprite) return;
    CRect dest = PlayerShotRect(cell, position_);
    dest.Offset(shift, 0);
    const CRect src = cell.Source();
    const CColor white(255, 255, 255, 255);
    sprite->AddRectInt(&dest, kDepth, &white, &src);
    sprite->SetTexture(textures_[e.texture]);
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
