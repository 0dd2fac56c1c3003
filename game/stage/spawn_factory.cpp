/*
 * Turns a spawn record into a live enemy: the kind picks a class, the new object comes back as two
 * base pointers, and movement and shooting steps are then queued through them. Movement patterns 1
 * to 9 are built directly in a switch, while 10 to 22 come from a table of offsets that is copied,
 * mirrored for the odd numbers, timed from the speed and queued as one route step. Nothing is
 * remembered between calls; pattern 9 reads the shared player list to choose its target.
 */
#include "game/stage/spawn_factory.h"

#include <cmath>

#include "game/actors/move.h"
#include "game/actors/player.h"
#include "game/actors/shot.h"
#include "game/actors/zako.h"
#include "game/stage/player_manager.h"
#include "game/stage/spawn_script.h"

namespace {

enum class ShotType { None = 0, Fixed = 1, AtPlayer = 2 };

// Radians for Polar. Screen y grows downwards, so a length of 2 at k225 is about (-1.41, -1.41),
// left and up, and at k135 (-1.41, 1.41), left and down.
const float k225 = static_cast<float>(5.0 * M_PI / 4.0);
const float k135 = static_cast<float>(3.0 * M_PI / 4.0);
const float k45 = static_cast<float>(M_PI / 4.0);

D3DXVECTOR2 Polar(float length, float angle) { return D3DXVECTOR2(length * std::cos(angle), length * std::sin(angle)); }

// The route of each even pattern as offsets from the start; the odd pattern after it mirrors it.
struct Route {
    int pattern;
    // The points in use. Rows past the count are zero, which is also a genuine route point, so
    // they can't be told apart by value.
    int count;
    float points[6][2];
};
constexpr Route kRoutes[] = {
    {10, 3, {{0, 0}, {-330, 400}, {-660, 0}}},
    {12, 5, {{0, 0}, {-660, 480}, {-660, 0}, {0, 500}, {-660, 240}}},
    {14, 5, {{0, 0}, {-100, 50}, {-200, 200}, {-330, 50}, {-660, 480}}},
    {16, 6, {{0, 0}, {-300, 50}, {0, 150}, {-300, 250}, {0, 350}, {-660, 400}}},
    {18, 3, {{0, 0}, {-300, 50}, {0, 100}}},
    {20, 3, {{0, 0}, {-250, 100}, {-500, 0}}},
    {22, 3, {{0, 0}, {-200, 0}, {0, 0}}},
};

// Pattern 13 gives the row of 12, whose differing number tells the caller to mirror it; a number
// without a row gives null.
const Route* FindRoute(int pattern) {
    // Pattern 22 has no mirror; 11 to 21 odd mirror the even pattern below them.
    const int base = (pattern >= 11 && pattern <= 21 && pattern % 2 == 1) ? pattern - 1 : pattern;
    for (const Route& route : kRoutes) {
        if (route.pattern == base) return &route;
    }
    return nullptr;
}

void AddRoutePattern(CMoveBase* move, const Route& route, int mirror, const D3DXVECTOR2& start, float speed) {
    // A fresh copy every time: the shared table is never mirrored or timed in place.
    RouteKey keys[6];
    // The times stay 0 until AddRouteMove works them out from the speed. The key array has as many
    // entries as Route::points has rows, so both must grow together.
    for (int i = 0; i < route.count; ++i) keys[i] = RouteKey(0.0f, route.points[i][0], route.points[i][1], 0.0f);
    AddRouteMove(move, keys, route.count, start, speed, mirror);
}

} // namespace

void MirrorRouteY(RouteKey* keys, int count) {
    for (int i = 0; i < count; ++i) keys[i].y = -keys[i].y;
}

// Pattern 22 at speed 4 runs 200 pixels out and 200 back, so its keys get the times 0, 50 and 100.
// The speed is a divisor and must not be 0; AddRouteMove checks it.
void SetRouteKeyTimes(RouteKey* keys, int count, float speed) {
    if (count <= 0) return;
    keys[0].t = 0.0f;
    for (int i = 1; i < count; ++i) {
        const float dx = keys[i].x - keys[i - 1].x;
        const float dy = keys[i].y - keys[i - 1].y;
        keys[i].t = keys[i - 1].t + std::sqrt(dx * dx + dy * dy) / speed;
    }
}

