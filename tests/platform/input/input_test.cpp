/*
 * Checks axis scaling, the scan-code table and two implementations of the input service: an
 * in-memory test world and the SDL one. Scaling and key codes are checked from tables of inputs
 * and expected results. The device tests set hardware values first, through the test world or
 * SDL's virtual joysticks, then create a device from the service, acquire it and compare the state
 * it returns. A read needs an acquired device and focus, and a failed one must still overwrite the
 * state with keys and buttons up and axes centred. The SDL tests share a fixture that starts and
 * shuts down SDL around each test.
 */
#include "platform/input/input.h"

#include <SDL.h>

#include <gtest/gtest.h>
#include <set>

#include "platform/window/window.h"
#include "support/support.h"

namespace {

namespace pi = plat::input;

// ---------------------------------------------------------------------------------------------
// Axis scaling

struct ScaleCase {
    // The value, its source range, the target range and the result, in the argument order of
    // ScaleAxis. Either target bound may be the larger one, which turns the axis round.
    int v, fromMin, fromMax, toMin, toMax, expected;
};

class AxisScale : public ::testing::TestWithParam<ScaleCase> {};

// Runs once per table row. Results are compared exactly, so a change in rounding by a single step
// fails here.
TEST_P(AxisScale, MapsOntoTheRange) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(pi::ScaleAxis(c.v, c.fromMin, c.fromMax, c.toMin, c.toMax), c.expected);
}

// Results round to the nearest step rather than towards the low end. For -1 onto -1000 ... 1000,
// (-1 + 32768) * 2000 / 65535 is 999.98, which rounds to 1000 and gives 0; truncation would give
// -1. An empty source range such as 3 ... 3 would divide by zero, so it yields the target's first
// bound, -10.
INSTANTIATE_TEST_SUITE_P(
    Table, AxisScale,
    ::testing::Values(
        // SDL's signed 16-bit axis onto the game's -1000 ... 1000: both ends and the centre exact.
        ScaleCase{-32768, -32768, 32767, -1000, 1000, -1000}, ScaleCase{0, -32768, 32767, -1000, 1000, 0},
        ScaleCase{32767, -32768, 32767, -1000, 1000, 1000}, ScaleCase{-1, -32768, 32767, -1000, 1000, 0},
        ScaleCase{16384, -32768, 32767, -1000, 1000, 500}, ScaleCase{-16384, -32768, 32767, -1000, 1000, -500},
        ScaleCase{16418, -32768, 32767, -1000, 1000, 501},
        // Onto the unset default range 0 ... 65535.
        ScaleCase{-32768, -32768, 32767, 0, 65535, 0}, ScaleCase{32767, -32768, 32767, 0, 65535, 65535},
        ScaleCase{0, -32768, 32767, 0, 65535, 32768},
        // Identity, clamping, an empty source range, a reversed target.
        ScaleCase{-501, -1000, 1000, -1000, 1000, -501}, ScaleCase{5000, -1000, 1000, -1000, 1000, 1000},
        ScaleCase{-5000, -1000, 1000, -1000, 1000, -1000}, ScaleCase{7, 3, 3, -10, 10, -10},
        ScaleCase{1000, -1000, 1000, 10, -10, -10}, ScaleCase{-1000, -1000, 1000, 10, -10, 10},
        // Extreme ranges do not overflow.
        ScaleCase{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX},
        ScaleCase{INT32_MIN, INT32_MIN, INT32_MAX, -1000, 1000, -1000}));

// ---------------------------------------------------------------------------------------------
// Scan-code table

struct KeyCase {
    int scancode; // an SDL_Scancode, or a number outside them
    int code;
};

class ScancodeMap : public ::testing::TestWithParam<KeyCase> {};

// The message names the scan code, because a failed comparison by itself shows just the two key
// codes.
TEST_P(ScancodeMap, GivesTheKeyCode) {
    EXPECT_EQ(pi::KeyCodeFromScancode(GetParam().scancode), GetParam().code) << "scancode " << GetParam().scancode;
}

