#pragma once
// Kill chains and their pop-up numbers.
//
// A chain (CChainManager) links the kills that follow from one knocked-away enemy: its members
// are the projectiles and enemies that joined it, in joining order, and the n-th member scores
// GetChainScore(base, n). A chain is an effect that lives until all its members are gone; it
// deletes itself only from its own update, never during a hit sweep, so a chain named in a hit
// record stays valid for the whole sweep. When the play stops, a surviving chain deletes its live
// members with it.
//
// CChainNumber shows a chain index where a member died: it fades in over 5 updates, holds for 30,
// fades out over 5 and is deleted in its 40th update, or as soon as it leaves the near area.
#include <memory_resource>
#include <list>

#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "game/actors/effect_task.h"
#include "game/actors/sprite_batch.h"

class CChainManager;

// Membership of a chain: a base of every object that can join one. Destroying the member
// (through this part's virtual destructor) takes it out of its chain.
class IChain {
public:
    IChain() = default;
    virtual ~IChain() = 0;
    IChain(const IChain&) = delete;
    IChain& operator=(const IChain&) = delete;

    // The chain this object belongs to, null while it belongs to none.
    CChainManager* GetChain() const { return chain_; }

private:
    friend class CChainManager;
    CChainManager* chain_ = nullptr;
};

struct ChainEntry {
    IChain* member;
    int removed; // 1 once the member has been destroyed
};

class CChainManager final : public CEffectTask, public CPooled<CChainManager, 64> {
public:
    // Registered as an effect, empty, its task at priority 30.
    CChainManager();
    // Deletes every member still alive, in joining order.
    ~CChainManager() override;

    // Appends the member and makes this its chain; 1. A null member, or one that already has a
    // chain (this one or another), is not added and gives 0: it would be deleted twice.
    int Add(IChain* member);
    // Marks the member's live entry removed; nothing when it has none.
    void Remove(IChain* member);
    // The 1-based position of the member's live entry, destroyed members counted (a member joining
    // after three have died is still number 4); 0 when the member is not in this chain.
    int IndexOf(const IChain* member) const;
    int GetCount() const { return static_cast<int>(members_.size()); }

    // Deletes the chain when no member is left alive (also when it never had one).
    void Update() override;

private:
    struct ListTag;
    std::pmr::list<ChainEntry> members_;
};

// The score of the n-th member of a chain: base for n <= 0, else base * n * f, where f is 1 for n
// up to 3, 2 from 4, 4 from 8, 5 from 12 and 6 from 20.
int GetChainScore(int base, int n);

class CChainNumber final : public CEffectTask, public CPooled<CChainNumber, 128> {
public:
    // number: the value shown (a negative one shows as 0); position in stage coordinates; velocity
    // added every update; size: half the drawn cell at scale 1 (the game passes (16, 16)).
    CChainNumber(int number, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size);
    ~CChainNumber() override = default;

    void Update() override;
    // Digits from the units leftwards, then the chain label right of the position, into the
    // class's shared batch at depth 0.2; the scale pulses between 0.8 and 1.0 with period 20.
    void Draw() override;

    // The stage's texture hooks: "effect\chainnumber00.bmp"; a fresh batch every frame.
    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites();

    // The value shown.
    int GetNumber() const { return number_; }

private:
    void DrawCell(int cell, int x, int y, float scale, const CColor& color) const;

    int number_;
    int tick_ = 0;
    int state_ = 0;
    int stateCounter_ = 0;
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
    D3DXVECTOR2 size_;
};
