/*
 * Checks a named lock that has at most one holder at a time, both between two objects in one
 * process and between processes. The tests take a name in the parent and, where a second process
 * is needed, fork a child that tries the same name. The child answers through its exit code,
 * because its memory is a copy and nothing it writes there reaches the parent.
 */
#include "platform/instance_lock/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using plat::instance_lock::InstanceLock;
using plat::instance_lock::Result;

// A name no other test run or program uses.
std::string UniqueName(const char* what) {
    // Call this before fork and hand the string to the child: getpid() differs there, so the same
    // call in the child would name another lock.
    return std::string("guard-test.") + std::to_string(getpid()) + "." + what;
}

// Runs a child process that tries the lock and exits with 0 acquired, 1 held elsewhere, 2 failed.
int TryInChild(const std::string& name) {
    const pid_t pid = fork();
    if (pid == 0) {
        InstanceLock lock;
        const Result r = lock.Acquire(name);
        // _exit ends the child without running destructors or exit handlers, so the copied test
        // framework neither goes on with the tests nor flushes buffered output a second time.
        _exit(r == Result::kAcquired ? 0 : r == Result::kHeldElsewhere ? 1 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases) {
    const std::string name = UniqueName("second");
    InstanceLock first;
    ASSERT_EQ(first.Acquire(name), Result::kAcquired);
    EXPECT_TRUE(first.IsHeld());

    InstanceLock second;
    EXPECT_EQ(second.Acquire(name), Result::kHeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(TryInChild(name), 1);

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(second.Acquire(name), Result::kAcquired);
}

TEST(InstanceLock, DifferentNamesDoNotMeet) {
    InstanceLock a, b;
    EXPECT_EQ(a.Acquire(UniqueName("a")), Result::kAcquired);
    EXPECT_EQ(b.Acquire(UniqueName("b")), Result::kAcquired);
}

TEST(InstanceLock, EndsWithItsHolder) {
    const std::string name = UniqueName("holder");
    // A child takes the lock and dies without releasing it: the lock is free again.
    const pid_t pid = fork();
    if (pid == 0) {
        static InstanceLock lock;
        _exit(lock.Acquire(name) == Result::kAcquired ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(name), Result::kAcquired);
}

TEST(InstanceLock, DestructorAndReacquireRelease) {
    const std::string name = UniqueName("scope");
    {
        InstanceLock lock;
        ASSERT_EQ(lock.Acquire(name), Result::kAcquired);
        // Taking another name gives the first back.
        ASSERT_EQ(lock.Acquire(name + ".other"), Result::kAcquired);
        EXPECT_EQ(TryInChild(name), 0);
        EXPECT_EQ(TryInChild(name + ".other"), 1);
    }
    EXPECT_EQ(TryInChild(name + ".other"), 0);
}

TEST(InstanceLock, UnusableNamesFail) {
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(""), Result::kFailed);
    EXPECT_EQ(lock.Acquire(std::string(InstanceLock::kMaxNameLength + 1, 'x')), Result::kFailed);
    EXPECT_EQ(lock.Acquire(std::string("a\0b", 3)), Result::kFailed);
    EXPECT_FALSE(lock.IsHeld());
    // The unique part is padded with 'y' to exactly kMaxNameLength, so the longest accepted length
    // and the one just above it are both tried.
    EXPECT_EQ(lock.Acquire(UniqueName("x") + std::string(InstanceLock::kMaxNameLength - UniqueName("x").size(), 'y')),
              Result::kAcquired);
}

} // namespace