// Every key of the game's built-in keyboard maps, with its scan-code number spelled out.
INSTANTIATE_TEST_SUITE_P(
    BuiltInKeys, ScancodeMap,
    ::testing::Values(KeyCase{SDL_SCANCODE_UP, 0xC8}, KeyCase{SDL_SCANCODE_DOWN, 0xD0},
                      KeyCase{SDL_SCANCODE_LEFT, 0xCB}, KeyCase{SDL_SCANCODE_RIGHT, 0xCD},
                      KeyCase{SDL_SCANCODE_Z, 0x2C}, KeyCase{SDL_SCANCODE_X, 0x2D}, KeyCase{SDL_SCANCODE_C, 0x2E},
                      KeyCase{SDL_SCANCODE_V, 0x2F}, KeyCase{SDL_SCANCODE_A, 0x1E}, KeyCase{SDL_SCANCODE_S, 0x1F},
                      KeyCase{SDL_SCANCODE_D, 0x20}, KeyCase{SDL_SCANCODE_F, 0x21},
                      KeyCase{SDL_SCANCODE_KP_8, 0x48}, KeyCase{SDL_SCANCODE_KP_2, 0x50},
                      KeyCase{SDL_SCANCODE_KP_4, 0x4B}, KeyCase{SDL_SCANCODE_KP_6, 0x4D},
                      KeyCase{SDL_SCANCODE_B, 0x30}, KeyCase{SDL_SCANCODE_N, 0x31}, KeyCase{SDL_SCANCODE_M, 0x32},
                      KeyCase{SDL_SCANCODE_COMMA, 0x33}, KeyCase{SDL_SCANCODE_G, 0x22},
                      KeyCase{SDL_SCANCODE_H, 0x23}, KeyCase{SDL_SCANCODE_J, 0x24}, KeyCase{SDL_SCANCODE_K, 0x25},
                      KeyCase{SDL_SCANCODE_ESCAPE, 0x01}, KeyCase{SDL_SCANCODE_RETURN, 0x1C},
                      KeyCase{SDL_SCANCODE_KP_ENTER, 0x9C}, KeyCase{SDL_SCANCODE_RCTRL, 0x9D},
                      // Keys without a code, and numbers outside SDL's scancodes.
                      KeyCase{SDL_SCANCODE_UNKNOWN, 0}, KeyCase{SDL_SCANCODE_AC_BOOKMARKS, 0},
                      KeyCase{-1, 0}, KeyCase{SDL_NUM_SCANCODES, 0}));

// Walks SDL's whole scan-code range, so a duplicate is caught even between keys that the table
// above does not list.
TEST(ScancodeTable, NoTwoKeysShareACode) {
    std::set<int> seen;
    int mapped = 0;
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        const int code = pi::KeyCodeFromScancode(s);
        // 0 means "no key code" and is shared by many scan codes, so it must not count as a
        // duplicate.
        if (code == 0) continue;
        ++mapped;
        // insert() returns false in second when the code is already in the set, which means an
        // earlier scan code claimed it.
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " again for "
                                              << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
        // kKeyCount is an exclusive bound: a code equal to it fails too.
        EXPECT_LT(code, pi::kKeyCount);
    }
    // Without this floor, a table that mapped nothing would pass, since the loop skips each
    // unmapped scan code.
    EXPECT_GE(mapped, 100); // the whole keyboard, not just the game's keys
}

// ---------------------------------------------------------------------------------------------
// Test backend

TEST(TestInput, KeyboardReadsOnlyWhileAcquiredAndFocused) {
    pi::TestInput world;
    auto service = world.CreateService();
    ASSERT_NE(service, nullptr);
    auto keyboard = service->CreateKeyboard();
    ASSERT_NE(keyboard, nullptr);
    // The keys go down before the device is acquired, so the zeros read below come from the failed
    // read and not from idle keys.
    world.SetKey(pi::kKeyZ, true);
    world.SetKey(pi::kKeyUp, true);
    world.SetKey(999, true); // out of range: ignored

    pi::KeyboardState state;
    EXPECT_EQ(keyboard->GetState(state), 0); // not acquired yet
    EXPECT_EQ(state.keys[pi::kKeyZ], 0);

    // The same key state becomes visible once the device is acquired; it does not have to be
    // pressed again.
    keyboard->Acquire();
    ASSERT_EQ(keyboard->GetState(state), 1);
    EXPECT_EQ(state.keys[pi::kKeyZ], pi::kDown);
    EXPECT_EQ(state.keys[pi::kKeyUp], pi::kDown);
    EXPECT_EQ(state.keys[pi::kKeyX], 0);

    // Losing focus suspends reads without dropping the acquisition: when focus returns, the next
    // read succeeds with no second Acquire().
    world.SetFocus(false);
    EXPECT_EQ(keyboard->GetState(state), 0);
    EXPECT_EQ(state.keys[pi::kKeyZ], 0); // a failed read reports every key up
    world.SetFocus(true);
    EXPECT_EQ(keyboard->GetState(state), 1);

    // Focus is still held here, so this failure comes from the missing acquisition alone.
    keyboard->Unacquire();
    EXPECT_EQ(keyboard->GetState(state), 0);
    EXPECT_EQ(state.keys[pi::kKeyUp], 0);
}

