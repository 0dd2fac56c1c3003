#pragma once
// The input service: the keyboard, up to four game pads and the mouse, turned into four logical
// pads of twelve logical buttons each, plus two mouse buttons and the cursor.
//
// Once per frame the frame start calls CInput::Poll, which samples every device and appends one
// on/off value per logical button to an eight-frame history; every query reads that history.
// Logical buttons: 0 up, 1 down, 2 left, 3 right, 4 ... 11 buttons 0 ... 7. Where each logical
// button of a pad comes from on the game pad is read from the key configuration file ("key.ini",
// sections "PAD0" ... "PAD3", keys "UP", "DOWN", "LEFT", "RIGHT", "BUTTON0" ... "BUTTON7"); logical
// pads 0 and 1 are also driven by built-in keyboard keys, OR-ed with the pad. A pad's d-pad reads as
// its stick pushed to the end in that direction (the platform layer folds it into the axes).
#include <functional>
#include <memory>
#include <string>

#include "engine/io/ring_buffer.h"
#include "platform/input/input.h"
#include "platform/window/window.h"

// One logical button and its history.
class CInputButton {
public:
    static constexpr int kHistory = 8;
    static constexpr int kRepeatDelay = 24;  // held frames before the first auto-repeat
    static constexpr int kRepeatPeriod = 8;  // held frames between auto-repeats

    CInputButton() : history(kHistory) {}

    void Clear();
    // Appends this frame's value (non-zero: down) and counts the frames held.
    void Update(int on);

    int IsHeld() const;
    int IsPressed() const;
    int IsReleased() const;
    int IsRepeat() const;

    // Where the button comes from: for a pad button the "key.ini" value (0 stick up, 1 stick down,
    // 2 stick left, 3 stick right, 4 ... 11 pad button 0 ... 7); for a mouse button its button code.
    int source = 0;
    CRingBuffer<int> history; // 1 (down) or 0 (up) per frame, newest at age 0
    int held = 0;             // consecutive frames down, up to and including the newest
};

// One logical pad.
class CInputPad {
public:
    static constexpr int kButtons = 12;

    void Clear();

    int device = 0; // the game pad read for this logical pad (always the pad's own index)
    CInputButton button[kButtons];
};

class CInput {
public:
    static constexpr int kPads = 4;
    static constexpr int kMouseButtons = 2;
    static constexpr int kStickThreshold = 500; // half deflection on the -1000 ... 1000 scale
    static constexpr int kAxisRange = 1000;

    using ServiceFactory = std::function<std::unique_ptr<plat::input::Service>()>;

    CInput();
    virtual ~CInput();
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    void Clear();

    // Opens the input service and its devices, reads the pad assignment from fileName, hooks the
    // window's procedure (activation acquires the devices, deactivation releases them) and acquires
    // the devices when the window is active. `window` is the graphics device's window;
    // `createService` opens the input service (the SDL backend unless a test passes its own).
    // 1 on success; on failure everything is undone and 0 returned.
    int Init(const std::string& fileName, plat::window::Window* window,
             const ServiceFactory& createService = plat::input::CreateSdlService);
    // Releases the devices and gives the window its procedure back; nothing when not initialised.
    void Term();

    // Samples every device once and appends a value to every button's history.
    void Poll();

    // Button queries: logical button 0 ... 11 of logical pad 0 ... 3. Any other button or pad is
    // never held, pressed, released or repeating.
    int IsHeld(int button, int pad) const { return Ask(FindButton(button, pad), &CInputButton::IsHeld); }
    int IsPressed(int button, int pad) const { return Ask(FindButton(button, pad), &CInputButton::IsPressed); }
    int IsReleased(int button, int pad) const { return Ask(FindButton(button, pad), &CInputButton::IsReleased); }
    // True on the 24th, 32nd, 40th ... consecutive frame of holding.
    int IsRepeat(int button, int pad) const { return Ask(FindButton(button, pad), &CInputButton::IsRepeat); }

    // Mouse button 0 (primary) or 1 (secondary); any other is never down.
    int IsMouseHeld(int i) const { return Ask(FindMouse(i), &CInputButton::IsHeld); }
    int IsMousePressed(int i) const { return Ask(FindMouse(i), &CInputButton::IsPressed); }
    int IsMouseReleased(int i) const { return Ask(FindMouse(i), &CInputButton::IsReleased); }
    int IsMouseRepeat(int i) const { return Ask(FindMouse(i), &CInputButton::IsRepeat); }
    int GetMouseX() const { return mouseX_; }
    int GetMouseY() const { return mouseY_; }

    // Acquires the keyboard, then each present pad; Unacquire releases them in the other order.
    // Both are safe with any device missing.
    void Acquire();
    void Unacquire();

    // Read-only views for diagnostics and tests (GetPad takes 0 ... 3, GetMouseButton 0 or 1).
    int IsInitialized() const { return initialized_; }
    const std::string& GetFileName() const { return fileName_; }
    const CInputPad& GetPad(int pad) const { return pads_[pad]; }
    const CInputButton& GetMouseButton(int i) const { return mouse_[i]; }
    int HasPadDevice(int slot) const { return slot >= 0 && slot < kPads && padDevices_[slot] != nullptr ? 1 : 0; }

    // The built-in keyboard key of logical button `button` of logical pad 0 or 1.
    static int GetBuiltInKey(int pad, int button);

private:
    friend plat::window::LResult InputWindowProc(plat::window::Window* window, plat::window::Msg msg,
                                                 plat::window::WParam wparam, plat::window::LParam lparam);
    bool EnumPadCallback(const plat::input::PadInstance& instance);
    // The button a query names, or null outside the pads and buttons.
    const CInputButton* FindButton(int button, int pad) const {
        if (pad < 0 || pad >= kPads || button < 0 || button >= CInputPad::kButtons) return nullptr;
        return &pads_[pad].button[button];
    }
    const CInputButton* FindMouse(int i) const { return i >= 0 && i < kMouseButtons ? &mouse_[i] : nullptr; }
    static int Ask(const CInputButton* b, int (CInputButton::*query)() const) { return b ? (b->*query)() : 0; }

    int initialized_ = 0;
    std::string fileName_;
    CInputPad pads_[kPads];
    CInputButton mouse_[kMouseButtons];
    int mouseX_ = 0;
    int mouseY_ = 0;
    plat::window::Window* window_ = nullptr;
    std::unique_ptr<plat::input::Service> service_;
    std::unique_ptr<plat::input::Keyboard> keyboard_;
    std::unique_ptr<plat::input::Pad> padDevices_[kPads];
    plat::window::WindowProc oldProc_ = nullptr;
    int hooked_ = 0;
    plat::input::KeyboardState keys_{}; // this frame's keyboard, read once for both pads
};

// The game window's procedure while an input service is initialised: activation acquires the
// devices, deactivation releases them; every message then goes on to the replaced procedure.
plat::window::LResult InputWindowProc(plat::window::Window* window, plat::window::Msg msg,
                                      plat::window::WParam wparam, plat::window::LParam lparam);

CInput* GetInput();
