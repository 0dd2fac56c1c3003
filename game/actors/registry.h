#pragma once
// The registry pattern shared by the player-shot, enemy, enemy-shot and effect registries.
//
// Objects join in the constructor of their kind interface and leave in its destructor; the
// registry never erases at once: Remove marks the entry removed, and only the registry's own
// Update and Clear erase, besides Add, which drops the stale entry of an object destroyed at the
// same address (unless a walk stands on it; Update takes it then). A walk (First, IsEnd, GetCurrent, Next) skips entries still new or
// already removed, so an object registered during a walk is first seen after the next Update.
// Stop deletes every object still alive, reading each entry's removed flag when it reaches it
// (a destructor may mark other entries removed).
//
// Entries live in a list whose nodes come from a pool owned by the registry, and are found by
// pointer through an index taken from the same pool, so registering and removing in steady state
// neither walks the list nor touches the heap.
#include <list>
#include <memory_resource>
#include <unordered_map>

#include "engine/core/task.h"

template <class T>
struct RegistryEntry {
    T* object;
    int isNew;
    int removed;
};

template <class T>
class CRegistry : public ITask {
public:
    using Entry = RegistryEntry<T>;
    using List = std::pmr::list<Entry>;
    using Position = typename List::iterator;

    CRegistry() : entries_(&pool_), index_(&pool_) {
        GetTaskManager(); // made first, so it is still there when a running registry stops at exit
        cursor_ = entries_.end();
        Clear();
    }
    ~CRegistry() override { Stop(); }
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    void Clear() {
        running_ = 0;
        entries_.clear();
        index_.clear();
        cursor_ = entries_.end();
        frame_ = 0;
    }

    int Start() {
        if (running_) return 1; // registering the task twice would update twice a frame
        running_ = 1;
        GetTaskManager()->Register(this, 10);
        return 1;
    }

    void Stop() {
        if (!running_) return;
        GetTaskManager()->Unregister(this);
        // Deleting marks entries removed and may append new ones; the list is walked in place.
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (!it->removed) delete it->object;
        }
        Clear();
    }

    int Add(T* object) {
        auto found = index_.find(object);
        if (found != index_.end()) {
            // A stale entry of an object destroyed at this address earlier in the frame. The entry
            // under the cursor stays (marked removed) for the next Update: erasing it would move a
            // walk under way past the entry behind it.
            Position stale = found->second;
            stale->removed = 1;
            if (stale != cursor_) entries_.erase(stale);
            index_.erase(found);
        }
        entries_.push_back(Entry{object, 1, 0});
        index_.emplace(object, std::prev(entries_.end()));
        return 1;
    }

    void Remove(T* object) {
        auto found = index_.find(object);
        if (found != index_.end()) found->second->removed = 1;
    }

    void Update() override {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->removed) {
                if (cursor_ == it) cursor_ = entries_.end();
                auto found = index_.find(it->object);
                if (found != index_.end() && found->second == it) index_.erase(found);
                it = entries_.erase(it);
            } else {
                it->isNew = 0;
                ++it;
            }
        }
        ++frame_;
    }

    Position Find(const T* object) {
        auto found = index_.find(const_cast<T*>(object));
        return found == index_.end() ? entries_.end() : found->second;
    }
    Position End() { return entries_.end(); }

    // The walk: First; while !IsEnd: GetCurrent, Next. One walk at a time per registry.
    void First() {
        cursor_ = entries_.begin();
        Skip();
    }
    void Next() {
        if (cursor_ == entries_.end()) return;
        ++cursor_;
        Skip();
    }
    int IsEnd() const { return cursor_ == entries_.end(); }
    // The object under the cursor; null at the end.
    T* GetCurrent() const { return cursor_ == entries_.end() ? nullptr : cursor_->object; }

    int IsRunning() const { return running_; }
    int GetFrame() const { return frame_; }
    const List& GetEntries() const { return entries_; }

private:
    void Skip() {
        while (cursor_ != entries_.end() && (cursor_->isNew || cursor_->removed)) ++cursor_;
    }

    std::pmr::unsynchronized_pool_resource pool_;
    int running_ = 0;
    List entries_;
    std::pmr::unordered_map<T*, Position> index_;
    Position cursor_;
    int frame_ = 0;
};
