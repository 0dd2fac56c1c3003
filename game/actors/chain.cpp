/*
 * Keeps the members of a chain in joining order, scores them by position and draws the number that
 * pops up for one. Membership is held from both sides: Add stores the chain in the member, and the
 * member's destructor uses that pointer to mark its entry. Entries are marked but not erased, so
 * positions stay fixed until Update finds no live entry and deletes the chain. The pop-up numbers
 * hold no link to a chain; they step their own states and add their cells to one shared batch.
 */
#include "game/actors/chain.h"

#include <cmath>
#include <numbers>

#include "engine/core/interpolate.h"

namespace {

enum class NumberState : int {
    kFadingIn = 0,
    kHolding = 1,
    kFadingOut = 2,
};

constexpr int kChainPriority = 30;
constexpr int kNumberPriority = 50;
constexpr float kNumberDepth = 0.2f;
constexpr int kFadeInUpdates = 5;
constexpr int kHoldUpdates = 30;
constexpr int kFadeOutUpdates = 5;
constexpr int kPulsePeriod = 20;
// Cells of the number sheet: the digits 0 to 9, then the chain label.
constexpr int kLabelCell = 10;
constexpr int kCellPixels = 32;

constexpr const char* kNumberTextureNames[1] = {"effect\\chainnumber00.bmp"};

CBatchedTextures<1> g_numberImages(kNumberDepth);

// The cells lie in one row: digit 7 starts at x 224 and the label at 320. The anchor is the middle
// of the cell.
SpriteCell NumberCell(int i) { return SpriteCell{0, CSize(kCellPixels * i, 0), CSize(kCellPixels, kCellPixels), CSize(16, 16)}; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Membership

IChain::~IChain() {
    // The pointer is still good here: a chain deletes itself only once every entry is marked, and
    // its destructor deletes the live members first. The body is needed although the destructor is
    // pure virtual, since derived destructors call it.
    if (chain_) chain_->Remove(this);
}

CChainManager::CChainManager()
    : CEffectTask(kChainPriority), members_(SharedEffectMemory<ListTag>()) {}

CChainManager::~CChainManager() {
    // Deleting a member marks its entry removed; the list is walked in place and stays whole
    // until every member is gone.
    for (ChainEntry& entry : members_) {
        // The delete comes back through ~IChain and Remove to mark this very entry. If it also
        // destroys a later member, that entry is marked by the time the walk gets there and is
        // skipped.
        if (!entry.removed) delete entry.member;
    }
}

int CChainManager::Add(IChain* member) {
    if (!member || member->chain_) return 0;
    members_.push_back(ChainEntry{member, 0});
    member->chain_ = this;
    return 1;
}

void CChainManager::Remove(IChain* member) {
    for (ChainEntry& entry : members_) {
        // Without the removed test an old entry with a reused address would match first, and the
        // new member's entry would stay live after its death.
        if (entry.member == member && !entry.removed) {
            entry.removed = 1;
            return;
        }
    }
}

int CChainManager::IndexOf(const IChain* member) const {
    // The live entry: a destroyed member's entry may carry the same address as a later member.
    int index = 1;
    for (const ChainEntry& entry : members_) {
        if (entry.member == member && !entry.removed) return index;
        ++index;
    }
    return 0;
}

void CChainManager::Update() {
    // An empty chain goes at its first update, so its first member has to join before that.
    for (const ChainEntry& entry : members_) {
        if (!entry.removed) return;
    }
    delete this;
}

// The thresholds are tested from the highest down, so the first match decides. With base 100, n 3
// gives 300 and n 4 gives 800. The 0 that IndexOf returns for a stranger gives the plain base.
int GetChainScore(int base, int n) {
    if (n <= 0) return base;
    int factor = 1;
    if (n >= 20) factor = 6;
    else if (n >= 12) factor = 5;
    else if (n >= 8) factor = 4;
    else if (n >= 4) factor = 2;
    return base * n * factor;
}

// ---------------------------------------------------------------------------------------------
// The pop-up number

CChainNumber::CChainNumber(int number, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity,
                           const D3DXVECTOR2& size)
    : CEffectTask(kNumberPriority),
      number_(number < 0 ? 0 : number),
      position_(position),
      velocity_(velocity),
      size_(size) {}

void CChainNumber::Update() {
    // tick_ runs through the whole life for the pulse, while stateCounter_ restarts with each
    // state for the fades.
    ++tick_;
    ++stateCounter_;
    switch (static_cast<NumberState>(state_)) {
    case NumberState::kFadingIn:
        if (stateCounter_ >= kFadeInUpdates) {
            state_ = static_cast<int>(NumberState::kHolding);
            stateCounter_ = 0;
        }
        break;
    case NumberState::kHolding:
        if (stateCounter_ >= kHoldUpdates) {
            state_ = static_cast<int>(NumberState::kFadingOut);
            stateCounter_ = 0;
        }
        break;
    case NumberState::kFadingOut:
        if (stateCounter_ >= kFadeOutUpdates) {
            delete this;
            return;
        }
        break;
    }
    if (!MoveNear(position_, velocity_)) delete this;
}

void CChainNumber::Draw() {
    int alpha = 255;
    if (state_ == static_cast<int>(NumberState::kFadingIn)) {
        // The + 1 makes the fade visible from the first frame: counters 0 to 4 give 51 up to 255,
        // and the fade-out likewise ends at 0.
        alpha = StepLerpInt(0, 255, stateCounter_ + 1, kFadeInUpdates);
    } else if (state_ == static_cast<int>(NumberState::kFadingOut)) {
        alpha = StepLerpInt(255, 0, stateCounter_ + 1, kFadeOutUpdates);
    }
    const CColor color(255, 255, 255, static_cast<unsigned>(alpha));
    // In float throughout, so that the scale at the top of the pulse is exactly 1.
    const float turn = 2.0f * std::numbers::pi_v<float> * static_cast<float>(tick_) / static_cast<float>(kPulsePeriod);
    const float s = 0.9f + 0.1f * std::sin(turn);

    // With size 16, scale 1 and x 100, the number 120 puts its 0 at 88, its 2 at 64 and its 1 at
    // 40, with the label at 116.
    int x = TruncateToInt(position_.x - 0.75f * size_.x * s);
    const int y = TruncateToInt(position_.y);
    int n = number_;
    // The test comes last so that 0 still draws one digit.
    do {
        DrawCell(n % 10, x, y, s, color);
        n /= 10;
        x = TruncateToInt(static_cast<float>(x) - 1.5f * size_.x * s);
    } while (n != 0);
    DrawCell(kLabelCell, TruncateToInt(position_.x + size_.x * s), y, s, color);
}

void CChainNumber::DrawCell(int cell, int x, int y, float scale, const CColor& color) const {
    const SpriteCell c = NumberCell(cell);
    const int width = TruncateToInt(2.0f * size_.x * scale);
    const int height = TruncateToInt(2.0f * size_.y * scale);
    CRect dest(0, 0, width, height);
    // Moves the cell so that its anchor lands on x, y. Multiplying before dividing matters in
    // whole numbers: -16 * 28 / 32 is -14, while 16 / 32 first would give 0.
    dest.Offset(x + (-c.anchor.x * width) / kCellPixels, y + (-c.anchor.y * height) / kCellPixels);
    g_numberImages.Add(c.texture, StageRectToScreen(dest), color, c.Source());
}

void CChainNumber::LoadTextures() { g_numberImages.Load(kNumberTextureNames); }
void CChainNumber::ReleaseTextures() { g_numberImages.Release(); }
void CChainNumber::ResetSprites() { g_numberImages.Reset(); }
