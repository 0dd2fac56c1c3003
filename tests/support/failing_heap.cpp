// The replaced global allocation functions behind failing_heap.h.
#include "support/failing_heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Atomic because any thread may allocate, and constant-initialised, so allocations made during
// static initialisation already find valid values.
std::atomic<bool> g_plainOff{false};
std::atomic<bool> g_alignedOff{false};
std::atomic<int> g_nothrowCalls{0};
std::atomic<long> g_allCalls{0};

} // namespace

namespace testsupport {

// Each call replaces the whole state: kPlain also turns the aligned forms back on if they were
// failing.
void SetHeapFailure(HeapFailure failure) {
    g_plainOff = failure != HeapFailure::kNone;
    g_alignedOff = failure == HeapFailure::kPlainAndAligned;
}

int NothrowAllocationCount() { return g_nothrowCalls; }

long AllocationCount() { return g_allCalls; }

} // namespace testsupport

// The array and aligned array forms forward to the single forms, which count.
void* operator new(std::size_t n) {
    // Counted before the failure check, so refused requests are included.
    ++g_allCalls;
    if (g_plainOff) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhaustion here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_allCalls;
    ++g_nothrowCalls;
    if (g_plainOff) return nullptr;
    return std::malloc(n ? n : 1);
}
// Forwarding raises both counters once, in the single form; counting here too would double them.
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ::operator new(n, std::nothrow); }
// The aligned forms: the scene's queue takes its node storage through them.
void* operator new(std::size_t n, std::align_val_t al) {
    ++g_allCalls;
    if (g_alignedOff) throw std::bad_alloc();
    const std::size_t a = static_cast<std::size_t>(al);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc may require: n = 100
    // with a = 64 gives 128. For n = 0 the rounding gives 0, so one full alignment unit is added.
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a + (n ? 0 : a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t al) { return ::operator new(n, al); }
// Memory from malloc and aligned_alloc is released alike by free, so every delete form ignores its
// size and alignment arguments. Releasing works whatever failure is set and changes no counter.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
