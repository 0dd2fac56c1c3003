/*
 * Runs bullet patterns as queues of steps and builds what each volley spawns. CShotBase::Fire
 * passes a call to one or both channels, and a channel calls its front step until that step
 * returns 0. A volley step spreads its ways over a fan, creates an object for each and fills it
 * through two hooks: AddMove gives it movement, and AddShot can give it a pattern of its own. The
 * split classes use AddShot to queue a wait and a child volley on the new bullet.
 */
#include "game/actors/shot.h"

#include <cmath>

#include "game/actors/enemy_shot.h"
#include "game/actors/player.h"
#include "game/actors/zako.h"
#include "game/stage/player_manager.h"
#include "game/stage/stage.h"

namespace {

// The bullet kinds that spawn enemies instead of bullets.
constexpr int kFirstZakoKind = 3;
constexpr int kFirstShiromaruKind = 7;
// The two ranges touch: kinds 3 to 6, then 7 to 10. A fifth variant would make the first test in
// GetVolleyTarget claim kind 7.
constexpr int kVariants = 4;

// The channel split children are pushed onto.
constexpr int kSplitChannel = 0;

VolleyFactory g_factory = nullptr;

VolleySpawn Spawn(int bulletKind) {
    const VolleyTarget target = GetVolleyTarget(bulletKind);
    return g_factory ? g_factory(target.object, target.variant) : CreateVolleyObject(target.object, target.variant);
}

D3DXVECTOR2 Heading(float speed, float angle) { return D3DXVECTOR2(speed * std::cos(angle), speed * std::sin(angle)); }

int AtLeastOne(int n) { return n < 1 ? 1 : n; }

// The movement and shot parts of a new object.
template <class T>
VolleySpawn Parts(T* object) {
    if (!object) return {};
    // Both pointers lead to the same object, once through its movement base and once through its
    // shot base.
    return {object, object};
}

// A child pattern waits, then fires from the spawned bullet. A child that could not be made
// leaves the bullet without a pattern.
void PushChild(CShotBase* shots, int wait, IShot* child) {
    if (!child) return;
    shots->Push(new CShotStop(wait), kSplitChannel);
    shots->Push(child, kSplitChannel);
}

} // namespace

// ---- Channels ------------------------------------------------------------------------------------

void CShot::Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    IShot* step = steps_.Front();
    // A step that returns 0 is removed, and the step behind it first runs on the next call, not in
    // this one.
    if (step && !step->Fire(position, velocity)) steps_.Pop();
}

void CShot::Set(IShot* step) {
    Clear();
    Push(step);
}

CShotBase::~CShotBase() = default;

void CShotBase::Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity, int channel) {
    const D3DXVECTOR2 p(position->x, position->y);
    // Outside the shot area no step is called, so waits and volleys stand still there and resume
    // where they stopped.
    if (!GetStageProxy()->IsInShotArea(&p)) return;
    if (channel == kBoth) {
        channels_[0].Fire(position, velocity);
        channels_[1].Fire(position, velocity);
    } else if (channel >= 0 && channel < kChannels) {
        channels_[channel].Fire(position, velocity);
    }
}

int CShotBase::IsBusy(int channel) const {
    if (channel == kBoth) return channels_[0].IsBusy() || channels_[1].IsBusy();
    return channel >= 0 && channel < kChannels ? channels_[channel].IsBusy() : 0;
}

void CShotBase::Clear(int channel) {
    if (channel == kBoth) {
        channels_[0].Clear();
        channels_[1].Clear();
    } else if (channel >= 0 && channel < kChannels) {
        channels_[channel].Clear();
    }
}

void CShotBase::Push(IShot* step, int channel) {
    // The step belongs to this object from the call on, whatever the channel, so the caller must
    // not delete it.
    if (channel >= 0 && channel < kChannels) channels_[channel].Push(step);
    else delete step; // no channel to own it
}

void CShotBase::Set(IShot* step, int channel) {
    if (channel >= 0 && channel < kChannels) channels_[channel].Set(step);
    else delete step;
}

IShot* CShotBase::GetFront(int channel) const {
    return channel >= 0 && channel < kChannels ? channels_[channel].GetFront() : nullptr;
}

int CShotStop::Fire(D3DXVECTOR3*, D3DXVECTOR3*) { return CountFrame(frames_); }

// ---- What volleys spawn --------------------------------------------------------------------------

