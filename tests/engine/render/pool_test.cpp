// The fixed-block pools behind the primitives' allocation: block order, last-in first-out reuse,
// heap fallback past the blocks and for other sizes, alignment, and null (never an exception) when
// the heap is exhausted too; the growing pools of the primitive classes, which take a whole block
// of blocks when they run out and keep it.
#include "engine/render/pool.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "support/failing_heap.h"

namespace {

// While alive: every allocation fails, the aligned forms too, so a pool runs dry with no heap
// behind it (the non-throwing forms give null, the throwing ones throw).
struct HeapExhausted {
    HeapExhausted() { testsupport::SetHeapFailure(testsupport::HeapFailure::kPlainAndAligned); }
    ~HeapExhausted() { testsupport::SetHeapFailure(testsupport::HeapFailure::kNone); }
};

using SmallPool = CPool<40, 32>;

// Pools are large objects; the tests make theirs on the heap.
std::unique_ptr<SmallPool> MakePool() { return std::make_unique<SmallPool>(); }

TEST(Pool, HandsOutItsBlocksInBlockOrderThenFallsBackToTheHeap) {
    auto pool = MakePool();
    std::vector<void*> blocks;
    for (int i = 0; i < 32; ++i) {
        void* p = pool->Alloc(40);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(pool->Owns(p)) << "block " << i;
        if (i > 0) {
            EXPECT_GT(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(blocks.back()));
        }
        blocks.push_back(p);
    }
    EXPECT_EQ(pool->FreeCount(), 0);

    // The 33rd live allocation comes from the heap and goes back there.
    const int heapCalls = testsupport::NothrowAllocationCount();
    void* extra = pool->Alloc(40);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(pool->Owns(extra));
    EXPECT_EQ(testsupport::NothrowAllocationCount(), heapCalls + 1);
    pool->Free(extra, 40);
    EXPECT_EQ(pool->FreeCount(), 0);

    for (void* p : blocks) pool->Free(p, 40);
    EXPECT_EQ(pool->FreeCount(), 32);
    // Still exactly its 32 blocks, no more.
    int owned = 0;
    std::vector<void*> again;
    for (int i = 0; i < 33; ++i) {
        again.push_back(pool->Alloc(40));
        owned += pool->Owns(again.back()) ? 1 : 0;
    }
    EXPECT_EQ(owned, 32);
    for (void* p : again) pool->Free(p, 40);
}

TEST(Pool, FreedBlocksComeBackLastInFirstOut) {
    auto pool = MakePool();
    void* a = pool->Alloc(40);
    void* b = pool->Alloc(40);
    pool->Free(a, 40);
    pool->Free(b, 40);
    EXPECT_EQ(pool->Alloc(40), b);
    EXPECT_EQ(pool->Alloc(40), a);
    pool->Free(a, 40);
    pool->Free(b, 40);
}

TEST(Pool, OtherSizesAlwaysUseTheHeap) {
    auto pool = MakePool();
    for (std::size_t size : {std::size_t{1}, std::size_t{39}, std::size_t{41}, std::size_t{4096}}) {
        void* p = pool->Alloc(size);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(pool->Owns(p)) << size;
        EXPECT_EQ(pool->FreeCount(), 32) << size;
        pool->Free(p, size);
    }
    // A block given back with the wrong size would go to the heap; the right size keeps the list.
    void* block = pool->Alloc(40);
    EXPECT_TRUE(pool->Owns(block));
    pool->Free(block, 40);
    EXPECT_EQ(pool->FreeCount(), 32);
}

TEST(Pool, BlocksAreAlignedForAnyObject) {
    CPool<20, 8>* odd = new CPool<20, 8>;
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(odd->Alloc(20));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % alignof(std::max_align_t), 0u) << i;
    }
    for (void* p : blocks) odd->Free(p, 20);
    delete odd;
}

TEST(Pool, AnEmptyPoolWithNoHeapGivesNull) {
    auto pool = MakePool();
    std::vector<void*> blocks;
    for (int i = 0; i < 32; ++i) blocks.push_back(pool->Alloc(40));
    {
        HeapExhausted exhausted;
        EXPECT_EQ(pool->Alloc(40), nullptr);
        EXPECT_EQ(pool->Alloc(8), nullptr);
        // A free block is still handed out without the heap.
        pool->Free(blocks.back(), 40);
        EXPECT_EQ(pool->Alloc(40), blocks.back());
    }
    pool->Free(nullptr, 40); // ignored
    for (void* p : blocks) pool->Free(p, 40);
    EXPECT_EQ(pool->FreeCount(), 32);
}

using SmallGrowingPool = CGrowingPool<40, 32>;

TEST(GrowingPool, RunsOutThenGrowsByAWholeBlockOfBlocksKeptForTheRun) {
    auto pool = std::make_unique<SmallGrowingPool>();
    std::vector<void*> blocks;
    const int heapCalls = testsupport::NothrowAllocationCount();
    for (int i = 0; i < 32; ++i) blocks.push_back(pool->Alloc(40));
    EXPECT_EQ(testsupport::NothrowAllocationCount(), heapCalls) << "the first blocks need no heap";
    EXPECT_EQ(pool->GrownCount(), 0);

    // The 33rd takes one heap allocation: a whole block of 32 blocks, of which it is the first.
    blocks.push_back(pool->Alloc(40));
    EXPECT_EQ(testsupport::NothrowAllocationCount(), heapCalls + 1);
    EXPECT_EQ(pool->GrownCount(), 1);
    EXPECT_TRUE(pool->Owns(blocks.back()));
    EXPECT_EQ(pool->FreeCount(), 31);
    for (int i = 0; i < 31; ++i) blocks.push_back(pool->Alloc(40));
    EXPECT_EQ(testsupport::NothrowAllocationCount(), heapCalls + 1);

    // Given back, all 64 stay with the pool and serve again without the heap.
    for (void* p : blocks) pool->Free(p, 40);
    EXPECT_EQ(pool->FreeCount(), 64);
    blocks.clear();
    for (int i = 0; i < 64; ++i) {
        blocks.push_back(pool->Alloc(40));
        EXPECT_TRUE(pool->Owns(blocks.back())) << i;
    }
    EXPECT_EQ(testsupport::NothrowAllocationCount(), heapCalls + 1);
    // One more grows it again.
    blocks.push_back(pool->Alloc(40));
    EXPECT_EQ(pool->GrownCount(), 2);
    for (void* p : blocks) pool->Free(p, 40);
    EXPECT_EQ(pool->FreeCount(), 96);

    // Other sizes still come from the heap and go back there.
    void* other = pool->Alloc(41);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(pool->Owns(other));
    pool->Free(other, 41);
    EXPECT_EQ(pool->FreeCount(), 96);
}

