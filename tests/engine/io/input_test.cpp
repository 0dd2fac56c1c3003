/*
 * Drives CInput frame by frame against scripted devices and a scripted window. A test sets keys,
 * pads or mouse in world_, calls Poll once per frame and then asks for the held, pressed, released
 * and repeat states, which change only through Poll or Term. Start writes an optional key
 * configuration and calls Init, which opens the devices and puts its own procedure in front of the
 * window's. Window messages reach that procedure through Pump or SendMessage, and the log kept by
 * world_ shows the order in which devices are acquired and released.
 */
#include "engine/io/input.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

namespace pi = plat::input;
namespace pw = plat::window;

// Logical indices of a pad: the four directions come first and the eight buttons follow, so
// kButton0 + 7 is 11, the last one.
constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kButton0 = 4;

// What reached the window's own procedure.
std::vector<pw::Msg> g_seen;
// The unusual return value lets a test see that an answer came from this procedure and passed
// through the hook unchanged.
pw::LResult RecordingProc(pw::Window*, pw::Msg msg, pw::WParam, pw::LParam) {
    g_seen.push_back(msg);
    return 1234;
}

class InputTest : public ::testing::Test {
protected:
    // g_seen is a global shared by the tests, so it is emptied first. The recording procedure is
    // set before any Init, which makes it the one that Init replaces and Term gives back.
    void SetUp() override {
        g_seen.clear();
        window_ = pw::Window::CreateScripted("input test", 640, 480);
        window_->SetProc(RecordingProc);
    }
    void TearDown() override {
        // Term comes first because it puts the old procedure back into the window, which must
        // still exist then.
        input_.Term();
        window_.reset();
    }

    CInput::ServiceFactory Factory() {
        // The function captures the fixture and asks world_ for a service at each call, so a
        // repeated Init can get one of its own.
        return [this] { return world_.CreateService(); };
    }
    // Init with a key configuration text (none: the file is missing).
    int Start(const std::string& ini = "") {
        std::string file = (dir_.Path() / "key.ini").string();
        // An empty text writes nothing, yet Init still receives the path, which is how the missing
        // file is tested.
        if (!ini.empty()) dir_.Write("key.ini", ini);
        return input_.Init(file, window_.get(), Factory());
    }
    // Takes and dispatches every waiting message, as the frame step's message pump does.
    void Pump() {
        // Needed after ScriptFocus, whose activation message has to be dispatched before the hook
        // can act on it.
        pw::Message m;
        while (pw::PeekMessage(&m)) pw::DispatchMessage(m);
    }
    // Polls n frames.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) input_.Poll();
    }

    // Members are destroyed in reverse order, so input_ goes first, while the world_ behind its
    // devices still exists.
    testsupport::TempDir dir_;
    pi::TestInput world_;
    std::unique_ptr<pw::Window> window_;
    CInput input_;
};

// ---------------------------------------------------------------------------------------------
// Timing of presses, repeats and releases

TEST_F(InputTest, ThirtyFrameHold) {
    ASSERT_EQ(Start(), 1);
    // The first poll never reports a press, so without this one the press expected on frame 1
    // would be missing.
    Frames(1); // the button is up before the hold starts
    for (int frame = 1; frame <= 31; ++frame) {
        // Down on frames 1 to 30 and up on 31. The hold is long enough for the repeat on frame 24,
        // but ends before the next one, due on 32.
        world_.SetKey(pi::kKeyZ, frame <= 30);
        input_.Poll();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(input_.IsPressed(kButton0, 0), frame == 1 ? 1 : 0);
        EXPECT_EQ(input_.IsHeld(kButton0, 0), frame <= 30 ? 1 : 0);
        EXPECT_EQ(input_.IsRepeat(kButton0, 0), frame == 24 ? 1 : 0);
        EXPECT_EQ(input_.IsReleased(kButton0, 0), frame == 31 ? 1 : 0);
    }
}

TEST_F(InputTest, LongHoldRepeatsEveryEightFramesAfterTwentyFour) {
    ASSERT_EQ(Start(), 1);
    // There is no idle poll first: a key found down by the first poll counts as held for 1 frame,
    // so the repeat still falls on the 24th.
    world_.SetKey(pi::kKeyUp, true);
    std::vector<int> repeats;
    for (int frame = 1; frame <= 60; ++frame) {
        input_.Poll();
        if (input_.IsRepeat(kUp, 0)) repeats.push_back(frame);
    }
    // The first repeat comes at 24 and the others 8 frames apart: 24 + 8 = 32, up to 56. The next
    // would be 64, after the loop ends.
    EXPECT_EQ(repeats, (std::vector<int>{24, 32, 40, 48, 56}));
    EXPECT_EQ(input_.GetPad(0).button[kUp].held, 60);
    // Letting go restarts the count: the next hold repeats on its own 24th frame again.
    world_.SetKey(pi::kKeyUp, false);
    // One poll with the key up is enough to set the count back to 0.
    input_.Poll();
    EXPECT_EQ(input_.GetPad(0).button[kUp].held, 0);
    world_.SetKey(pi::kKeyUp, true);
    for (int frame = 1; frame <= 24; ++frame) {
        input_.Poll();
        EXPECT_EQ(input_.IsRepeat(kUp, 0), frame == 24 ? 1 : 0) << frame;
    }
}

