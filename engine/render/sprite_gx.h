#pragma once
// The long-lived sprite: a task that its owner sets up once (texture, source rectangle, centre,
// size, position) and then moves, recolours, shows and hides, while the sprite queues its own
// primitive every frame. It can play appearing and disappearing transitions (an alpha gradient,
// a wipe in bands, a staggered wipe) and leave an afterimage trail of copies of itself that lag
// one trail step each and fade out along the trail.
//
// The sprite holds one reference on its texture through the texture manager; every trail copy
// holds its own.
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "engine/render/primitive.h"
#include "engine/render/prim_sprite.h"

class ITexture;

class CSpriteGx : public IBlend, public ITask {
public:
    CSpriteGx();
    ~CSpriteGx() override;
    CSpriteGx(const CSpriteGx&) = delete;
    CSpriteGx& operator=(const CSpriteGx&) = delete;

    // Registers the task at priority 0; the sprite is drawn from the next frame on while visible.
    int Create();
    // When created: unregisters, deletes the trail, gives the texture back, clears.
    void Release();
    // Gives back what the sprite holds (its task entry when created, its trail copies, its
    // texture reference), then the defaults: white opaque colour, transition length 30, 8 strips,
    // trail rate 1, the rest zero, null or empty. The sprite may be created again.
    void Clear();

    void Show() { visible_ = 1; }
    void Hide() { visible_ = 0; }
    int IsVisible() const { return visible_; }

    // Texture and source. The held pointer is always the new value: null after SetTexture(null)
    // or a failed load. The first texture taken by a sprite with an empty source rectangle makes
    // the source the whole image.
    void SetTexture(ITexture* texture);
    void LoadTexture(const std::string& name);
    ITexture* GetTexture() const { return texture_; }
    int GetTextureWidth() const;
    int GetTextureHeight() const;
    void SetSourceRect(int left, int top, int right, int bottom) { source_.Set(left, top, right, bottom); }
    void SetSourceRect(const CRect* rect) { source_ = *rect; }
    const CRect* GetSourceRect() const { return &source_; }
    void SetCenter(int x, int y) { center_.Set(x, y); }
    void SetCenter(const CSize* center) { center_ = *center; }
    const CSize* GetCenter() const { return &center_; }

    // Placement and look.
    void SetPosition(float x, float y) {
        x_ = x;
        y_ = y;
    }
    void SetPosition(const CSize* position) { SetPosition(static_cast<float>(position->x), static_cast<float>(position->y)); }
    void SetPosition(const D3DXVECTOR2* position) { SetPosition(position->x, position->y); }
    float GetX() const { return x_; }
    float GetY() const { return y_; }
    void SetSize(float width, float height) {
        width_ = width;
        height_ = height;
    }
    void SetSize(const CSize* size) { SetSize(static_cast<float>(size->x), static_cast<float>(size->y)); }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    void SetDepth(float depth) { depth_ = depth; }
    float GetDepth() const { return depth_; }
    void SetZ(float z) { z_ = z; }
    float GetZ() const { return z_; }
    void SetColour(const CColor* color) { color_ = *color; }
    const CColor* GetColour() const { return &color_; }
    void SetBlend(int mode) { blend_ = mode; }
    int GetBlend() const { return blend_; }
    void SetFlipX(int flip) { flipX_ = flip; }
    void SetFlipY(int flip) { flipY_ = flip; }
    // 1 world space, any other value screen space.
    void SetSpace(int space) { space_ = space; }
    CTransEx* GetTransEx() { return &trans_; }

    // Transitions: 0 none, 1 / 2 gradient appear / disappear, 3 / 4 wipe, 5 / 6 staggered wipe.
    // Setting the type already running changes nothing; an appearing type shows the sprite at
    // once; type 0 ends a running transition without hiding.
    void SetTransition(int type);
    int IsInTransition() const { return transType_ != 0 ? 1 : 0; }
    int GetTransition() const { return transType_; }
    int GetTransitionCounter() const { return transCounter_; }
    void SetTransitionLength(int frames) { transLength_ = frames; }
    int GetTransitionLength() const { return transLength_; }
    void SetTransitionDirection(int direction) { transDirection_ = direction; }
    int GetTransitionDirection() const { return transDirection_; }
    void SetStripCount(int strips) { strips_ = strips; }
    int GetStripCount() const { return strips_; }

    // Trail. A negative length is taken as 0.
    void SetTrailLength(int n);
    void SetTrailGrowing(int growing) { trailGrowing_ = growing; }
    void SetTrailRate(float rate) { trailRate_ = rate; }
    int GetTrailLength() const { return static_cast<int>(trail_.size()); }
    int GetTrailCount() const { return trailCount_; }
    // The trail copy at index r, null outside the trail.
    CSpriteGx* GetTrailSprite(int r) const;

    // Copies everything but the created flag and the trail; the texture reference moves with it.
    void CopyFrom(const CSpriteGx* other);

    // The destination rectangle: the centre texel on the position, the whole source stretched to
    // the size, flips mirroring about the position (edges swap sides, never re-ordered).
    static void ComputeRect(float x, float y, float width, float height, const CRect* source, const CSize* center,
                            int flipX, int flipY, CFloatRect* out);
    // The same on integers, each edge truncated.
    static void ComputeRectInt(int x, int y, int width, int height, const CRect* source, const CSize* center,
                               int flipX, int flipY, CRect* out);
    // ComputeRect of the sprite's own values.
    void ComputeRect(CFloatRect* out) const;

    // This frame's sprite or polygon primitive with the texture, blend mode and transform; null
    // when the scene has none to give.
    IPrimitiveSprite* CreateSprite();
    IPrimitivePolygon* CreatePolygon();

    // The transition drawings (see transition.h for the arithmetic).
    void DrawGradient();
    void DrawWipe();
    void DrawWipeSoft();
    // One rectangle as two triangles, vertex order top-left, top-right, bottom-left, top-right,
    // bottom-left, bottom-right, each vertex in its corner's colour.
    static void AddTransitionQuad(IPrimitivePolygon* polygon, const CFloatRect* dest, float z,
                                  const CColor* topLeft, const CColor* topRight, const CColor* bottomLeft,
                                  const CColor* bottomRight, const CRect* src);

    // Transition step, then one trail step when the accumulator reaches 1.
    void Update() override;
    // Nothing while hidden; a transition's pieces, or one plain rectangle.
    void Draw() override;

    int IsCreated() const { return created_; }

private:
    // The defaults of Clear, with nothing given back: for construction.
    void Reset();
    void DrawWipeCommon(int staggered);
    // Deletes the trail copies at index n and above and shortens the vector.
    void TruncateTrail(size_t n);

    int created_;
    int space_;
    float depth_;
    float x_, y_;
    float width_, height_;
    float z_;
    CColor color_;
    int blend_;
    ITexture* texture_;
    CRect source_;
    CSize center_;
    int flipX_, flipY_;
    CTransEx trans_;
    int visible_;
    int transType_, transCounter_, transLength_, transDirection_;
    int strips_;
    int trailGrowing_;
    float trailRate_;
    int trailCount_;
    float trailAccumulator_;
    std::vector<CSpriteGx*> trail_;
};
