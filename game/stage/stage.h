#pragma once
// The stage interface and the one facade through which everything reaches the stage being
// played. The area tests have default bodies computed from the camera and the device size; a
// rectangle test is half-open (left <= x < right, top <= y < bottom).
#include "engine/core/vecmath.h"

class IStage {
public:
    virtual ~IStage() = default;
    // Start and stop the stage clock and the background scroll.
    virtual void StartRunning() = 0;
    virtual void StopRunning() = 0;
    virtual int IsRunning() = 0;
    virtual int IsInStage(const D3DXVECTOR2* point);
    // The screen widened by 32 pixels on every side: x in [-32, 672), y in [-32, 512).
    virtual int IsInView(const D3DXVECTOR2* point);
    // 16 pixels beyond the left, top and bottom edges, 64 beyond the right: x in [-16, 704),
    // y in [-16, 496).
    virtual int IsInEnemyArea(const D3DXVECTOR2* point);
    // The view test, through the virtual slot.
    virtual int IsInShotArea(const D3DXVECTOR2* point);
    // Half a screen beyond every edge: x in [-320, 960), y in [-240, 720).
    virtual int IsNear(const D3DXVECTOR2* point);
    // Into [32, 608] x [32, 448], from the camera's view size.
    virtual void ClampToView(const D3DXVECTOR2* in, D3DXVECTOR2* out);
    virtual int IsStarted() = 0;
    virtual int IsCleared() = 0;
    virtual void SetCleared(int cleared) = 0;
    // Stop the clock of the repeating wave script.
    virtual void FreezeLoop() = 0;
    virtual void SetFrame(int) {}
    virtual void SkipToBoss() {}
};

// Holds the current stage for the duration of one play and forwards every operation to it.
// A forwarding call with no stage held answers 0 and does nothing (the clamp leaves the point
// as it is).
class CStageProxy : public IStage {
public:
    CStageProxy() = default;
    ~CStageProxy() override;
    CStageProxy(const CStageProxy&) = delete;
    CStageProxy& operator=(const CStageProxy&) = delete;

    // Makes the frontier stage and starts it; 1 when it started. A stage still held is released
    // first. The stage number is not looked at.
    int Create(int stage);
    // Deletes the held stage (its destructor stops it); nothing when none is held.
    void Release();
    // Holds a stage made elsewhere, releasing any held one first (test stages, tools).
    void Hold(IStage* stage);
    IStage* GetStage() const { return stage_; }

    void StartRunning() override;
    void StopRunning() override;
    int IsRunning() override;
    int IsInStage(const D3DXVECTOR2* point) override;
    int IsInView(const D3DXVECTOR2* point) override;
    int IsInEnemyArea(const D3DXVECTOR2* point) override;
    int IsInShotArea(const D3DXVECTOR2* point) override;
    int IsNear(const D3DXVECTOR2* point) override;
    void ClampToView(const D3DXVECTOR2* in, D3DXVECTOR2* out) override;
    int IsStarted() override;
    int IsCleared() override;
    void SetCleared(int cleared) override;
    void FreezeLoop() override;
    void SetFrame(int frame) override;
    void SkipToBoss() override;

private:
    IStage* stage_ = nullptr;
};

CStageProxy* GetStageProxy();

