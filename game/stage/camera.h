#pragma once
// World-to-screen mapping for drawing. The centre is the screen centre and the view is the
// device size, and nothing moves the camera, so world and screen coordinates coincide; every
// object still draws through it.
#include "engine/core/task.h"
#include "engine/core/types.h"
#include "engine/core/vecmath.h"

class CStageCamera : public ITask {
public:
    CStageCamera();
    ~CStageCamera() override;
    CStageCamera(const CStageCamera&) = delete;
    CStageCamera& operator=(const CStageCamera&) = delete;

    // Centre and view from the device size; not started.
    void Clear();
    // Reads the device size again and registers at priority 80; a second Start changes nothing.
    int Start();
    void Stop();
    void Update() override {}

    void ToScreen(const D3DXVECTOR2* world, D3DXVECTOR2* screen) const;
    void ToScreenPoint(const CSize* world, CSize* screen) const;
    void RectToScreen(const CRect* world, CRect* screen) const;
    void ScaleToScreen(const CSize* world, CSize* screen) const;

    int IsStarted() const { return started_; }
    const CSize& GetCentre() const { return centre_; }
    const CSize& GetViewSize() const { return view_; }

private:
    void ReadDeviceSize();

    int started_ = 0;
    CSize centre_;
    CSize view_;
};

CStageCamera* GetStageCamera();