TEST_F(InputTest, OneFrameTap) {
    ASSERT_EQ(Start(), 1);
    Frames(3);
    int pressed = 0, released = 0, repeats = 0;
    for (int frame = 0; frame < 40; ++frame) {
        // Down for a single poll. The sums below cover all 40 frames, so an extra event on some
        // other frame is caught too, including a repeat 24 frames after the tap.
        world_.SetKey(pi::kKeyX, frame == 5);
        input_.Poll();
        pressed += input_.IsPressed(kButton0 + 1, 0);
        released += input_.IsReleased(kButton0 + 1, 0);
        repeats += input_.IsRepeat(kButton0 + 1, 0);
        if (frame == 5) {
            EXPECT_EQ(input_.IsPressed(kButton0 + 1, 0), 1);
        }
        if (frame == 6) {
            EXPECT_EQ(input_.IsReleased(kButton0 + 1, 0), 1);
        }
    }
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(repeats, 0);
}

TEST_F(InputTest, FirstPollAfterStartNeverReportsAPress) {
    world_.SetKey(pi::kKeyZ, true); // already down when the game starts
    ASSERT_EQ(Start(), 1);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0, 0), 1);
    // A press needs an earlier frame with the button up, and on the first poll there is none to
    // compare with. The button is held all the same.
    EXPECT_EQ(input_.IsPressed(kButton0, 0), 0);
    EXPECT_EQ(input_.IsReleased(kButton0, 0), 0);
    input_.Poll();
    // The second poll compares down with down, so the press is not merely delayed by a frame.
    EXPECT_EQ(input_.IsPressed(kButton0, 0), 0);
    // And before any poll every query is off.
    CInput fresh;
    EXPECT_EQ(fresh.IsHeld(kButton0, 0), 0);
    EXPECT_EQ(fresh.IsPressed(kButton0, 0), 0);
    EXPECT_EQ(fresh.IsReleased(kButton0, 0), 0);
    EXPECT_EQ(fresh.IsRepeat(kButton0, 0), 0);
}

// ---------------------------------------------------------------------------------------------
// Keyboard assignment

struct KeyCase {
    // One row of the built-in keyboard table: the key code that drives a logical button (0 to 11)
    // of a pad.
    int pad;
    int button;
    int key;
};

class BuiltInKeys : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(BuiltInKeys, EachKeyDrivesExactlyItsButton) {
    const KeyCase& c = GetParam();
    // The table is checked directly here and then through real polls below, so a right table read
    // the wrong way still fails.
    EXPECT_EQ(CInput::GetBuiltInKey(c.pad, c.button), c.key);
    ASSERT_EQ(Start(), 1);
    world_.SetKey(c.key, true);
    Frames(2);
    // Looks at every button of every pad, so a key that also drives a second button or the other
    // pad is found.
    for (int pad = 0; pad < CInput::kPads; ++pad) {
        for (int b = 0; b < CInputPad::kButtons; ++b) {
            EXPECT_EQ(input_.IsHeld(b, pad), pad == c.pad && b == c.button ? 1 : 0) << "pad " << pad << " button " << b;
        }
    }
}

// Covers the twelve buttons of pads 0 and 1, the only pads with keys. Rows follow the logical
// order: up, down, left, right, then the eight buttons.
INSTANTIATE_TEST_SUITE_P(
    Table, BuiltInKeys,
    ::testing::Values(KeyCase{0, 0, pi::kKeyUp}, KeyCase{0, 1, pi::kKeyDown}, KeyCase{0, 2, pi::kKeyLeft},
                      KeyCase{0, 3, pi::kKeyRight}, KeyCase{0, 4, pi::kKeyZ}, KeyCase{0, 5, pi::kKeyX},
                      KeyCase{0, 6, pi::kKeyC}, KeyCase{0, 7, pi::kKeyV}, KeyCase{0, 8, pi::kKeyA},
                      KeyCase{0, 9, pi::kKeyS}, KeyCase{0, 10, pi::kKeyD}, KeyCase{0, 11, pi::kKeyF},
                      KeyCase{1, 0, pi::kKeyPad8}, KeyCase{1, 1, pi::kKeyPad2}, KeyCase{1, 2, pi::kKeyPad4},
                      KeyCase{1, 3, pi::kKeyPad6}, KeyCase{1, 4, pi::kKeyB}, KeyCase{1, 5, pi::kKeyN},
                      KeyCase{1, 6, pi::kKeyM}, KeyCase{1, 7, pi::kKeyComma}, KeyCase{1, 8, pi::kKeyG},
                      KeyCase{1, 9, pi::kKeyH}, KeyCase{1, 10, pi::kKeyJ}, KeyCase{1, 11, pi::kKeyK}));

TEST_F(InputTest, OneKeyboardReadPerFrameServesBothPads) {
    ASSERT_EQ(Start(), 1);
    world_.SetKey(pi::kKeyZ, true);
    world_.SetKey(pi::kKeyB, true);
    Frames(5);
    // Five polls make 5 reads and not 10: both pads take their keys from one snapshot, so they see
    // the same moment.
    EXPECT_EQ(world_.KeyboardReads(), 5);
    EXPECT_EQ(input_.IsHeld(kButton0, 0), 1);
    EXPECT_EQ(input_.IsHeld(kButton0, 1), 1);
}

