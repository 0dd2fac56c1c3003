/*
 * Builds the world the screen tests run in and takes it down again. SetUp moves into a temporary
 * folder, installs a test clock, a recording graphics system and a scripted window, then brings up
 * the engine's managers one after another; TearDown undoes this in reverse. In between, frames
 * come from the task manager, which reaches the device, scene and input through TestFrameHost and
 * calls a Script's step on each update. The image and sound writers put files under the temporary
 * folder, where relative names find them.
 */
#include "flow_fixture.h"

#include <cstdint>
#include <cstring>

#include "engine/io/archive.h"
#include "engine/io/file.h"
#include "engine/io/input.h"
#include "engine/io/sound.h"
#include "engine/render/device.h"
#include "engine/render/fade.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "game/flow/context.h"
#include "game/flow/game_over.h"
#include "game/flow/logo.h"
#include "game/flow/ranking.h"
#include "game/flow/title.h"
#include "platform/gfx/gfx.h"
#include "support/bmp.h"

namespace flowtest {

namespace pw = plat::window;

void TestFrameHost::DeviceBegin() { GetDevice()->Begin(); }
void TestFrameHost::SceneBegin() { GetScene()->Begin(); }
void TestFrameHost::InputPoll() { GetInput()->Poll(); }
void TestFrameHost::SceneRender() { GetScene()->Render(); }
void TestFrameHost::DevicePresent() { GetDevice()->Present(); }

DeviceState TestFrameHost::TestCooperativeLevel() { return lostFrames > 0 ? DeviceState::kNotReset : DeviceState::kOk; }

// Each refused reset uses up one lost frame. With lostFrames at 1, the first call returns 0 and
// leaves 0, after which TestCooperativeLevel reports kOk again and a reset reaches the real
// device.
int TestFrameHost::DeviceReset(int windowed) {
    if (lostFrames > 0) {
        --lostFrames;
        return 0;
    }
    return GetDevice()->Reset(windowed);
}

int TestFrameHost::IsWindowed() { return GetDevice()->IsWindowed(); }
pw::Window* TestFrameHost::GetHWND() { return GetDevice()->GetHWND(); }
int TestFrameHost::GetDeviceHeight() { return GetDevice()->GetHeight(); }

Script::Script(std::function<void(int)> step) : step_(std::move(step)) {
    GetTaskManager()->Register(this, 1000);
    GetTaskManager()->Sleep(this, 0); // takes part from the next frame step on
}

Script::~Script() { GetTaskManager()->Unregister(this); }

// The count goes up before the step runs, so the step sees 1 on its first call. An empty step is
// allowed and leaves just the counting and clearing.
void Script::Update() {
    ++frame;
    FlowTest::Rec()->ClearCalls();
    if (step_) step_(frame);
}

void FlowTest::SetUp() {
    testsupport::UseHeadlessSdl();
    // Comes before the managers start, because key.ini and the screens' files are named relative
    // to the working folder.
    cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    clockScope_ = std::make_unique<plat::clock::ScopedBackend>(&clock_);
    // Empties the message queue, so that a quit left over from an earlier test can't end this
    // one's first frame.
    pw::Message m;
    while (pw::PeekMessage(&m)) {
    }
    // Must be set before the device's Init, since Rec() relies on the device being a recording
    // one.
    plat::gfx::SetSystemFactory([] { return plat::gfx::CreateRecordingSystem(); });
    window_ = pw::Window::CreateScripted("flow test", 640, 480);
    ASSERT_NE(window_, nullptr);
    GetDevice()->SetDeviceWindow(window_.get());
    ASSERT_EQ(GetDevice()->Init(CDeviceMode{}), 1);
    ASSERT_EQ(GetScene()->Init(), 1);
    ASSERT_EQ(GetTextureManager()->Init(), 1);
    ASSERT_EQ(GetInput()->Init("key.ini", GetDevice()->GetHWND(), [this] { return input_.CreateService(); }), 1);
    ASSERT_EQ(GetFileManager()->Init(), 1);
    ASSERT_EQ(GetArchiveManager()->Init(), 1);
    ASSERT_EQ(GetSoundManager()->Init(), 1);
    ASSERT_EQ(GetTaskManager()->Init(), 1);
    GetTaskManager()->SetFrameRate(60);
    GetTaskManager()->SetFrameHost(&host_);
    ASSERT_EQ(GetFadeManager()->Init(), 1);
    ASSERT_EQ(GetContext()->Init(), 1);
    // The first frame step opens a frame; from then on every step runs one.
    GetTaskManager()->Frame();
}

// The frame host is detached before the task manager ends, and the window is released only after
// the device has let go of it.
void FlowTest::TearDown() {
    GetContext()->Term();
    GetFadeManager()->Term();
    GetTaskManager()->SetFrameHost(nullptr);
    GetTaskManager()->Term();
    GetSoundManager()->Term();
    GetArchiveManager()->Term();
    GetFileManager()->Term();
    GetInput()->Term();
    GetTextureManager()->Term();
    GetScene()->Term();
    GetDevice()->Term();
    GetDevice()->SetDeviceWindow(nullptr);
    plat::gfx::SetSystemFactory(nullptr);
    window_.reset();
    pw::Message m;
    while (pw::PeekMessage(&m)) {
    }
    clockScope_.reset();
    cwd_.reset();
}

void FlowTest::WriteImage(const std::string& name, int width, int height) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    dir_.Write(path, testsupport::PlainBmp24(width, height, 0x808080));
}

