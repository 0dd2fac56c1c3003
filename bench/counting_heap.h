#pragma once
// Counting heap for the benchmarks: every form of the global operator new goes through malloc and
// is counted, every delete goes to free. Include in exactly one source of a benchmark executable
// (it defines the replaceable operators); read the count with AllocationCount().
#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace benchheap {

inline std::atomic<long long> g_allocations{0};

inline void* CountedAlloc(std::size_t n) {
    ++g_allocations;
    return std::malloc(n ? n : 1);
}

inline void* CountedAlignedAlloc(std::size_t n, std::align_val_t al) {
    ++g_allocations;
    const std::size_t a = static_cast<std::size_t>(al);
    const std::size_t rounded = (n + a - 1) / a * a;
    return std::aligned_alloc(a, rounded ? rounded : a);
}

// Allocations asked for since the start of the program.
inline long long AllocationCount() { return g_allocations.load(); }

} // namespace benchheap

void* operator new(std::size_t n) {
    if (void* p = benchheap::CountedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return benchheap::CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return benchheap::CountedAlloc(n); }
void* operator new(std::size_t n, std::align_val_t al) {
    if (void* p = benchheap::CountedAlignedAlloc(n, al)) return p;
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