void AddRouteMove(CMoveBase* move, RouteKey* keys, int count, const D3DXVECTOR2&, float speed, int mirror) {
    // Written as a negated comparison so that a NaN speed is refused too.
    if (!move || count <= 0 || !(speed > 0.0f)) return;
    if (mirror) MirrorRouteY(keys, count);
    SetRouteKeyTimes(keys, count, speed);
    move->Add(new CMoveRoute(keys, count, 0));
}

// The enemy is placed before the pattern is looked at, so even pattern 0 or an unknown number puts
// it at the start, with no step queued.
void AddMovePattern(CMoveBase* move, int pattern, const D3DXVECTOR2& start, float speed) {
    if (!move) return;
    move->SetPosition(start.x, start.y, 0.0f);
    switch (pattern) {
    case 1: move->Set(new CMoveGo(D3DXVECTOR2(-speed, 0.0f), -1)); return;
    case 2: move->Set(new CMoveGo(Polar(speed, k225), -1)); return;
    case 3: move->Set(new CMoveGo(Polar(speed, k135), -1)); return;
    case 4: move->Set(new CMoveGo(D3DXVECTOR2(0.0f, -speed), -1)); return;
    case 5: move->Set(new CMoveGo(D3DXVECTOR2(0.0f, speed), -1)); return;
    // In the three wave patterns the second vector is at right angles to the flight: here vertical
    // against horizontal, below 135 against 225 degrees and 45 against 135.
    case 6: move->Set(new CMoveWave(D3DXVECTOR2(-speed, 0.0f), D3DXVECTOR2(0.0f, 20.0f), 60, -1)); return;
    case 7: move->Set(new CMoveWave(Polar(speed, k225), Polar(20.0f, k135), 60, -1)); return;
    case 8: move->Set(new CMoveWave(Polar(speed, k135), Polar(20.0f, k45), 60, -1)); return;
    case 9: {
        IPlayer* player = GetPlayerManager()->GetRandom();
        if (!player) {
            // Nobody to aim at: fly straight left.
            move->Add(new CMoveGo(D3DXVECTOR2(-speed, 0.0f), -1));
            return;
        }
        // The aim point is where the player stands at this moment; the step gets coordinates and
        // not the player.
        move->Add(new CMoveAiming(speed, D3DXVECTOR3(player->GetX(), player->GetY(), 0.0f), 1, 0));
        move->Add(new CMoveInertia(-1));
        return;
    }
    default: break;
    }
    if (pattern < 10 || pattern > 22) return;
    if (const Route* route = FindRoute(pattern)) {
        // The row's own number is even, so a mismatch means the mirrored twin: 13 finds row 12 and
        // is flipped, 12 is not.
        AddRoutePattern(move, *route, pattern != route->pattern, start, speed);
    }
}

// Both volley types queue the wait of one period first and the volley after it. The angle matters
// to the fixed volley alone, and an unknown type queues nothing.
void AddShotPattern(CShotBase* shot, int shotType, int bulletKind, float bulletSpeed, float angle, float spread,
                    int ways, int interval, int period, int life) {
    if (!shot) return;
    switch (static_cast<ShotType>(shotType)) {
    case ShotType::Fixed:
        shot->Push(new CShotStop(period), 0);
        shot->Push(new CShotDir(bulletKind, bulletSpeed, angle, spread, ways, interval, period, life), 0);
        return;
    case ShotType::AtPlayer:
        shot->Push(new CShotStop(period), 0);
        shot->Push(new CShotPlayer(bulletKind, bulletSpeed, spread, ways, interval, period, life), 0);
        return;
    default: return;
    }
}

// Both results point to the same object through different bases, and their addresses may differ,
// so neither may be cast blindly to the other. Kind 6 gives a light enemy of variant 1.
void CreateEnemyByKind(int kind, CMoveBase** move, CShotBase** shot) {
    *move = nullptr;
    *shot = nullptr;
    if (kind >= 1 && kind <= 4) {
        CZako* zako = new CZako(kind - 1);
        *move = zako;
        *shot = zako;
    } else if (kind >= 5 && kind <= 8) {
        CShiromaru* light = new CShiromaru(kind - 5);
        *move = light;
        *shot = light;
    }
}

void SpawnFromRecord(const CSpawnRecord& record) {
    CMoveBase* move = nullptr;
    CShotBase* shot = nullptr;
    CreateEnemyByKind(record.kind, &move, &shot);
    if (move) AddMovePattern(move, record.pattern, D3DXVECTOR2(record.x, record.y), record.speed);
    if (shot) {
        AddShotPattern(shot, record.shotType, record.bulletKind, record.bulletSpeed, record.angle, record.spread,
                       record.ways, record.interval, record.period, record.life);
    }
}
