#pragma once
// Effects that draw one textured quad per frame, cut from a cell of a sprite sheet:
// - CExplosion: a destroyed enemy, 16 cells of "effect\explosion00.bmp" at twice the given size;
// - CImpact: a hit an enemy survives, 5 cells of "effect\impact00.bmp" at twice the given size;
// - CLaunch00: a muzzle flash, 8 cells of "effect\launch00.bmp" held at an offset from its owner;
// - CCloud: a background cloud from "effect\cloud00.bmp" drifting until it leaves the near area.
//
// Explosions and impacts of a frame share one batch per class (depth 0.4, alpha blend), renewed
// by ResetSprites and whenever it is full. The flash and the cloud take a primitive of their own
// per draw. Every position is in stage coordinates; all four run at task priority 50.
#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "game/actors/effect_task.h"
#include "game/actors/sprite_batch.h"

class IPlayer;

// The animation the explosion and the impact share: the next cell every few updates, the effect
// moving by its velocity; each draw puts the current cell, at twice the given size with its anchor
// on the position, into the class's shared batch.
class CSheetEffect : public CEffectTask {
public:
    // The class's sheet: updates per cell, the last cell, the cell table and the shared batch.
    struct Sheet {
        int period;
        int lastCell;
        SpriteCell (*cell)(int index);
        CBatchedTextures<1>* images;
    };

    ~CSheetEffect() override = default;

    // Deleted once the cell index passes the last cell, or when it moves out of the near area.
    void Update() override;
    void Draw() override;

protected:
    CSheetEffect(const Sheet& sheet, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity,
                 const D3DXVECTOR2& size);

private:
    const Sheet& sheet_;
    int frame_ = 0;
    int tick_ = 0;
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
    D3DXVECTOR2 size_;
};

class CExplosion final : public CSheetEffect, public CPooled<CExplosion, 256> {
public:
    // The enemies pass their position, velocity (0, 0) and size (64, 64). A cell every 2
    // updates; deleted in its 32nd update.
    CExplosion(const D3DXVECTOR2& position, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size);
    ~CExplosion() override = default;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites();
};

class CImpact final : public CSheetEffect, public CPooled<CImpact, 256> {
public:
    // The enemies pass velocity (0, 0) and size (32, 32). A cell every 3 updates; deleted in its
    // 15th update. Impacts beyond one primitive's 42 quads spill into further batches.
    CImpact(const D3DXVECTOR2& position, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size);
    ~CImpact() override = default;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites();
};

class CLaunch00 final : public CEffectTask, public CPooled<CLaunch00, 16> {
public:
    // owner: the player that fired (not owned; null draws nothing); offset from its position.
    CLaunch00(IPlayer* owner, const D3DXVECTOR2& offset);
    ~CLaunch00() override = default;

    // A cell every update; cells 1 to 7 are drawn, and the flash is deleted in its 8th update.
    void Update() override;
    // At the owner's current position plus the offset, additive, depth 0.45.
    void Draw() override;

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

private:
    IPlayer* owner_;
    int frame_ = 0;
    int tick_ = 0;
    D3DXVECTOR2 offset_;
};

class CCloud final : public CEffectTask, public CPooled<CCloud, 64> {
public:
    // kind: the cell, 0 to 2 (any other kind is drawn never and deleted in the first update);
    // depth in [0.2, 0.8): both the queue depth and what fixes scale (1.75 at 0.2, 0.5 at 0.8)
    // and alpha (128 at 0.2, 255 at 0.8).
    CCloud(int kind, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity, float depth);
    ~CCloud() override = default;

    void Update() override;
    void Draw() override;

    float GetScale() const { return scale_; }
    CColor GetColor() const { return color_; }

    static void LoadTextures();
    static void ReleaseTextures();
    static void ResetSprites() {}

private:
    int kind_;
    D3DXVECTOR2 position_;
    D3DXVECTOR2 velocity_;
    float scale_;
    float depth_;
    CColor color_;
};
