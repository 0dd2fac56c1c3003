/*
 * Backs the pools with the global nothrow operator new and matching delete.
 */
#include "engine/render/pool.h"

namespace pool_detail {

void* HeapAlloc(std::size_t size) noexcept { return ::operator new(size, std::nothrow); }

void HeapFree(void* p) noexcept { ::operator delete(p); }

} // namespace pool_detail
