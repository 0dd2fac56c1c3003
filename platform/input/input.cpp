/*
 * Maps stick values between ranges, folds a d-pad into them, and runs an input backend whose state
 * is set by hand. The setters write into one TestInput, and its service, keyboard and pads hold a
 * reference to it, so a change shows at the next read. Creating, acquiring, ranging and releasing
 * devices adds to a shared log. A keyboard or pad read succeeds only after Acquire and while the
 * focus is on, whereas the mouse needs neither.
 */
#include "platform/input/input.h"

#include <cstring>

namespace plat::input {

// Works on offsets from the two minimums, so toMin may be larger than toMax for a reversed axis.
// For example, 0 in [-1000, 1000] mapped onto [0, 65535] gives (65535000 + 1000) / 2000 = 32768.
int ScaleAxis(int v, int fromMin, int fromMax, int toMin, int toMax) {
    if (fromMax <= fromMin) return toMin;
    if (v < fromMin) v = fromMin;
    if (v > fromMax) v = fromMax;
    // 128-bit products: the spans of two full int ranges multiply to more than 64 bits.
    using Wide = __int128;
    const Wide span = static_cast<Wide>(fromMax) - fromMin;
    const Wide num = (static_cast<Wide>(v) - fromMin) * (static_cast<Wide>(toMax) - toMin);
    // Round to the nearest step, halves away from toMin (num is negative for a reversed target).
    const Wide offset = num >= 0 ? (num + span / 2) / span : -((-num + span / 2) / span);
    // The clamp on v keeps the offset within the target span, so the sum fits an int again.
    return static_cast<int>(toMin + offset);
}

namespace {
// One axis: the d-pad's negative and positive directions against the stick's value.
int DpadAxis(bool negative, bool positive, int min, int max, int stick) {
    if (negative == positive) return stick;
    return negative ? min : max;
}
} // namespace

// The state must already hold the stick's values, scaled to these same ranges, because they pass
// through on an axis the d-pad doesn't decide.
void ApplyDpad(unsigned dpad, int xMin, int xMax, int yMin, int yMax, PadState& state) {
    state.x = DpadAxis((dpad & kDpadLeft) != 0, (dpad & kDpadRight) != 0, xMin, xMax, state.x);
    state.y = DpadAxis((dpad & kDpadUp) != 0, (dpad & kDpadDown) != 0, yMin, yMax, state.y);
}

// ---------------------------------------------------------------------------------------------
// Test backend

namespace {
constexpr int kTestAxisMin = -1000;
constexpr int kTestAxisMax = 1000;
constexpr int kDefaultRangeMin = 0;
constexpr int kDefaultRangeMax = 65535;
} // namespace

class TestInput::TestKeyboard final : public Keyboard {
public:
    explicit TestKeyboard(TestInput& world) : world_(world) {
        ++world_.liveDevices_;
        world_.log_.push_back("create keyboard");
    }
    ~TestKeyboard() override {
        --world_.liveDevices_;
        world_.log_.push_back("release keyboard");
    }
    // Succeeds without the focus too; GetState tests the two conditions separately, so reads
    // resume when the focus returns without a second Acquire.
    int Acquire() override {
        acquired_ = true;
        world_.log_.push_back("acquire keyboard");
        return 1;
    }
    int Unacquire() override {
        acquired_ = false;
        world_.log_.push_back("unacquire keyboard");
        return 1;
    }
    int GetState(KeyboardState& state) override {
        ++world_.keyboardReads_;
        // Cleared before the early return, so a failed read leaves no stale keys in the caller's
        // state.
        std::memset(state.keys, 0, sizeof state.keys);
        if (!acquired_ || !world_.focused_) return 0;
        for (int i = 0; i < kKeyCount; ++i) {
            if (world_.keys_[i]) state.keys[i] = kDown;
        }
        return 1;
    }

private:
    TestInput& world_;
    bool acquired_ = false;
};

class TestInput::TestPad final : public Pad {
public:
    TestPad(TestInput& world, int id) : world_(world), id_(id) {
        ++world_.liveDevices_;
        world_.log_.push_back("create pad " + std::to_string(id_));
    }
    ~TestPad() override {
        --world_.liveDevices_;
        world_.log_.push_back("release pad " + std::to_string(id_));
    }
    int Acquire() override {
        acquired_ = true;
        world_.log_.push_back("acquire pad " + std::to_string(id_));
        return 1;
    }
    int Unacquire() override {
        acquired_ = false;
        world_.log_.push_back("unacquire pad " + std::to_string(id_));
        return 1;
    }
    // The request is logged before it is checked, so a refused range still appears in the log
    // while the earlier one stays in force. Equal limits are accepted and pin the axis to that
    // value.
    int SetAxisRange(Axis axis, int min, int max) override {
        world_.log_.push_back("range pad " + std::to_string(id_) + (axis == Axis::kX ? " x " : " y ") +
                              std::to_string(min) + " " + std::to_string(max));
        if (min > max) return 0;
        Range& r = axis == Axis::kX ? x_ : y_;
        r.min = min;
        r.max = max;
        return 1;
    }
    int Poll() override { return Slot().attached ? 1 : 0; }
    int GetState(PadState& state) override {
        const PadSlot& slot = Slot();
        // Centre values go in first and are what a failed read leaves behind: 32768 with the
        // default range, 0 with -1000 to 1000.
        state.x = ScaleAxis(0, kTestAxisMin, kTestAxisMax, x_.min, x_.max);
        state.y = ScaleAxis(0, kTestAxisMin, kTestAxisMax, y_.min, y_.max);
        std::memset(state.buttons, 0, sizeof state.buttons);
        if (!acquired_ || !world_.focused_ || !slot.attached) return 0;
        state.x = ScaleAxis(slot.x, kTestAxisMin, kTestAxisMax, x_.min, x_.max);
        state.y = ScaleAxis(slot.y, kTestAxisMin, kTestAxisMax, y_.min, y_.max);
        for (int b = 0; b < kPadButtons; ++b) {
            if (slot.buttons[b]) state.buttons[b] = kDown;
        }
        // Comes after the scaling, since it overrides the stick: with left held and the stick at
        // 1000, x ends at x_.min.
        ApplyDpad(slot.dpad, x_.min, x_.max, y_.min, y_.max, state);
        return 1;
    }

private:
    struct Range {
        int min = kDefaultRangeMin;
        int max = kDefaultRangeMax;
    };
    // Looked up by index at each use, because attaching another pad can reallocate the vector and
    // would leave a stored pointer dangling.
    const PadSlot& Slot() const { return world_.pads_[static_cast<size_t>(id_)]; }