TEST_F(InputTest, PadsTwoAndThreeTakeNoKeys) {
    ASSERT_EQ(Start(), 1);
    // Code 0 is set down as well. GetBuiltInKey returns 0 for the pads without keys, so that 0 has
    // to mean no key and must not be looked up as one.
    for (int code = 0; code < pi::kKeyCount; ++code) world_.SetKey(code, true);
    Frames(2);
    for (int pad = 0; pad < CInput::kPads; ++pad) {
        for (int b = 0; b < CInputPad::kButtons; ++b) {
            EXPECT_EQ(input_.IsHeld(b, pad), pad < 2 ? 1 : 0) << "pad " << pad << " button " << b;
        }
    }
    EXPECT_EQ(CInput::GetBuiltInKey(2, 0), 0);
    EXPECT_EQ(CInput::GetBuiltInKey(3, 11), 0);
}

// ---------------------------------------------------------------------------------------------
// Game pads and "key.ini"

struct IniCase {
    const char* name;
    std::string ini;
    int source; // expected source of logical button 4 of pad 0
};

class KeyIni : public InputTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(KeyIni, SetsTheSourceOfTheButton) {
    const IniCase& c = GetParam();
    // The value is read right after Init, without a poll, because sources are fixed when the
    // configuration is loaded.
    ASSERT_EQ(Start(c.ini), 1);
    EXPECT_EQ(input_.GetPad(0).button[kButton0].source, c.source);
}

// Numbers are clamped to 0 ... 11, so 25 gives 11 and -3 gives 0, and a number too large for 32
// bits also ends at 11. A missing file, section or key leaves the button's own index, 4. A key
// whose text is not a number is different: it reads as 0, not as the default.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyIni,
    ::testing::Values(IniCase{"PadButton", "[PAD0]\nBUTTON0=7\n", 7},
                      IniCase{"StickLeft", "[PAD0]\nBUTTON0=2\n", 2},
                      IniCase{"AboveElevenClamped", "[PAD0]\nBUTTON0=25\n", 11},
                      IniCase{"NegativeClampedToZero", "[PAD0]\nBUTTON0=-3\n", 0},
                      IniCase{"HugeNumber", "[PAD0]\nBUTTON0=99999999999\n", 11},
                      IniCase{"CaseBlind", "[pad0]\nbutton0=9\n", 9},
                      IniCase{"MissingFile", "", 4},
                      IniCase{"MissingKey", "[PAD0]\nBUTTON1=7\n", 4},
                      IniCase{"OtherPadsSection", "[PAD1]\nBUTTON0=7\n", 4},
                      IniCase{"NotANumber", "[PAD0]\nBUTTON0=fire\n", 0}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, MissingFileGivesEveryButtonItsOwnIndex) {
    ASSERT_EQ(Start(), 1);
    for (int pad = 0; pad < CInput::kPads; ++pad) {
        // Without a configuration, pad n uses device n.
        EXPECT_EQ(input_.GetPad(pad).device, pad);
        for (int b = 0; b < CInputPad::kButtons; ++b) EXPECT_EQ(input_.GetPad(pad).button[b].source, b);
    }
    // The name is kept even though no such file exists.
    EXPECT_EQ(input_.GetFileName(), (dir_.Path() / "key.ini").string());
}

TEST_F(InputTest, EveryPadAndKeyIsRead) {
    std::string ini;
    for (int pad = 0; pad < CInput::kPads; ++pad) {
        ini += "[PAD" + std::to_string(pad) + "]\n";
        // The names stand in logical index order, because the loop below uses the position as the
        // button index.
        const char* names[] = {"UP", "DOWN", "LEFT", "RIGHT", "BUTTON0", "BUTTON1",
                               "BUTTON2", "BUTTON3", "BUTTON4", "BUTTON5", "BUTTON6", "BUTTON7"};
        // Sources run backwards, from UP=11 to BUTTON7=0. Since 11 - b never equals b, no button
        // gets its default, and a key that was not read shows up.
        for (int b = 0; b < CInputPad::kButtons; ++b) ini += std::string(names[b]) + "=" + std::to_string(11 - b) + "\n";
    }
    ASSERT_EQ(Start(ini), 1);
    for (int pad = 0; pad < CInput::kPads; ++pad) {
        for (int b = 0; b < CInputPad::kButtons; ++b) EXPECT_EQ(input_.GetPad(pad).button[b].source, 11 - b);
    }
}

// Each source value follows its own stick direction (or the d-pad's) or pad button and nothing else.
struct SourceCase {
    // Written to the configuration as it stands, so it may lie outside 0 ... 11 to test the
    // clamping.
    int source;
    int x, y;   // stick
    int button; // pad button down, or -1
    bool on;
    unsigned dpad = 0;
};

