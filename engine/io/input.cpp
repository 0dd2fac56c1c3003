/*
 * Turns raw keyboard, game pad and mouse state into per-frame button histories, from which the
 * held, pressed, released and repeat answers are derived. Init creates the service and its
 * devices, loads the pad assignment and hooks the window; after that, window activation acquires
 * or releases the devices while Poll samples them. Poll has to run once per frame, since each call
 * counts as one frame in the histories and hold counters. The window procedure finds its object
 * through a single global pointer, so activation messages reach the instance that hooked last.
 */
#include "engine/io/input.h"

#include <climits>

#include "platform/profile/profile.h"

namespace {

namespace pi = plat::input;

// Built-in keyboard assignment of logical pads 0 and 1 (up, down, left, right, buttons 0 ... 7).
constexpr int kKeyMap[2][CInputPad::kButtons] = {
    {pi::kKeyUp, pi::kKeyDown, pi::kKeyLeft, pi::kKeyRight, pi::kKeyZ, pi::kKeyX, pi::kKeyC, pi::kKeyV,
     pi::kKeyA, pi::kKeyS, pi::kKeyD, pi::kKeyF},
    {pi::kKeyPad8, pi::kKeyPad2, pi::kKeyPad4, pi::kKeyPad6, pi::kKeyB, pi::kKeyN, pi::kKeyM, pi::kKeyComma,
     pi::kKeyG, pi::kKeyH, pi::kKeyJ, pi::kKeyK},
};

// Key names of the logical buttons in "key.ini".
constexpr const char* kKeyNames[CInputPad::kButtons] = {
    "UP", "DOWN", "LEFT", "RIGHT", "BUTTON0", "BUTTON1", "BUTTON2", "BUTTON3",
    "BUTTON4", "BUTTON5", "BUTTON6", "BUTTON7",
};

constexpr const char* kSectionNames[CInput::kPads] = {"PAD0", "PAD1", "PAD2", "PAD3"};

// Source values: 0 stick up, 1 down, 2 left, 3 right, 4 ... 11 pad buttons 0 ... 7.
constexpr int kSourceMin = 0;
constexpr int kSourceMax = 11;
constexpr int kFirstButtonSource = 4;

// The instance whose procedure is hooked into its window.
CInput* g_hooked = nullptr;

} // namespace

// ---------------------------------------------------------------------------------------------
// CInputButton

void CInputButton::Clear() {
    source = 0;
    history.Clear();
    held = 0;
}

void CInputButton::Update(int on) {
    history.Push(on ? 1 : 0);
    // The counter stays at INT_MAX during an endless hold, because overflowing a signed int is
    // undefined.
    if (!on) held = 0;
    else if (held < INT_MAX) ++held;
}

int CInputButton::IsHeld() const { return history.Get(0) != 0 ? 1 : 0; }

// A press is the edge between the two newest frames, so it is reported for one frame only, however
// long the button stays down.
int CInputButton::IsPressed() const { return history.Get(0) != 0 && history.Get(1) == 0 ? 1 : 0; }

int CInputButton::IsReleased() const { return history.Get(0) == 0 && history.Get(1) != 0 ? 1 : 0; }

// The period is counted from the start of the hold, not from the delay. The first repeat falls on
// frame 24 because 24 is a multiple of 8; a delay of 20 would also fire first on 24.
int CInputButton::IsRepeat() const { return held >= kRepeatDelay && held % kRepeatPeriod == 0 ? 1 : 0; }

void CInputPad::Clear() {
    device = 0;
    for (CInputButton& b : button) b.Clear();
}

// ---------------------------------------------------------------------------------------------
// CInput

CInput::CInput() { Clear(); }

CInput::~CInput() { Term(); }

// This only drops state. It neither unacquires devices nor gives the window its procedure back, so
// an initialised object has to go through Term.
void CInput::Clear() {
    initialized_ = 0;
    fileName_.clear();
    for (CInputPad& p : pads_) p.Clear();
    for (CInputButton& m : mouse_) m.Clear();
    mouseX_ = 0;
    mouseY_ = 0;
    window_ = nullptr;
    for (auto& d : padDevices_) d.reset();
    keyboard_.reset();
    service_.reset();
    oldProc_ = nullptr;
    hooked_ = 0;
    keys_ = {};
}

int CInput::GetBuiltInKey(int pad, int button) {
    if (pad < 0 || pad > 1 || button < 0 || button >= CInputPad::kButtons) return 0;
    return kKeyMap[pad][button];
}

int CInput::Init(const std::string& fileName, plat::window::Window* window, const ServiceFactory& createService) {
    // A second Init would hook the window twice (its own procedure would become the one it calls).
    if (initialized_) Term();

    window_ = window;
    // Set before any step that can fail, because Term does nothing on an uninitialised object and
    // the failure paths below rely on it to undo their work.
    initialized_ = 1;
    fileName_ = fileName;

    if (createService) service_ = createService();
    if (!service_) {
        Term();
        return 0;
    }

    keyboard_ = service_->CreateKeyboard();
    if (!keyboard_) {
        Term();
        return 0;
    }

    if (!service_->EnumPads([this](const plat::input::PadInstance& instance) { return EnumPadCallback(instance); })) {
        Term();
        return 0;
    }

    for (int i = 0; i < kPads; ++i) {
        pads_[i].device = i;
        for (int b = 0; b < CInputPad::kButtons; ++b) {
            // The default is the button's own index, which maps straight through: UP is 0 and
            // reads stick up, BUTTON0 is 4 and reads pad button 0. Values out of range are
            // clamped, so 15 becomes 11 and Poll can index the pad's buttons with it.
            int v = plat::profile::GetInt(kSectionNames[i], kKeyNames[b], b, fileName_.c_str());
            if (v < kSourceMin) v = kSourceMin;
            if (v > kSourceMax) v = kSourceMax;
            pads_[i].button[b].source = v;
        }
    }

    // Mouse button 0 stays the primary one when the user has swapped the buttons, where the
    // physical right button is primary.
    const bool swapped = service_->AreMouseButtonsSwapped() != 0;
    mouse_[0].source = swapped ? plat::input::kMouseRight : plat::input::kMouseLeft;
    mouse_[1].source = swapped ? plat::input::kMouseLeft : plat::input::kMouseRight;

    if (window_) {
        oldProc_ = window_->SetProc(InputWindowProc);
        hooked_ = 1;
        g_hooked = this;
    }

    // A window that is already active may send no further activation message, so the devices are
    // acquired here.
    if (plat::window::GetActiveWindow() == window_) Acquire();
    return 1;
}

