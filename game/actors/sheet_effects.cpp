/*
 * Plays sprite-sheet animations and drifting clouds, one quad per effect in a draw. Update
 * advances a cell index, moves the position or does both, and deletes the object when its
 * animation is over or, for those that move, when it leaves the near area. Draw picks the source
 * cell, lays the quad out in stage coordinates and converts it to the screen last. CSheetEffect
 * does this for two classes that pass it different Sheets and draw through shared batches.
 */
#include "game/actors/sheet_effects.h"

#include "engine/render/device.h"
#include "game/actors/player.h"
#include "game/actors/sprite_batch.h"

namespace {

constexpr int kEffectPriority = 50;
constexpr float kSheetDepth = 0.4f;
constexpr float kLaunchDepth = 0.45f;
constexpr int kCloudKinds = 3;

// Sheet animation: updates per cell and the last cell of each class.
constexpr int kExplosionPeriod = 2;
constexpr int kExplosionLastCell = 15;
constexpr int kImpactPeriod = 3;
constexpr int kImpactLastCell = 4;
constexpr int kLaunchPeriod = 1;
constexpr int kLaunchLastCell = 7;

constexpr const char* kExplosionNames[1] = {"effect\\explosion00.bmp"};
constexpr const char* kImpactNames[1] = {"effect\\impact00.bmp"};
constexpr const char* kLaunchNames[1] = {"effect\\launch00.bmp"};
constexpr const char* kCloudNames[1] = {"effect\\cloud00.bmp"};

CBatchedTextures<1> g_explosionImages(kSheetDepth);
CBatchedTextures<1> g_impactImages(kSheetDepth);
CTextureTable<1> g_launchTextures;
CTextureTable<1> g_cloudTextures;

const CColor kWhite(255, 255, 255, 255);

// Cell i of a sheet of 64 x 64 cells, four to a row (explosion and flash).
SpriteCell Cell64(int i) { return SpriteCell{0, CSize(64 * (i % 4), 64 * (i / 4)), CSize(64, 64), CSize(32, 32)}; }
// Cell i of the impact's single row of 32 x 32 cells.
SpriteCell Cell32(int i) { return SpriteCell{0, CSize(32 * i, 0), CSize(32, 32), CSize(16, 16)}; }

// Each anchor is the middle of its cell, so a cloud is centred on its position. Kind 0 fills the
// top 128 rows, and kinds 1 and 2 lie side by side below it. A new kind needs kCloudKinds raised
// as well.
const SpriteCell kCloudCells[kCloudKinds] = {
    {0, CSize(0, 0), CSize(428, 128), CSize(214, 64)},
    {0, CSize(0, 128), CSize(200, 100), CSize(100, 50)},
    {0, CSize(200, 128), CSize(190, 80), CSize(95, 40)},
};

// One update of a sheet animation: 1 when the frame index has passed the last cell.
int AdvanceSheet(int& tick, int& frame, int period, int lastCell) {
    // With period 3 and last cell 4 the index steps on updates 3, 6, 9, 12 and 15, and the
    // fifteenth makes it 5 and ends the animation. The index is then past the sheet, so the caller
    // has to delete the effect before another draw.
    if (++tick >= period) {
        ++frame;
        tick = 0;
    }
    return frame > lastCell;
}

// Effects keep a reference to their Sheet, not a copy, so these have to outlive every effect made
// from them.
const CSheetEffect::Sheet kExplosionSheet{kExplosionPeriod, kExplosionLastCell, Cell64, &g_explosionImages};
const CSheetEffect::Sheet kImpactSheet{kImpactPeriod, kImpactLastCell, Cell32, &g_impactImages};

} // namespace

// ---------------------------------------------------------------------------------------------
// CSheetEffect

CSheetEffect::CSheetEffect(const Sheet& sheet, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity,
                           const D3DXVECTOR2& size)
    : CEffectTask(kEffectPriority), sheet_(sheet), position_(position), velocity_(velocity), size_(size) {}

void CSheetEffect::Update() {
    if (AdvanceSheet(tick_, frame_, sheet_.period, sheet_.lastCell) || !MoveNear(position_, velocity_)) delete this;
}

void CSheetEffect::Draw() {
    // Twice the given size, the anchor scaled alike (integer arithmetic) and put on the position.
    const SpriteCell cell = sheet_.cell(frame_);
    // A 64 x 64 cell with size 64 is drawn 128 x 128, and its anchor moves from (32, 32) to (64,
    // 64).
    const CRect drawn = AnchoredRect(cell, position_, TruncateToInt(2.0f * size_.x), TruncateToInt(2.0f * size_.y));
    sheet_.images->Add(cell.texture, StageRectToScreen(drawn), kWhite, cell.Source());
}

