/*
 * Holds the lock by keeping a Unix socket bound to an address made from the user id and name; the
 * descriptor in fd_ is the lock, and closing it frees the address.
 */
#include "platform/instance_lock/instance_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plat::instance_lock {

Result InstanceLock::Acquire(const std::string& name) {
    Release();
    if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string::npos) {
        return Result::kFailed;
    }

    // Abstract address: a leading NUL, then "tarvost-lock.<uid>.<name>" (not NUL-terminated).
    const std::string key = "tarvost-lock." + std::to_string(static_cast<uint32_t>(getuid())) + "." + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terms are the leading NUL, the 13-byte prefix, up to 10 digits of user id, the dot and
    // the longest name.
    static_assert(sizeof(address.sun_path) > 1 + 13 + 10 + 1 + kMaxNameLength, "lock names must fit the address");
    std::memcpy(address.sun_path + 1, key.data(), key.size());
    // Every counted byte belongs to an abstract name, so trailing zeros would make a different
    // lock.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Result::kFailed;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        close(fd);
        return error == EADDRINUSE ? Result::kHeldElsewhere : Result::kFailed;
    }
    fd_ = fd;
    return Result::kAcquired;
}

void InstanceLock::Release() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

} // namespace plat::instance_lock
