#pragma once
// Fixed-block pools behind the class-level allocation of the drawing primitives. Hundreds of
// primitives are made and destroyed every frame; taking them from a pool keeps that off the heap.
//
// A block is SIZE bytes of object storage followed by a link pointer. The link lies beside the
// object, so it survives while the block is in use. Free blocks form a last-in first-out list, so
// a frame reuses the blocks the previous frame gave back. Allocation never throws: when the heap
// is exhausted as well, Alloc returns null.
//
// CPool holds its COUNT blocks and falls back to the heap, one object at a time, when they are
// all in use. CGrowingPool, the pool of every primitive class, instead takes another whole block
// of COUNT blocks from the heap when it runs out and keeps it for the rest of the run, so that a
// frame with more primitives than COUNT costs heap traffic once, not every frame.
#include <cstddef>
#include <cstdint>
#include <new>

namespace pool_detail {
// The heap side of every pool: nothrow allocation (null when no memory is left) and release.
void* HeapAlloc(std::size_t size) noexcept;
void HeapFree(void* p) noexcept;
} // namespace pool_detail

template <std::size_t SIZE, int COUNT>
class CPool {
public:
    static_assert(SIZE > 0 && COUNT > 0, "a pool needs a block size and at least one block");

    // Links every block into the free list in block order: the first allocations come in order.
    CPool() {
        for (int i = 0; i + 1 < COUNT; ++i) blocks_[i].link = &blocks_[i + 1];
        blocks_[COUNT - 1].link = nullptr;
        head_ = &blocks_[0];
    }
    virtual ~CPool() {}
    CPool(const CPool&) = delete;
    CPool& operator=(const CPool&) = delete;

    // Storage for one object: a free block when size is the pool's SIZE and one is left, else heap
    // storage of size bytes (null when the heap has none).
    void* Alloc(std::size_t size) noexcept {
        if (size == SIZE && head_) {
            Block* block = head_;
            head_ = block->link;
            return block->storage;
        }
        return pool_detail::HeapAlloc(size);
    }

    // Gives storage back: a block of this pool goes to the front of the free list, anything else
    // to the heap. Null is ignored.
    void Free(void* p, std::size_t size) noexcept {
        if (!p) return;
        if (size == SIZE && Owns(p)) {
            Give(p);
            return;
        }
        pool_detail::HeapFree(p);
    }

    // Whether p lies inside the block array (the range test of Free).
    bool Owns(const void* p) const noexcept {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto first = reinterpret_cast<std::uintptr_t>(&blocks_[0]);
        const auto end = reinterpret_cast<std::uintptr_t>(&blocks_[COUNT]);
        return at >= first && at < end;
    }

    // The number of blocks on the free list.
    int FreeCount() const noexcept {
        int n = 0;
        for (const Block* b = head_; b; b = b->link) ++n;
        return n;
    }

    static constexpr int Count() { return COUNT; }

protected:
    struct Block {
        // Object storage first, so a block's address is its object's address.
        alignas(std::max_align_t) unsigned char storage[SIZE];
        Block* link;
    };

    bool Empty() const noexcept { return head_ == nullptr; }
    // Puts a block at the front of the free list.
    void Give(void* p) noexcept {
        Block* block = static_cast<Block*>(p);
        block->link = head_;
        head_ = block;
    }
    // Puts n blocks in front of the free list, in block order.
    void GiveAll(Block* blocks, int n) noexcept {
        for (int i = 0; i + 1 < n; ++i) blocks[i].link = &blocks[i + 1];
        blocks[n - 1].link = head_;
        head_ = &blocks[0];
    }

private:
    Block blocks_[COUNT];
    Block* head_ = nullptr;
};

template <std::size_t SIZE, int COUNT>
class CGrowingPool : public CPool<SIZE, COUNT> {
    using Base = CPool<SIZE, COUNT>;
    using Block = typename Base::Block;

public:
    CGrowingPool() = default;
    ~CGrowingPool() override {
        while (chunks_) {
            Chunk* next = chunks_->next;
            chunks_->~Chunk();
            pool_detail::HeapFree(chunks_);
            chunks_ = next;
        }
    }

    // A free block when size is SIZE, after growing by a whole block of blocks when none is left;
    // heap storage of size bytes for any other size, or when the pool cannot grow.
    void* Alloc(std::size_t size) noexcept {
        if (size == SIZE && this->Empty()) Grow();
        return Base::Alloc(size);
    }

    // A block of the pool, of its first blocks or of a later one, goes to the front of the free
    // list; anything else to the heap. Null is ignored.
    void Free(void* p, std::size_t size) noexcept {
        if (p && size == SIZE && InChunk(p)) {
            this->Give(p);
            return;
        }
        Base::Free(p, size);
    }

    bool Owns(const void* p) const noexcept { return Base::Owns(p) || InChunk(p); }

    // The blocks of blocks taken from the heap so far.
    int GrownCount() const noexcept {
        int n = 0;
        for (const Chunk* c = chunks_; c; c = c->next) ++n;
        return n;
    }

private:
    struct Chunk {
        Chunk* next;
        Block blocks[COUNT];
    };

    void Grow() noexcept {
        void* memory = pool_detail::HeapAlloc(sizeof(Chunk));
        if (!memory) return;
        Chunk* chunk = new (memory) Chunk;
        chunk->next = chunks_;
        chunks_ = chunk;
        this->GiveAll(chunk->blocks, COUNT);
    }

    bool InChunk(const void* p) const noexcept {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        for (const Chunk* c = chunks_; c; c = c->next) {
            const auto first = reinterpret_cast<std::uintptr_t>(&c->blocks[0]);
            const auto end = reinterpret_cast<std::uintptr_t>(&c->blocks[COUNT]);
            if (at >= first && at < end) return true;
        }
        return false;
    }

    Chunk* chunks_ = nullptr;
};

// Defines the class-level allocation of a pooled class in its source file: one static growing pool
// of `count` blocks of the class's size, and the class's operator new and operator delete on it.
// The class declares
//     static void* operator new(std::size_t size) noexcept;
//     static void operator delete(void* p) noexcept;
//     static int PoolFreeCount(); // blocks left on the free list (diagnostics and tests)
// Because operator new is non-throwing, a new-expression yields null when no memory is left.
#define TARVOST_POOLED_CLASS(Class, count)                                                        \
    static_assert(alignof(Class) <= alignof(std::max_align_t),                                    \
                  "pool blocks and the heap are aligned for max_align_t only");                   \
    namespace {                                                                                   \
    CGrowingPool<sizeof(Class), count> Class##Pool;                                               \
    }                                                                                             \
    void* Class::operator new(std::size_t size) noexcept { return Class##Pool.Alloc(size); }    \
    void Class::operator delete(void* p) noexcept { Class##Pool.Free(p, sizeof(Class)); }        \
    int Class::PoolFreeCount() { return Class##Pool.FreeCount(); }
