#pragma once
// A counting heap for the benchmarks: every form of the global operator new of the executable goes
// through malloc and is counted, every operator delete goes to free. Include this header in
// exactly one source file of a benchmark executable.
#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace bench_heap {
inline std::atomic<long long> allocations{0};

inline void* Counted(std::size_t n) {
    ++allocations;
    return std::malloc(n ? n : 1);
}
inline void* CountedAligned(std::size_t n, std::align_val_t al) {
    ++allocations;
    const std::size_t a = static_cast<std::size_t>(al);
    const std::size_t rounded = (n + a - 1) / a * a;
    return std::aligned_alloc(a, rounded ? rounded : a);
}
// Allocations made through operator new so far.
inline long long Count() { return allocations.load(); }
} // namespace bench_heap

void* operator new(std::size_t n) {
    if (void* p = bench_heap::Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return bench_heap::Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return bench_heap::Counted(n); }
void* operator new(std::size_t n, std::align_val_t al) {
    if (void* p = bench_heap::CountedAligned(n, al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t al) { return ::operator new(n, al); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