TEST(TestInput, PadsEnumerateInAttachmentOrderAndReportInTheirRange) {
    pi::TestInput world;
    const int a = world.AttachPad("first");
    const int b = world.AttachPad("second");
    const int c = world.AttachPad("third");
    // Removing the middle pad leaves a gap. The enumeration must skip it and still give the third
    // pad the id it got when attached.
    world.DetachPad(b);
    auto service = world.CreateService();

    std::vector<pi::PadInstance> found;
    // The return value reports success, not a count: it is 1 although two pads are found. The
    // callback returns true to go on to the next pad.
    ASSERT_EQ(service->EnumPads([&](const pi::PadInstance& p) {
        found.push_back(p);
        return true;
    }), 1);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, a);
    EXPECT_EQ(found[0].name, "first");
    EXPECT_EQ(found[1].id, c);

    // Returning false stops the enumeration.
    int calls = 0;
    // The first call raises calls to 1, and 1 < 1 is false, so the enumeration stops after one of
    // the two pads.
    service->EnumPads([&](const pi::PadInstance&) { return ++calls < 1; });
    EXPECT_EQ(calls, 1);

    auto pad = service->CreatePad(found[0]);
    ASSERT_NE(pad, nullptr);
    // The test world takes stick positions on a -1000 ... 1000 scale, whatever range the pad
    // reports in.
    world.SetPadAxes(a, -600, 1000);
    world.SetPadButton(a, 3, true);
    world.SetPadButton(a, 8, true); // out of range: ignored
    pad->Acquire();

    pi::PadState state;
    ASSERT_EQ(pad->GetState(state), 1);
    // Before a range is set the axes report 0 ... 65535.
    EXPECT_EQ(state.x, 13107);
    // The raw 1000 is the top of its scale and so lands on the top of the default range. For x,
    // -600 is 400 steps above the low end: 400 * 65535 / 2000 = 13107.
    EXPECT_EQ(state.y, 65535);
    EXPECT_EQ(state.buttons[3], pi::kDown);
    EXPECT_EQ(state.buttons[2], 0);

    EXPECT_EQ(pad->SetAxisRange(pi::Axis::kX, -1000, 1000), 1);
    EXPECT_EQ(pad->SetAxisRange(pi::Axis::kY, -1000, 1000), 1);
    // A minimum above the maximum is rejected. The y value of 1000 read below shows that the
    // earlier range still applies.
    EXPECT_EQ(pad->SetAxisRange(pi::Axis::kY, 5, -5), 0); // refused, range kept
    ASSERT_EQ(pad->GetState(state), 1);
    EXPECT_EQ(state.x, -600);
    EXPECT_EQ(state.y, 1000);

    // The pad object outlives its device: calls on it stay valid but report failure. Its x then
    // reads 0 because that is the middle of -1000 ... 1000.
    world.DetachPad(a);
    EXPECT_EQ(pad->Poll(), 0);
    EXPECT_EQ(pad->GetState(state), 0);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.buttons[3], 0);
    // The instance found earlier still carries the old id, so creation has to check that the pad
    // is still attached.
    EXPECT_EQ(service->CreatePad(found[0]), nullptr); // gone
}

// The d-pad reads as the stick at the end of its range in each direction pressed.
struct DpadCase {
    // The stick position and the pressed d-pad bits go in; x and y are the expected result on a
    // -1000 ... 1000 range, where up and left are negative.
    const char* name;
    int stickX, stickY;
    unsigned dpad;
    int x, y;
};

