/*
 * Tests points against rectangles around the camera's centre and passes stage calls on to
 * whichever stage is held. The default area tests read the camera centre and the device size
 * afresh on each call, so they follow the scroll; the clamp takes the camera's view size instead.
 * The proxy owns the stage it holds and deletes it before it takes another.
 */
#include "game/stage/stage.h"

#include "engine/render/device.h"
#include "game/stage/camera.h"
#include "game/stage/frontier.h"

namespace {

// The integer bounds of a half-open rectangle, compared with the point as floats.
int InRect(const D3DXVECTOR2* p, int left, int top, int right, int bottom) {
    // A NaN coordinate fails the comparisons and so counts as outside.
    return static_cast<float>(left) <= p->x && p->x < static_cast<float>(right) &&
           static_cast<float>(top) <= p->y && p->y < static_cast<float>(bottom);
}

struct Frame {
    int cx, cy, w, h;
};

Frame CurrentFrame() {
    const CSize& c = GetStageCamera()->GetCentre();
    return Frame{c.x, c.y, GetDevice()->GetWidth(), GetDevice()->GetHeight()};
}

} // namespace

int IStage::IsInStage(const D3DXVECTOR2*) { return 1; }

int IStage::IsInView(const D3DXVECTOR2* point) {
    Frame f = CurrentFrame();
    // With centre 320 and width 640 the left bound is 320 - 320 - 32 = -32 and the right one 672.
    // The halves are integer divisions, so an odd size drops half a pixel on both sides.
    return InRect(point, f.cx - f.w / 2 - 32, f.cy - f.h / 2 - 32, f.cx + f.w / 2 + 32, f.cy + f.h / 2 + 32);
}

int IStage::IsInEnemyArea(const D3DXVECTOR2* point) {
    Frame f = CurrentFrame();
    return InRect(point, f.cx - (f.w / 2 + 16), f.cy - (f.h / 2 + 16), f.cx + f.w / 2 + 64, f.cy + f.h / 2 + 16);
}

// A stage that overrides IsInView changes this test with it.
int IStage::IsInShotArea(const D3DXVECTOR2* point) { return IsInView(point); }

int IStage::IsNear(const D3DXVECTOR2* point) {
    Frame f = CurrentFrame();
    return InRect(point, f.cx - f.w, f.cy - f.h, f.cx + f.w, f.cy + f.h);
}

void IStage::ClampToView(const D3DXVECTOR2* in, D3DXVECTOR2* out) {
    const CStageCamera* camera = GetStageCamera();
    const CSize& c = camera->GetCentre();
    const CSize& v = camera->GetViewSize();
    const float left = static_cast<float>(c.x - v.x / 2 + 32);
    const float top = static_cast<float>(c.y - v.y / 2 + 32);
    const float right = static_cast<float>(c.x + v.x / 2 - 32);
    const float bottom = static_cast<float>(c.y + v.y / 2 - 32);
    // Both coordinates are read before anything is written, so in and out may be the same vector.
    const float x = in->x;
    const float y = in->y;
    // The right bound itself is allowed here, unlike in the rectangle tests. If the view were
    // narrower than 64 pixels, the left bound would win.
    out->x = left > x ? left : (x > right ? right : x);
    out->y = top > y ? top : (y > bottom ? bottom : y);
}

CStageProxy::~CStageProxy() { Release(); }

// The old stage is gone before the new one is constructed, and a failed start leaves no stage
// held.
int CStageProxy::Create(int) {
    Release();
    CFrontier* stage = new CFrontier();
    if (!stage->Start()) {
        delete stage;
        return 0;
    }
    stage_ = stage;
    return 1;
}

void CStageProxy::Release() {
    IStage* held = stage_;
    // Cleared before the delete, so that a call reaching the proxy from the stage's destructor
    // finds no stage instead of one half destroyed.
    stage_ = nullptr;
    delete held;
}

void CStageProxy::Hold(IStage* stage) {
    // Without this check, holding the same stage again would delete it and keep the dead pointer.
    // Passing null just releases.
    if (stage == stage_) return;
    Release();
    stage_ = stage;
}

void CStageProxy::StartRunning() { if (stage_) stage_->StartRunning(); }
void CStageProxy::StopRunning() { if (stage_) stage_->StopRunning(); }
int CStageProxy::IsRunning() { return stage_ ? stage_->IsRunning() : 0; }
// With no stage held the answer is 0, although the default body in IStage answers 1.
int CStageProxy::IsInStage(const D3DXVECTOR2* p) { return stage_ ? stage_->IsInStage(p) : 0; }
int CStageProxy::IsInView(const D3DXVECTOR2* p) { return stage_ ? stage_->IsInView(p) : 0; }
int CStageProxy::IsInEnemyArea(const D3DXVECTOR2* p) { return stage_ ? stage_->IsInEnemyArea(p) : 0; }
int CStageProxy::IsInShotArea(const D3DXVECTOR2* p) { return stage_ ? stage_->IsInShotArea(p) : 0; }
int CStageProxy::IsNear(const D3DXVECTOR2* p) { return stage_ ? stage_->IsNear(p) : 0; }
void CStageProxy::ClampToView(const D3DXVECTOR2* in, D3DXVECTOR2* out) {
    if (stage_) stage_->ClampToView(in, out);
    else *out = *in;
}
int CStageProxy::IsStarted() { return stage_ ? stage_->IsStarted() : 0; }
int CStageProxy::IsCleared() { return stage_ ? stage_->IsCleared() : 0; }
void CStageProxy::SetCleared(int cleared) { if (stage_) stage_->SetCleared(cleared); }
void CStageProxy::FreezeLoop() { if (stage_) stage_->FreezeLoop(); }
void CStageProxy::SetFrame(int frame) { if (stage_) stage_->SetFrame(frame); }
void CStageProxy::SkipToBoss() { if (stage_) stage_->SkipToBoss(); }

CStageProxy* GetStageProxy() {
    // Built on the first call; a stage still held at program exit is deleted by the proxy's
    // destructor.
    static CStageProxy proxy;
    return &proxy;
}