class PadSource : public InputTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(PadSource, DrivesTheLogicalButton) {
    const SourceCase& c = GetParam();
    // Attached before Start, because pads are looked for during Init.
    const int pad = world_.AttachPad();
    // Only BUTTON0 is reassigned. The direction buttons keep their defaults and may react to the
    // same stick, which is why only kButton0 is checked.
    ASSERT_EQ(Start("[PAD0]\nBUTTON0=" + std::to_string(c.source) + "\n"), 1);
    world_.SetPadAxes(pad, c.x, c.y);
    if (c.button >= 0) world_.SetPadButton(pad, c.button, true);
    world_.SetPadDpad(pad, c.dpad);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0, 0), c.on ? 1 : 0);
}

// Negative y is up and negative x is left. The limit itself does not count: -501 drives source 0
// and -500 does not. Values out of range act like the clamped source: 25 becomes 11, which is pad
// button 11 - 4 = 7, and -3 becomes 0, the stick's up direction, so pad button 0 does not drive
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, PadSource,
    ::testing::Values(
        // Stick thresholds: beyond half deflection only.
        SourceCase{0, 0, -501, -1, true}, SourceCase{0, 0, -500, -1, false}, SourceCase{0, 0, 1000, -1, false},
        SourceCase{1, 0, 501, -1, true}, SourceCase{1, 0, 500, -1, false}, SourceCase{1, 0, -1000, -1, false},
        SourceCase{2, -501, 0, -1, true}, SourceCase{2, -500, 0, -1, false}, SourceCase{2, 0, -1000, -1, false},
        SourceCase{3, 501, 0, -1, true}, SourceCase{3, 500, 0, -1, false}, SourceCase{3, 0, 1000, -1, false},
        // Pad buttons: source v follows pad button v - 4.
        SourceCase{7, 0, 0, 3, true}, SourceCase{7, 0, 0, 0, false}, SourceCase{7, 0, 0, 4, false},
        SourceCase{4, 0, 0, 0, true}, SourceCase{11, 0, 0, 7, true}, SourceCase{25, 0, 0, 7, true},
        SourceCase{-3, 0, -1000, -1, true}, SourceCase{-3, 0, 0, 0, false},
        // Buttons do not move the stick sources and the stick does not press buttons.
        SourceCase{0, 0, 0, 0, false}, SourceCase{4, -1000, -1000, -1, false},
        // A stick source follows the d-pad's direction too, and only that one.
        SourceCase{2, 0, 0, -1, true, pi::kDpadLeft}, SourceCase{1, 0, 0, -1, true, pi::kDpadDown},
        SourceCase{0, 0, 0, -1, false, pi::kDpadDown}, SourceCase{4, 0, 0, -1, false, pi::kDpadUp}));