void FlowTest::WriteSound(const std::string& name) {
    // 16-bit mono PCM at 22050 Hz, a tenth of a second.
    constexpr int kSamples = 2205;
    // 44 header bytes plus 2205 samples of 2 bytes make 4454 bytes; the RIFF size field leaves out
    // its first 8 and holds 4446.
    std::vector<unsigned char> wav(44 + kSamples * 2, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        wav[at] = static_cast<unsigned char>(v);
        wav[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    std::memcpy(&wav[0], "RIFF", 4);
    put32(4, static_cast<uint32_t>(wav.size() - 8));
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 22050);
    // Bytes per second: 22050 samples of 2 bytes each.
    put32(28, 44100);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, kSamples * 2);
    // A square wave with a period of 50 samples, 25 high and 25 low, which gives 22050 / 50 = 441
    // Hz.
    for (int i = 0; i < kSamples; ++i) put16(44 + 2 * i, static_cast<uint16_t>((i % 50) < 25 ? 8000 : -8000));
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    dir_.Write(path, wav);
}

void FlowTest::WriteScreenFiles() {
    WriteImage(CLogo::kImage, 256, 128);
    WriteImage(CTitle::kTitleImage, 512, 128);
    for (int i = 0; i < CTitle::kLineCount; ++i) WriteImage(CTitle::GetLineImage(i), 32, 24);
    WriteImage(CTitle::kMenuImage, 256, 96);
    WriteImage(CTitle::kCursorImage, 256, 32);
    for (int i = 0; i < CGameOver::kBackgrounds; ++i) WriteImage(CGameOver::GetBackgroundImage(i), 64, 48);
    WriteImage(CGameOver::kPicture, 512, 128);
    WriteImage(CRanking::kSheet, 864, 160);
    WriteSound(CTitle::kChangeSound);
    WriteSound(CTitle::kDecideSound);
    WriteSound(CTitle::kTitleSound);
    WriteSound(CRanking::kDecideSound);
}

// Clearing before each frame means that after Step(3) the recording holds the third frame's calls
// alone. If the third frame returns 0, the result is 2.
int FlowTest::Step(int n) {
    for (int i = 0; i < n; ++i) {
        Rec()->ClearCalls();
        if (!GetTaskManager()->Frame()) return i;
    }
    return n;
}

void FlowTest::Quit() { pw::PostQuitMessage(0); }

plat::gfx::RecordingDevice* FlowTest::Rec() { return plat::gfx::AsRecording(GetDevice()->GetD3DDevice()); }

std::vector<plat::gfx::RecordedCall> FlowTest::Draws() {
    return Rec()->CallsOf(plat::gfx::CallKind::DrawPrimitiveUP);
}

} // namespace flowtest
