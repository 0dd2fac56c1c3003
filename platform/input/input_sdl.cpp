// The real input backend on SDL2: the keyboard state of SDL's event queue, game controllers (or
// plain joysticks where SDL knows no controller mapping) with their d-pads, and the mouse.
#include "platform/input/input.h"

#include "platform/window/window.h"

#include <SDL.h>

#include <array>
#include <cstring>
#include <utility>

namespace plat::input {
namespace {

// The rows can stand in any order, because ScancodeTable() spreads them into an array indexed by
// scancode; a scancode listed twice would keep the code of its later row.
struct ScancodePair {
    SDL_Scancode scancode;
    int code;
};

// Every SDL scancode that has a key code; the rest read as no key.
constexpr ScancodePair kScancodes[] = {
    {SDL_SCANCODE_ESCAPE, kKeyEscape}, {SDL_SCANCODE_1, kKey1}, {SDL_SCANCODE_2, kKey2},
    {SDL_SCANCODE_3, kKey3}, {SDL_SCANCODE_4, kKey4}, {SDL_SCANCODE_5, kKey5}, {SDL_SCANCODE_6, kKey6},
    {SDL_SCANCODE_7, kKey7}, {SDL_SCANCODE_8, kKey8}, {SDL_SCANCODE_9, kKey9}, {SDL_SCANCODE_0, kKey0},
    {SDL_SCANCODE_MINUS, kKeyMinus}, {SDL_SCANCODE_EQUALS, kKeyEquals},
    {SDL_SCANCODE_BACKSPACE, kKeyBackspace}, {SDL_SCANCODE_TAB, kKeyTab},
    {SDL_SCANCODE_Q, kKeyQ}, {SDL_SCANCODE_W, kKeyW}, {SDL_SCANCODE_E, kKeyE}, {SDL_SCANCODE_R, kKeyR},
    {SDL_SCANCODE_T, kKeyT}, {SDL_SCANCODE_Y, kKeyY}, {SDL_SCANCODE_U, kKeyU}, {SDL_SCANCODE_I, kKeyI},
    {SDL_SCANCODE_O, kKeyO}, {SDL_SCANCODE_P, kKeyP}, {SDL_SCANCODE_LEFTBRACKET, kKeyLeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, kKeyRightBracket}, {SDL_SCANCODE_RETURN, kKeyReturn},
    {SDL_SCANCODE_LCTRL, kKeyLeftControl},
    {SDL_SCANCODE_A, kKeyA}, {SDL_SCANCODE_S, kKeyS}, {SDL_SCANCODE_D, kKeyD}, {SDL_SCANCODE_F, kKeyF},
    {SDL_SCANCODE_G, kKeyG}, {SDL_SCANCODE_H, kKeyH}, {SDL_SCANCODE_J, kKeyJ}, {SDL_SCANCODE_K, kKeyK},
    {SDL_SCANCODE_L, kKeyL}, {SDL_SCANCODE_SEMICOLON, kKeySemicolon},
    {SDL_SCANCODE_APOSTROPHE, kKeyApostrophe}, {SDL_SCANCODE_GRAVE, kKeyGrave},
    {SDL_SCANCODE_LSHIFT, kKeyLeftShift}, {SDL_SCANCODE_BACKSLASH, kKeyBackslash},
    {SDL_SCANCODE_Z, kKeyZ}, {SDL_SCANCODE_X, kKeyX}, {SDL_SCANCODE_C, kKeyC}, {SDL_SCANCODE_V, kKeyV},
    {SDL_SCANCODE_B, kKeyB}, {SDL_SCANCODE_N, kKeyN}, {SDL_SCANCODE_M, kKeyM},
    {SDL_SCANCODE_COMMA, kKeyComma}, {SDL_SCANCODE_PERIOD, kKeyPeriod}, {SDL_SCANCODE_SLASH, kKeySlash},
    {SDL_SCANCODE_RSHIFT, kKeyRightShift}, {SDL_SCANCODE_KP_MULTIPLY, kKeyPadMultiply},
    {SDL_SCANCODE_LALT, kKeyLeftAlt}, {SDL_SCANCODE_SPACE, kKeySpace},
    {SDL_SCANCODE_CAPSLOCK, kKeyCapsLock},
    {SDL_SCANCODE_F1, kKeyF1}, {SDL_SCANCODE_F2, kKeyF2}, {SDL_SCANCODE_F3, kKeyF3},
    {SDL_SCANCODE_F4, kKeyF4}, {SDL_SCANCODE_F5, kKeyF5}, {SDL_SCANCODE_F6, kKeyF6},
    {SDL_SCANCODE_F7, kKeyF7}, {SDL_SCANCODE_F8, kKeyF8}, {SDL_SCANCODE_F9, kKeyF9},
    {SDL_SCANCODE_F10, kKeyF10}, {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumLock},
    {SDL_SCANCODE_SCROLLLOCK, kKeyScrollLock},
    {SDL_SCANCODE_KP_7, kKeyPad7}, {SDL_SCANCODE_KP_8, kKeyPad8}, {SDL_SCANCODE_KP_9, kKeyPad9},
    {SDL_SCANCODE_KP_MINUS, kKeyPadMinus}, {SDL_SCANCODE_KP_4, kKeyPad4}, {SDL_SCANCODE_KP_5, kKeyPad5},
    {SDL_SCANCODE_KP_6, kKeyPad6}, {SDL_SCANCODE_KP_PLUS, kKeyPadPlus}, {SDL_SCANCODE_KP_1, kKeyPad1},
    {SDL_SCANCODE_KP_2, kKeyPad2}, {SDL_SCANCODE_KP_3, kKeyPad3}, {SDL_SCANCODE_KP_0, kKeyPad0},
    {SDL_SCANCODE_KP_PERIOD, kKeyPadPeriod}, {SDL_SCANCODE_NONUSBACKSLASH, kKeyNonUsBackslash},
    {SDL_SCANCODE_F11, kKeyF11}, {SDL_SCANCODE_F12, kKeyF12}, {SDL_SCANCODE_F13, kKeyF13},
    {SDL_SCANCODE_F14, kKeyF14}, {SDL_SCANCODE_F15, kKeyF15},
    {SDL_SCANCODE_INTERNATIONAL2, kKeyKana}, {SDL_SCANCODE_INTERNATIONAL1, kKeyRo},
    {SDL_SCANCODE_INTERNATIONAL4, kKeyConvert}, {SDL_SCANCODE_INTERNATIONAL5, kKeyNoConvert},
    {SDL_SCANCODE_INTERNATIONAL3, kKeyYen}, {SDL_SCANCODE_KP_EQUALS, kKeyPadEquals},
    {SDL_SCANCODE_KP_ENTER, kKeyPadEnter}, {SDL_SCANCODE_RCTRL, kKeyRightControl},
    {SDL_SCANCODE_KP_COMMA, kKeyPadComma}, {SDL_SCANCODE_KP_DIVIDE, kKeyPadDivide},
    {SDL_SCANCODE_PRINTSCREEN, kKeyPrintScreen}, {SDL_SCANCODE_RALT, kKeyRightAlt},
    {SDL_SCANCODE_PAUSE, kKeyPause}, {SDL_SCANCODE_HOME, kKeyHome}, {SDL_SCANCODE_UP, kKeyUp},
    {SDL_SCANCODE_PAGEUP, kKeyPageUp}, {SDL_SCANCODE_LEFT, kKeyLeft}, {SDL_SCANCODE_RIGHT, kKeyRight},
    {SDL_SCANCODE_END, kKeyEnd}, {SDL_SCANCODE_DOWN, kKeyDown}, {SDL_SCANCODE_PAGEDOWN, kKeyPageDown},
    {SDL_SCANCODE_INSERT, kKeyInsert}, {SDL_SCANCODE_DELETE, kKeyDelete},
    {SDL_SCANCODE_LGUI, kKeyLeftSuper}, {SDL_SCANCODE_RGUI, kKeyRightSuper},
    {SDL_SCANCODE_APPLICATION, kKeyMenu},
};

// The table is built once, on the first call, and every later lookup is a plain index. The array
// starts zeroed, so a scancode without a row gives 0, which both readers of the table take as "no
// key".
const std::array<unsigned char, SDL_NUM_SCANCODES>& ScancodeTable() {
    static const std::array<unsigned char, SDL_NUM_SCANCODES> table = [] {
        std::array<unsigned char, SDL_NUM_SCANCODES> t{};
        // Codes are stored in one byte, so a key code added to the list must lie between 1 and
        // 255; a larger one would wrap and report another key.
        for (const ScancodePair& p : kScancodes) t[static_cast<size_t>(p.scancode)] = static_cast<unsigned char>(p.code);
        return t;
    }();
    return table;
}

// Foreground devices: read only while a window of the program is the active window.
bool HasFocus() { return plat::window::GetActiveWindow() != nullptr; }

// The ends of SDL's signed 16-bit axis values. The negative side is one step longer than the
// positive one, so the range isn't symmetric around the rest value 0.
constexpr int kRawMin = -32768;
constexpr int kRawMax = 32767;

// Holds no SDL handle: all instances read the one key array that SDL keeps, and only the acquired
// flag is their own. SDL changes that array while events are pumped, so reads between two pumps
// give the same keys.
class SdlKeyboard final : public Keyboard {
public:
    int Acquire() override {
        acquired_ = true;
        return 1;
    }
    int Unacquire() override {
        acquired_ = false;
        return 1;
    }
    int GetState(KeyboardState& state) override {
        // Cleared before the checks, so that a refused read leaves every key up instead of keys
        // still held from the last successful one.
        std::memset(state.keys, 0, sizeof state.keys);
        if (!acquired_ || !HasFocus()) return 0;
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        if (!keys) return 0;
        const auto& table = ScancodeTable();
        // The count comes from the SDL library at run time, while the table is sized by the header
        // at build time; the smaller of the two bounds the loop for both arrays.
        if (count > SDL_NUM_SCANCODES) count = SDL_NUM_SCANCODES;
        for (int s = 0; s < count; ++s) {
            const int code = table[static_cast<size_t>(s)];
            // Without the test for 0, every unlisted key would press slot 0. Slots are only ever
            // set here, so if two scancodes shared a code, either one would hold it down.
            if (keys[s] && code != 0) state.keys[code] = kDown;
        }
        return 1;
    }

private:
    bool acquired_ = false;
};

// Works in one of two modes, fixed at construction: a non-null controller_ selects SDL's mapped
// controller calls, otherwise joystick_ is read by raw axis, button and hat numbers. Either way
// the object owns one open device and closes it when destroyed.
class SdlPad final : public Pad {
public:
    SdlPad(SDL_GameController* controller, SDL_Joystick* joystick) : controller_(controller), joystick_(joystick) {}
    ~SdlPad() override {
        // A controller's joystick belongs to the controller and goes with it, so closing both
        // would release the same device twice.
        if (controller_) SDL_GameControllerClose(controller_);
        else if (joystick_) SDL_JoystickClose(joystick_);
    }
    int Acquire() override {
        acquired_ = true;
        return 1;
    }
    int Unacquire() override {
        acquired_ = false;
        return 1;
    }
    // A reversed range is refused and the old one stays; equal ends are accepted. Values other
    // than kX select the Y axis.
    int SetAxisRange(Axis axis, int min, int max) override {
        if (min > max) return 0;
        Range& r = axis == Axis::kX ? x_ : y_;
        r.min = min;
        r.max = max;
        return 1;
    }
    // Refreshes SDL's device state without needing the event loop. GetState() doesn't refresh by
    // itself, so it returns what the last Poll() or event pump brought in. The result tells only
    // whether the device is still connected, acquired or not.
    int Poll() override {
        if (controller_) SDL_GameControllerUpdate();
        else SDL_JoystickUpdate();
        return Attached() ? 1 : 0;
    }
    // Fills the whole state even when it returns 0: buttons up, no d-pad direction and the axes at
    // rest. A caller that ignores the result therefore sees a released pad, not stale input.
    int GetState(PadState& state) override {
        // Raw 0 is a centred stick. It still passes through the scaling below, so an unreadable
        // pad reports the rest position within the caller's range and not a literal 0, which could
        // be one end of that range.
        int rawX = 0;
        int rawY = 0;
        unsigned dpad = 0;
        std::memset(state.buttons, 0, sizeof state.buttons);
        // Tested once and kept, so that the values filled in and the returned result rest on the
        // same answer.
        const bool readable = acquired_ && HasFocus() && Attached();
        if (readable) {
            if (controller_) {
                rawX = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
                rawY = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY);
                // The usual numbering of a pad's first eight buttons.
                static constexpr SDL_GameControllerButton kButtons[kPadButtons] = {
                    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
                    SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_BACK,
                    SDL_CONTROLLER_BUTTON_START};
                // The place in kButtons is the button number handed out: A is 0, B is 1, and Start
                // is 7. Reordering the list would renumber the buttons for callers.
                for (int b = 0; b < kPadButtons; ++b) {
                    if (SDL_GameControllerGetButton(controller_, kButtons[b])) state.buttons[b] = kDown;
                }
                static constexpr std::pair<SDL_GameControllerButton, unsigned> kDpad[] = {
                    {SDL_CONTROLLER_BUTTON_DPAD_UP, kDpadUp}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDpadDown},
                    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kDpadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kDpadRight}};
                // Directions are gathered as bits, so up and right held together give kDpadUp |
                // kDpadRight.
                for (const auto& [button, direction] : kDpad) {
                    if (SDL_GameControllerGetButton(controller_, button)) dpad |= direction;
                }
            } else {
                // A stick may have fewer than two axes; a missing one keeps its rest value. With a
                // single axis, X is read and Y stays centred.
                if (SDL_JoystickNumAxes(joystick_) > 0) rawX = SDL_JoystickGetAxis(joystick_, 0);
                if (SDL_JoystickNumAxes(joystick_) > 1) rawY = SDL_JoystickGetAxis(joystick_, 1);
                const int buttons = SDL_JoystickNumButtons(joystick_);
                // Bounded by both counts: a stick with 4 buttons leaves the remaining slots up,
                // and one with 12 has its extra buttons ignored.
                for (int b = 0; b < kPadButtons && b < buttons; ++b) {
                    if (SDL_JoystickGetButton(joystick_, b)) state.buttons[b] = kDown;
                }
                // The first hat is the joystick's d-pad.
                if (SDL_JoystickNumHats(joystick_) > 0) {
                    const Uint8 hat = SDL_JoystickGetHat(joystick_, 0);
                    // A hat value is a bit mask in which a diagonal sets two bits, so these are
                    // separate tests and not an else chain.
                    if (hat & SDL_HAT_UP) dpad |= kDpadUp;
                    if (hat & SDL_HAT_DOWN) dpad |= kDpadDown;
                    if (hat & SDL_HAT_LEFT) dpad |= kDpadLeft;
                    if (hat & SDL_HAT_RIGHT) dpad |= kDpadRight;
                }
            }
        }
        state.x = ScaleAxis(rawX, kRawMin, kRawMax, x_.min, x_.max);
        state.y = ScaleAxis(rawY, kRawMin, kRawMax, y_.min, y_.max);
        // Runs after the scaling, since it works on a state whose x and y are already filled in,
        // and gets the same ranges so that both sources use the caller's units.
        ApplyDpad(dpad, x_.min, x_.max, y_.min, y_.max, state);
        return readable ? 1 : 0;
    }

