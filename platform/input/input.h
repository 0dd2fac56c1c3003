#pragma once
// The keyboard and game-pad service: one input object that opens the system keyboard and the
// attached game pads as devices. Devices are read only while acquired and while a window of the
// program is the active window; otherwise every read fails and reports everything up.
//
// Two backends: the real one on SDL2 (keyboard state, game controllers and joysticks), created with
// CreateSdlService, and TestInput, whose keys, pads, mouse and focus a test sets by hand.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::input {

constexpr int kKeyCount = 256;     // entries of a keyboard state
constexpr int kMaxPads = 4;        // pads the program opens at most
constexpr int kPadButtons = 8;     // buttons read per pad
constexpr unsigned char kDown = 0x80; // the bit of a key or button byte that is set while it is down

// Key codes: the indices of a keyboard state, in PC keyboard scan-code numbering (extended keys
// carry 0x80).
enum KeyCode : int {
    kKeyEscape = 0x01, kKey1 = 0x02, kKey2 = 0x03, kKey3 = 0x04, kKey4 = 0x05, kKey5 = 0x06,
    kKey6 = 0x07, kKey7 = 0x08, kKey8 = 0x09, kKey9 = 0x0A, kKey0 = 0x0B, kKeyMinus = 0x0C,
    kKeyEquals = 0x0D, kKeyBackspace = 0x0E, kKeyTab = 0x0F,
    kKeyQ = 0x10, kKeyW = 0x11, kKeyE = 0x12, kKeyR = 0x13, kKeyT = 0x14, kKeyY = 0x15, kKeyU = 0x16,
    kKeyI = 0x17, kKeyO = 0x18, kKeyP = 0x19, kKeyLeftBracket = 0x1A, kKeyRightBracket = 0x1B,
    kKeyReturn = 0x1C, kKeyLeftControl = 0x1D,
    kKeyA = 0x1E, kKeyS = 0x1F, kKeyD = 0x20, kKeyF = 0x21, kKeyG = 0x22, kKeyH = 0x23, kKeyJ = 0x24,
    kKeyK = 0x25, kKeyL = 0x26, kKeySemicolon = 0x27, kKeyApostrophe = 0x28, kKeyGrave = 0x29,
    kKeyLeftShift = 0x2A, kKeyBackslash = 0x2B,
    kKeyZ = 0x2C, kKeyX = 0x2D, kKeyC = 0x2E, kKeyV = 0x2F, kKeyB = 0x30, kKeyN = 0x31, kKeyM = 0x32,
    kKeyComma = 0x33, kKeyPeriod = 0x34, kKeySlash = 0x35, kKeyRightShift = 0x36,
    kKeyPadMultiply = 0x37, kKeyLeftAlt = 0x38, kKeySpace = 0x39, kKeyCapsLock = 0x3A,
    kKeyF1 = 0x3B, kKeyF2 = 0x3C, kKeyF3 = 0x3D, kKeyF4 = 0x3E, kKeyF5 = 0x3F, kKeyF6 = 0x40,
    kKeyF7 = 0x41, kKeyF8 = 0x42, kKeyF9 = 0x43, kKeyF10 = 0x44, kKeyNumLock = 0x45,
    kKeyScrollLock = 0x46, kKeyPad7 = 0x47, kKeyPad8 = 0x48, kKeyPad9 = 0x49, kKeyPadMinus = 0x4A,
    kKeyPad4 = 0x4B, kKeyPad5 = 0x4C, kKeyPad6 = 0x4D, kKeyPadPlus = 0x4E, kKeyPad1 = 0x4F,
    kKeyPad2 = 0x50, kKeyPad3 = 0x51, kKeyPad0 = 0x52, kKeyPadPeriod = 0x53, kKeyNonUsBackslash = 0x56,
    kKeyF11 = 0x57, kKeyF12 = 0x58, kKeyF13 = 0x64, kKeyF14 = 0x65, kKeyF15 = 0x66,
    kKeyKana = 0x70, kKeyRo = 0x73, kKeyConvert = 0x79, kKeyNoConvert = 0x7B, kKeyYen = 0x7D,
    kKeyPadEquals = 0x8D, kKeyPadEnter = 0x9C, kKeyRightControl = 0x9D, kKeyPadComma = 0xB3,
    kKeyPadDivide = 0xB5, kKeyPrintScreen = 0xB7, kKeyRightAlt = 0xB8, kKeyPause = 0xC5,
    kKeyHome = 0xC7, kKeyUp = 0xC8, kKeyPageUp = 0xC9, kKeyLeft = 0xCB, kKeyRight = 0xCD,
    kKeyEnd = 0xCF, kKeyDown = 0xD0, kKeyPageDown = 0xD1, kKeyInsert = 0xD2, kKeyDelete = 0xD3,
    kKeyLeftSuper = 0xDB, kKeyRightSuper = 0xDC, kKeyMenu = 0xDD,
};

// Mouse buttons, numbered as the system's virtual-key codes of the left and right buttons.
constexpr int kMouseLeft = 0x01;
constexpr int kMouseRight = 0x02;

// The key code of an SDL scancode (an SDL_Scancode value); 0 for a key that has no code.
int KeyCodeFromScancode(int scancode);

// Maps v from [fromMin, fromMax] onto [toMin, toMax], rounding to the nearest integer; v outside
// the source range is clamped to it. An empty source range gives toMin.
int ScaleAxis(int v, int fromMin, int fromMax, int toMin, int toMax);

struct KeyboardState {
    unsigned char keys[kKeyCount]; // kDown set for each key that is down
};

