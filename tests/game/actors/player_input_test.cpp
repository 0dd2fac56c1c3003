// The player's button history: direction codes, the press window over the eight-frame history,
// button masks and direction sequences, and which pad is read.
#include "game/actors/player_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/io/input.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "support/support.h"

namespace {

namespace pi = plat::input;

TEST(DirectionCode, EveryCombinationOfTheFourDirections) {
    // Left beats right and up beats down.
    struct Row {
        unsigned int word;
        int code;
    } rows[] = {
        {0, DirNone},
        {PadUp, DirUp},
        {PadDown, DirDown},
        {PadUp | PadDown, DirUp},
        {PadLeft, DirLeft},
        {PadLeft | PadUp, DirUpLeft},
        {PadLeft | PadDown, DirDownLeft},
        {PadLeft | PadUp | PadDown, DirUpLeft},
        {PadRight, DirRight},
        {PadRight | PadUp, DirUpRight},
        {PadRight | PadDown, DirDownRight},
        {PadRight | PadUp | PadDown, DirUpRight},
        {PadLeft | PadRight, DirLeft},
        {PadLeft | PadRight | PadUp, DirUpLeft},
        {PadLeft | PadRight | PadDown, DirDownLeft},
        {PadLeft | PadRight | PadUp | PadDown, DirUpLeft},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(GetDirectionCode(r.word), r.code) << "word " << r.word;
        // The buttons take no part in the direction.
        EXPECT_EQ(GetDirectionCode(r.word | PadButton0 | PadButton3), r.code) << "word " << r.word;
    }
}

TEST(DirectionCode, ForwardAndBackwardAreTheDirectionsWithARightOrLeftComponent) {
    const int forward[9] = {0, 0, 1, 1, 1, 0, 0, 0, 0};
    const int backward[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    for (int code = 0; code <= 8; ++code) {
        EXPECT_EQ(IsForward(code), forward[code]) << code;
        EXPECT_EQ(IsBackward(code), backward[code]) << code;
    }
}

// The input service on the test backend, with one pad's keys set by hand each frame.
class PlayerInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = plat::window::Window::CreateScripted("player input test", 640, 480);
        ASSERT_NE(window_, nullptr);
        const std::string file = (dir_.Path() / "key.ini").string();
        ASSERT_EQ(GetInput()->Init(file, window_.get(), [this] { return world_.CreateService(); }), 1);
        input_.Open(0);
    }
    void TearDown() override {
        input_.Close();
        GetInput()->Term();
    }

    // One frame with exactly these keys down: the service polls, the history samples.
    void Frame(std::vector<int> keys = {}) {
        world_.ReleaseAllKeys();
        for (int k : keys) world_.SetKey(k, true);
        GetInput()->Poll();
        input_.Update();
    }

    testsupport::TempDir dir_;
    pi::TestInput world_;
    std::unique_ptr<plat::window::Window> window_;
    CPlayerInput input_;
};

TEST_F(PlayerInputTest, HeldFromTheFirstFrameIsNeverAPress) {
    for (int frame = 0; frame < 12; ++frame) {
        Frame({pi::kKeyZ});
        EXPECT_NE(input_.IsButton0(), 0) << frame;
        EXPECT_EQ(input_.IsPressed0(1), 0) << frame;
        EXPECT_EQ(input_.IsPressed0(8), 0) << frame;
    }
}

