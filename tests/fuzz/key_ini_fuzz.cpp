// Fuzz target: the key configuration file, fed any text. The input is written as "key.ini" in a
// private folder and read by the input service at start, with one test pad attached.
//
// Whatever the file holds, the service starts, and every logical button's source is one of the
// twelve (stick up, down, left, right, pad buttons 0 to 7); a file with no "KEY=value" line at all
// leaves every button on its default (its own index). Polling then follows the sources: with every
// pad button down and the stick at rest exactly the buttons on a pad button are held, with the
// stick pushed up and left exactly those on stick up or left, pushed down and right those on stick
// down or right; the pads with no device and the mouse read nothing held. Stopping the service
// leaves no device open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/io/input.h"
#include "platform/input/input.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

namespace pi = plat::input;

void Check(bool condition) {
    if (!condition) std::abort();
}

enum class Source { StickUp, StickDown, StickLeft, StickRight, FirstPadButton };

// Polls one frame and checks which buttons of pad 0 are held: those whose source `follows` says.
template <class Follows>
void CheckFrame(CInput& input, Follows follows) {
    input.Poll();
    for (int b = 0; b < CInputPad::kButtons; ++b) {
        const int source = input.GetPad(0).button[b].source;
        Check(input.IsHeld(b, 0) == (follows(static_cast<Source>(source < 4 ? source : 4)) ? 1 : 0));
        for (int pad = 1; pad < CInput::kPads; ++pad) Check(input.IsHeld(b, pad) == 0);
    }
    Check(input.IsMouseHeld(0) == 0 && input.IsMouseHeld(1) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ScratchFolder folder;
    const std::string file = folder.Write("key.ini", data, size);

    pi::TestInput world;
    const int pad = world.AttachPad();
    CInput input;
    Check(input.Init(file, nullptr, [&world] { return world.CreateService(); }) == 1);
    Check(input.HasPadDevice(0) == 1);

    const bool hasAssignment = std::memchr(data, '=', size) != nullptr;
    for (int p = 0; p < CInput::kPads; ++p) {
        for (int b = 0; b < CInputPad::kButtons; ++b) {
            const int source = input.GetPad(p).button[b].source;
            Check(source >= 0 && source <= 11);
            if (!hasAssignment) Check(source == b);
        }
    }

    for (int k = 0; k < pi::kPadButtons; ++k) world.SetPadButton(pad, k, true);
    CheckFrame(input, [](Source s) { return s == Source::FirstPadButton; });

    for (int k = 0; k < pi::kPadButtons; ++k) world.SetPadButton(pad, k, false);
    world.SetPadAxes(pad, -1000, -1000);
    CheckFrame(input, [](Source s) { return s == Source::StickUp || s == Source::StickLeft; });

    world.SetPadAxes(pad, 1000, 1000);
    CheckFrame(input, [](Source s) { return s == Source::StickDown || s == Source::StickRight; });

    input.Term();
    Check(input.IsInitialized() == 0 && world.LiveDevices() == 0);
    return 0;
}
