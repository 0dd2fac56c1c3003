/*
 * Holds the single registry of each kind and ties object lifetimes to it: the interface
 * constructors add, the destructors report removal. Each registry is built at the first call of
 * its getter, so it exists before any object joins.
 */
#include "game/actors/registries.h"

CPlayerShotManager* GetPlayerShotManager() {
    static CPlayerShotManager manager;
    return &manager;
}

CEnemyManager* GetEnemyManager() {
    static CEnemyManager manager;
    return &manager;
}

CEnemyShotManager* GetEnemyShotManager() {
    static CEnemyShotManager manager;
    return &manager;
}

CEffectManager* GetEffectManager() {
    static CEffectManager manager;
    return &manager;
}

IPlayerShot::IPlayerShot() { GetPlayerShotManager()->Add(this); }
IPlayerShot::~IPlayerShot() { GetPlayerShotManager()->Remove(this); }

IEnemy::IEnemy() { GetEnemyManager()->Add(this); }
IEnemy::~IEnemy() { GetEnemyManager()->Remove(this); }

IEnemyShot::IEnemyShot() { GetEnemyShotManager()->Add(this); }
IEnemyShot::~IEnemyShot() { GetEnemyShotManager()->Remove(this); }

IEffect::IEffect() { GetEffectManager()->Add(this); }
// Pure virtual in the class, yet the body is required, because every derived destructor calls it.
IEffect::~IEffect() { GetEffectManager()->Remove(this); }
