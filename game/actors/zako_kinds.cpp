// The looks and values of the eight kinds of small enemies: sheet, score, radius and cells.
#include <array>

#include "game/actors/zako.h"

namespace {

// The five 64 x 64 cells of the gummet's layout on the sheet of the slot.
std::array<SpriteCell, 5> Square64(int slot) {
    return {{
        {slot, {0, 0}, {64, 64}, {32, 32}},
        {slot, {64, 0}, {64, 64}, {32, 32}},
        {slot, {128, 0}, {64, 64}, {32, 32}},
        {slot, {192, 0}, {64, 64}, {32, 32}},
        {slot, {0, 64}, {64, 64}, {32, 32}},
    }};
}

// The four 32 x 32 cells of the buzzling's layout.
std::array<SpriteCell, 4> Square32(int slot) {
    return {{
        {slot, {0, 0}, {32, 32}, {16, 16}},
        {slot, {32, 0}, {32, 32}, {16, 16}},
        {slot, {64, 0}, {32, 32}, {16, 16}},
        {slot, {96, 0}, {32, 32}, {16, 16}},
    }};
}

// Texture slot = kind.
const std::array<SpriteCell, 5> kGummet = Square64(0);
const std::array<SpriteCell, 4> kBuzzling = Square32(1);
const std::array<SpriteCell, 4> kHopsik = {{
    {2, {0, 0}, {64, 32}, {32, 16}},
    {2, {64, 0}, {64, 32}, {32, 16}},
    {2, {128, 0}, {64, 32}, {32, 16}},
    {2, {192, 0}, {64, 32}, {32, 16}},
}};
const std::array<SpriteCell, 5> kVultek = Square64(3);

const std::array<SpriteCell, 8> kShiromaru0 = {{
    {0, {0, 0}, {128, 128}, {64, 64}},
    {0, {128, 0}, {128, 128}, {64, 64}},
    {0, {256, 0}, {128, 128}, {64, 64}},
    {0, {384, 0}, {128, 128}, {64, 64}},
    {0, {0, 128}, {128, 128}, {64, 64}},
    {0, {128, 128}, {128, 128}, {64, 64}},
    {0, {256, 128}, {128, 128}, {64, 64}},
    {0, {384, 128}, {128, 128}, {64, 64}},
}};
const std::array<SpriteCell, 5> kShiromaru1 = Square64(1);
const std::array<SpriteCell, 4> kShiromaru2 = Square32(2);
const std::array<SpriteCell, 5> kShiromaru3 = Square64(3);

} // namespace

// The buzzling (and the light enemy drawn like it) flaps between two cells, and shows the other
// two while it flies at a speed of at least 1.
const SmallEnemyKind kZakoKinds[4] = {
    {"enemy\\gummet00.bmp", 100, 16.0f, kGummet.data(), 8, 5, 0},
    {"enemy\\buzzling00.bmp", 300, 10.0f, kBuzzling.data(), 4, 2, 2},
    {"enemy\\hopsik00.bmp", 300, 15.0f, kHopsik.data(), 8, 4, 0},
    {"enemy\\vultek00.bmp", 200, 16.0f, kVultek.data(), 8, 5, 0},
};

const SmallEnemyKind kShiromaruKinds[4] = {
    {"enemy\\shiromaru00.bmp", 100, 15.0f, kShiromaru0.data(), 6, 8, 0},
    {"enemy\\shiromaru01.bmp", 100, 16.0f, kShiromaru1.data(), 8, 5, 0},
    {"enemy\\shiromaru02.bmp", 300, 10.0f, kShiromaru2.data(), 4, 2, 2},
    {"enemy\\shiromaru03.bmp", 200, 16.0f, kShiromaru3.data(), 8, 5, 0},
};