TEST_F(PlayerInputTest, APressCountsInItsFrameAndSixMoreWithinAnEightFrameWindow) {
    for (int frame = 0; frame < 8; ++frame) Frame({pi::kKeyZ});
    Frame(); // released for one frame
    std::vector<int> within1, within8;
    for (int frame = 0; frame < 10; ++frame) {
        Frame({pi::kKeyZ});
        within1.push_back(input_.IsPressed0(1));
        within8.push_back(input_.IsPressed0(8));
    }
    EXPECT_EQ(within1, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(within8, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
}

TEST_F(PlayerInputTest, TheFirstFrameAfterClearReportsNoPressButTheNextCanPress) {
    Frame({pi::kKeyX});
    EXPECT_EQ(input_.GetCount(), 1);
    EXPECT_EQ(input_.IsPressed1(1), 0); // one word stored: it stands in for the frame before
    input_.Clear();
    input_.Open(0);
    Frame();
    Frame({pi::kKeyX});
    EXPECT_EQ(input_.IsPressed1(1), 1);
    EXPECT_EQ(input_.IsPressed0(8), 0);
}

TEST_F(PlayerInputTest, EachButtonReadsItsOwnBit) {
    struct Row {
        int key;
        unsigned int bit;
    } rows[] = {
        {pi::kKeyUp, PadUp},       {pi::kKeyDown, PadDown},      {pi::kKeyLeft, PadLeft},
        {pi::kKeyRight, PadRight}, {pi::kKeyZ, PadButton0},      {pi::kKeyX, PadButton1},
        {pi::kKeyC, PadButton2},   {pi::kKeyV, PadButton3},      {pi::kKeyA, 0}, // button 4 is not sampled
    };
    for (const Row& r : rows) {
        Frame();
        Frame({r.key});
        EXPECT_EQ(input_.GetWord(0), r.bit) << r.key;
        EXPECT_EQ(input_.GetWord(1), 0u) << r.key;
    }
    Frame({pi::kKeyUp, pi::kKeyRight, pi::kKeyZ});
    EXPECT_NE(input_.IsUp(), 0);
    EXPECT_NE(input_.IsRight(), 0);
    EXPECT_EQ(input_.IsDown(), 0);
    EXPECT_EQ(input_.IsLeft(), 0);
    EXPECT_EQ(input_.GetDirection(), DirUpRight);
    const int pressed[] = {input_.IsPressed0(1), input_.IsPressed1(1), input_.IsPressed2(1), input_.IsPressed3(1)};
    EXPECT_EQ(pressed[0], 1);
    EXPECT_EQ(pressed[1] + pressed[2] + pressed[3], 0);
}

TEST_F(PlayerInputTest, AMaskOfTwoButtonsCountsOnlyWhenBothRiseInTheSameFrame) {
    const unsigned int both = PadButton0 | PadButton1;
    Frame();
    Frame({pi::kKeyZ});
    Frame({pi::kKeyZ, pi::kKeyX}); // X rises while Z is already down
    EXPECT_EQ(input_.IsPressed(nullptr, 0, both, 8), 0);
    Frame();
    Frame({pi::kKeyZ, pi::kKeyX});
    EXPECT_EQ(input_.IsPressed(nullptr, 0, both, 1), 1);
}

TEST_F(PlayerInputTest, ASequenceIsMatchedFromThePressTowardsOlderFrames) {
    // Oldest first: down, down-right, right with the button pressed.
    Frame();
    Frame({pi::kKeyDown});
    Frame({pi::kKeyDown, pi::kKeyRight});
    Frame({pi::kKeyRight, pi::kKeyZ});
    const int downThenRight[] = {PadDown, PadRight};
    const int rightThenDown[] = {PadRight, PadDown};
    const int fireball[] = {PadDown, PadDown | PadRight, PadRight};
    EXPECT_EQ(input_.IsPressed(downThenRight, 2, PadButton0, 8), 1);
    EXPECT_EQ(input_.IsPressed(fireball, 3, PadButton0, 8), 1);
    EXPECT_EQ(input_.IsPressed(rightThenDown, 2, PadButton0, 8), 0);
    // The window ends before the oldest step of the sequence is reached.
    EXPECT_EQ(input_.IsPressed(fireball, 3, PadButton0, 2), 0);
    EXPECT_EQ(input_.IsPressed(fireball, 3, PadButton0, 3), 1);
    // A zero count is no sequence at all.
    EXPECT_EQ(input_.IsPressed(rightThenDown, 0, PadButton0, 1), 1);
}

TEST_F(PlayerInputTest, ThePlayerIndexChoosesThePad) {
    input_.Close();
    EXPECT_EQ(input_.IsOpen(), 0);
    ASSERT_EQ(input_.Open(1), 1);
    Frame({pi::kKeyZ});
    EXPECT_EQ(input_.GetWord(0), 0u); // pad 0's key
    Frame({pi::kKeyB, pi::kKeyPad6});
    EXPECT_EQ(input_.GetWord(0), static_cast<unsigned int>(PadButton0 | PadRight));
    EXPECT_EQ(input_.IsPressed0(1), 1);
}

} // namespace