VolleyTarget GetVolleyTarget(int bulletKind) {
    // Kind 5 becomes small enemy variant 2 and kind 8 CShiromaru variant 1, while kinds outside
    // both ranges go unchanged to the enemy bullet.
    if (bulletKind >= kFirstZakoKind && bulletKind < kFirstZakoKind + kVariants)
        return {VolleyObject::kZako, bulletKind - kFirstZakoKind};
    if (bulletKind >= kFirstShiromaruKind && bulletKind < kFirstShiromaruKind + kVariants)
        return {VolleyObject::kShiromaru, bulletKind - kFirstShiromaruKind};
    return {VolleyObject::kEnemyShot, bulletKind};
}

VolleyFactory SetVolleyFactory(VolleyFactory factory) {
    VolleyFactory previous = g_factory;
    g_factory = factory;
    return previous;
}

// The small enemies and the enemy bullets, each made with new; {null, null} when there was no
// memory for one.
VolleySpawn CreateVolleyObject(VolleyObject object, int variant) {
    switch (object) {
    case VolleyObject::kEnemyShot: return Parts(new CEnemyShot(variant));
    case VolleyObject::kZako: return Parts(new CZako(variant));
    case VolleyObject::kShiromaru: return Parts(new CShiromaru(variant));
    }
    return {};
}

// ---- The volley ----------------------------------------------------------------------------------

IShotTriger::IShotTriger(int kind, float angle, float spread, int ways, int interval, int period, int life)
    : kind_(kind), angle_(angle), spread_(spread), ways_(ways), interval_(interval), period_(AtLeastOne(period)),
      life_(life) {}

IShotTriger::~IShotTriger() = default;

int IShotTriger::Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    float step = 0.0f;
    float a = angle_;
    if (ways_ > 1) {
        // Three ways over a spread of 1.0 around angle 0 leave at -0.5, 0 and 0.5. A single way
        // skips this, which would divide by zero, and flies along angle_.
        step = spread_ / static_cast<float>(ways_ - 1);
        a = angle_ - spread_ / 2.0f;
    }
    // Way i fires when the position in the period equals i * interval_. With 3 ways, interval 2
    // and period 10 that is at ticks 0, 2, 4 and again at 10, 12, 14. Interval 0 fires all at
    // once, and a way whose turn falls at or past the period never fires.
    const int c = tick_ % period_;
    for (int i = 0; i < ways_; ++i) {
        if (c == i * interval_) {
            const VolleySpawn spawn = Spawn(kind_);
            if (spawn.move) {
                spawn.move->SetPosition(position->x, position->y, 0.0f);
                AddMove(position, velocity, spawn.move, a);
            }
            if (spawn.shots) AddShot(position, velocity, spawn.shots, a);
        }
        // The angle advances for ways that do not fire in this call too, so each way keeps its
        // place in the fan.
        a += step;
    }
    ++tick_;
    // A life of 3 returns 1, 1, 0 and so lasts three calls. A life of 0 ends after one call, and a
    // negative life is never counted down.
    if (life_ > 0) --life_;
    return life_ != 0;
}

void IShotTriger::AddMove(D3DXVECTOR3*, D3DXVECTOR3*, CMoveBase*, float) {}

void IShotTriger::AddShot(D3DXVECTOR3*, D3DXVECTOR3*, CShotBase*, float) {}

void CShotDir::AddMove(D3DXVECTOR3*, D3DXVECTOR3*, CMoveBase* move, float angle) {
    move->Add(new CMoveGo(Heading(speed_, angle), -1));
}

int CShotPlayer::Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    IPlayer* player = GetPlayerManager()->GetRandom();
    if (!player) return 0;
    // Aimed again in every call, so a fan whose ways fire one after another follows the player, or
    // changes target when another is picked.
    angle_ = std::atan2(player->GetY() - position->y, player->GetX() - position->x);
    return IShotTriger::Fire(position, velocity);
}

void CShotHoming::SetHoming(float speed, float turn, int frames) {
    speed_ = speed;
    turn_ = turn;
    homingFrames_ = frames;
}

