#pragma once
// What every screen effect, chain object and sound effect is built on.
//
// CEffectTask is the IEffect part (the registry entry, made first and marked removed last) followed
// by the ITask part, registered under the class's priority at construction and unregistered at
// destruction, after the class's own clean-up. An effect is made with new by whoever causes it,
// nobody keeps the pointer, and it deletes itself from its own Update.
//
// CPooled gives a class its own fixed-block pool, so the effects a busy frame makes and ends come
// from memory reused frame after frame instead of the heap. An empty pool falls back to the heap;
// when that fails too, the new-expression yields null and no effect is made.
#include <cstddef>
#include <memory_resource>
#include <new>

#include "engine/core/task.h"
#include "engine/core/vecmath.h"
#include "engine/render/pool.h"
#include "game/actors/registries.h"

class CEffectTask : public IEffect, public ITask {
public:
    ~CEffectTask() override { GetTaskManager()->Unregister(this); }
    CEffectTask(const CEffectTask&) = delete;
    CEffectTask& operator=(const CEffectTask&) = delete;

protected:
    explicit CEffectTask(int priority) { GetTaskManager()->Register(this, priority); }
};

// The steps of an update that every timed or moving effect shares; an effect deletes itself when
// either answers 0. LifeGoesOn: the frame counter rises by 1, and 0 once it has reached life.
// MoveNear: the position moves by the velocity, and 0 once the stage no longer counts it as near.
int LifeGoesOn(int& t, int life);
int MoveNear(D3DXVECTOR2& position, const D3DXVECTOR2& velocity);

// Derive as class CExplosion : ..., public CPooled<CExplosion, 256>. Blocks are sizeof(T); a class
// derived further (another size) takes heap storage through the same calls.
template <class T, int Count>
class CPooled {
public:
    static void* operator new(std::size_t size) noexcept { return Pool().Alloc(size); }
    static void operator delete(void* p, std::size_t size) noexcept { Pool().Free(p, size); }
    // Blocks left on the free list (diagnostics and tests).
    static int PoolFreeCount() { return Pool().FreeCount(); }

private:
    // Built in static storage on first use and never destroyed: effects still alive at program
    // exit are deleted by the effect registry's own exit, which may come after this pool's.
    static auto& Pool() {
        using Blocks = CPool<sizeof(T), Count>;
        alignas(Blocks) static unsigned char storage[sizeof(Blocks)];
        static Blocks* pool = new (storage) Blocks();
        return *pool;
    }
};

// Node memory shared by the lists of one family of effects (one Tag per family), kept across
// frames so that a steady frame's lists reuse it. Built on first use and never destroyed, for the
// same reason as CPooled's pool.
template <class Tag>
std::pmr::memory_resource* SharedEffectMemory() {
    using Resource = std::pmr::unsynchronized_pool_resource;
    alignas(Resource) static unsigned char storage[sizeof(Resource)];
    static Resource* resource = new (storage) Resource();
    return resource;
}
