/*
 * Finds which objects of a play touch and makes them react. Once Start has registered the worker,
 * the task manager's Update call counts a frame and runs three sweeps, which all end in TestPair:
 * it fills two records on the stack and puts them through Collide in both directions. Between
 * frames the worker keeps no shapes or objects, just its run flag, frame count and overlay switch.
 * The overlay asks the objects again instead of showing the tested records. Sweeps and overlay
 * share the registries' cursors, so neither may run inside the other.
 */
#include "game/actors/hit_worker.h"

#include "engine/core/hit2d.h"
#include "engine/core/types.h"
#include "engine/render/prim_curve.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/scene.h"
#include "game/actors/player.h"
#include "game/actors/registries.h"
#include "game/stage/camera.h"
#include "game/stage/player_manager.h"

namespace {

// The overlay is drawn over everything else, in the colours of attack and body.
constexpr float kOverlayDepth = 0.0f;
const CColor kAttackColour(255, 0, 0, 255);
const CColor kBodyColour(0, 255, 0, 255);

// A two-point line list.
constexpr int kLineList = 0;

// The shape kinds as the dispatch of Collide names them.
enum class Kind { kNone = HitShapeNone, kSegment = HitShapeSegment, kRect = HitShapeRect, kCircle = HitShapeCircle };

// A number outside the enum becomes kNone, so a record with an unknown kind neither hits nor is
// hit, and draws nothing.
Kind KindOf(const HitShape& shape) {
    switch (shape.kind) {
    case HitShapeSegment: return Kind::kSegment;
    case HitShapeRect: return Kind::kRect;
    case HitShapeCircle: return Kind::kCircle;
    default: return Kind::kNone;
    }
}

void DrawShape(const HitShape& shape, const CColor& colour) {
    const CStageCamera* camera = GetStageCamera();
    switch (KindOf(shape)) {
    case Kind::kSegment: {
        CLine2D* line = GetScene()->CreateLine2D(kOverlayDepth);
        if (!line) return;
        D3DXVECTOR2 start, end;
        camera->ToScreen(&shape.start, &start);
        camera->ToScreen(&shape.end, &end);
        const D3DXVECTOR3 a(start.x, start.y, 0.0f);
        const D3DXVECTOR3 b(end.x, end.y, 0.0f);
        line->SetType(kLineList);
        line->AddVertex(&a, &colour);
        line->AddVertex(&b, &colour);
        return;
    }
    case Kind::kCircle: {
        CEllipsePm* ellipse = GetScene()->CreateEllipsePm(kOverlayDepth);
        if (!ellipse) return;
        D3DXVECTOR2 centre;
        camera->ToScreen(&shape.centre, &centre);
        const D3DXVECTOR3 c(centre.x, centre.y, 0.0f);
        const D3DXVECTOR2 radius(shape.radius, shape.radius);
        ellipse->SetCentre(&c);
        ellipse->SetRadius(&radius);
        ellipse->SetColour(&colour);
        return;
    }
    // Rectangles take part in Collide but leave no mark here, so an object without an outline may
    // still have a shape.
    case Kind::kRect:
    case Kind::kNone: return;
    }
}

} // namespace

CHitWorker::CHitWorker() {
    GetTaskManager(); // made first, so it is still there when a running worker stops at exit
    Clear();
}

CHitWorker::~CHitWorker() { Stop(); }

void CHitWorker::Clear() {
    running_ = 0;
    frame_ = 0;
}

int CHitWorker::Start() {
    if (running_) return 1; // registering twice would sweep twice a frame
    running_ = 1;
    GetTaskManager()->Register(this, 10);
    return 1;
}

void CHitWorker::Stop() {
    // Lets the destructor follow an earlier Stop: running_ is 0 by then and the task manager is
    // left alone.
    if (!running_) return;
    GetTaskManager()->Unregister(this);
    Clear();
}

void CHitWorker::Update() {
    ++frame_;
    // The order matters, as a reaction in one sweep shows in the next. A CKoumori destroyed by a
    // player's own attack here reports no shapes in the third sweep, so shots no longer hit it in
    // this frame.
    CheckPlayersEnemies();
    CheckPlayersEnemyShots();
    CheckEnemiesPlayerShots();
}

void CHitWorker::Draw() {
    if (overlay_) DrawHitShapes();
}

// The players are walked by index, not with the manager's cursor: a reaction may visit every
// player itself (a boss that pays its bonus at the killing blow).
void CHitWorker::CheckPlayersEnemies() {
    CPlayerManager* players = GetPlayerManager();
    CEnemyManager* enemies = GetEnemyManager();
    for (int i = 0; i < players->GetCount(); ++i) {
        IPlayer* player = players->GetAt(i);
        // The loop position lives in the registry itself, so a reaction must not walk the enemies,
        // or this loop would lose its place.
        for (enemies->First(); !enemies->IsEnd(); enemies->Next()) TestPair(player, enemies->GetCurrent());
    }
}