// The d-pad steers as the stick does; either one pressed is pressed.
TEST_F(InputTest, DpadAndStickGiveTheDirections) {
    struct Case {
        const char* name;
        int x, y;
        unsigned dpad;
        bool up, down, left, right;
    };
    // Stick and d-pad are combined per direction, so stick left with d-pad up holds both. In the
    // fifth row the stick's 400 to the right stays below the threshold, so only the d-pad's left
    // remains.
    const Case cases[] = {
        {"d-pad up", 0, 0, pi::kDpadUp, true, false, false, false},
        {"d-pad down and right", 0, 0, pi::kDpadDown | pi::kDpadRight, false, true, false, true},
        {"stick left with d-pad up", -800, 0, pi::kDpadUp, true, false, true, false},
        {"stick down with d-pad down", 0, 900, pi::kDpadDown, false, true, false, false},
        {"stick short of half with d-pad left", 400, 0, pi::kDpadLeft, false, false, true, false},
        {"stick alone", 700, -700, 0, true, false, false, true},
    };
    const int pad = world_.AttachPad();
    ASSERT_EQ(Start(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets both axes and the d-pad again, so nothing carries over from the row before
        // on the same pad.
        world_.SetPadAxes(pad, c.x, c.y);
        world_.SetPadDpad(pad, c.dpad);
        input_.Poll();
        EXPECT_EQ(input_.IsHeld(kUp, 0), c.up ? 1 : 0);
        EXPECT_EQ(input_.IsHeld(kDown, 0), c.down ? 1 : 0);
        EXPECT_EQ(input_.IsHeld(kLeft, 0), c.left ? 1 : 0);
        EXPECT_EQ(input_.IsHeld(kRight, 0), c.right ? 1 : 0);
        // With the default sources, directions must not spill over into the eight other buttons.
        for (int b = kButton0; b < CInputPad::kButtons; ++b) EXPECT_EQ(input_.IsHeld(b, 0), 0) << b;
    }
}

// Queries outside the four pads, the twelve buttons and the two mouse buttons read nothing held,
// while every real button is held.
TEST_F(InputTest, IndicesOutsideThePadsAndButtonsReadAsNothingHeld) {
    // Everything that can be held is held, so that a query which strays outside its array into
    // neighbouring state would probably read 1 instead of a harmless 0.
    for (int i = 0; i < CInput::kPads; ++i) {
        const int pad = world_.AttachPad();
        world_.SetPadAxes(pad, -1000, -1000);
        for (int b = 0; b < pi::kPadButtons; ++b) world_.SetPadButton(pad, b, true);
    }
    for (int pad = 0; pad < 2; ++pad) {
        for (int b = 0; b < CInputPad::kButtons; ++b) world_.SetKey(CInput::GetBuiltInKey(pad, b), true);
    }
    world_.SetMouseButton(pi::kMouseLeft, true);
    world_.SetMouseButton(pi::kMouseRight, true);
    ASSERT_EQ(Start(), 1);
    // After this many polls the held count equals the repeat delay, so the repeat state is on as
    // well when the queries below run.
    for (int i = 0; i < CInputButton::kRepeatDelay; ++i) input_.Poll(); // held long enough to repeat
    // These checks read the last valid pad, button and mouse button, proving that the zeros
    // expected further down do not come from idle devices.
    ASSERT_EQ(input_.IsRepeat(kUp, 3), 1);
    ASSERT_EQ(input_.IsHeld(CInputPad::kButtons - 1, 0), 1);
    ASSERT_EQ(input_.IsMouseHeld(1), 1);

    // Holds the first index past each end, far values and the int limits. Rows such as {12, 0} and
    // {0, 4} break one bound only, so the button and the pad must each be checked.
    const struct {
        int button, pad;
    } outside[] = {{0, -1}, {0, 4}, {11, 4}, {0, 5}, {0, 1000}, {0, INT_MIN}, {0, INT_MAX},
                   {-1, 0}, {12, 0}, {12, 3}, {INT_MAX, 1}, {-1, -1}, {12, 4}};
    for (const auto& q : outside) {
        SCOPED_TRACE(testing::Message() << "button " << q.button << " pad " << q.pad);
        EXPECT_EQ(input_.IsHeld(q.button, q.pad), 0);
        EXPECT_EQ(input_.IsPressed(q.button, q.pad), 0);
        EXPECT_EQ(input_.IsReleased(q.button, q.pad), 0);
        EXPECT_EQ(input_.IsRepeat(q.button, q.pad), 0);
    }
    for (int i : {-1, 2, 100, INT_MIN}) {
        SCOPED_TRACE(testing::Message() << "mouse " << i);
        EXPECT_EQ(input_.IsMouseHeld(i), 0);
        EXPECT_EQ(input_.IsMousePressed(i), 0);
        EXPECT_EQ(input_.IsMouseReleased(i), 0);
        EXPECT_EQ(input_.IsMouseRepeat(i), 0);
    }
    EXPECT_EQ(input_.HasPadDevice(-1), 0);
    EXPECT_EQ(input_.HasPadDevice(4), 0);
    // The last valid slot, filled because four pads were attached.
    EXPECT_EQ(input_.HasPadDevice(3), 1);
}

TEST_F(InputTest, DefaultAssignmentFollowsStickAndButtons) {
    const int pad = world_.AttachPad();
    ASSERT_EQ(Start(), 1);
    // x = -800 is left and y = 900 is down, both past the threshold of 500. Pad button 2 is source
    // 2 + 4 = 6, which by default drives logical button 6, kButton0 + 2.
    world_.SetPadAxes(pad, -800, 900);
    world_.SetPadButton(pad, 2, true);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kUp, 0), 0);
    EXPECT_EQ(input_.IsHeld(kDown, 0), 1);
    EXPECT_EQ(input_.IsHeld(kLeft, 0), 1);
    EXPECT_EQ(input_.IsHeld(kRight, 0), 0);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(input_.IsHeld(kButton0 + b, 0), b == 2 ? 1 : 0) << b;
}

TEST_F(InputTest, KeyboardAndPadAreOred) {
    const int pad = world_.AttachPad();
    ASSERT_EQ(Start(), 1);
    world_.SetKey(pi::kKeyZ, true);
    input_.Poll();
    EXPECT_EQ(input_.IsPressed(kButton0, 0), 0); // first poll
    input_.Poll();
    world_.SetPadButton(pad, 0, true);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0, 0), 1);
    // Pressed looks at the combined state of key and pad. A second device joining an existing hold
    // is no new press.
    EXPECT_EQ(input_.IsPressed(kButton0, 0), 0); // already down through Z
    world_.SetKey(pi::kKeyZ, false);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0, 0), 1); // the pad keeps it down
    EXPECT_EQ(input_.IsReleased(kButton0, 0), 0);
    // The key goes down and the pad button up between the same two polls. The combined state is
    // down in both, so no release is seen and the hold goes on.
    world_.SetKey(pi::kKeyZ, true);
    world_.SetPadButton(pad, 0, false);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0, 0), 1); // and Z again
    world_.SetKey(pi::kKeyZ, false);
    input_.Poll();
    // The release comes only when both devices are up, and the held count falls to 0 with it.
    EXPECT_EQ(input_.IsReleased(kButton0, 0), 1);
    EXPECT_EQ(input_.GetPad(0).button[kButton0].held, 0);
}

