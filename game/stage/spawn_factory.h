#pragma once
// Turns one spawn record into a live enemy: the enemy of the record's kind at the record's
// position, the movement steps of its numbered pattern and the volley of its shot type. Free
// functions without state; the enemy registers itself in its constructor.
#include "engine/core/interpolate.h"
#include "engine/core/vecmath.h"

struct CSpawnRecord;
class CMoveBase;
class CShotBase;

void SpawnFromRecord(const CSpawnRecord& record);
// Kinds 1-4 make a small enemy of variant kind - 1, 5-8 a light enemy of variant kind - 5; any
// other kind makes nothing and gives two nulls.
void CreateEnemyByKind(int kind, CMoveBase** move, CShotBase** shot);
void AddMovePattern(CMoveBase* move, int pattern, const D3DXVECTOR2& start, float speed);
// The keys are the caller's and are changed in place (mirrored, timed). A speed of 0 or less
// queues no step: the route could not be timed.
void AddRouteMove(CMoveBase* move, RouteKey* keys, int count, const D3DXVECTOR2& start, float speed, int mirror);
void MirrorRouteY(RouteKey* keys, int count);
// Each key's time is the previous one plus its chord's length over the speed.
void SetRouteKeyTimes(RouteKey* keys, int count, float speed);
void AddShotPattern(CShotBase* shot, int shotType, int bulletKind, float bulletSpeed, float angle, float spread,
                    int ways, int interval, int period, int life);