private:
    // The range in force for an axis until SetAxisRange() replaces it.
    struct Range {
        int min = 0;
        int max = 65535;
    };
    // An unplugged device keeps its handle open, so a valid pointer doesn't mean that there is
    // anything to read.
    bool Attached() const {
        return controller_ ? SDL_GameControllerGetAttached(controller_) == SDL_TRUE
                           : SDL_JoystickGetAttached(joystick_) == SDL_TRUE;
    }

    SDL_GameController* controller_;
    // Owned only when controller_ is null; otherwise borrowed from the controller.
    SDL_Joystick* joystick_;
    bool acquired_ = false;
    Range x_;
    Range y_;
};

// Exists only after CreateSdlService() has started the controller subsystem, and its destructor
// gives that start back. SDL counts starts and stops, so other users of the subsystem keep it.
// Pads hold handles into it without keeping it running, so they must be destroyed before the
// service.
class SdlService final : public Service {
public:
    ~SdlService() override { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }

    std::unique_ptr<Keyboard> CreateKeyboard() override { return std::make_unique<SdlKeyboard>(); }

    // Having no pads is a success without callbacks, and so is a callback that ends the walk by
    // returning false. Only an SDL error gives 0.
    int EnumPads(const std::function<bool(const PadInstance&)>& callback) override {
        const int count = SDL_NumJoysticks();
        if (count < 0) return 0;
        for (int i = 0; i < count; ++i) {
            PadInstance instance;
            // This is SDL's device index, not a lasting identity: plugging or unplugging can shift
            // it, so pass it to CreatePad() before the device list changes.
            instance.id = i;
            const char* name = SDL_JoystickNameForIndex(i);
            instance.name = name ? name : "";
            if (!callback(instance)) break;
        }
        return 1;
    }