TEST_F(InputTest, PadsFillSlotsInAttachmentOrder) {
    const int p0 = world_.AttachPad("a");
    const int broken = world_.AttachPad("b");
    const int p1 = world_.AttachPad("c");
    const int p2 = world_.AttachPad("d");
    const int p3 = world_.AttachPad("e");
    const int p4 = world_.AttachPad("f"); // a fifth working pad is ignored
    // The pad is listed but cannot be opened. It must not use up a slot, so the pad attached third
    // lands in slot 1.
    world_.FailPad(broken, true);
    ASSERT_EQ(Start(), 1);
    for (int slot = 0; slot < CInput::kPads; ++slot) EXPECT_EQ(input_.HasPadDevice(slot), 1);
    const int ids[CInput::kPads] = {p0, p1, p2, p3};
    for (int slot = 0; slot < CInput::kPads; ++slot) {
        // The pad expected in slot n holds its button n, so two swapped pads would show the wrong
        // button.
        world_.SetPadButton(ids[slot], slot, true);
    }
    // The fifth pad holds a button that none of the others use. If it had taken a slot, the loop
    // below would find it.
    world_.SetPadButton(p4, 7, true);
    input_.Poll();
    for (int slot = 0; slot < CInput::kPads; ++slot) {
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(input_.IsHeld(kButton0 + b, slot), b == slot ? 1 : 0) << "slot " << slot << " button " << b;
        }
    }
    // Every opened pad had both axes set to the -1000 ... 1000 range.
    int ranges = 0;
    for (const std::string& line : world_.Log()) {
        // rfind with position 0 matches only at the start of the line.
        if (line.rfind("range pad ", 0) == 0) {
            ++ranges;
            EXPECT_NE(line.find(" -1000 1000"), std::string::npos) << line;
        }
    }
    // Four opened pads with two axes each. The pad that failed and the one left over add none.
    EXPECT_EQ(ranges, 8);
    EXPECT_EQ(world_.LiveDevices(), 5); // keyboard and four pads
}

TEST_F(InputTest, NoPadsMeansKeyboardOnly) {
    ASSERT_EQ(Start(), 1);
    for (int slot = 0; slot < CInput::kPads; ++slot) EXPECT_EQ(input_.HasPadDevice(slot), 0);
    world_.SetKey(pi::kKeyLeft, true);
    // Belongs to the second pad's built-in keys, so both keyboard-driven pads are shown to work
    // without a game pad.
    world_.SetKey(pi::kKeyPad6, true);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kLeft, 0), 1);
    EXPECT_EQ(input_.IsHeld(kRight, 1), 1);
}

TEST_F(InputTest, DetachedPadReadsUp) {
    const int pad = world_.AttachPad();
    ASSERT_EQ(Start(), 1);
    world_.SetPadButton(pad, 1, true);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0 + 1, 0), 1);
    // The pad goes away with its button still down. The next poll has to read it as up, or the
    // button would stay held for good.
    world_.DetachPad(pad);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0 + 1, 0), 0);
    EXPECT_EQ(input_.IsReleased(kButton0 + 1, 0), 1);
}

// ---------------------------------------------------------------------------------------------
// Focus, activation and the window procedure

TEST_F(InputTest, FocusLossReadsAllUpAndReleasesOnTheNextFrame) {
    const int pad = world_.AttachPad();
    ASSERT_EQ(Start(), 1);
    // One input for each path: a key of pad 0, a key of pad 1 and the stick, so that keyboard and
    // pad reads must both fall back to up.
    world_.SetKey(pi::kKeyZ, true);
    world_.SetKey(pi::kKeyPad8, true);
    world_.SetPadAxes(pad, 1000, 0);
    Frames(3);
    ASSERT_EQ(input_.IsHeld(kButton0, 0), 1);
    ASSERT_EQ(input_.IsHeld(kRight, 0), 1);
    ASSERT_EQ(input_.IsHeld(kUp, 1), 1);
    // Only the devices lose focus here. No window message is sent, so Poll itself has to cope with
    // reads that no longer work.
    world_.SetFocus(false);
    input_.Poll();
    EXPECT_EQ(input_.IsReleased(kButton0, 0), 1);
    EXPECT_EQ(input_.IsReleased(kRight, 0), 1);
    EXPECT_EQ(input_.IsReleased(kUp, 1), 1);
    for (int pad_ = 0; pad_ < CInput::kPads; ++pad_) {
        for (int b = 0; b < CInputPad::kButtons; ++b) EXPECT_EQ(input_.IsHeld(b, pad_), 0);
    }
    world_.SetFocus(true);
    input_.Poll();
    // The key stayed down in world_ all along, but the poll without focus recorded it as up, so
    // its return counts as a new press. Again no message was pumped, so polling alone brings the
    // devices back.
    EXPECT_EQ(input_.IsPressed(kButton0, 0), 1);
}

TEST_F(InputTest, DeactivationReleasesAndActivationAcquires) {
    world_.AttachPad();
    ASSERT_EQ(Start(), 1);
    world_.SetKey(pi::kKeyZ, true);
    Frames(2);
    ASSERT_EQ(input_.IsHeld(kButton0, 0), 1);

    // Drops the entries made by Init, so that the comparison below sees only what the focus change
    // causes.
    world_.ClearLog();
    window_->ScriptFocus(false);
    Pump();
    // Pads are let go before the keyboard, and activation takes them back the other way round,
    // keyboard first.
    EXPECT_EQ(world_.Log(), (std::vector<std::string>{"unacquire pad 0", "unacquire keyboard"}));
    input_.Poll(); // the devices are unacquired: every button reads up
    EXPECT_EQ(input_.IsReleased(kButton0, 0), 1);

    world_.ClearLog();
    window_->ScriptFocus(true);
    Pump();
    EXPECT_EQ(world_.Log(), (std::vector<std::string>{"acquire keyboard", "acquire pad 0"}));
    input_.Poll();
    // Z was never let go, but the poll while unacquired read it as up, so this is a press.
    EXPECT_EQ(input_.IsPressed(kButton0, 0), 1);
    // The window's own procedure saw both activation messages.
    EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), pw::Msg::kActivate), 2);
}