struct PadState {
    int x;                              // stick axes, in the range set on the device
    int y;
    unsigned char buttons[kPadButtons]; // kDown set for each button that is down
};

enum class Axis { kX, kY };

// The d-pad (a game controller's d-pad buttons, or a joystick's first hat): its directions as bits.
constexpr unsigned kDpadUp = 0x1;
constexpr unsigned kDpadDown = 0x2;
constexpr unsigned kDpadLeft = 0x4;
constexpr unsigned kDpadRight = 0x8;

// Folds the d-pad into the stick axes of a pad whose X axis reads in [xMin, xMax] and Y axis in
// [yMin, yMax] (Y grows downwards): a direction pressed puts its axis at full deflection that way,
// as the stick pushed to its end would, so either one steers. Where the d-pad and the stick point
// opposite ways on an axis the d-pad wins; an axis with neither (or both) of its d-pad directions
// pressed keeps the stick's value.
void ApplyDpad(unsigned dpad, int xMin, int xMax, int yMin, int yMax, PadState& state);

// A device opened from the input object. Acquire and Unacquire may be called in any state; both
// return 1 on success.
class Device {
public:
    virtual ~Device() = default;
    virtual int Acquire() = 0;
    virtual int Unacquire() = 0;
};

class Keyboard : public Device {
public:
    // Fills state with the keys down now; 0 and every key up when not acquired or not focused.
    virtual int GetState(KeyboardState& state) = 0;
};

class Pad : public Device {
public:
    // Sets the range an axis reports (0 ... 65535 until set); 0 when min > max.
    virtual int SetAxisRange(Axis axis, int min, int max) = 0;
    // Brings the device's state up to date before a read.
    virtual int Poll() = 0;
    // Fills state, the d-pad folded into the stick axes (ApplyDpad); 0 and everything centred and
    // up when not acquired, not focused or detached.
    virtual int GetState(PadState& state) = 0;
};

// What the enumeration reports of an attached pad; passed back to CreatePad.
struct PadInstance {
    int id = 0;
    std::string name;
};

// The input object. Devices it creates must be destroyed before it.
class Service {
public:
    virtual ~Service() = default;
    // The system keyboard; null on failure.
    virtual std::unique_ptr<Keyboard> CreateKeyboard() = 0;
    // Calls callback for each attached pad in attachment order while it returns true; 0 on failure.
    virtual int EnumPads(const std::function<bool(const PadInstance&)>& callback) = 0;
    // Opens an enumerated pad; null on failure.
    virtual std::unique_ptr<Pad> CreatePad(const PadInstance& instance) = 0;

    // The mouse, read from the system at any time (no device, no focus needed).
    virtual int IsMouseButtonDown(int button) = 0;  // kMouseLeft or kMouseRight
    virtual int AreMouseButtonsSwapped() = 0;        // the desktop swaps primary and secondary
    virtual void GetCursorPos(int& x, int& y) = 0;  // in the client coordinates of the window
};

// The real backend: starts SDL's game-controller subsystem (and with it joysticks and events) for
// its own lifetime. Null when that fails.
std::unique_ptr<Service> CreateSdlService();

// The test backend: a scripted world of one keyboard, attachable pads, a mouse and the focus.
// Services and devices made from it read its current values; it must outlive them.
class TestInput {
public:
    TestInput();
    ~TestInput();
    TestInput(const TestInput&) = delete;
    TestInput& operator=(const TestInput&) = delete;

    // A service over this world; null while FailService is set.
    std::unique_ptr<Service> CreateService();

    void SetKey(int code, bool down);
    void ReleaseAllKeys();
    void SetFocus(bool focused);

    // Attaches a pad at the end of the attachment order and returns its id (0, 1, 2, ...).
    int AttachPad(const std::string& name = "test pad");
    void DetachPad(int id);
    // Stick position on a -1000 ... 1000 scale; a device reports it in its own axis range.
    void SetPadAxes(int id, int x, int y);
    void SetPadButton(int id, int button, bool down);
    // The d-pad directions held, kDpadUp | kDpadLeft ... (0: none).
    void SetPadDpad(int id, unsigned directions);

    void SetMouseButton(int button, bool down);
    void SetMouseSwapped(bool swapped);
    void SetCursor(int x, int y);

    // Failure switches.
    void FailService(bool fail) { failService_ = fail; }
    void FailKeyboard(bool fail) { failKeyboard_ = fail; }
    void FailEnumeration(bool fail) { failEnumeration_ = fail; }
    void FailPad(int id, bool fail);

    // Every device operation in order: "acquire keyboard", "unacquire pad 1", "release keyboard",
    // "create pad 0", "range pad 0 x -1000 1000", ...
    const std::vector<std::string>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Devices created and not yet destroyed.
    int LiveDevices() const { return liveDevices_; }
    // Keyboard state reads so far, successful or not.
    int KeyboardReads() const { return keyboardReads_; }

private:
    struct PadSlot {
        std::string name;
        bool attached = true;
        bool fail = false;
        int x = 0;
        int y = 0;
        bool buttons[kPadButtons] = {};
        unsigned dpad = 0;
    };
    class TestService;
    class TestKeyboard;
    class TestPad;

    bool keys_[kKeyCount] = {};
    bool focused_ = true;
    std::vector<PadSlot> pads_;
    bool mouse_[3] = {};
    bool mouseSwapped_ = false;
    int cursorX_ = 0;
    int cursorY_ = 0;
    bool failService_ = false;
    bool failKeyboard_ = false;
    bool failEnumeration_ = false;
    std::vector<std::string> log_;
    int liveDevices_ = 0;
    int keyboardReads_ = 0;
};

} // namespace plat::input
