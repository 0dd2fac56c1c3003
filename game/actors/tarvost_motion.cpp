// The hero's motion table and the cells of its hover board: data, built once for the program.
#include <array>

#include "game/actors/tarvost.h"

namespace {

using Behaviour = void (CTarvost::*)();

// Every row shows a whole 128 x 128 image of its own with the hero's position at pixel (56, 82).
const CSize kCell(0, 0);
const CSize kSize(128, 128);
const CSize kAnchor(56, 82);

struct RowSpan {
    int first, last; // rows
    int firstSlot;   // texture slot of the first row; the next rows take the next slots
    int ticks;
    Behaviour update;
    Behaviour draw;
};

// The rows in order. Rows 14 to 17 and 22 to 25 lean in and out of flight: the lean-out rows show
// the lean-in images backwards.
const RowSpan kSpans[] = {
    {0, 9, 0, 6, &CTarvost::UpdateNeutral, &CTarvost::DrawNormal},
    {10, 13, 10, 4, &CTarvost::UpdateForward, &CTarvost::DrawNormal},
    {14, 15, 14, 4, &CTarvost::UpdateForward, &CTarvost::DrawNormal},
    {16, 16, 15, 4, &CTarvost::UpdateForward, &CTarvost::DrawNormal},
    {17, 17, 14, 4, &CTarvost::UpdateForward, &CTarvost::DrawNormal},
    {18, 21, 16, 4, &CTarvost::UpdateBackward, &CTarvost::DrawNormal},
    {22, 23, 20, 4, &CTarvost::UpdateBackward, &CTarvost::DrawNormal},
    {24, 24, 21, 4, &CTarvost::UpdateBackward, &CTarvost::DrawNormal},
    {25, 25, 20, 4, &CTarvost::UpdateBackward, &CTarvost::DrawNormal},
    {26, 27, 22, 4, &CTarvost::UpdateSlash, &CTarvost::DrawNormal},
    {28, 32, 24, 2, &CTarvost::UpdateSlash, &CTarvost::DrawNormal},
    {33, 38, 29, 4, &CTarvost::UpdateSlash, &CTarvost::DrawNormal},
    {39, 46, 35, 2, &CTarvost::UpdateBomb, &CTarvost::DrawBomb},
    {47, 48, 43, 4, &CTarvost::UpdateBomb, &CTarvost::DrawBomb},
    {49, 49, 45, 30, &CTarvost::UpdateAppear, &CTarvost::DrawAppear},
    {50, 68, 46, 4, &CTarvost::UpdateAppear, &CTarvost::DrawAppear},
    {69, 69, 65, 45, &CTarvost::UpdateHit, &CTarvost::DrawHit},
};

} // namespace

const MotionEntry<CTarvost>& CTarvost::GetMotion(int row) {
    static const std::array<MotionEntry<CTarvost>, kRows> table = [] {
        std::array<MotionEntry<CTarvost>, kRows> t{};
        for (const RowSpan& span : kSpans) {
            for (int row = span.first; row <= span.last; ++row) {
                t[static_cast<size_t>(row)] = MotionEntry<CTarvost>{
                    row, span.ticks, span.update, span.draw, span.firstSlot + row - span.first, kCell, kSize, kAnchor};
            }
        }
        return t;
    }();
    return table[static_cast<size_t>(row)];
}

const SpriteCell& CTarvost::GetBoardCell(int frame) {
    // Frame 5 repeats the image of frame 2.
    static const SpriteCell cells[kBoardFrames] = {
        {kBoardSlot, CSize(0, 0), CSize(138, 128), CSize(66, 42)},
        {kBoardSlot, CSize(138, 0), CSize(138, 128), CSize(66, 42)},
        {kBoardSlot, CSize(276, 0), CSize(138, 128), CSize(66, 42)},
        {kBoardSlot, CSize(0, 128), CSize(138, 128), CSize(66, 42)},
        {kBoardSlot, CSize(138, 128), CSize(138, 128), CSize(66, 42)},
        {kBoardSlot, CSize(276, 0), CSize(138, 128), CSize(66, 42)},
        {kBoardSlot, CSize(0, 256), CSize(138, 128), CSize(66, 42)},
        {kBoardSlot, CSize(138, 256), CSize(138, 128), CSize(66, 42)},
    };
    return cells[frame];
}
