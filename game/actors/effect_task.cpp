/*
 * Steps an effect's frame counter or position and answers 0 when it ends.
 */
#include "game/actors/effect_task.h"

#include "game/stage/stage.h"

int LifeGoesOn(int& t, int life) {
    ++t;
    return t < life;
}

int MoveNear(D3DXVECTOR2& position, const D3DXVECTOR2& velocity) {
    position += velocity;
    return GetStageProxy()->IsNear(&position);
}
