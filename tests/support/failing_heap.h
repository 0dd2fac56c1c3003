#pragma once
// A switchable heap for tests that need allocation to fail. Linking this file's object replaces the
// executable's global operator new and delete (every form) with plain malloc and free; the object
// is linked into a test executable only when the test calls one of the functions below, so tests
// that do not use it keep the usual heap.

namespace testsupport {

// Which allocations fail while the heap is off.
enum class HeapFailure {
    kNone,             // every allocation is served
    kPlain,            // the plain forms (single and array, throwing and non-throwing) fail
    kPlainAndAligned,  // the aligned forms fail too
};

// Sets what fails from now on: a failing throwing form throws std::bad_alloc, a failing
// non-throwing form returns null.
void SetHeapFailure(HeapFailure failure);

// How many plain non-throwing allocations (single or array) have been asked for since the start.
int NothrowAllocationCount();

// How many allocations of any form (plain or aligned, single or array, throwing or not) have been
// asked for since the start, failed ones included: a difference of two readings is what the code
// between them took from the heap.
long AllocationCount();

// Makes allocations fail while alive, then serves them again.
class ScopedHeapFailure {
public:
    explicit ScopedHeapFailure(HeapFailure failure) { SetHeapFailure(failure); }
    ~ScopedHeapFailure() { SetHeapFailure(HeapFailure::kNone); }
    ScopedHeapFailure(const ScopedHeapFailure&) = delete;
    ScopedHeapFailure& operator=(const ScopedHeapFailure&) = delete;
};

} // namespace testsupport