    TestInput& world_;
    int id_;
    bool acquired_ = false;
    Range x_;
    Range y_;
};

class TestInput::TestService final : public Service {
public:
    explicit TestService(TestInput& world) : world_(world) {}
    std::unique_ptr<Keyboard> CreateKeyboard() override {
        if (world_.failKeyboard_) return nullptr;
        return std::make_unique<TestKeyboard>(world_);
    }
    int EnumPads(const std::function<bool(const PadInstance&)>& callback) override {
        if (world_.failEnumeration_) return 0;
        for (size_t i = 0; i < world_.pads_.size(); ++i) {
            // Detached pads keep their slot, so ids can have gaps: with pad 1 detached, the
            // callback sees 0 and then 2.
            if (!world_.pads_[i].attached) continue;
            PadInstance instance;
            instance.id = static_cast<int>(i);
            instance.name = world_.pads_[i].name;
            // Stopping early at the callback's request still counts as success.
            if (!callback(instance)) break;
        }
        return 1;
    }
    std::unique_ptr<Pad> CreatePad(const PadInstance& instance) override {
        // This check lets TestPad index its slot without one of its own, as slots are never
        // removed.
        if (instance.id < 0 || static_cast<size_t>(instance.id) >= world_.pads_.size()) return nullptr;
        const PadSlot& slot = world_.pads_[static_cast<size_t>(instance.id)];
        if (slot.fail || !slot.attached) return nullptr;
        return std::make_unique<TestPad>(world_, instance.id);
    }
    int IsMouseButtonDown(int button) override {
        // The button number indexes mouse_ directly, so it is tested first.
        return (button == kMouseLeft || button == kMouseRight) && world_.mouse_[button] ? 1 : 0;
    }
    int AreMouseButtonsSwapped() override { return world_.mouseSwapped_ ? 1 : 0; }
    void GetCursorPos(int& x, int& y) override {
        x = world_.cursorX_;
        y = world_.cursorY_;
    }

private:
    TestInput& world_;
};

TestInput::TestInput() = default;
TestInput::~TestInput() = default;

std::unique_ptr<Service> TestInput::CreateService() {
    if (failService_) return nullptr;
    return std::make_unique<TestService>(*this);
}

void TestInput::SetKey(int code, bool down) {
    if (code >= 0 && code < kKeyCount) keys_[code] = down;
}

void TestInput::ReleaseAllKeys() {
    for (bool& k : keys_) k = false;
}

void TestInput::SetFocus(bool focused) { focused_ = focused; }

// The new slot's index is the id, and it stays valid after a detach.
int TestInput::AttachPad(const std::string& name) {
    PadSlot slot;
    slot.name = name;
    pads_.push_back(slot);
    return static_cast<int>(pads_.size()) - 1;
}

// A device already open on this pad stays alive, but its Poll and GetState return 0 from now on.
void TestInput::DetachPad(int id) {
    if (id >= 0 && static_cast<size_t>(id) < pads_.size()) pads_[static_cast<size_t>(id)].attached = false;
}

// Values are stored unclamped; ScaleAxis limits them to -1000 to 1000 when the pad is read.
void TestInput::SetPadAxes(int id, int x, int y) {
    if (id < 0 || static_cast<size_t>(id) >= pads_.size()) return;
    pads_[static_cast<size_t>(id)].x = x;
    pads_[static_cast<size_t>(id)].y = y;
}

void TestInput::SetPadButton(int id, int button, bool down) {
    if (id < 0 || static_cast<size_t>(id) >= pads_.size() || button < 0 || button >= kPadButtons) return;
    pads_[static_cast<size_t>(id)].buttons[button] = down;
}

void TestInput::SetPadDpad(int id, unsigned directions) {
    if (id >= 0 && static_cast<size_t>(id) < pads_.size()) pads_[static_cast<size_t>(id)].dpad = directions;
}

void TestInput::SetMouseButton(int button, bool down) {
    if (button == kMouseLeft || button == kMouseRight) mouse_[button] = down;
}

void TestInput::SetMouseSwapped(bool swapped) { mouseSwapped_ = swapped; }

void TestInput::SetCursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
}

// Only CreatePad looks at this switch, so the pad is still enumerated and devices already open
// keep working.
void TestInput::FailPad(int id, bool fail) {
    if (id >= 0 && static_cast<size_t>(id) < pads_.size()) pads_[static_cast<size_t>(id)].fail = fail;
}

} // namespace plat::input