TEST(TestInput, DpadFoldsIntoTheStickAxes) {
    // Each axis is settled by itself. A pressed direction replaces the stick on its axis: a stick
    // at (300, 200) with left pressed gives (-1000, 200), not a sum. Opposite directions cancel
    // out, so the stick value of 600 remains with up and down both held.
    const DpadCase cases[] = {
        {"up", 0, 0, pi::kDpadUp, 0, -1000},
        {"down", 0, 0, pi::kDpadDown, 0, 1000},
        {"left", 0, 0, pi::kDpadLeft, -1000, 0},
        {"right", 0, 0, pi::kDpadRight, 1000, 0},
        {"down and left", 0, 0, pi::kDpadDown | pi::kDpadLeft, -1000, 1000},
        {"up on a stick pushed left", -700, 0, pi::kDpadUp, -700, -1000},
        {"left on a stick barely pushed right", 300, 200, pi::kDpadLeft, -1000, 200},
        {"left against the stick pushed right", 900, 0, pi::kDpadLeft, -1000, 0},
        {"up and down together keep the stick", 0, 600, pi::kDpadUp | pi::kDpadDown, 0, 600},
        {"nothing pressed", 400, -800, 0, 400, -800},
    };
    pi::TestInput world;
    const int id = world.AttachPad();
    auto service = world.CreateService();
    auto pad = service->CreatePad({id, "test pad"});
    ASSERT_NE(pad, nullptr);
    pad->SetAxisRange(pi::Axis::kX, -1000, 1000);
    pad->SetAxisRange(pi::Axis::kY, -1000, 1000);
    pad->Acquire();
    for (const DpadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Stick and d-pad are both set for each case, so nothing carries over from the case
        // before.
        world.SetPadAxes(id, c.stickX, c.stickY);
        world.SetPadDpad(id, c.dpad);
        pi::PadState state;
        ASSERT_EQ(pad->GetState(state), 1);
        EXPECT_EQ(state.x, c.x);
        EXPECT_EQ(state.y, c.y);
    }

    // Full deflection is the end of whatever range the axis reports in.
    pad->SetAxisRange(pi::Axis::kX, 0, 65535);
    // A range that does not contain 0 shows that up means the axis minimum, here 100, and not a
    // negative number.
    pad->SetAxisRange(pi::Axis::kY, 100, 200);
    world.SetPadAxes(id, 0, 0);
    world.SetPadDpad(id, pi::kDpadRight | pi::kDpadUp);
    pi::PadState state;
    ASSERT_EQ(pad->GetState(state), 1);
    EXPECT_EQ(state.x, 65535);
    EXPECT_EQ(state.y, 100);

    // A failed read reports the stick centred whatever the d-pad holds.
    pad->Unacquire();
    // Right and up are still held, yet the axes read the middle of their ranges: 65535 / 2 =
    // 32767.5 rounds to 32768, and 100 ... 200 gives 150.
    EXPECT_EQ(pad->GetState(state), 0);
    EXPECT_EQ(state.x, 32768);
    EXPECT_EQ(state.y, 150);
}

TEST(TestInput, FailureSwitchesAndTheDeviceLog) {
    pi::TestInput world;
    world.AttachPad();
    world.FailService(true);
    EXPECT_EQ(world.CreateService(), nullptr);
    world.FailService(false);
    auto service = world.CreateService();
    // The switches also act on a service that already exists, so one service can go through
    // failure and recovery.
    world.FailKeyboard(true);
    EXPECT_EQ(service->CreateKeyboard(), nullptr);
    world.FailEnumeration(true);
    // A failed enumeration returns 0, unlike one stopped early by its callback.
    EXPECT_EQ(service->EnumPads([](const pi::PadInstance&) { return true; }), 0);
    world.FailPad(0, true);
    // A default-constructed instance refers to pad 0, as the "create pad 0" log entry below
    // confirms.
    pi::PadInstance first;
    EXPECT_EQ(service->CreatePad(first), nullptr);
    pi::PadInstance bogus;
    // No pad has this id and no failure switch is set for it; the unknown id is enough for
    // creation to fail.
    bogus.id = 7;
    EXPECT_EQ(service->CreatePad(bogus), nullptr);
    // A failed creation must not leave a device counted as live.
    EXPECT_EQ(world.LiveDevices(), 0);

    world.FailKeyboard(false);
    world.FailPad(0, false);
    {
        auto keyboard = service->CreateKeyboard();
        auto pad = service->CreatePad(first);
        EXPECT_EQ(world.LiveDevices(), 2);
        pad->SetAxisRange(pi::Axis::kX, -1000, 1000);
        keyboard->Acquire();
        pad->Acquire();
        pad->Unacquire();
        keyboard->Unacquire();
        // Releases the pad while the keyboard still exists, which fixes the order of the last two
        // log entries. The keyboard follows at the end of the block.
        pad.reset();
    }
    EXPECT_EQ(world.LiveDevices(), 0);
    // The log keeps successful creations, range changes, acquisitions and releases in call order.
    // The failed attempts and the enumeration above leave no entry, so "create keyboard" comes
    // first.
    const std::vector<std::string> expected = {"create keyboard", "create pad 0", "range pad 0 x -1000 1000",
                                               "acquire keyboard", "acquire pad 0", "unacquire pad 0",
                                               "unacquire keyboard", "release pad 0", "release keyboard"};
    EXPECT_EQ(world.Log(), expected);
}