TEST_F(InputTest, EveryMessageGoesOnToTheReplacedProcedure) {
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(window_->GetProc(), &InputWindowProc);
    g_seen.clear();
    // Sent directly, without the queue, so the return value can be checked. It must be the
    // replaced procedure's answer, not one made up by the hook.
    EXPECT_EQ(pw::SendMessage(window_.get(), pw::Msg::kKeyDown, 27, 0), 1234);
    EXPECT_EQ(pw::SendMessage(window_.get(), pw::Msg::kActivate, 0x10000, 0), 1234); // low word 0: deactivated
    EXPECT_EQ(pw::SendMessage(window_.get(), pw::Msg::kCommand, 40001, 0), 1234);
    EXPECT_EQ(g_seen, (std::vector<pw::Msg>{pw::Msg::kKeyDown, pw::Msg::kActivate, pw::Msg::kCommand}));
    // The hook acted on the deactivation as well as passing it on.
    EXPECT_EQ(world_.Log().back(), "unacquire keyboard");

    input_.Term();
    EXPECT_EQ(window_->GetProc(), &RecordingProc); // given back
}

TEST_F(InputTest, ReplacingTheDefaultProcedureGivesTheDefaultBack) {
    // A null procedure stands for the default one. The hook has to cope with having no earlier
    // procedure to call, and Term must restore the null.
    window_->SetProc(nullptr);
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(pw::SendMessage(window_.get(), pw::Msg::kCommand, 1, 0), 0); // the default procedure's answer
    input_.Term();
    EXPECT_EQ(window_->GetProc(), nullptr);
}

TEST_F(InputTest, InitAcquiresOnlyWhenTheWindowIsActive) {
    // The window is made inactive and the message taken before Start, so Init finds no active
    // window and leaves the devices unacquired.
    window_->ScriptFocus(false);
    Pump();
    ASSERT_EQ(pw::GetActiveWindow(), nullptr);
    world_.SetKey(pi::kKeyZ, true);
    ASSERT_EQ(Start(), 1);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0, 0), 0); // never acquired
    world_.ClearLog();
    input_.Term();
    // Term unacquires only when the window is active.
    for (const std::string& line : world_.Log()) EXPECT_EQ(line.find("unacquire"), std::string::npos) << line;
    // Skipping the unacquire step must not skip the release of the devices.
    EXPECT_EQ(world_.LiveDevices(), 0);
}

TEST_F(InputTest, TermReleasesEverythingInOrder) {
    world_.AttachPad();
    world_.AttachPad();
    ASSERT_EQ(Start(), 1);
    world_.ClearLog();
    input_.Term();
    // All devices are unacquired before the first one is released, in both passes the pads by slot
    // and the keyboard last.
    EXPECT_EQ(world_.Log(), (std::vector<std::string>{"unacquire pad 0", "unacquire pad 1", "unacquire keyboard",
                                                      "release pad 0", "release pad 1", "release keyboard"}));
    EXPECT_EQ(input_.IsInitialized(), 0);
    EXPECT_EQ(input_.GetFileName(), "");
    // Term clears the source to 0. It does not return to the default of 4, which only Init sets.
    EXPECT_EQ(input_.GetPad(0).button[kButton0].source, 0);
    input_.Term(); // twice: nothing
    // Still the 6 entries from the first Term, so the second one touched no device.
    EXPECT_EQ(world_.Log().size(), 6u);
}

TEST_F(InputTest, TermClearsHistoriesAndCounts) {
    ASSERT_EQ(Start(), 1);
    world_.SetKey(pi::kKeyZ, true);
    // Long enough to build up both a held count and a history, which Term then has to clear.
    Frames(30);
    input_.Term();
    EXPECT_EQ(input_.GetPad(0).button[kButton0].held, 0);
    EXPECT_EQ(input_.GetPad(0).button[kButton0].history.GetCount(), 0);
    EXPECT_EQ(input_.IsHeld(kButton0, 0), 0);
}

TEST_F(InputTest, SecondInitDoesNotHookTwice) {
    ASSERT_EQ(Start(), 1);
    // Init again without Term in between. Were the hook to save itself as the earlier procedure,
    // it would forward each message to itself without end.
    ASSERT_EQ(Start(), 1);
    g_seen.clear();
    EXPECT_EQ(pw::SendMessage(window_.get(), pw::Msg::kKeyDown, 65, 0), 1234);
    EXPECT_EQ(g_seen.size(), 1u);
    // Just the keyboard, since no pad is attached: the device opened by the first Init must be
    // gone.
    EXPECT_EQ(world_.LiveDevices(), 1);
    input_.Term();
    // The procedure saved by the first Init survived the second.
    EXPECT_EQ(window_->GetProc(), &RecordingProc);
}

// ---------------------------------------------------------------------------------------------
// Failures

struct FailCase {
    const char* name;
    // A plain function that receives the world, because the table of cases is built before any
    // fixture, and so any world_, exists.
    void (*arrange)(pi::TestInput&);
};

