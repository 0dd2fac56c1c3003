#pragma once
// The hit worker: once per frame, after every actor and every registry has updated, it tests each
// player against each live enemy and each live enemy shot, and each live enemy against each live
// player shot. For every pair both objects fill a fresh record, and each attack shape that
// touches the other's body shape is reported to both sides: first the attacker (OnHitOther), then
// the one hit (OnHitBy). The records are not filled again between the two directions of a pair,
// but every later pair asks afresh, so a reaction shows in the next pair of the same sweep.
//
// Objects made during the sweeps join their registries as new and are first tested next frame.
#include "engine/core/task.h"
#include "game/actors/hit.h"

class CHitWorker : public ITask {
public:
    CHitWorker();
    ~CHitWorker() override;
    CHitWorker(const CHitWorker&) = delete;
    CHitWorker& operator=(const CHitWorker&) = delete;

    // Not running, frame count 0; the overlay switch is kept.
    void Clear();
    // Registers at priority 10, after the registries; a second Start changes nothing. Returns 1.
    int Start();
    // When running: unregisters and clears.
    void Stop();

    // One collision pass: the three sweeps.
    void Update() override;
    // The debug overlay, when switched on.
    void Draw() override;

    // One pair: a fills its record, then b; then a's attack against b's body, then b's attack
    // against a's body.
    static void TestPair(IHit* a, IHit* b);
    // Whether the attack shape of x touches the body shape of y. Segment, rectangle and circle
    // attacks meet bodies of their own kind or higher; the three other orders never touch.
    static int Collide(const HitInfo& x, const HitInfo& y);

    // Every object's shapes, attack in red and body in green: segments as lines, circles as
    // ellipses, both at depth 0 through the stage camera. A shape whose primitive the scene
    // cannot give is left out.
    void DrawHitShapes();
    static void DrawHitShape(IHit* object);

    void SetDebugOverlay(int on) { overlay_ = on; }
    int IsDebugOverlay() const { return overlay_; }
    int IsRunning() const { return running_; }
    int GetFrame() const { return frame_; }

private:
    void CheckPlayersEnemies();
    void CheckPlayersEnemyShots();
    void CheckEnemiesPlayerShots();

    int running_ = 0;
    int frame_ = 0;
    int overlay_ = 0;
};

CHitWorker* GetHitWorker();