TEST(TestInput, MouseButtonsSwapAndCursor) {
    pi::TestInput world;
    auto service = world.CreateService();
    world.SetMouseButton(pi::kMouseRight, true);
    world.SetMouseButton(7, true); // no such button: ignored
    EXPECT_EQ(service->IsMouseButtonDown(pi::kMouseLeft), 0);
    EXPECT_EQ(service->IsMouseButtonDown(pi::kMouseRight), 1);
    // Button numbers outside the known ones read as up on either side of the range, even after an
    // attempt to press 7.
    EXPECT_EQ(service->IsMouseButtonDown(7), 0);
    EXPECT_EQ(service->IsMouseButtonDown(-1), 0);
    EXPECT_EQ(service->AreMouseButtonsSwapped(), 0);
    world.SetMouseSwapped(true);
    EXPECT_EQ(service->AreMouseButtonsSwapped(), 1);
    // The negative y checks that positions are passed through and not clamped at 0.
    world.SetCursor(12, -4);
    int x = 0, y = 0;
    service->GetCursorPos(x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -4);
}

// ---------------------------------------------------------------------------------------------
// SDL backend, headless: SDL's virtual joysticks stand in for pads, a scripted window for focus.

class SdlInput : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessSdl();
        // SDL ignores joystick input while none of its windows has keyboard focus, as in a
        // headless run. The hint lets the virtual pads' values through.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        service_ = pi::CreateSdlService();
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use service_
        // without a null check. TearDown() still runs, and resetting a null pointer is harmless.
        ASSERT_NE(service_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // Detaching a device moves the later indices down by one. Going from the last index to the
        // first avoids skipping any: counting up over two devices would detach 0, then find the
        // second one moved from 1 to 0.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        }
        // The service goes before SDL_Quit(), so its destructor still runs with SDL up.
        service_.reset();
        SDL_Quit();
    }

    // Attaches a virtual device and returns an SDL joystick on it for setting its values.
    SDL_Joystick* AttachVirtual(SDL_JoystickType type, int axes, int buttons, int hats = 0) {
        const int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        // SDL reports failure as a negative index. The callers assert on the null result and print
        // SDL_GetError().
        if (index < 0) return nullptr;
        virtuals_.push_back(index);
        // The caller owns this handle and closes it. It is separate from the one a pad under test
        // gets through the service.
        return SDL_JoystickOpen(index);
    }

    std::vector<pi::PadInstance> Enumerate() {
        std::vector<pi::PadInstance> found;
        // The function returns a value, so it cannot use the fatal ASSERT macros. After a failure
        // it returns what was collected, and the callers check the size.
        EXPECT_EQ(service_->EnumPads([&](const pi::PadInstance& p) {
            found.push_back(p);
            return true;
        }), 1);
        return found;
    }

    std::unique_ptr<pi::Service> service_;
    // SDL device indices in order of attachment, not instance ids; an index holds only until a
    // device before it is detached.
    std::vector<int> virtuals_;
};

