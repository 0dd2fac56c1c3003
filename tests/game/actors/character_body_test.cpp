// The motion both player characters share, on a body of its own: every step of the walking
// rows, the slow-down that stops each component at 0 from either side, and a move in a code that
// is not one of the eight directions.
#include "game/actors/character_body.h"

#include <gtest/gtest.h>

#include "game/actors/player.h"

namespace {

// The shared part without a character around it.
class Body : public CCharacterBody {
public:
    Body(int row, int tick, const D3DXVECTOR2& position, const D3DXVECTOR2& velocity) : CCharacterBody(1000, 1000, 3) {
        row_ = row;
        tick_ = tick;
        position_ = position;
        velocity_ = velocity;
    }
    int Walk(int base, bool held, int ticks) { return StepWalk(base, held, ticks); }
};

TEST(CharacterBodyTest, WalkingRowsStepByHeldDirectionAndSpentTicks) {
    // Rows from base 10 with 4 ticks a row: loop 10-13, lean in 14-15, lean out 16-17. "done"
    // starts the update at tick 3, so that the tick reaches the row's ticks; otherwise at tick 1.
    constexpr int kBase = 10;
    constexpr int kTicks = 4;
    struct Case {
        const char* name;
        int row;
        bool held, done;
        int row2;   // the row afterwards
        int stands; // what the step answers: 1 when the walk ends in standing
    };
    const Case cases[] = {
        {"loop held", 11, true, false, 11, 0},
        {"loop held, ticks out", 12, true, true, 13, 0},
        {"last loop row wraps", 13, true, true, 10, 0},
        {"loop released leans out", 11, false, false, 16, 0},
        {"first lean-in released stands", 14, false, false, 14, 1},
        {"first lean-in held", 14, true, false, 14, 0},
        {"first lean-in held, ticks out", 14, true, true, 15, 0},
        {"second lean-in released leans out", 15, false, false, 17, 0},
        {"second lean-in held, ticks out enters the loop", 15, true, true, 10, 0},
        {"first lean-out held again enters the loop", 16, true, false, 10, 0},
        {"first lean-out released", 16, false, false, 16, 0},
        {"first lean-out released, ticks out", 16, false, true, 17, 0},
        {"last lean-out held again leans back in", 17, true, false, 15, 0},
        {"last lean-out released", 17, false, false, 17, 0},
        {"last lean-out released, ticks out stands", 17, false, true, 17, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int tick = c.done ? kTicks - 1 : 1;
        Body body(c.row, tick, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(0.0f, 0.0f));
        EXPECT_EQ(body.Walk(kBase, c.held, kTicks), c.stands);
        EXPECT_EQ(body.GetRow(), c.row2);
        // A new row starts at tick 0; staying keeps the tick the step counted.
        EXPECT_EQ(body.GetTick(), c.row2 != c.row ? 0 : tick + 1);
    }
}

TEST(CharacterBodyTest, DecelerateStopsEachComponentAtZeroFromEitherSide) {
    struct Case {
        const char* name;
        D3DXVECTOR2 velocity;
        float factor;
        D3DXVECTOR2 expected;
    };
    const Case cases[] = {
        {"a knock-back loses a quarter pixel", D3DXVECTOR2(-4.0f, 0.0f), 1.0f, D3DXVECTOR2(-3.75f, 0.0f)},
        {"both signs move towards 0", D3DXVECTOR2(2.0f, -2.0f), 2.0f, D3DXVECTOR2(1.5f, -1.5f)},
        {"short components stop at 0, not past it", D3DXVECTOR2(0.1f, -0.2f), 1.0f, D3DXVECTOR2(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body body(0, 0, D3DXVECTOR2(100.0f, 50.0f), c.velocity);
        body.Decelerate(c.factor);
        EXPECT_FLOAT_EQ(body.GetVelocity().x, c.expected.x);
        EXPECT_FLOAT_EQ(body.GetVelocity().y, c.expected.y);
        // The position moves by the new velocity.
        EXPECT_FLOAT_EQ(body.GetPosition().x, 100.0f + c.expected.x);
        EXPECT_FLOAT_EQ(body.GetPosition().y, 50.0f + c.expected.y);
    }
}

TEST(CharacterBodyTest, ACodeOutsideTheEightDirectionsStopsTheMove) {
    for (const int code : {static_cast<int>(DirNone), 9, -1}) {
        SCOPED_TRACE(code);
        Body body(0, 0, D3DXVECTOR2(100.0f, 50.0f), D3DXVECTOR2(3.0f, -3.0f));
        body.Move(code, 1.0f);
        EXPECT_FLOAT_EQ(body.GetVelocity().x, 0.0f);
        EXPECT_FLOAT_EQ(body.GetVelocity().y, 0.0f);
        EXPECT_FLOAT_EQ(body.GetPosition().x, 100.0f);
        EXPECT_FLOAT_EQ(body.GetPosition().y, 50.0f);
    }
}

} // namespace
