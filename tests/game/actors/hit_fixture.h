/*
 * Builds the values and objects that collision tests feed to the hit worker. The shape functions
 * and Record assemble a HitInfo, which a test stores in an object's public record. GetHitInfo
 * copies it out on request, so a change made by a test or a hook shows from the next request on.
 * Objects given the same log append to one list, which keeps the order of calls across them.
 */
#pragma once
// Collision test objects: a player, player shot, enemy or enemy shot that reports a record the
// test sets, logs what the hit worker asks and tells it ("P?" for a record asked, "P hits",
// "P is hit"), and runs an optional hook on each reaction.
#include <functional>
#include <string>
#include <vector>

#include "game/actors/hit.h"
#include "game/actors/player.h"
#include "game/actors/registries.h"

namespace hittest {

using Log = std::vector<std::string>;
using Reaction = std::function<void(const HitInfo& mine, const HitInfo& other)>;

inline HitShape None() {
    HitShape s{};
    s.kind = HitShapeNone;
    return s;
}
inline HitShape Circle(float x, float y, float r) {
    HitShape s{};
    s.kind = HitShapeCircle;
    s.centre = D3DXVECTOR2(x, y);
    s.radius = r;
    return s;
}
inline HitShape Segment(float ax, float ay, float bx, float by) {
    HitShape s{};
    s.kind = HitShapeSegment;
    s.start = D3DXVECTOR2(ax, ay);
    s.end = D3DXVECTOR2(bx, by);
    return s;
}
inline HitShape Rect(float left, float top, float right, float bottom) {
    HitShape s{};
    s.kind = HitShapeRect;
    s.min = D3DXVECTOR2(left, top);
    s.max = D3DXVECTOR2(right, bottom);
    return s;
}
inline HitInfo Record(const HitShape& attack, const HitShape& body, int damage = 0) {
    HitInfo info;
    info.Clear();
    info.attack = attack;
    info.body = body;
    info.damage = damage;
    return info;
}

template <class Base>
class Logged : public Base {
public:
    // The cleared record has no shapes, so an object left unset can be asked but takes part in no
    // hit.
    Logged(Log* log, std::string name) : log_(log), name_(std::move(name)) { record.Clear(); }

    void GetHitInfo(HitInfo& info) override {
        if (log_) log_->push_back(name_ + "?");
        info = record;
    }
    void OnHitOther(const HitInfo& mine, const HitInfo& other) override {
        if (log_) log_->push_back(name_ + " hits");
        ++hitsGiven;
        // The hook runs after the log entry and the count. Its arguments are const, so to change
        // later answers it must edit record.
        if (onHitOther) onHitOther(mine, other);
    }
    void OnHitBy(const HitInfo& mine, const HitInfo& attacker) override {
        if (log_) log_->push_back(name_ + " is hit");
        ++hitsTaken;
        if (onHitBy) onHitBy(mine, attacker);
    }

    HitInfo record;
    int hitsGiven = 0;
    int hitsTaken = 0;
    Reaction onHitOther;
    Reaction onHitBy;

private:
    // Not owned and may be null, which silences the log while the counters still run.
    Log* log_;
    std::string name_;
};

using Enemy = Logged<IEnemy>;
using EnemyShot = Logged<IEnemyShot>;
using PlayerShot = Logged<IPlayerShot>;

// Position and score stay at zero and added score is dropped; where it collides depends on its
// record alone.
class Player : public Logged<IPlayer> {
public:
    Player(Log* log, std::string name, int index) : Logged<IPlayer>(log, std::move(name)), index_(index) {}
    int GetPlayerIndex() override { return index_; }
    float GetX() override { return 0.0f; }
    float GetY() override { return 0.0f; }
    int GetScore() override { return 0; }
    void AddScore(int) override {}

private:
    int index_;
};

} // namespace hittest
