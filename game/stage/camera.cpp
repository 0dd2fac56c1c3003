#include "game/stage/camera.h"

#include "engine/render/device.h"

CStageCamera::CStageCamera() {
    GetTaskManager(); // made first, so it is still there when a started camera stops at exit
    Clear();
}

CStageCamera::~CStageCamera() { Stop(); }

void CStageCamera::Clear() {
    started_ = 0;
    ReadDeviceSize();
}

void CStageCamera::ReadDeviceSize() {
    const int w = GetDevice()->GetWidth();
    const int h = GetDevice()->GetHeight();
    centre_.Set(w / 2, h / 2);
    view_.Set(w, h);
}

int CStageCamera::Start() {
    if (started_) return 1; // registering twice would update twice a frame
    // A camera first asked for before the device started holds a view of 0 x 0; a play always
    // starts on the device's size.
    ReadDeviceSize();
    started_ = 1;
    GetTaskManager()->Register(this, 80);
    return 1;
}

void CStageCamera::Stop() {
    if (!started_) return;
    GetTaskManager()->Unregister(this);
    Clear();
}

void CStageCamera::ToScreen(const D3DXVECTOR2* world, D3DXVECTOR2* screen) const {
    const int w = GetDevice()->GetWidth();
    const int h = GetDevice()->GetHeight();
    // A view of size 0 (no device yet) maps everything onto the centre instead of dividing by 0.
    const float vw = view_.x ? static_cast<float>(view_.x) : 1.0f;
    const float vh = view_.y ? static_cast<float>(view_.y) : 1.0f;
    screen->x = static_cast<float>(w) * (world->x - static_cast<float>(centre_.x)) / vw + static_cast<float>(w / 2);
    screen->y = static_cast<float>(h) * (world->y - static_cast<float>(centre_.y)) / vh + static_cast<float>(h / 2);
}

void CStageCamera::ToScreenPoint(const CSize* world, CSize* screen) const {
    D3DXVECTOR2 in(static_cast<float>(world->x), static_cast<float>(world->y));
    D3DXVECTOR2 out;
    ToScreen(&in, &out);
    screen->Set(static_cast<int32_t>(out.x), static_cast<int32_t>(out.y));
}

void CStageCamera::RectToScreen(const CRect* world, CRect* screen) const {
    CSize lt(world->left, world->top);
    CSize rb(world->right, world->bottom);
    CSize slt, srb;
    ToScreenPoint(&lt, &slt);
    ToScreenPoint(&rb, &srb);
    *screen = CRect(slt.x, slt.y, srb.x, srb.y);
}

void CStageCamera::ScaleToScreen(const CSize* world, CSize* screen) const {
    const int w = GetDevice()->GetWidth();
    const int h = GetDevice()->GetHeight();
    screen->Set(view_.x ? w * world->x / view_.x : 0, view_.y ? h * world->y / view_.y : 0);
}

CStageCamera* GetStageCamera() {
    static CStageCamera camera;
    return &camera;
}