TEST_F(SdlInput, KeyboardReadsFailWithoutAnActiveWindow) {
    auto keyboard = service_->CreateKeyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->Unacquire(), 1); // safe before any acquire
    EXPECT_EQ(keyboard->Acquire(), 1);
    // Confirms the precondition: the failed read that follows is due to the missing window, since
    // the keyboard has been acquired.
    ASSERT_EQ(plat::window::GetActiveWindow(), nullptr);
    pi::KeyboardState state;
    // Starts from a key marked down, so the 0 expected below proves that a failed read clears the
    // state instead of leaving it untouched.
    state.keys[pi::kKeyZ] = 0xFF;
    EXPECT_EQ(keyboard->GetState(state), 0);
    EXPECT_EQ(state.keys[pi::kKeyZ], 0);

    auto window = plat::window::Window::CreateScripted("input test", 640, 480);
    // Creating the scripted window also makes it the active one, which is what lets the read below
    // succeed without another Acquire().
    ASSERT_EQ(plat::window::GetActiveWindow(), window.get());
    EXPECT_EQ(keyboard->GetState(state), 1); // no key is down on a headless machine
    for (unsigned char k : state.keys) EXPECT_EQ(k, 0);
    keyboard->Unacquire();
    EXPECT_EQ(keyboard->GetState(state), 0);
}

TEST_F(SdlInput, GameControllerAxesAndButtons) {
    // Six axes and fifteen buttons cover SDL's standard controller layout up to the d-pad buttons.
    SDL_Joystick* stick = AttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    auto found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    auto pad = service_->CreatePad(found[0]);
    ASSERT_NE(pad, nullptr);
    pad->SetAxisRange(pi::Axis::kX, -1000, 1000);
    pad->SetAxisRange(pi::Axis::kY, -1000, 1000);
    pad->Acquire();
    // The window must stay alive for the rest of the test, as reads fail without an active one. It
    // may be created after the pad was acquired.
    auto window = plat::window::Window::CreateScripted("input test", 640, 480);

    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    // 16418 maps to (16418 + 32768) * 2000 / 65535 = 1501.06 steps above -1000, which rounds to
    // 501.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 16418);
    // The virtual controller's buttons follow SDL's controller button order: A, B, X, Y, back,
    // guide, start, left stick, right stick, left shoulder, right shoulder.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    // SDL makes virtual values visible at its next joystick update, so they are set first and the
    // pad is polled before reading.
    EXPECT_EQ(pad->Poll(), 1);
    pi::PadState state;
    ASSERT_EQ(pad->GetState(state), 1);
    EXPECT_EQ(state.x, -1000);
    EXPECT_EQ(state.y, 501);
    // The pad has its own button numbering. SDL's numbers for the three pressed buttons are 2, 9
    // and 6, but the pad reports them in slots 2, 4 and 7.
    const unsigned char expected[pi::kPadButtons] = {0, 0, pi::kDown, 0, pi::kDown, 0, 0, pi::kDown};
    for (int b = 0; b < pi::kPadButtons; ++b) EXPECT_EQ(state.buttons[b], expected[b]) << "button " << b;

    pad->Unacquire();
    EXPECT_EQ(pad->GetState(state), 0);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.buttons[2], 0);
    SDL_JoystickClose(stick);
}

// Opens the one attached virtual pad with the game's axis range, acquired.
std::unique_ptr<pi::Pad> OpenOnly(pi::Service& service, const std::vector<pi::PadInstance>& found) {
    // Exactly one pad is required, so a stray device on the machine gives null, which the callers
    // assert on, instead of a test against the wrong pad.
    if (found.size() != 1) return nullptr;
    auto pad = service.CreatePad(found[0]);
    if (!pad) return nullptr;
    pad->SetAxisRange(pi::Axis::kX, -1000, 1000);
    pad->SetAxisRange(pi::Axis::kY, -1000, 1000);
    pad->Acquire();
    return pad;
}

TEST_F(SdlInput, GameControllerDpadButtonsSteerWithTheStick) {
    SDL_Joystick* stick = AttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    auto pad = OpenOnly(*service_, Enumerate());
    ASSERT_NE(pad, nullptr);
    auto window = plat::window::Window::CreateScripted("input test", 640, 480);
    pi::PadState state;

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    pad->Poll();
    ASSERT_EQ(pad->GetState(state), 1);
    EXPECT_EQ(state.x, 1000);
    EXPECT_EQ(state.y, -1000);
    for (unsigned char b : state.buttons) EXPECT_EQ(b, 0); // the d-pad is no button

    // With the stick pushed down the d-pad's left joins it.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
    // Up and right are released before left is pressed; left and right held together would cancel
    // out and leave x at the stick's value.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    pad->Poll();
    ASSERT_EQ(pad->GetState(state), 1);
    EXPECT_EQ(state.x, -1000);
    EXPECT_EQ(state.y, 1000);

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    // The stick returns to the centre, so the 1000 expected for y can come only from the d-pad's
    // down button.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad->Poll();
    ASSERT_EQ(pad->GetState(state), 1);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 1000);
    SDL_JoystickClose(stick);
}

