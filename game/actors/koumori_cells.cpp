// The boss's sheet cells and the points its dashes end on.
#include "game/actors/koumori.h"

namespace {

// Texture slots: 0 the idle and burst sheet, 1 the board, 2 the tall charge sheet.
const SpriteCell kBody[CKoumori::kAnimDestroyed] = {
    {0, {0, 0}, {128, 128}, {94, 68}},     {0, {128, 0}, {128, 128}, {94, 68}},
    {0, {256, 0}, {128, 128}, {94, 68}},   {0, {384, 0}, {128, 128}, {94, 68}},
    {0, {0, 128}, {128, 128}, {94, 68}},   {0, {128, 128}, {128, 128}, {94, 68}},
    {2, {0, 0}, {128, 256}, {95, 195}},    {2, {128, 0}, {128, 256}, {95, 195}},
    {2, {256, 0}, {128, 256}, {95, 195}},  {2, {256, 0}, {128, 256}, {95, 195}},
    {2, {128, 0}, {128, 256}, {95, 195}},  {2, {0, 0}, {128, 256}, {95, 195}},
};

// Listed in playing order, which runs right to left through the sheet's columns (x 276, 138, 0),
// then down a row. Draw shows a cell for 4 updates, so the cycle takes 32.
const SpriteCell kBoard[CKoumori::kBoardCells] = {
    {1, {276, 0}, {138, 128}, {72, 42}},   {1, {138, 0}, {138, 128}, {72, 42}},
    {1, {0, 0}, {138, 128}, {72, 42}},     {1, {276, 128}, {138, 128}, {72, 42}},
    {1, {138, 128}, {138, 128}, {72, 42}}, {1, {0, 128}, {138, 128}, {72, 42}},
    {1, {276, 256}, {138, 128}, {72, 42}}, {1, {138, 256}, {138, 128}, {72, 42}},
};

// Indexed by ChooseChargeTarget. The x values lie on both sides of 320, where StepDash decides the
// facing: at 80 the boss turns right, at 560 left.
const D3DXVECTOR2 kTargets[CKoumori::kChargeTargets] = {
    {80.0f, 80.0f}, {80.0f, 400.0f}, {560.0f, 80.0f}, {560.0f, 240.0f}, {560.0f, 400.0f},
};

} // namespace

// The destroyed state, 12, is one past the table's end and falls back to cell 0, as does a
// negative state.
const SpriteCell& CKoumori::BodyCell(int state) {
    return kBody[state >= 0 && state < kAnimDestroyed ? state : 0];
}

const SpriteCell& CKoumori::BoardCell(int cell) { return kBoard[cell >= 0 && cell < kBoardCells ? cell : 0]; }

D3DXVECTOR3 CKoumori::ChargeTarget(int index) {
    const D3DXVECTOR2& target = kTargets[index >= 0 && index < kChargeTargets ? index : 0];
    return D3DXVECTOR3(target.x, target.y, 0.0f);
}
