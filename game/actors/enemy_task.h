#pragma once
// The task part of the enemies and enemy bullets. They also carry a movement queue (CMoveBase),
// and CMove and ITask both call their per-frame operation Update: one Update in the actor would
// override both, so a call on the actor's movement view would run the actor's whole task. The
// actor writes its frame as Tick instead, and runs its movement with CMove::Update.
#include "engine/core/task.h"

class CEnemyTask : public ITask {
public:
    void Update() final { Tick(); }

protected:
    CEnemyTask() = default;
    ~CEnemyTask() override = default;

    // One frame of the actor; it may delete the actor, so nothing may follow it here.
    virtual void Tick() = 0;
};
