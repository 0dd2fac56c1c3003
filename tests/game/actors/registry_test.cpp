// The registry pattern on the enemy registry (and the other three through their kind interfaces):
// what a walk shows within a frame, entries at reused addresses, and Stop's ownership, also when
// destructors delete other registered objects.
#include "game/actors/registries.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "support/play_harness.h"

namespace {

// An enemy with a name; its destructor logs and may run a hook (deleting other enemies).
class Enemy : public IEnemy {
public:
    Enemy(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    ~Enemy() override {
        log_->push_back("~" + name_);
        if (onDelete) onDelete();
    }
    void GetHitInfo(HitInfo& info) override { info.Clear(); }
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo&, const HitInfo&) override {}
    const std::string& Name() const { return name_; }

    std::function<void()> onDelete;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Storage for enemies made at one fixed address, as the heap does when it hands a freed block out
// again.
struct Slot {
    alignas(Enemy) unsigned char bytes[sizeof(Enemy)];
    Enemy* Make(std::vector<std::string>* log, std::string name) { return new (bytes) Enemy(log, std::move(name)); }
    static void Destroy(Enemy* e) { e->~Enemy(); }
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetTaskManager()->Init(), 1);
        ASSERT_EQ(registry_->Start(), 1);
    }
    void TearDown() override {
        registry_->Stop();
        registry_->Clear();
        GetTaskManager()->Term();
    }
    // The names a walk shows.
    std::vector<std::string> Walk() {
        std::vector<std::string> seen;
        for (registry_->First(); !registry_->IsEnd(); registry_->Next())
            seen.push_back(static_cast<Enemy*>(registry_->GetCurrent())->Name());
        return seen;
    }
    int EntryCount() const { return static_cast<int>(registry_->GetEntries().size()); }

    CEnemyManager* registry_ = GetEnemyManager();
    std::vector<std::string> log_;
};