CExplosion::CExplosion(const D3DXVECTOR2& position, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size)
    : CSheetEffect(kExplosionSheet, position, velocity, size) {}

void CExplosion::LoadTextures() { g_explosionImages.Load(kExplosionNames); }
void CExplosion::ReleaseTextures() { g_explosionImages.Release(); }
void CExplosion::ResetSprites() { g_explosionImages.Reset(); }

CImpact::CImpact(const D3DXVECTOR2& position, const D3DXVECTOR2& velocity, const D3DXVECTOR2& size)
    : CSheetEffect(kImpactSheet, position, velocity, size) {}

void CImpact::LoadTextures() { g_impactImages.Load(kImpactNames); }
void CImpact::ReleaseTextures() { g_impactImages.Release(); }
void CImpact::ResetSprites() { g_impactImages.Reset(); }

// ---------------------------------------------------------------------------------------------
// CLaunch00

CLaunch00::CLaunch00(IPlayer* owner, const D3DXVECTOR2& offset)
    : CEffectTask(kEffectPriority), owner_(owner), offset_(offset) {}

void CLaunch00::Update() {
    if (AdvanceSheet(tick_, frame_, kLaunchPeriod, kLaunchLastCell)) delete this;
}

// The owner is read anew in each draw, so the flash follows it, and a non-null owner has to stay
// alive as long as the flash does.
void CLaunch00::Draw() {
    if (!owner_) return;
    const SpriteCell cell = Cell64(frame_);
    const CRect source = cell.Source();
    CRect drawn(0, 0, source.Width(), source.Height());
    drawn.Offset(TruncateToInt(owner_->GetX() - static_cast<float>(cell.anchor.x) + offset_.x),
                 TruncateToInt(owner_->GetY() - static_cast<float>(cell.anchor.y) + offset_.y));
    DrawOwnQuad(kLaunchDepth, StageRectToScreen(drawn), kWhite, source, g_launchTextures.Get(0), kBlendAdd);
}

void CLaunch00::LoadTextures() { g_launchTextures.Load(kLaunchNames); }
void CLaunch00::ReleaseTextures() { g_launchTextures.Release(); }

// ---------------------------------------------------------------------------------------------
// CCloud

CCloud::CCloud(int kind, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity, float depth)
    : CEffectTask(kEffectPriority), kind_(kind), position_(position), velocity_(velocity), depth_(depth) {
    // x maps the depth range to 0 to 1. Depth 0.5 gives x = 0.5, scale 1.125 and alpha 191.
    // Nothing is clamped, so the caller has to keep to the range: a depth of 0.9 would ask for an
    // alpha above 255.
    const float x = (depth - 0.2f) / 0.6f;
    scale_ = (1.0f - x) * 1.25f + 0.5f;
    color_ = CColor(255, 255, 255, static_cast<unsigned>(TruncateToInt(x * 127.0f + 128.0f)));
}

void CCloud::Update() {
    // A kind without a cell is refused: such a cloud ends before it could draw.
    if (kind_ < 0 || kind_ >= kCloudKinds) {
        delete this;
        return;
    }
    // A cloud has no lifetime; one that stands still inside the near area stays.
    if (!MoveNear(position_, velocity_)) delete this;
}

void CCloud::Draw() {
    if (kind_ < 0 || kind_ >= kCloudKinds) return;
    const SpriteCell& cell = kCloudCells[kind_];
    const CRect source = cell.Source();
    CRect drawn(0, 0, TruncateToInt(static_cast<float>(source.Width()) * scale_),
                TruncateToInt(static_cast<float>(source.Height()) * scale_));
    // The anchor is scaled like the size: kind 1 at scale 1.125 is 225 x 112, and at x = 300 its
    // left edge is 300 - 112.5, cut to 187.
    drawn.Offset(TruncateToInt(static_cast<float>(-cell.anchor.x) * scale_ + position_.x),
                 TruncateToInt(static_cast<float>(-cell.anchor.y) * scale_ + position_.y));
    // Each cloud has its own depth, while a shared batch is built with a single one.
    DrawOwnQuad(depth_, StageRectToScreen(drawn), color_, source, g_cloudTextures.Get(0), kBlendAlpha);
}

void CCloud::LoadTextures() { g_cloudTextures.Load(kCloudNames); }
void CCloud::ReleaseTextures() { g_cloudTextures.Release(); }