TEST(GrowingPool, WithNoHeapToGrowOnItGivesNullAndStillServesItsFreeBlocks) {
    auto pool = std::make_unique<SmallGrowingPool>();
    std::vector<void*> blocks;
    for (int i = 0; i < 32; ++i) blocks.push_back(pool->Alloc(40));
    {
        HeapExhausted exhausted;
        EXPECT_EQ(pool->Alloc(40), nullptr);
        EXPECT_EQ(pool->GrownCount(), 0);
        pool->Free(blocks.back(), 40);
        EXPECT_EQ(pool->Alloc(40), blocks.back());
    }
    for (void* p : blocks) pool->Free(p, 40);
    EXPECT_EQ(pool->FreeCount(), 32);
}

TEST(Pool, PrimitiveClassesAllocateFromTheirOwnPools) {
    EXPECT_EQ(CLine2D::PoolFreeCount(), 32);
    EXPECT_EQ(CSprite2D::PoolFreeCount(), 256);
    EXPECT_EQ(CFont2D::PoolFreeCount(), 32);
    CLine2D* line = new CLine2D;
    CSprite2D* sprite = new CSprite2D;
    EXPECT_EQ(CLine2D::PoolFreeCount(), 31);
    EXPECT_EQ(CSprite2D::PoolFreeCount(), 255);
    // Deleting through the interface returns the block to the class's pool.
    IPrimitive* asPrimitive = line;
    delete asPrimitive;
    delete sprite;
    EXPECT_EQ(CLine2D::PoolFreeCount(), 32);
    EXPECT_EQ(CSprite2D::PoolFreeCount(), 256);
}

TEST(Pool, FactoriesGiveNullAndQueueNothingWhenNoMemoryIsLeft) {
    CScene* scene = GetScene();
    scene->Reset();
    std::vector<CLine2D*> lines;
    for (int i = 0; i < 32; ++i) lines.push_back(scene->CreateLine2D(0.5f));
    EXPECT_EQ(CLine2D::PoolFreeCount(), 0);
    EXPECT_EQ(scene->GetQueueCount(), 32);
    {
        HeapExhausted exhausted;
        EXPECT_EQ(scene->CreateLine2D(0.5f), nullptr);
        EXPECT_EQ(new CLine2D, nullptr);
    }
    EXPECT_EQ(scene->GetQueueCount(), 32);
    // With the heap back the pool grows by a whole block of 32 blocks, and Reset returns
    // everything to it.
    CLine2D* grown = scene->CreateLine2D(0.5f);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(CLine2D::PoolFreeCount(), 31);
    EXPECT_EQ(scene->GetQueueCount(), 33);
    scene->Reset();
    EXPECT_EQ(scene->GetQueueCount(), 0);
    EXPECT_EQ(CLine2D::PoolFreeCount(), 64);
}

TEST(Pool, APrimitiveTheQueueCannotHoldIsGivenBackAndNotHandedOut) {
    // A scene of its own, whose queue has no node storage yet: with the heap exhausted the
    // primitive still comes from its pool, but the queue's node cannot be made.
    auto scene = std::make_unique<CScene>();
    const int freeBefore = CLine2D::PoolFreeCount();
    CLine2D* line = nullptr;
    {
        HeapExhausted exhausted;
        line = scene->CreateLine2D(0.5f);
    }
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(scene->GetQueueCount(), 0);
    EXPECT_EQ(CLine2D::PoolFreeCount(), freeBefore);
    // With the heap back the same scene queues again.
    ASSERT_NE(scene->CreateLine2D(0.5f), nullptr);
    EXPECT_EQ(scene->GetQueueCount(), 1);
    EXPECT_EQ(CLine2D::PoolFreeCount(), freeBefore - 1);
    scene->Reset();
    EXPECT_EQ(CLine2D::PoolFreeCount(), freeBefore);
}

TEST(GrowingPool, AFrameBeyondThePoolCostsTheHeapOnlyTheFirstTime) {
    // 300 sprites are more than the sprite pool's 256 blocks: the first frame grows it, and every
    // later frame of the same size takes no block from the heap.
    CScene* scene = GetScene();
    scene->Reset();
    auto frame = [scene] {
        for (int i = 0; i < 300; ++i) ASSERT_NE(scene->CreateSprite2D(0.5f), nullptr);
        scene->Reset();
    };
    frame();
    const int blocks = CSprite2D::PoolFreeCount();
    EXPECT_GE(blocks, 512);
    const int heapCalls = testsupport::NothrowAllocationCount();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(testsupport::NothrowAllocationCount(), heapCalls);
    EXPECT_EQ(CSprite2D::PoolFreeCount(), blocks);
}

} // namespace
