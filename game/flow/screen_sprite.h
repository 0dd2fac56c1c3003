#pragma once
// Set-up steps every front-end and result screen takes with its sprites and sounds.
#include <string>

#include "engine/core/types.h"
#include "engine/render/sprite_gx.h"

class ISound;

// The sprite transitions the screens run.
enum class Transition : int {
    kNone = 0,
    kGradientAppear = 1,
    kGradientDisappear = 2,
    kSoftWipeAppear = 5,
};
// The way a transition's moving edge travels; kUniform fades the whole sprite at once.
enum class TransitionDirection : int {
    kUniform = 0,
    kRight = 3,
    kDown = 5,
};

inline void StartTransition(CSpriteGx* sprite, Transition transition) {
    sprite->SetTransition(static_cast<int>(transition));
}
inline void SetTransitionDirection(CSpriteGx* sprite, TransitionDirection direction) {
    sprite->SetTransitionDirection(static_cast<int>(direction));
}

// Creates the sprite, loads its image and queues it under the depth, which is also the vertex z
// of everything it draws.
void CreateScreenSprite(CSpriteGx* sprite, const std::string& image, float depth);
// Draws the whole texture at its own size with its centre texel on (x, y).
void CentreOnTexture(CSpriteGx* sprite, float x, float y);
// Shows the cell of the image at the cell's own size. A centred sprite has its centre at half the
// cell; any other keeps the default centre (0, 0), so that its position is the cell's top-left.
void SetCell(CSpriteGx* sprite, const CRect& cell, int centred);

// A missing sound (null) stays silent.
void PlaySound(ISound* sound, int loop);
