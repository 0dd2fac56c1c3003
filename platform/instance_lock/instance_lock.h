#pragma once
// The single-instance guard: a lock named by a string that at most one process of the user holds.
//
// The lock is an abstract-namespace Unix socket bound to a name made from the user id and the
// given name, so it vanishes with its holder however the holder ends and leaves no file behind.
// Tests pass names of their own so that they never meet a running program.
#include <string>

namespace plat::instance_lock {

enum class Result {
    kAcquired,      // this object now holds the lock
    kHeldElsewhere, // another holder has it (another process, or another object of this one)
    kFailed,        // the guard could not be made (name unusable, no socket available)
};

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of this name. An object that already holds a lock releases it first.
    // The name must be 1 to kMaxNameLength bytes and contain no NUL; otherwise kFailed.
    Result Acquire(const std::string& name);
    // Gives the lock back; nothing when none is held.
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

    static constexpr size_t kMaxNameLength = 80;

private:
    int fd_ = -1;
};

} // namespace plat::instance_lock
