#pragma once
// The scene: everything drawn in one frame. Tasks ask it for primitives under a float depth and
// fill them; at the end of the frame it clears the screen, applies its view and projection,
// ambient colour, lights and fog, draws every queued primitive from the largest depth to the
// smallest (equal depths in creation order) and deletes them all, which returns them to their
// class pools. A primitive pointer is therefore valid only until the end of its frame.
#include <memory_resource>
#include <set>

#include "engine/core/types.h"
#include "engine/core/vecmath.h"
#include "platform/gfx/gfx.h"

class IPrimitive;
class CLine2D;
class CLine3D;
class CPolygon2D;
class CPolygon3D;
class CPoint2D;
class CPoint3D;
class CSprite2D;
class CSprite3D;
class CFont2D;
class CFont3D;
class CEllipsePm;
class CSplinePm;

// One queued primitive and its depth.
struct CSceneEntry {
    IPrimitive* primitive = nullptr;
    float depth = 0.0f;
};

// Larger depths first. A multiset keeps entries of equal depth in insertion order, each new one
// after those already queued.
struct CSceneEntryOrder {
    bool operator()(const CSceneEntry& a, const CSceneEntry& b) const { return a.depth > b.depth; }
};

class CScene {
public:
    static constexpr int kLightSlots = 4;
    // Fog modes as stored: off, exponential, linear.
    static constexpr int kFogOff = 0;
    static constexpr int kFogExp = 1;
    static constexpr int kFogLinear = 3;

    CScene();
    virtual ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    // Returns 1.
    int Init();
    // When initialised: Reset, then Clear.
    void Term();
    // Both flags off, then Reset.
    void Clear();

    // Opens the frame.
    void Begin();
    // Clears the screen, draws every queued primitive by depth, then Reset and the frame is
    // closed. When the frame cannot begin on the device, nothing is drawn and the queue is emptied
    // all the same (its primitives may point at textures that do not outlive the frame).
    void Render();
    // Identity view and projection, ambient 0, every light slot cleared, fog off, and every queued
    // primitive deleted.
    void Reset();

    // Factories: a new primitive with its class defaults, queued under depth after any entries of
    // equal depth; null (and nothing queued) when no memory is left.
    CLine2D* CreateLine2D(float depth);
    CLine3D* CreateLine3D(float depth);
    CPolygon2D* CreatePolygon2D(float depth);
    CPolygon3D* CreatePolygon3D(float depth);
    CPoint2D* CreatePoint2D(float depth);
    CPoint3D* CreatePoint3D(float depth);
    CSprite2D* CreateSprite2D(float depth);
    CSprite3D* CreateSprite3D(float depth);
    CFont2D* CreateFont2D(float depth);
    CFont3D* CreateFont3D(float depth);
    CEllipsePm* CreateEllipsePm(float depth);
    CSplinePm* CreateSplinePm(float depth);

    // Copies both matrices.
    void SetTransform(const D3DXMATRIX* view, const D3DXMATRIX* projection);
    // Right-handed perspective projection of the four values, and the view.
    void SetCamera(const D3DXMATRIX* view, float fovy, float aspect, float zNear, float zFar);
    void SetAmbient(const CColor* color);
    // Fills the first free light slot: type 1 a point light, any other value a directional light.
    // With every slot taken nothing changes.
    void AddLight(int type, const D3DXVECTOR3* position, const D3DXVECTOR3* direction,
                  const D3DXCOLOR* diffuse, const D3DXCOLOR* ambient,
                  const D3DXCOLOR* specular, float range);
    // Mode 1 exponential fog, any other value linear fog.
    void SetFog(int mode, const CColor* color, float density, float start, float end);
    // Through the device's viewport, the scene's projection and view and no world matrix; both
    // return out. Without a device out is the zero vector.
    D3DXVECTOR3* Project(const D3DXVECTOR3* in, D3DXVECTOR3* out);
    D3DXVECTOR3* Unproject(const D3DXVECTOR3* in, D3DXVECTOR3* out);

    // Read access for diagnostics and tests.
    int IsInitialized() const { return initialized_; }
    int IsFrameOpen() const { return frameOpen_; }
    int GetQueueCount() const { return static_cast<int>(queue_.size()); }
    const D3DXMATRIX* GetView() const { return &view_; }
    const D3DXMATRIX* GetProjection() const { return &projection_; }
    CColor GetAmbient() const { return ambient_; }
    const plat::gfx::Light* GetLight(int slot) const { return slot >= 0 && slot < kLightSlots ? &lights_[slot] : nullptr; }
    int GetFogMode() const { return fogMode_; }
    CColor GetFogColor() const { return fogColor_; }
    float GetFogDensity() const { return fogDensity_; }
    float GetFogStart() const { return fogStart_; }
    float GetFogEnd() const { return fogEnd_; }

private:
    // Queues a primitive made by a factory; passes null on.
    template <class T>
    T* Queue(T* primitive, float depth);
    // Deletes every queued primitive and empties the queue.
    void DeleteQueued();

    int initialized_ = 0;
    int frameOpen_ = 0;
    D3DXMATRIX view_;
    D3DXMATRIX projection_;
    CColor ambient_;
    plat::gfx::Light lights_[kLightSlots];
    int fogMode_ = kFogOff;
    CColor fogColor_;
    float fogDensity_ = 0.0f;
    float fogStart_ = 0.0f;
    float fogEnd_ = 0.0f;
    // The queue's tree nodes come from a pool that keeps them across frames, so a steady frame
    // queues its primitives without heap traffic.
    std::pmr::unsynchronized_pool_resource nodes_;
    std::pmr::multiset<CSceneEntry, CSceneEntryOrder> queue_{&nodes_};
};

CScene* GetScene();
