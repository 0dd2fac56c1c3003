/*
 * Gathers one frame's primitives, camera, ambient colour, lights and fog, and plays them to the
 * device in a single pass. The setters only store values and the factories only queue; the device
 * sees all of it in Render. Render then goes back to the defaults through Reset, so camera, lights
 * and fog have to be set again for the next frame. The queue owns its primitives, and callers fill
 * them through borrowed pointers before Render runs.
 */
#include "engine/render/scene.h"

#include "engine/render/device.h"
#include "engine/render/prim_curve.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/primitive.h"

using plat::gfx::RenderState;

namespace {

plat::gfx::ColorValue ToColorValue(const D3DXCOLOR* c) {
    plat::gfx::ColorValue v;
    v.r = c->r;
    v.g = c->g;
    v.b = c->b;
    v.a = c->a;
    return v;
}

// AddLight and Render read type None as a free slot, so the value-initialised type has to be None.
// AddLight writes neither falloff nor attenuation0, so an added light keeps the 1 given here.
void ClearLight(plat::gfx::Light* light) {
    *light = plat::gfx::Light{};
    light->falloff = 1.0f;
    light->attenuation0 = 1.0f;
}

CViewport ToViewport(const plat::gfx::Viewport& v) {
    CViewport out;
    out.X = v.x;
    out.Y = v.y;
    out.Width = v.width;
    out.Height = v.height;
    out.MinZ = v.minZ;
    out.MaxZ = v.maxZ;
    return out;
}

} // namespace

CScene::CScene() { Clear(); }

// Term returns at once when Init was never called, but the factories do not check that flag, so
// the queue is emptied here in either case.
CScene::~CScene() {
    Term();
    DeleteQueued();
}

int CScene::Init() {
    initialized_ = 1;
    return 1;
}

void CScene::Term() {
    if (!initialized_) return;
    Reset();
    Clear();
}

void CScene::Clear() {
    initialized_ = 0;
    frameOpen_ = 0;
    Reset();
}

void CScene::Begin() { frameOpen_ = 1; }

// Deletes the queue as well, so calling it in mid-frame leaves callers with dangling pointers to
// primitives they are still filling.
void CScene::Reset() {
    D3DXMatrixIdentity(&view_);
    D3DXMatrixIdentity(&projection_);
    ambient_ = CColor(0u);
    for (plat::gfx::Light& light : lights_) ClearLight(&light);
    fogMode_ = kFogOff;
    fogColor_ = CColor(0u);
    fogDensity_ = fogStart_ = fogEnd_ = 0.0f;
    DeleteQueued();
}

void CScene::DeleteQueued() {
    for (const CSceneEntry& entry : queue_) delete entry.primitive;
    queue_.clear();
}

