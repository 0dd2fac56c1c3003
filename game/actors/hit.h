#pragma once
// The collision interface of every object that can hurt or be hurt in a play (players, player
// shots, enemies, enemy shots) and the record each of them fills about itself, afresh for every
// pair the hit worker tests. A record whose shapes are both of kind none hurts nobody and cannot
// be hurt. Coordinates are stage pixels, y downwards.
#include "engine/core/vecmath.h"

class IPlayer;
class CChainManager;

enum HitShapeKind : int {
    HitShapeNone = 0,
    HitShapeSegment = 1,
    HitShapeRect = 2,
    HitShapeCircle = 3,
};

// One shape. Every field exists whatever the kind; only those of the kind mean anything.
struct HitShape {
    int kind;
    D3DXVECTOR2 start;  // segment
    D3DXVECTOR2 end;    // segment
    D3DXVECTOR2 min;    // rectangle: left-top
    D3DXVECTOR2 max;    // rectangle: right-bottom
    D3DXVECTOR2 centre; // circle
    float radius;       // circle
};

// Bits of HitInfo::flags.
enum HitFlag : int {
    HitFlagBomb = 0x02,   // a bomb blast
    HitFlagKnock = 0x04,  // a heavy blow: a light enemy killed by it is knocked away
    HitFlagRadial = 0x10, // with HitFlagKnock: knocked away from the attack circle's centre
};

struct HitInfo {
    HitShape attack;
    HitShape body;
    int flags;
    int damage;
    IPlayer* owner;        // credited with the score of what this attack destroys
    CChainManager* chain;  // the attacker's chain

    // Construction sets nothing; Clear empties both shapes and the attack data, keeping geometry.
    void Clear() {
        attack.kind = HitShapeNone;
        body.kind = HitShapeNone;
        flags = 0;
        damage = 0;
        owner = nullptr;
        chain = nullptr;
    }
};

// First base of IPlayer, IPlayerShot, IEnemy and IEnemyShot. Reactions never destroy an object or
// erase a registry entry: they set flags that the object's next update acts on.
class IHit {
public:
    virtual ~IHit() = default;
    virtual void GetHitInfo(HitInfo& info) = 0;
    // My attack shape touched the other's body shape.
    virtual void OnHitOther(const HitInfo& mine, const HitInfo& other) = 0;
    // My body shape was touched by the attacker's attack shape.
    virtual void OnHitBy(const HitInfo& mine, const HitInfo& attacker) = 0;
};
