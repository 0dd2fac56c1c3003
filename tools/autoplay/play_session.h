#pragma once
// A scripted play with no display, no sound card and no real time: the engine services start on
// the platform layer's test backends (the recording graphics device, or OpenGL on a window the
// caller's SDL driver gives, the test input with four pads, a sound sink that mixes one frame's
// worth of samples per frame, a test clock, so that pacing never waits), the archive "data.pak"
// of the working directory is opened, and the game routine plays one game while the script drives
// pad 0 frame by frame (or
// any other pad source). Nothing here reads the clock, the environment or a configuration file:
// "key.ini" is not read (every logical button keeps its default source), nor is "record.dat" (the
// high-score table starts empty, so a cleared play always reaches the name entry); the result
// screen rewrites "record.dat" where the game would. Each play starts the shared random generator
// afresh, so one script plays alike in every session of a process.
//
// At the end of every frame the play's state is folded into a hash (play_state.h). A frame
// observer, if given, is told when each frame begins and when its drawing has been submitted.
#include <cstdint>
#include <memory>

#include "tools/autoplay/play_script.h"

namespace plat::window {
class Window;
}
class CArchive;

// Called by the session inside each frame step.
class IFrameObserver {
public:
    virtual ~IFrameObserver() = default;
    // Frame `frame` (counted from 0) is about to update: its input has been polled.
    virtual void FrameBegun(int frame) { (void)frame; }
    // The scene has drawn frame `frame`'s primitives on the device; the present follows.
    virtual void FrameSubmitted(int frame) { (void)frame; }
};

struct PlayResult {
    int64_t score = 0;  // player 0's score and clear bonus, as last seen in the play
    int frames = 0;     // frame steps run by the play, its fades and its closing screen
    int bossDead = 0;   // the boss was destroyed (the stage was cleared)
    int resultEnded = 0; // the result screen ran to its end
    int limitReached = 0; // the play was stopped at the script's frame limit
    uint64_t hash = 0;
};

class CPlaySession {
public:
    enum class Device { kRecording, kOpenGl };

    explicit CPlaySession(Device device = Device::kRecording);
    ~CPlaySession();
    CPlaySession(const CPlaySession&) = delete;
    CPlaySession& operator=(const CPlaySession&) = delete;

    // Starts the services and opens the archive; 1 on success, else 0 with what failed in
    // GetError (what did start is stopped again).
    int Start();
    // Stops the services in the reverse order of their start; nothing when not started.
    void Stop();

    // Plays one game with pad 0 driven by the source; the observer (may be null) sees every
    // frame.
    PlayResult Play(IPadSource* pads, IFrameObserver* observer = nullptr);

    const char* GetError() const { return error_; }

private:
    class Host;
    int StartServices();

    Device device_;
    const char* error_ = "";
    int started_ = 0;
    std::unique_ptr<Host> host_;
    std::unique_ptr<plat::window::Window> window_;
    CArchive* archive_ = nullptr;
};
