/*
 * Animates, moves and retires one enemy bullet, driven once per frame through Tick. The hit
 * callbacks only drop alive_; from then on GetHitInfo and Draw leave the bullet out, and the next
 * Tick deletes it. Tick chooses the cell, moves, checks the area and fires last, so shots start
 * from the new position and a bullet outside the area fires nothing. All bullets draw through the
 * one static sprites object, which the texture hooks load, reset and release.
 */
#include "game/actors/enemy_shot.h"

#include <cmath>

#include "engine/core/types.h"
#include "game/actors/sprite_batch.h"

namespace {

enum class ShotKind { kAimed = 0, kSpinning = 1, kRound = 2 };

// Updates a cycling bullet shows each cell.
constexpr int kCycleStep = 2;
constexpr int kSpinningCells = 8;
constexpr int kRoundCells = 4;
constexpr float kDepth = 0.48f;
constexpr int kSize = 16;

// The order matters: the cell tables refer to these sheets by index, 0 in DirectionCells and 1 in
// RoundCells.
constexpr const char* kTextureNames[2] = {"enemyshot\\enemyshot00.bmp", "enemyshot\\enemyshot01.bmp"};

CBatchedTextures<2> sprites(kDepth);

// One bin of the direction table: angles in [low, high) take the cell.
struct DirectionRow {
    float low;
    float high;
    int cell;
};

constexpr double kPiD = 3.14159265358979323846;
// k * pi / 16 rounded once to single precision.
constexpr float Sixteenth(int k) { return static_cast<float>(k * kPiD / 16.0); }

// Neighbouring bins share the same rounded bound, so no angle falls between them. The first and
// last rows are half as wide and together make up the bin around pi. An angle of 0.5 lies between
// 1 and 3 sixteenths of pi (0.196 and 0.589) and takes cell 5.
constexpr DirectionRow kDirections[17] = {
    {Sixteenth(-16), Sixteenth(-15), 4}, {Sixteenth(-15), Sixteenth(-13), 5}, {Sixteenth(-13), Sixteenth(-11), 6},
    {Sixteenth(-11), Sixteenth(-9), 7},  {Sixteenth(-9), Sixteenth(-7), 0},   {Sixteenth(-7), Sixteenth(-5), 1},
    {Sixteenth(-5), Sixteenth(-3), 2},   {Sixteenth(-3), Sixteenth(-1), 3},   {Sixteenth(-1), Sixteenth(1), 4},
    {Sixteenth(1), Sixteenth(3), 5},     {Sixteenth(3), Sixteenth(5), 6},     {Sixteenth(5), Sixteenth(7), 7},
    {Sixteenth(7), Sixteenth(9), 0},     {Sixteenth(9), Sixteenth(11), 1},    {Sixteenth(11), Sixteenth(13), 2},
    {Sixteenth(13), Sixteenth(15), 3},   {Sixteenth(15), Sixteenth(16), 4},
};

// Kinds 0 and 1: eight cells of the first sheet, two rows of four. Kind 2: four cells of the
// second sheet. Every cell is 16 x 16 with its centre on the bullet.
const SpriteCell* DirectionCells() {
    static const SpriteCell cells[kSpinningCells] = {
        {0, {0, 0}, {16, 16}, {8, 8}},   {0, {16, 0}, {16, 16}, {8, 8}},  {0, {32, 0}, {16, 16}, {8, 8}},
        {0, {48, 0}, {16, 16}, {8, 8}},  {0, {0, 16}, {16, 16}, {8, 8}},  {0, {16, 16}, {16, 16}, {8, 8}},
        {0, {32, 16}, {16, 16}, {8, 8}}, {0, {48, 16}, {16, 16}, {8, 8}},
    };
    return cells;
}

const SpriteCell* RoundCells() {
    static const SpriteCell cells[kRoundCells] = {
        {1, {0, 0}, {16, 16}, {8, 8}},
        {1, {16, 0}, {16, 16}, {8, 8}},
        {1, {32, 0}, {16, 16}, {8, 8}},
        {1, {48, 0}, {16, 16}, {8, 8}},
    };
    return cells;
}

ShotKind KindOf(int kind) {
    switch (kind) {
    case 1: return ShotKind::kSpinning;
    case 2: return ShotKind::kRound;
    default: return ShotKind::kAimed;
    }
}

} // namespace

int AngleToDirection(float angle) {
    for (const DirectionRow& row : kDirections) {
        if (row.low <= angle && angle < row.high) return row.cell;
    }
    // Flight straight to the left can give pi itself, which the last bin's open end leaves out; it
    // gets the horizontal cell 4 here as well.
    return kDirections[0].cell;
}

// The kind is stored already normalised, so GetKind answers 0 for an unknown one.
CEnemyShot::CEnemyShot(int kind) : kind_(static_cast<int>(KindOf(kind))) {
    GetTaskManager()->Register(this, 50);
}

CEnemyShot::~CEnemyShot() { GetTaskManager()->Unregister(this); }

void CEnemyShot::GetHitInfo(HitInfo& info) {
    // Cleared before the test, so that a spent bullet hands back an empty record.
    info.Clear();
    if (!alive_) return;
    info.attack.kind = HitShapeCircle;
    info.attack.centre = D3DXVECTOR2(GetX(), GetY());
    info.attack.radius = kRadius;
    info.damage = kDamage;
}

void CEnemyShot::OnHitOther(const HitInfo&, const HitInfo&) { alive_ = 0; }

void CEnemyShot::OnHitBy(const HitInfo&, const HitInfo&) { alive_ = 0; }

void CEnemyShot::Tick() {
    if (!alive_) {
        delete this;
        return;
    }
    ++counter_;
    const D3DXVECTOR3* velocity = GetVelocity();
    switch (KindOf(kind_)) {
    case ShotKind::kAimed:
        // A bullet at rest keeps the cell it had.
        if (velocity->x != 0.0f || velocity->y != 0.0f) frame_ = AngleToDirection(std::atan2(velocity->y, velocity->x));
        break;
    case ShotKind::kSpinning:
    case ShotKind::kRound:
        // counter_ runs 1, 2 and back to 0, so the cell changes on every second update. The modulo
        // keeps frame_ inside the table of the bullet's own kind, which Draw indexes without a
        // check.
        if (counter_ >= kCycleStep) {
            const int cells = KindOf(kind_) == ShotKind::kRound ? kRoundCells : kSpinningCells;
            frame_ = (frame_ + 1) % cells;
            counter_ = 0;
        }
        break;
    }
    CMove::Update();
    if (!IsInShotArea()) {
        delete this;
        return;
    }
    Fire(GetPosition(), GetVelocity(), -1);
}

void CEnemyShot::Draw() {
    if (!alive_) return;
    const SpriteCell& cell = KindOf(kind_) == ShotKind::kRound ? RoundCells()[frame_] : DirectionCells()[frame_];
    CRect dest(0, 0, kSize, kSize);
    // The anchor puts the middle of the cell on the bullet: at stage position (100, 50) the
    // rectangle starts at (92, 42).
    dest.Offset(static_cast<int>(GetX() - cell.anchor.x), static_cast<int>(GetY() - cell.anchor.y));
    sprites.Add(cell.texture, StageRectToScreen(dest), CColor(255, 255, 255, 255), cell.Source());
}

void CEnemyShot::LoadTextures() { sprites.Load(kTextureNames); }

void CEnemyShot::ReleaseTextures() { sprites.Release(); }

void CEnemyShot::ResetSprites() { sprites.Reset(); }