class InitFailure : public InputTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(InitFailure, ReturnsZeroAndTermIsSafe) {
    // A pad is present, so a failed start cannot pass merely because there was nothing to open.
    world_.AttachPad();
    GetParam().arrange(world_);
    EXPECT_EQ(Start("[PAD0]\nBUTTON0=7\n"), 0);
    EXPECT_EQ(input_.IsInitialized(), 0);
    // What was opened before the failing step has to be released again, such as the keyboard when
    // the enumeration fails.
    EXPECT_EQ(world_.LiveDevices(), 0);
    EXPECT_EQ(window_->GetProc(), &RecordingProc); // not hooked
    for (const std::string& line : world_.Log()) {
        // Compares with position 0, so "unacquire" lines do not match, only lines that begin with
        // "acquire".
        EXPECT_NE(line.rfind("acquire", 0), 0u) << line; // a failed start acquires nothing
    }
    input_.Term();
    input_.Term();
    input_.Poll(); // no devices: everything up, nothing touched
    world_.SetKey(pi::kKeyZ, true);
    input_.Poll();
    EXPECT_EQ(input_.IsHeld(kButton0, 0), 0);
    EXPECT_EQ(input_.IsMouseHeld(0), 0);
    // Both calls must be harmless without devices.
    input_.Acquire();
    input_.Unacquire();
    // An activation message after the failed start still gets the recording procedure's answer and
    // opens nothing.
    EXPECT_EQ(pw::SendMessage(window_.get(), pw::Msg::kActivate, 1, 0), 1234);
    EXPECT_EQ(world_.LiveDevices(), 0);
}

// The cases fail at different points of the start: creating the service, opening the keyboard and
// listing the pads.
INSTANTIATE_TEST_SUITE_P(
    Table, InitFailure,
    ::testing::Values(FailCase{"NoInputService", [](pi::TestInput& w) { w.FailService(true); }},
                      FailCase{"NoKeyboard", [](pi::TestInput& w) { w.FailKeyboard(true); }},
                      FailCase{"EnumerationFails", [](pi::TestInput& w) { w.FailEnumeration(true); }}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, NoServiceFactoryFails) {
    // An empty std::function throws when called, so Init has to test it first and return 0.
    EXPECT_EQ(input_.Init("key.ini", window_.get(), CInput::ServiceFactory()), 0);
    EXPECT_EQ(input_.IsInitialized(), 0);
    EXPECT_EQ(window_->GetProc(), &RecordingProc);
}

TEST_F(InputTest, PollWithoutInitIsSafe) {
    CInput never;
    // More polls than the repeat delay of 24, so counts that grew without devices would have time
    // to show.
    for (int i = 0; i < 30; ++i) never.Poll();
    for (int pad = 0; pad < CInput::kPads; ++pad) EXPECT_EQ(never.IsHeld(kButton0, pad), 0);
    EXPECT_EQ(never.GetMouseX(), 0);
    never.Acquire();
    never.Unacquire();
    never.Term();
}

// ---------------------------------------------------------------------------------------------
// Mouse

TEST_F(InputTest, MouseButtonsFollowThePrimaryAndSecondary) {
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(input_.GetMouseButton(0).source, pi::kMouseLeft);
    EXPECT_EQ(input_.GetMouseButton(1).source, pi::kMouseRight);
    // Records the buttons as up, so that the press below has an earlier frame to differ from.
    input_.Poll();
    world_.SetMouseButton(pi::kMouseLeft, true);
    world_.SetCursor(100, 200);
    input_.Poll();
    EXPECT_EQ(input_.IsMousePressed(0), 1);
    EXPECT_EQ(input_.IsMouseHeld(1), 0);
    // The cursor position is taken over by the poll, together with the buttons.
    EXPECT_EQ(input_.GetMouseX(), 100);
    EXPECT_EQ(input_.GetMouseY(), 200);
    // The press above was frame 1, and 23 more polls make 24, the same repeat delay as for pad
    // buttons.
    for (int i = 0; i < 23; ++i) input_.Poll();
    EXPECT_EQ(input_.IsMouseRepeat(0), 1); // 24th frame held
    world_.SetMouseButton(pi::kMouseLeft, false);
    input_.Poll();
    EXPECT_EQ(input_.IsMouseReleased(0), 1);
}

TEST_F(InputTest, SwappedMouseButtonsSwapPrimaryAndSecondary) {
    // Set before Start, because Init decides which physical button is the primary one.
    world_.SetMouseSwapped(true);
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(input_.GetMouseButton(0).source, pi::kMouseRight);
    EXPECT_EQ(input_.GetMouseButton(1).source, pi::kMouseLeft);
    world_.SetMouseButton(pi::kMouseRight, true);
    input_.Poll();
    // Index 0 means the primary button, so with swapped buttons the physical right one drives it.
    EXPECT_EQ(input_.IsMouseHeld(0), 1);
    EXPECT_EQ(input_.IsMouseHeld(1), 0);
}

TEST(InputAccessor, OneInstance) {
    EXPECT_EQ(GetInput(), GetInput());
    // The shared object is untouched because the tests above work on CInput objects of their own.
    EXPECT_EQ(GetInput()->IsInitialized(), 0);
}

} // namespace
