#pragma once
// A task that does nothing, registered for exactly the duration of the main routine: a place
// for the developer to hang per-frame checks.
#include "engine/core/task.h"

class CTest : public ITask {
public:
    CTest() { Clear(); }
    ~CTest() override { Stop(); }
    CTest(const CTest&) = delete;
    CTest& operator=(const CTest&) = delete;

    void Clear() { started_ = 0; }
    // Registers the task at priority 0; 1.
    int Start();
    // Unregisters it when started.
    void Stop();
    int IsStarted() const { return started_; }
    void Update() override {}

private:
    int started_ = 0;
};

CTest* GetTest();
