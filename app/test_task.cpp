/*
 * Registers one shared, empty task with the scheduler and removes it again; started_ makes a
 * repeated Start or Stop do nothing.
 */
#include "app/test_task.h"

namespace {
constexpr int kPriority = 0;
}

int CTest::Start() {
    if (started_) return 1; // registering twice would update twice a frame
    started_ = 1;
    GetTaskManager()->Register(this, kPriority);
    return 1;
}

void CTest::Stop() {
    if (!started_) return;
    GetTaskManager()->Unregister(this);
    Clear();
}

CTest* GetTest() {
    static CTest test;
    return &test;
}
