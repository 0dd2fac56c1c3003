/*
 * Draws one player's status display anew each frame from plain stored values. Open loads the image
 * and registers the task, the setters fill in the values, Update advances the frame counter and
 * Draw turns it all into quads; Close undoes Open. Two primitives are used: a textured one for
 * panel, bomb icons, label and score digits, and an untextured one for the two bars.
 */
#include "game/actors/player_status.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/types.h"
#include "engine/render/device.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"

namespace {

constexpr int kPanelWidth = 256;
constexpr int kPanelHeight = 32;
constexpr int kCell = 32;
constexpr int kLifeBarLength = 230;
constexpr int kPowerBarLength = 159;
constexpr int kPulseFrames = 30;
constexpr int kScoreX = 600;
constexpr int kDigitStep = 20;

const CRect kPanelCell(0, 0, kPanelWidth, kPanelHeight);
const CRect kLabelCell(64, 64, 64 + 128, 64 + kCell);
const CRect kBombCell(192, 64, 192 + kCell, 64 + kCell);
// Source for the bar quads, whose primitive is given no texture.
const CRect kNoSource(0, 0, 0, 0);
const CColor kWhite(255, 255, 255, 255);
const CColor kLifeColour(255, 0, 0, 128);
const CColor kPowerColour(0, 0, 255, 128);

// Digits 0 to 7 fill the second row of the image, 8 and 9 start the third.
CRect DigitCell(int d) {
    // Digit 9 gives x = 32 * (9 - 8) = 32 and y = 64, the second cell of the third row.
    const int x = d < 8 ? kCell * d : kCell * (d - 8);
    const int y = d < 8 ? kCell : 2 * kCell;
    return CRect(x, y, x + kCell, y + kCell);
}

// value × length / maximum in integer arithmetic; an empty bar when there is no maximum.
int BarLength(int value, int maximum, int length) {
    // Also keeps the division below from dividing by zero. A life of 50 out of 200 gives 50 * 230
    // / 200 = 57 px, rounded down; the product is taken in long long so that large values do not
    // overflow int.
    if (maximum == 0) return 0;
    return static_cast<int>(static_cast<long long>(value) * length / maximum);
}

void AddQuad(CSprite2D* sprite, const CRect& dest, const CColor& colour, const CRect& src) {
    sprite->AddRectInt(&dest, CPlayerStatus::kDepth, &colour, &src);
}

const std::string& PanelImage() {
    static const std::string name = "system\\status00.bmp";
    return name;
}

} // namespace

CPlayerStatus::CPlayerStatus() { Clear(); }

CPlayerStatus::~CPlayerStatus() { Close(); }

// Only forgets the texture pointer and the open mark, without releasing or unregistering anything,
// so an open panel has to go through Close.
void CPlayerStatus::Clear() {
    open_ = 0;
    playerIndex_ = 0;
    characterType_ = 0;
    maxLife_ = 0;
    life_ = 0;
    maxPower_ = 0;
    power_ = 0;
    maxBombs_ = 0;
    bombs_ = 0;
    score_ = 0;
    frame_ = 0;
    texture_ = nullptr;
}

int CPlayerStatus::Open(int playerIndex, int characterType) {
    texture_ = GetTextureManager()->Load(PanelImage());
    open_ = 1;
    playerIndex_ = playerIndex;
    characterType_ = characterType;
    GetTaskManager()->Register(this, 10);
    return 1;
}

void CPlayerStatus::Close() {
    // Lets the destructor call Close on a panel that was never opened or is already closed.
    if (!open_) return;
    GetTaskManager()->Unregister(this);
    // Has to come before Clear, which sets texture_ to null.
    GetTextureManager()->Release(texture_);
    Clear();
}

void CPlayerStatus::Update() { ++frame_; }

void CPlayerStatus::Draw() {
    if (!open_) return;
    const int w = GetDevice()->GetWidth();
    const int h = GetDevice()->GetHeight();
    int cx = 0;
    int cy = 0;
    // Index 1 moves the panel to the right edge, 2 to the bottom, 3 to both; any other index keeps
    // the top left corner. On a screen 640 wide index 1 gives cx = 384.
    switch (playerIndex_) {
    case 1: cx = w - kPanelWidth; break;
    case 2: cy = h - kPanelHeight; break;
    case 3:
        cx = w - kPanelWidth;
        cy = h - kPanelHeight;
        break;
    default: break;
    }

    // A factory that has no primitive left gives null: that part of the panel is not drawn.
    CSprite2D* a = GetScene()->CreateSprite2D(kDepth);
    if (a) {
        a->SetTexture(texture_);
        AddQuad(a, CRect(cx, cy, cx + kPanelWidth, cy + kPanelHeight), kWhite, kPanelCell);
    }

    if (CSprite2D* b = GetScene()->CreateSprite2D(kDepth)) {
        AddQuad(b, CRect(cx + 12, cy + 4, cx + 12 + BarLength(life_, maxLife_, kLifeBarLength), cy + 13),
                kLifeColour, kNoSource);
        AddQuad(b, CRect(cx + 5, cy + 23, cx + 5 + BarLength(power_, maxPower_, kPowerBarLength), cy + 27),
                kPowerColour, kNoSource);
    }

    // Icons, label and digits all go into the textured primitive, so without it nothing more can
    // be drawn.
    if (!a) return;
    // The scale swings between 0.9 and 1.1; cut to whole pixels, half runs from 14 to 17, so an
    // icon is 28 to 34 px wide.
    const float s = 1.0f + 0.1f * std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(frame_) /
                                           static_cast<float>(kPulseFrames));
    const int half = static_cast<int>(16.0f * s);
    for (int i = 0; i < bombs_; ++i) {
        const int left = cx + kCell * i;
        const int top = cy + kCell;
        // The quad is spread evenly around the middle of its 32 px cell, so the icon pulses in
        // place: icon 2 stays centred on cx + 80.
        const int centreX = (left + left + kCell) / 2;
        const int centreY = (top + top + kCell) / 2;
        AddQuad(a, CRect(centreX - half, centreY - half, centreX + half, centreY + half), kWhite, kBombCell);
    }

    AddQuad(a, CRect(cx + 360, cy, cx + 488, cy + kCell), kWhite, kLabelCell);

    int v = score_ > 0 ? score_ : 0;
    int x = cx + kScoreX;
    // The body runs before the test, so a score of 0 still shows one digit. 305 draws 5 at cx +
    // 600, 0 at cx + 580 and 3 at cx + 560.
    do {
        AddQuad(a, CRect(x, cy, x + kCell, cy + kCell), kWhite, DigitCell(v % 10));
        v /= 10;
        x -= kDigitStep;
    } while (v != 0);
}
