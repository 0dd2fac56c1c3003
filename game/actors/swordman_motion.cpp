// The swordsman's motion table: data, built on the first call and kept for the program.
//
// Every row shows a whole 128 x 128 image, the cell at (0, 0), with the swordsman's position at
// pixel (50, 63). Columns: row, ticks, update behaviour, draw behaviour, texture slot (slots 0-3
// neutral00-03, 4-9 forward00-05, 10-15 backward00-05, 16-29 slash00-13, 30-46 hardslash00-16,
// 47 hit00). The lean-out rows show the lean-in images backwards.
#include <array>

#include "game/actors/swordman.h"

namespace {

using Behaviour = void (CSwordman::*)();

MotionEntry<CSwordman> Row(int index, int ticks, Behaviour update, Behaviour draw, int slot) {
    return MotionEntry<CSwordman>{index, ticks, update, draw, slot, CSize(0, 0), CSize(128, 128), CSize(50, 63)};
}

} // namespace

const MotionEntry<CSwordman>& CSwordman::GetMotion(int row) {
    static const std::array<MotionEntry<CSwordman>, kRows> table = {
        // standing: 32 frames
        Row(0, 8, &CSwordman::UpdateNeutral, &CSwordman::DrawSprite, 0),
        Row(1, 8, &CSwordman::UpdateNeutral, &CSwordman::DrawSprite, 1),
        Row(2, 8, &CSwordman::UpdateNeutral, &CSwordman::DrawSprite, 2),
        Row(3, 8, &CSwordman::UpdateNeutral, &CSwordman::DrawSprite, 3),
        // walking forward (loop)
        Row(4, 8, &CSwordman::UpdateForward, &CSwordman::DrawSprite, 4),
        Row(5, 8, &CSwordman::UpdateForward, &CSwordman::DrawSprite, 5),
        Row(6, 8, &CSwordman::UpdateForward, &CSwordman::DrawSprite, 6),
        Row(7, 8, &CSwordman::UpdateForward, &CSwordman::DrawSprite, 7),
        // leaning into forward walking
        Row(8, 4, &CSwordman::UpdateForward, &CSwordman::DrawSprite, 8),
        Row(9, 4, &CSwordman::UpdateForward, &CSwordman::DrawSprite, 9),
        // leaning out of it
        Row(10, 4, &CSwordman::UpdateForward, &CSwordman::DrawSprite, 9),
        Row(11, 4, &CSwordman::UpdateForward, &CSwordman::DrawSprite, 8),
        // walking backward (loop)
        Row(12, 8, &CSwordman::UpdateBackward, &CSwordman::DrawSprite, 10),
        Row(13, 8, &CSwordman::UpdateBackward, &CSwordman::DrawSprite, 11),
        Row(14, 8, &CSwordman::UpdateBackward, &CSwordman::DrawSprite, 12),
        Row(15, 8, &CSwordman::UpdateBackward, &CSwordman::DrawSprite, 13),
        // leaning into backward walking
        Row(16, 4, &CSwordman::UpdateBackward, &CSwordman::DrawSprite, 14),
        Row(17, 4, &CSwordman::UpdateBackward, &CSwordman::DrawSprite, 15),
        // leaning out of it
        Row(18, 4, &CSwordman::UpdateBackward, &CSwordman::DrawSprite, 15),
        Row(19, 4, &CSwordman::UpdateBackward, &CSwordman::DrawSprite, 14),
        // the slash: 28 frames, striking in row 30
        Row(20, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 16),
        Row(21, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 17),
        Row(22, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 18),
        Row(23, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 19),
        Row(24, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 20),
        Row(25, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 21),
        Row(26, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 22),
        Row(27, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 23),
        Row(28, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 24),
        Row(29, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 25),
        Row(30, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 26),
        Row(31, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 27),
        Row(32, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 28),
        Row(33, 2, &CSwordman::UpdateSlash, &CSwordman::DrawSprite, 29),
        // the hard slash: 63 frames, striking and releasing the waves in row 45
        Row(34, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 30),
        Row(35, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 31),
        Row(36, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 32),
        Row(37, 4, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 33),
        Row(38, 4, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 34),
        Row(39, 4, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 35),
        Row(40, 5, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 36),
        Row(41, 5, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 37),
        Row(42, 5, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 38),
        Row(43, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 39),
        Row(44, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 40),
        Row(45, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 41),
        Row(46, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 42),
        Row(47, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 43),
        Row(48, 3, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 44),
        Row(49, 4, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 45),
        Row(50, 5, &CSwordman::UpdateHardSlash, &CSwordman::DrawSprite, 46),
        // the hit reaction
        Row(51, 45, &CSwordman::UpdateHit, &CSwordman::DrawHit, 47),
    };
    return table[static_cast<size_t>(row)];
}