// Fills the first free slot, so the first pad created drives logical pad 0. A pad that cannot be
// created leaves its slot free for the next one, and false is returned once all slots are taken.
bool CInput::EnumPadCallback(const plat::input::PadInstance& instance) {
    int slot = -1;
    for (int i = 0; i < kPads; ++i) {
        if (!padDevices_[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return false;
    std::unique_ptr<plat::input::Pad> pad = service_->CreatePad(instance);
    if (!pad) return true;
    // Both axes share one scale, so the fixed threshold in Poll means half deflection whatever the
    // pad.
    pad->SetAxisRange(plat::input::Axis::kX, -kAxisRange, kAxisRange);
    pad->SetAxisRange(plat::input::Axis::kY, -kAxisRange, kAxisRange);
    padDevices_[slot] = std::move(pad);
    return true;
}

void CInput::Term() {
    if (!initialized_) return;
    if (plat::window::GetActiveWindow() == window_) Unacquire();
    // Has to happen before Clear, which forgets both the window and the replaced procedure.
    if (hooked_ && window_) window_->SetProc(oldProc_);
    if (g_hooked == this) g_hooked = nullptr;
    // Devices first: they belong to the service.
    for (auto& d : padDevices_) d.reset();
    keyboard_.reset();
    service_.reset();
    Clear();
}

void CInput::Acquire() {
    if (keyboard_) keyboard_->Acquire();
    for (auto& d : padDevices_) {
        if (d) d->Acquire();
    }
}

void CInput::Unacquire() {
    for (auto& d : padDevices_) {
        if (d) d->Unacquire();
    }
    if (keyboard_) keyboard_->Unacquire();
}

void CInput::Poll() {
    for (int i = 0; i < kPads; ++i) {
        // Everything starts as up, so a missing pad or a failed read counts as no button down,
        // though keys can still set entries for pads 0 and 1.
        int on[CInputPad::kButtons] = {};
        CInputPad& pad = pads_[i];
        plat::input::Pad* device = padDevices_[pad.device].get();
        if (device) {
            device->Poll();
            plat::input::PadState state;
            if (device->GetState(state)) {
                for (int b = 0; b < CInputPad::kButtons; ++b) {
                    const int v = pad.button[b].source;
                    switch (v) {
                    // Negative y is up. The comparison is strict: at -500 the button is still up,
                    // at -501 it is down.
                    case 0: on[b] = state.y < -kStickThreshold; break;
                    case 1: on[b] = state.y > kStickThreshold; break;
                    case 2: on[b] = state.x < -kStickThreshold; break;
                    case 3: on[b] = state.x > kStickThreshold; break;
                    default:
                        if (v >= kFirstButtonSource && v <= kSourceMax) {
                            on[b] = (state.buttons[v - kFirstButtonSource] & plat::input::kDown) != 0;
                        }
                        break;
                    }
                }
            }
        }
        if (i < 2) {
            // Pad 0 must be handled before pad 1, which tests the snapshot taken here instead of
            // reading the keyboard again.
            if (i == 0) {
                // A failed read counts as every key up.
                if (!keyboard_ || !keyboard_->GetState(keys_)) keys_ = {};
            }
            for (int b = 0; b < CInputPad::kButtons; ++b) {
                if (keys_.keys[kKeyMap[i][b]] & plat::input::kDown) on[b] = 1;
            }
        }
        // Every button gets a value in every frame, even without a device, so the histories stay
        // in step and losing a pad in mid-press shows up as a release.
        for (int b = 0; b < CInputPad::kButtons; ++b) pad.button[b].Update(on[b]);
    }

    for (CInputButton& m : mouse_) {
        m.Update(service_ && service_->IsMouseButtonDown(m.source) ? 1 : 0);
    }
    if (service_) service_->GetCursorPos(mouseX_, mouseY_);
}

plat::window::LResult InputWindowProc(plat::window::Window* window, plat::window::Msg msg,
                                      plat::window::WParam wparam, plat::window::LParam lparam) {
    CInput* input = g_hooked;
    if (!input) return plat::window::CallProc(nullptr, window, msg, wparam, lparam);
    if (msg == plat::window::Msg::kActivate) {
        // As in the Win32 activation message, the low 16 bits hold the activation state, with 0
        // for deactivated. The upper bits carry the minimised state and are masked off so that
        // they cannot pass for an activation.
        if ((wparam & 0xFFFFu) != 0) input->Acquire();
        else input->Unacquire();
    }
    return plat::window::CallProc(input->oldProc_, window, msg, wparam, lparam);
}

CInput* GetInput() {
    static CInput input;
    return &input;
}