void CHitWorker::CheckPlayersEnemyShots() {
    CPlayerManager* players = GetPlayerManager();
    CEnemyShotManager* shots = GetEnemyShotManager();
    for (int i = 0; i < players->GetCount(); ++i) {
        IPlayer* player = players->GetAt(i);
        for (shots->First(); !shots->IsEnd(); shots->Next()) TestPair(player, shots->GetCurrent());
    }
}

void CHitWorker::CheckEnemiesPlayerShots() {
    CEnemyManager* enemies = GetEnemyManager();
    CPlayerShotManager* shots = GetPlayerShotManager();
    for (enemies->First(); !enemies->IsEnd(); enemies->Next()) {
        // Rewinding the shots for the next enemy leaves the outer loop alone, because the two
        // registries have separate cursors.
        for (shots->First(); !shots->IsEnd(); shots->Next()) TestPair(enemies->GetCurrent(), shots->GetCurrent());
    }
}

void CHitWorker::TestPair(IHit* a, IHit* b) {
    // Cleared first, so an object that fills only what applies never leaves stale kinds behind.
    HitInfo ra, rb;
    ra.Clear();
    rb.Clear();
    a->GetHitInfo(ra);
    b->GetHitInfo(rb);
    if (Collide(ra, rb)) {
        a->OnHitOther(ra, rb);
        b->OnHitBy(rb, ra);
    }
    // Tested even when the first direction has just destroyed one of the two: the records still
    // hold the shapes from before the reactions, so two objects can kill each other in one pair.
    if (Collide(rb, ra)) {
        b->OnHitOther(rb, ra);
        a->OnHitBy(ra, rb);
    }
}

int CHitWorker::Collide(const HitInfo& x, const HitInfo& y) {
    const HitShape& at = x.attack;
    const HitShape& body = y.body;
    switch (KindOf(at)) {
    case Kind::kSegment:
        switch (KindOf(body)) {
        case Kind::kSegment: return HitSegmentSegment(&at.start, &at.end, &body.start, &body.end);
        case Kind::kRect: return HitSegmentRect(&at.start, &at.end, &body.min, &body.max);
        case Kind::kCircle: return HitSegmentCircle(&at.start, &at.end, &body.centre, body.radius);
        case Kind::kNone: return 0;
        }
        return 0;
    case Kind::kRect:
        switch (KindOf(body)) {
        case Kind::kRect: return HitRectRect(&at.min, &at.max, &body.min, &body.max);
        case Kind::kCircle: return HitRectCircle(&at.min, &at.max, &body.centre, body.radius);
        // The dispatch is one-sided: a rectangle attack on a circle body is tested above, but a
        // circle attack on a rectangle body returns 0 below.
        case Kind::kSegment:
        case Kind::kNone: return 0;
        }
        return 0;
    case Kind::kCircle:
        if (KindOf(body) == Kind::kCircle) return HitCircleCircle(&at.centre, at.radius, &body.centre, body.radius);
        return 0;
    case Kind::kNone: return 0;
    }
    // KindOf yields just the four kinds handled above, so this return and those after the inner
    // switches merely give each path a value.
    return 0;
}

void CHitWorker::DrawHitShapes() {
    CPlayerManager* players = GetPlayerManager();
    for (int i = 0; i < players->GetCount(); ++i) DrawHitShape(players->GetAt(i));
    CPlayerShotManager* playerShots = GetPlayerShotManager();
    for (playerShots->First(); !playerShots->IsEnd(); playerShots->Next()) DrawHitShape(playerShots->GetCurrent());
    CEnemyManager* enemies = GetEnemyManager();
    for (enemies->First(); !enemies->IsEnd(); enemies->Next()) DrawHitShape(enemies->GetCurrent());
    CEnemyShotManager* enemyShots = GetEnemyShotManager();
    for (enemyShots->First(); !enemyShots->IsEnd(); enemyShots->Next()) DrawHitShape(enemyShots->GetCurrent());
}

// Shows the object as it is now, not as it was tested: a CKoumori struck by a bomb in the last
// sweep has already lost its green circle.
void CHitWorker::DrawHitShape(IHit* object) {
    HitInfo info;
    info.Clear();
    object->GetHitInfo(info);
    DrawShape(info.attack, kAttackColour);
    DrawShape(info.body, kBodyColour);
}

// Made at the first call and kept until exit; callers must not delete it. It does nothing until
// Start is called.
CHitWorker* GetHitWorker() {
    static CHitWorker worker;
    return &worker;
}