void CScene::Render() {
    plat::gfx::Device* device = GetPrimitiveDevice();
    if (!device) {
        // Nothing to draw on: the frame's primitives go as if drawn.
        Reset();
        frameOpen_ = 0;
        return;
    }
    device->Clear(plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    if (!plat::gfx::Succeeded(device->BeginScene())) {
        // Nothing is drawn this frame. The queued primitives hold texture pointers that their
        // owners need not keep past this frame, so they are deleted now rather than drawn later.
        // The frame stays open, as a frame that was not rendered.
        DeleteQueued();
        return;
    }

    device->SetTransform(plat::gfx::TransformType::View, static_cast<const float*>(view_));
    device->SetTransform(plat::gfx::TransformType::Projection, static_cast<const float*>(projection_));
    device->SetRenderState(RenderState::Ambient, ambient_.color);

    for (int i = 0; i < kLightSlots; ++i) {
        if (lights_[i].type == plat::gfx::LightType::None) {
            // The device keeps its light switches between frames; without this a slot used last
            // frame would stay lit.
            device->LightEnable(static_cast<uint32_t>(i), false);
        } else {
            device->SetLight(static_cast<uint32_t>(i), lights_[i]);
            device->LightEnable(static_cast<uint32_t>(i), true);
        }
    }

    if (fogMode_ == kFogOff) {
        device->SetRenderState(RenderState::FogEnable, 0);
    } else {
        device->SetRenderState(RenderState::FogEnable, 1);
        // The stored mode goes to the device as it is, so kFogExp and kFogLinear must keep the
        // numbers the device uses for those modes.
        device->SetRenderState(RenderState::FogTableMode, static_cast<uint32_t>(fogMode_));
        device->SetRenderState(RenderState::FogColor, fogColor_.color);
        if (fogMode_ == kFogExp) {
            // Render states are 32-bit integers, so the float travels as its bit pattern: 0.5f is
            // passed as 0x3F000000, not rounded to 0.
            device->SetRenderState(RenderState::FogDensity, plat::gfx::FloatBits(fogDensity_));
        } else {
            device->SetRenderState(RenderState::FogStart, plat::gfx::FloatBits(fogStart_));
            device->SetRenderState(RenderState::FogEnd, plat::gfx::FloatBits(fogEnd_));
        }
    }

    for (const CSceneEntry& entry : queue_) entry.primitive->Draw();

    device->EndScene();
    // Runs after the last Draw and EndScene, because it deletes the primitives that were just
    // drawn.
    Reset();
    frameOpen_ = 0;
}

// Takes ownership of the primitive at once: it ends up in the queue or is deleted here. The
// pointer returned is borrowed, and the caller must not delete it.
template <class T>
T* CScene::Queue(T* primitive, float depth) {
    if (!primitive) return nullptr;
    try {
        queue_.insert(CSceneEntry{primitive, depth});
    } catch (...) {
        // No memory for the queue's node: the primitive is not queued and not handed out.
        delete primitive;
        return nullptr;
    }
    return primitive;
}

// Depth alone decides the order, whichever factory is used: an entry at 0.9 is drawn before one at
// 0.1 and so lies beneath it where they overlap.
CLine2D* CScene::CreateLine2D(float depth) { return Queue(new CLine2D, depth); }
CLine3D* CScene::CreateLine3D(float depth) { return Queue(new CLine3D, depth); }
CPolygon2D* CScene::CreatePolygon2D(float depth) { return Queue(new CPolygon2D, depth); }
CPolygon3D* CScene::CreatePolygon3D(float depth) { return Queue(new CPolygon3D, depth); }
CPoint2D* CScene::CreatePoint2D(float depth) { return Queue(new CPoint2D, depth); }
CPoint3D* CScene::CreatePoint3D(float depth) { return Queue(new CPoint3D, depth); }
CSprite2D* CScene::CreateSprite2D(float depth) { return Queue(new CSprite2D, depth); }
CSprite3D* CScene::CreateSprite3D(float depth) { return Queue(new CSprite3D, depth); }
CFont2D* CScene::CreateFont2D(float depth) { return Queue(new CFont2D, depth); }
CFont3D* CScene::CreateFont3D(float depth) { return Queue(new CFont3D, depth); }
CEllipsePm* CScene::CreateEllipsePm(float depth) { return Queue(new CEllipsePm, depth); }
CSplinePm* CScene::CreateSplinePm(float depth) { return Queue(new CSplinePm, depth); }

void CScene::SetTransform(const D3DXMATRIX* view, const D3DXMATRIX* projection) {
    view_ = *view;
    projection_ = *projection;
}

void CScene::SetCamera(const D3DXMATRIX* view, float fovy, float aspect, float zNear, float zFar) {
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovRH(&projection, fovy, aspect, zNear, zFar);
    SetTransform(view, &projection);
}

void CScene::SetAmbient(const CColor* color) { ambient_ = *color; }

void CScene::AddLight(int type, const D3DXVECTOR3* position, const D3DXVECTOR3* direction, const D3DXCOLOR* diffuse,
                      const D3DXCOLOR* ambient, const D3DXCOLOR* specular, float range) {
    for (plat::gfx::Light& light : lights_) {
        // With four slots, a fifth light in the same frame finds none free and is dropped without
        // notice.
        if (light.type != plat::gfx::LightType::None) continue;
        light.type = type == 1 ? plat::gfx::LightType::Point : plat::gfx::LightType::Directional;
        light.position[0] = position->x;
        light.position[1] = position->y;
        light.position[2] = position->z;
        light.direction[0] = direction->x;
        light.direction[1] = direction->y;
        light.direction[2] = direction->z;
        light.diffuse = ToColorValue(diffuse);
        light.ambient = ToColorValue(ambient);
        light.specular = ToColorValue(specular);
        light.range = range;
        return;
    }
}

// Mode 0 also gives linear fog, so this cannot switch fog off; Reset does that. All three numbers
// are stored, but Render sends density only for exponential fog, and start and end only for
// linear.
void CScene::SetFog(int mode, const CColor* color, float density, float start, float end) {
    fogMode_ = mode == kFogExp ? kFogExp : kFogLinear;
    fogColor_ = *color;
    fogDensity_ = density;
    fogStart_ = start;
    fogEnd_ = end;
}

// Uses the matrices stored at the time of the call. After Render they are identity again, so the
// frame's camera must be set first.
D3DXVECTOR3* CScene::Project(const D3DXVECTOR3* in, D3DXVECTOR3* out) {
    plat::gfx::Device* device = GetPrimitiveDevice();
    plat::gfx::Viewport viewport;
    if (!device || !plat::gfx::Succeeded(device->GetViewport(&viewport))) {
        *out = D3DXVECTOR3();
        return out;
    }
    const CViewport vp = ToViewport(viewport);
    D3DXVec3Project(out, in, &vp, &projection_, &view_, nullptr);
    return out;
}

D3DXVECTOR3* CScene::Unproject(const D3DXVECTOR3* in, D3DXVECTOR3* out) {
    plat::gfx::Device* device = GetPrimitiveDevice();
    plat::gfx::Viewport viewport;
    if (!device || !plat::gfx::Succeeded(device->GetViewport(&viewport))) {
        *out = D3DXVECTOR3();
        return out;
    }
    const CViewport vp = ToViewport(viewport);
    D3DXVec3Unproject(out, in, &vp, &projection_, &view_, nullptr);
    return out;
}

// Built on the first call and destroyed at program exit. The queue's node pool is unsynchronized,
// so the scene must not be used from two threads at once.
CScene* GetScene() {
    static CScene scene;
    return &scene;
}
