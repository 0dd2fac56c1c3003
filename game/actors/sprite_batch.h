#pragma once
// Drawing helpers shared by the actor classes: the cell record of a sprite sheet, the class-wide
// texture table behind the stage's LoadTextures / ReleaseTextures hooks, the shared sprite batch
// behind ResetSprites, and the stage-to-screen conversions every actor draws through.
//
// A class whose many instances draw from one texture keeps one CSpriteBatch per texture in
// class-wide storage. The stage's ResetSprites hook calls Reset once per frame, before any
// instance draws; each instance then calls Add with its quad. Add counts the quad against the
// current primitive and, when that count reaches the primitive's capacity, takes a new primitive
// of the same depth for the quads that follow (the present one still goes into the full one).
// When the scene has no primitive to give, the batch holds none and the next Add asks again, so a
// missing primitive costs only the quads that found none.
//
// Screen-space primitives live one frame: Reset must run every frame in which instances draw.
// Nothing here allocates.
#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "engine/render/primitive.h"
#include "engine/render/texture.h"

class CSprite2D;

// One cell of a sprite sheet: the texture slot it is cut from, its top-left pixel, its size and
// its anchor (the pixel of the cell placed on the object's position).
struct SpriteCell {
    int texture;
    CSize position;
    CSize size;
    CSize anchor;

    CRect Source() const { return CRect(position.x, position.y, position.x + size.x, position.y + size.y); }
};

// A class's textures, one slot per image name.
template <int N>
class CTextureTable {
public:
    // Every slot null, then each filled through the texture manager; a name that cannot be loaded
    // leaves its slot null (the class then draws untextured).
    void Load(const char* const (&names)[N]) {
        for (ITexture*& slot : slots_) slot = nullptr;
        for (int i = 0; i < N; ++i) slots_[i] = GetTextureManager()->Load(names[i]);
    }
    // Gives every slot back and nulls it.
    void Release() {
        for (ITexture*& slot : slots_) {
            GetTextureManager()->Release(slot);
            slot = nullptr;
        }
    }
    // Null for an empty slot or an index outside the table.
    ITexture* Get(int slot) const { return slot >= 0 && slot < N ? slots_[slot] : nullptr; }

private:
    ITexture* slots_[N] = {};
};

class CSpriteBatch {
public:
    // Primitives are taken at depth and get blend mode blend; every quad lies at z = depth.
    constexpr explicit CSpriteBatch(float depth = 0.0f, int blend = 0) : depth_(depth), blend_(blend) {}
    CSpriteBatch(const CSpriteBatch&) = delete;
    CSpriteBatch& operator=(const CSpriteBatch&) = delete;

    // The depth and blend mode of the primitives taken from now on.
    void Set(float depth, int blend) {
        depth_ = depth;
        blend_ = blend;
    }

    // The frame's first primitive: a new one from the scene, count 0. texture (null draws
    // untextured) is set on it and on every primitive taken after it.
    void Reset(ITexture* texture);
    // Holds no primitive any more (its frame is over); the next Add takes a new one.
    void Forget();
    // One quad, dest in screen pixels, src in image pixels: 1 when added, 0 when the scene had no
    // primitive to give.
    int Add(const CRect& dest, const CColor& color, const CRect& src);
    // A screen-space transform copied into every primitive taken from now on (null: none). For a
    // batch that lives within one draw: set it before Reset.
    void SetTransEx(const CTransEx* trans) { trans_ = trans; }

    CSprite2D* GetCurrent() const { return sprite_; }
    // Quads counted against the current primitive.
    int GetCount() const { return count_; }
    float GetDepth() const { return depth_; }

private:
    void Renew();

    float depth_;
    int blend_;
    ITexture* texture_ = nullptr;
    const CTransEx* trans_ = nullptr;
    CSprite2D* sprite_ = nullptr;
    int count_ = 0;
};

// A class's images with one shared batch per image, all at one depth and blend mode: the three
// stage hooks of a batched class are Load, Release and Reset.
template <int N>
class CBatchedTextures {
public:
    explicit CBatchedTextures(float depth, int blend = 0) {
        for (CSpriteBatch& batch : batches_) batch.Set(depth, blend);
    }

    // LoadTextures: the images; no batch is held until the next Reset.
    void Load(const char* const (&names)[N]) {
        textures_.Load(names);
        for (CSpriteBatch& batch : batches_) batch.Forget();
    }
    // ReleaseTextures.
    void Release() {
        textures_.Release();
        for (CSpriteBatch& batch : batches_) batch.Forget();
    }
    // ResetSprites: a fresh batch for every image.
    void Reset() {
        for (int i = 0; i < N; ++i) batches_[i].Reset(textures_.Get(i));
    }
    // One quad into the batch of an image: 1 when added; 0 when no primitive could be had or the
    // slot is outside the table.
    int Add(int slot, const CRect& dest, const CColor& color, const CRect& src) {
        return slot >= 0 && slot < N ? batches_[slot].Add(dest, color, src) : 0;
    }
    ITexture* Get(int slot) const { return textures_.Get(slot); }

private:
    CTextureTable<N> textures_;
    CSpriteBatch batches_[N];
};

// Stage coordinates to screen pixels through the stage camera: a rectangle, and a point given the
// depth-buffer z it is drawn at.
CRect StageRectToScreen(const CRect& world);
D3DXVECTOR3 StageToScreen(float x, float y, float z);

// The colour's alpha (0 to 255), and the colour with its alpha replaced (low 8 bits kept).
int ColorAlpha(const CColor& color);
CColor ColorWithAlpha(const CColor& color, int alpha);

// Where a cell is drawn: `width` × `height` with the cell's anchor, scaled from the cell's size to
// the drawn one in integer arithmetic, on the stage point `at`; stage pixels. A cell of size 0 on
// an axis keeps its anchor unscaled on that axis.
CRect AnchoredRect(const SpriteCell& cell, const D3DXVECTOR2& at, int width, int height);
// The cell at its own size with its anchor on the stage point `at`, in screen pixels.
CRect CellScreenRect(const SpriteCell& cell, const D3DXVECTOR2& at);

// One quad in a sprite primitive of its own, for what cannot share a batch: dest in screen pixels
// at z = depth, src in image pixels, the texture (null draws untextured) and the blend mode (a
// negative one keeps the primitive's default). The primitive, which the caller may still
// transform; null, and nothing drawn, when the scene has no primitive left.
CSprite2D* DrawOwnQuad(float depth, const CRect& dest, const CColor& color, const CRect& src, ITexture* texture,
                       int blend);
// The same quad turned in the screen plane by `angle` radians about the stage point (x, y).
void DrawTurnedQuad(float depth, const CRect& dest, const CColor& color, const CRect& src, ITexture* texture,
                    int blend, float x, float y, float angle);
