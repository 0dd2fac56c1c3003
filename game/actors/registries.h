#pragma once
// The kind interfaces of a play's short-lived objects and their four registries. The kind
// interface is each object's first base: its constructor registers the object before the rest
// of it is built, its destructor unregisters it after the rest is destroyed.
//
// Start order in a play: player shots, enemies, enemy shots, effects (all at priority 10, before
// the hit worker); Stop in the reverse order, each deleting what is still alive.
#include "game/actors/hit.h"
#include "game/actors/registry.h"

class IPlayerShot : public IHit {
public:
    IPlayerShot();
    ~IPlayerShot() override;
};

class IEnemy : public IHit {
public:
    IEnemy();
    ~IEnemy() override;
};

class IEnemyShot : public IHit {
public:
    IEnemyShot();
    ~IEnemyShot() override;
};

// Every screen effect, chain, chain number and sound effect. Nobody holds a pointer to one: it
// deletes itself from its own update when it has run its course.
class IEffect {
public:
    IEffect();
    virtual ~IEffect() = 0;
};

class CPlayerShotManager : public CRegistry<IPlayerShot> {};
class CEnemyManager : public CRegistry<IEnemy> {};
class CEnemyShotManager : public CRegistry<IEnemyShot> {};

// Nothing walks the effects, so their registry offers no cursor.
class CEffectManager : public CRegistry<IEffect> {
private:
    using CRegistry<IEffect>::First;
    using CRegistry<IEffect>::Next;
    using CRegistry<IEffect>::IsEnd;
    using CRegistry<IEffect>::GetCurrent;
};

CPlayerShotManager* GetPlayerShotManager();
CEnemyManager* GetEnemyManager();
CEnemyShotManager* GetEnemyShotManager();
CEffectManager* GetEffectManager();
