/*
 * Sets up sprites in an order that matters: creation, texture and depth come first, because
 * centring then reads the loaded texture's width and height.
 */
#include "game/flow/screen_sprite.h"

#include "engine/io/sound.h"

void CreateScreenSprite(CSpriteGx* sprite, const std::string& image, float depth) {
    sprite->Create();
    sprite->LoadTexture(image);
    sprite->SetDepth(depth);
    sprite->SetZ(depth);
}

void CentreOnTexture(CSpriteGx* sprite, float x, float y) {
    const int w = sprite->GetTextureWidth();
    const int h = sprite->GetTextureHeight();
    sprite->SetSize(static_cast<float>(w), static_cast<float>(h));
    // Integer halves keep the centre on a whole texel: a width of 33 gives 16.
    sprite->SetCenter(w / 2, h / 2);
    sprite->SetPosition(x, y);
}

void SetCell(CSpriteGx* sprite, const CRect& cell, int centred) {
    sprite->SetSourceRect(&cell);
    const CSize size = cell.GetSize();
    sprite->SetSize(&size);
    if (centred) sprite->SetCenter(size.x / 2, size.y / 2);
}

void PlaySound(ISound* sound, int loop) {
    if (sound) sound->Play(loop);
}