TEST_F(RegistryTest, NewEntriesWaitForTheUpdateAndRemovedOnesAreNeverShown) {
    auto* a = new Enemy(&log_, "a");
    auto* b = new Enemy(&log_, "b");
    EXPECT_TRUE(Walk().empty()); // both still new
    registry_->Update();
    EXPECT_EQ(Walk(), (std::vector<std::string>{"a", "b"}));

    // Made and destroyed before the next update: a removed, still-new entry that no walk shows.
    auto* brief = new Enemy(&log_, "brief");
    delete brief;
    delete a;
    EXPECT_EQ(Walk(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(EntryCount(), 3);
    registry_->Update(); // erases both removed entries
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_EQ(Walk(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(registry_->GetFrame(), 2);
    delete b;
}

TEST_F(RegistryTest, ObjectMadeDuringAWalkIsSkippedByIt) {
    new Enemy(&log_, "a");
    new Enemy(&log_, "b");
    registry_->Update();
    std::vector<std::string> seen;
    for (registry_->First(); !registry_->IsEnd(); registry_->Next()) {
        seen.push_back(static_cast<Enemy*>(registry_->GetCurrent())->Name());
        if (seen.size() == 1) new Enemy(&log_, "late");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    registry_->Update();
    EXPECT_EQ(Walk(), (std::vector<std::string>{"a", "b", "late"}));
}

TEST_F(RegistryTest, AddressReusedBeforeTheUpdateGetsAFreshEntry) {
    Slot slot;
    Enemy* old = slot.Make(&log_, "old");
    auto* other = new Enemy(&log_, "other");
    registry_->Update();
    Slot::Destroy(old);
    Enemy* fresh = slot.Make(&log_, "fresh");
    ASSERT_EQ(static_cast<void*>(fresh), static_cast<void*>(old));

    // The stale entry is gone; the new object stands at the end as new.
    EXPECT_EQ(EntryCount(), 2);
    auto found = registry_->Find(fresh);
    ASSERT_TRUE(found != registry_->End());
    EXPECT_EQ(found->isNew, 1);
    EXPECT_EQ(found->removed, 0);
    EXPECT_EQ(Walk(), (std::vector<std::string>{"other"}));
    registry_->Update();
    EXPECT_EQ(Walk(), (std::vector<std::string>{"other", "fresh"}));

    // Destroying the new object marks its own entry.
    Slot::Destroy(fresh);
    EXPECT_EQ(Walk(), (std::vector<std::string>{"other"}));
    delete other;
}

TEST_F(RegistryTest, AddressReusedUnderTheCursorKeepsTheWalkWhole) {
    Slot slot;
    Enemy* first = slot.Make(&log_, "first");
    new Enemy(&log_, "second");
    new Enemy(&log_, "third");
    registry_->Update();
    std::vector<std::string> seen;
    for (registry_->First(); !registry_->IsEnd(); registry_->Next()) {
        auto* e = static_cast<Enemy*>(registry_->GetCurrent());
        seen.push_back(e->Name());
        if (e == first) {
            // The object under the cursor goes and a new one takes its address.
            Slot::Destroy(first);
            slot.Make(&log_, "reborn");
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third"}));
    registry_->Update();
    EXPECT_EQ(Walk(), (std::vector<std::string>{"second", "third", "reborn"}));
    EXPECT_EQ(EntryCount(), 3);
    Slot::Destroy(reinterpret_cast<Enemy*>(slot.bytes));
}

TEST_F(RegistryTest, RemoveOfAnUnknownObjectChangesNothing) {
    auto* a = new Enemy(&log_, "a");
    registry_->Update();
    int notRegistered = 0; // Remove only looks the pointer up
    registry_->Remove(reinterpret_cast<IEnemy*>(&notRegistered));
    registry_->Remove(nullptr);
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_EQ(Walk(), (std::vector<std::string>{"a"}));
    delete a;
}

TEST_F(RegistryTest, WalksOverNothingEndAtOnce) {
    registry_->First();
    EXPECT_NE(registry_->IsEnd(), 0);
    EXPECT_EQ(registry_->GetCurrent(), nullptr);
    auto* a = new Enemy(&log_, "a");
    auto* b = new Enemy(&log_, "b");
    registry_->Update();
    delete a;
    auto* c = new Enemy(&log_, "c");
    delete b;
    // One entry removed, one removed, one new: nothing to show.
    EXPECT_TRUE(Walk().empty());
    registry_->Next(); // at the end already
    EXPECT_NE(registry_->IsEnd(), 0);
    delete c;
}

TEST_F(RegistryTest, StopDeletesEveryLiveObjectOnceInListOrder) {
    new Enemy(&log_, "a");
    auto* gone = new Enemy(&log_, "gone");
    new Enemy(&log_, "b");
    registry_->Update();
    new Enemy(&log_, "new"); // still new: deleted all the same
    delete gone;
    log_.clear();
    registry_->Stop();
    EXPECT_EQ(log_, (std::vector<std::string>{"~a", "~b", "~new"}));
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_EQ(registry_->IsRunning(), 0);
}

TEST_F(RegistryTest, StopSkipsObjectsThatDestructorsDeleted) {
    new Enemy(&log_, "a");
    auto* b = new Enemy(&log_, "b");
    auto* c = new Enemy(&log_, "c");
    new Enemy(&log_, "d");
    registry_->Update();
    // Deleting b deletes c, as a chain deletes its members: c's entry is marked, then skipped.
    b->onDelete = [c] { delete c; };
    log_.clear();
    registry_->Stop();
    EXPECT_EQ(log_, (std::vector<std::string>{"~a", "~b", "~c", "~d"}));
    EXPECT_EQ(EntryCount(), 0);
}

TEST_F(RegistryTest, ObjectsMadeWhileStoppingAreDeletedToo) {
    auto* a = new Enemy(&log_, "a");
    std::vector<std::string>* log = &log_;
    a->onDelete = [log] { new Enemy(log, "spawned"); };
    log_.clear();
    registry_->Stop();
    EXPECT_EQ(log_, (std::vector<std::string>{"~a", "~spawned"}));
    EXPECT_EQ(EntryCount(), 0);
}

TEST_F(RegistryTest, IdleRegistryKeepsItsObjectsAndStartsOnce) {
    registry_->Stop();
    auto* waiting = new Enemy(&log_, "waiting"); // registering with an idle registry is allowed
    registry_->Stop();                            // idle: deletes nothing
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(EntryCount(), 1);

    ASSERT_EQ(registry_->Start(), 1);
    ASSERT_EQ(registry_->Start(), 1);
    EXPECT_EQ(testsupport::LivePriorities(registry_), std::vector<int>{10});
    registry_->Stop();
    EXPECT_EQ(log_, (std::vector<std::string>{"~waiting"}));
    (void)waiting;
}

// ---- The four kinds ------------------------------------------------------------------------------

template <class Base>
class Member : public Base {
public:
    void GetHitInfo(HitInfo& info) override { info.Clear(); }
    void OnHitOther(const HitInfo&, const HitInfo&) override {}
    void OnHitBy(const HitInfo&, const HitInfo&) override {}
};
class Effect : public IEffect {};

template <class Registry>
int Entries(Registry* r) {
    return static_cast<int>(r->GetEntries().size());
}

TEST(Registries, EachKindJoinsItsOwnRegistryAndLeavesIt) {
    ASSERT_EQ(GetTaskManager()->Init(), 1);
    auto* shot = new Member<IPlayerShot>;
    auto* enemy = new Member<IEnemy>;
    auto* bullet = new Member<IEnemyShot>;
    auto* effect = new Effect;
    EXPECT_TRUE(GetPlayerShotManager()->Find(shot) != GetPlayerShotManager()->End());
    EXPECT_TRUE(GetEnemyManager()->Find(enemy) != GetEnemyManager()->End());
    EXPECT_TRUE(GetEnemyShotManager()->Find(bullet) != GetEnemyShotManager()->End());
    EXPECT_TRUE(GetEffectManager()->Find(effect) != GetEffectManager()->End());
    EXPECT_EQ(Entries(GetPlayerShotManager()), 1);
    EXPECT_EQ(Entries(GetEnemyManager()), 1);
    EXPECT_EQ(Entries(GetEnemyShotManager()), 1);
    EXPECT_EQ(Entries(GetEffectManager()), 1);

    // Started and stopped in the game's order, each deletes its own.
    GetPlayerShotManager()->Start();
    GetEnemyManager()->Start();
    GetEnemyShotManager()->Start();
    GetEffectManager()->Start();
    GetEffectManager()->Stop();
    GetEnemyShotManager()->Stop();
    GetEnemyManager()->Stop();
    GetPlayerShotManager()->Stop();
    EXPECT_EQ(Entries(GetPlayerShotManager()), 0);
    EXPECT_EQ(Entries(GetEnemyManager()), 0);
    EXPECT_EQ(Entries(GetEnemyShotManager()), 0);
    EXPECT_EQ(Entries(GetEffectManager()), 0);
    GetTaskManager()->Term();
}

} // namespace