TEST_F(SdlInput, JoystickFirstHatIsItsDpad) {
    // A device SDL has no controller mapping for: read as a plain joystick.
    SDL_Joystick* stick = AttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 2);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    auto found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    // Makes sure the plain joystick path is tested: if SDL knew a mapping for this device, the hat
    // would not be read as a raw hat.
    ASSERT_FALSE(SDL_IsGameController(found[0].id));
    auto pad = OpenOnly(*service_, found);
    ASSERT_NE(pad, nullptr);
    auto window = plat::window::Window::CreateScripted("input test", 640, 480);

    struct HatCase {
        // An SDL hat value is a set of direction bits, so a diagonal such as SDL_HAT_LEFTUP drives
        // both axes to their ends at once.
        Uint8 hat;
        int x, y;
    };
    const HatCase cases[] = {
        {SDL_HAT_UP, 0, -1000},        {SDL_HAT_DOWN, 0, 1000},         {SDL_HAT_LEFT, -1000, 0},
        {SDL_HAT_RIGHT, 1000, 0},      {SDL_HAT_LEFTUP, -1000, -1000}, {SDL_HAT_RIGHTDOWN, 1000, 1000},
        {SDL_HAT_CENTERED, 0, 0},
    };
    for (const HatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.hat));
        // Hat 0 is overwritten as a whole for each case, so no direction from the previous one
        // remains.
        SDL_JoystickSetVirtualHat(stick, 0, c.hat);
        pad->Poll();
        pi::PadState state;
        ASSERT_EQ(pad->GetState(state), 1);
        EXPECT_EQ(state.x, c.x);
        EXPECT_EQ(state.y, c.y);
    }
    // Only the first hat counts.
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_CENTERED);
    // Hat 0 is centred, so any movement in y could come only from hat 1.
    SDL_JoystickSetVirtualHat(stick, 1, SDL_HAT_UP);
    pad->Poll();
    pi::PadState state;
    ASSERT_EQ(pad->GetState(state), 1);
    EXPECT_EQ(state.y, 0);
    SDL_JoystickClose(stick);
}

TEST_F(SdlInput, DetachedPadReadsFail) {
    SDL_Joystick* stick = AttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    auto found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    auto pad = service_->CreatePad(found[0]);
    ASSERT_NE(pad, nullptr);
    pad->Acquire();
    auto window = plat::window::Window::CreateScripted("input test", 640, 480);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    pad->Poll();
    pi::PadState state;
    // A successful read before the detach shows that the later failures come from the device's
    // removal and not from the setup.
    ASSERT_EQ(pad->GetState(state), 1);
    EXPECT_EQ(state.buttons[0], pi::kDown);
    SDL_JoystickClose(stick);
    // The stored index is still valid, as this test attached a single device and has detached none
    // before.
    SDL_JoystickDetachVirtual(virtuals_.back());
    virtuals_.clear();
    EXPECT_EQ(pad->Poll(), 0);
    // The pad is still acquired and the window still active, so the missing device alone makes the
    // read fail, and the button that was down reads as up.
    EXPECT_EQ(pad->GetState(state), 0);
    EXPECT_EQ(state.buttons[0], 0);
    pi::PadInstance stale = found[0];
    // An instance kept from an earlier enumeration must give null once its device is gone.
    EXPECT_EQ(service_->CreatePad(stale), nullptr);
}

TEST_F(SdlInput, MouseNeedsNoWindow) {
    EXPECT_EQ(service_->AreMouseButtonsSwapped(), 0);
    EXPECT_EQ(service_->IsMouseButtonDown(pi::kMouseLeft), 0);
    EXPECT_EQ(service_->IsMouseButtonDown(pi::kMouseRight), 0);
    EXPECT_EQ(service_->IsMouseButtonDown(3), 0);
    // Starting from -1 shows that the call really writes both coordinates; in a headless run the
    // cursor is at 0, 0.
    int x = -1, y = -1;
    service_->GetCursorPos(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

} // namespace