    std::unique_ptr<Pad> CreatePad(const PadInstance& instance) override {
        // Also covers an SDL error: a count of -1 makes the second test true for any id from 0 up.
        if (instance.id < 0 || instance.id >= SDL_NumJoysticks()) return nullptr;
        // Controllers come first because their mapping gives known button positions. If opening
        // one fails, there is no second attempt as a plain joystick.
        if (SDL_IsGameController(instance.id)) {
            SDL_GameController* controller = SDL_GameControllerOpen(instance.id);
            if (!controller) return nullptr;
            return std::make_unique<SdlPad>(controller, SDL_GameControllerGetJoystick(controller));
        }
        SDL_Joystick* joystick = SDL_JoystickOpen(instance.id);
        if (!joystick) return nullptr;
        return std::make_unique<SdlPad>(nullptr, joystick);
    }

    // Reads the button state SDL cached at the last event pump. Buttons other than left and right
    // give 0.
    int IsMouseButtonDown(int button) override {
        const Uint32 state = SDL_GetMouseState(nullptr, nullptr);
        if (button == kMouseLeft) return (state & SDL_BUTTON_LMASK) ? 1 : 0;
        if (button == kMouseRight) return (state & SDL_BUTTON_RMASK) ? 1 : 0;
        return 0;
    }

    // SDL reports buttons after the desktop's own swapping, so they never need swapping again.
    int AreMouseButtonsSwapped() override { return 0; }

    // The position is relative to the window with mouse focus, not to the desktop, and is as old
    // as the last event pump.
    void GetCursorPos(int& x, int& y) override { SDL_GetMouseState(&x, &y); }
};

} // namespace

// Shares the table with SdlKeyboard, so a code obtained here indexes the same key in
// KeyboardState. Out-of-range scancodes give 0, as unlisted ones do.
int KeyCodeFromScancode(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return ScancodeTable()[static_cast<size_t>(scancode)];
}

// The subsystem is started before the object exists, so the destructor's stop is never run for a
// start that failed.
std::unique_ptr<Service> CreateSdlService() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    return std::make_unique<SdlService>();
}

} // namespace plat::input