void CShotHoming::AddMove(D3DXVECTOR3*, D3DXVECTOR3*, CMoveBase* move, float angle) {
    IPlayer* player = GetPlayerManager()->GetRandom();
    if (!player) {
        move->Add(new CMoveGo(D3DXVECTOR2(-speed_, 0.0f), -1));
        // Makes the running Fire return 0 after its loop, which ends the pattern when there is no
        // player to chase.
        life_ = 0;
        return;
    }
    move->Add(new CMoveGo(Heading(speed_, angle), 1));
    move->Add(new CMovePlayerHoming(speed_, turn_, player->GetPlayerIndex(), homingFrames_));
    move->Add(new CMoveInertia(-1));
}

void CShotDirWave::SetWave(const D3DXVECTOR2& amplitude, int period) {
    amplitude_ = amplitude;
    wavePeriod_ = AtLeastOne(period);
}

void CShotDirWave::AddMove(D3DXVECTOR3*, D3DXVECTOR3*, CMoveBase* move, float angle) {
    move->Add(new CMoveWave(Heading(speed_, angle), amplitude_, wavePeriod_, -1));
}

// ---- Splitting -----------------------------------------------------------------------------------

void ShotSplit::Set(int volleys, int waitCalls, int foreverFlag, int ways) {
    // The count is in bullets, not volleys, because Take is called once for each spawned bullet.
    count = volleys * ways;
    wait = AtLeastOne(waitCalls);
    forever = foreverFlag;
}

int ShotSplit::Take() {
    if (count <= 0 && !forever) return 0;
    --count;
    return 1;
}

// Rounds what is left down to whole volleys. With 5 ways and a count of 10, the first bullet
// leaves 9 and its child gets 5; the sixth leaves 4 and its child gets 0, so that child fires
// without splitting again.
int ShotSplit::ChildCount(int ways) const { return ways > 0 ? count / ways * ways : 0; }

void CShotDirSplit::AddShot(D3DXVECTOR3*, D3DXVECTOR3*, CShotBase* shots, float angle) {
    if (!split_.Take()) return;
    // The child fans out around this bullet's own angle, with the wait as its period. life_ is
    // what remains at this call, since Fire counts it down only after its loop.
    auto* child = new CShotDirSplit(kind_, speed_, angle, spread_, ways_, interval_, split_.wait, life_);
    // The last value clears forever, so an endless split does not pass that on to its children.
    if (child) child->split_ = {split_.ChildCount(ways_), split_.wait, 0};
    PushChild(shots, split_.wait, child);
}

void CShotPlayerSplit::AddShot(D3DXVECTOR3*, D3DXVECTOR3*, CShotBase* shots, float) {
    if (!split_.Take()) return;
    auto* child = new CShotPlayerSplit(kind_, speed_, spread_, ways_, interval_, split_.wait, life_);
    if (child) child->split_ = {split_.ChildCount(ways_), split_.wait, 0};
    PushChild(shots, split_.wait, child);
}

void CShotHomingSplit::SetSplit(float speed, float turn, int frames, int count, int wait, int forever) {
    SetHoming(speed, turn, frames);
    split_.Set(count, wait, forever, ways_);
}

int CShotHomingSplit::Fire(D3DXVECTOR3* position, D3DXVECTOR3* velocity) {
    // A child fires from a bullet that may have turned while homing, so its fan is centred on the
    // current heading. An endless pattern keeps the angle it was given.
    if (!split_.forever) angle_ = std::atan2(velocity->y, velocity->x);
    return IShotTriger::Fire(position, velocity);
}

void CShotHomingSplit::AddShot(D3DXVECTOR3*, D3DXVECTOR3*, CShotBase* shots, float) {
    if (!split_.Take()) return;
    auto* child = new CShotHomingSplit(kind_, angle_, spread_, ways_, interval_, split_.wait, life_);
    if (child) {
        // The constructor takes no homing values, so they are handed on here before the child can
        // fire.
        child->SetHoming(speed_, turn_, homingFrames_);
        child->split_ = {split_.ChildCount(ways_), split_.wait, 0};
    }
    PushChild(shots, split_.wait, child);
}

static_assert(sizeof(CShotStop) <= kStepBlockSize && sizeof(CShotDir) <= kStepBlockSize &&
              sizeof(CShotPlayer) <= kStepBlockSize && sizeof(CShotDirSplit) <= kStepBlockSize &&
              sizeof(CShotPlayerSplit) <= kStepBlockSize && sizeof(CShotHoming) <= kStepBlockSize &&
              sizeof(CShotHomingSplit) <= kStepBlockSize && sizeof(CShotDirWave) <= kStepBlockSize);
