// The sound object that CDevice creates with the graphics device and releases before it.
#include "engine/render/device.h"
#include "platform/audio/audio.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

namespace gfx = plat::gfx;
namespace audio = plat::audio;

// Pairs the recording graphics system with the sound backend under test, so Init runs without a
// display. Each test chooses the sound factory, or leaves the default, before it calls Init.
class DeviceSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessSdl();
        window_ = plat::window::Window::CreateScripted("device sound test", 640, 480);
        ASSERT_NE(window_, nullptr);
        gfx::SetSystemFactory([]() -> std::unique_ptr<gfx::System> {
            return gfx::CreateRecordingSystem(gfx::DefaultCapabilities());
        });
    }

    // Term comes first, while the window and both factories are still in place. The device is
    // shared by the whole process, so anything left set here would reach the next test.
    void TearDown() override {
        device_.Term();
        gfx::SetSystemFactory(nullptr);
        audio::SetDeviceFactory(nullptr);
    }

    // Declared before clockScope_, which is given its address and must be destroyed first.
    plat::clock::TestClock clock_;
    plat::clock::ScopedBackend clockScope_{&clock_};
    std::unique_ptr<plat::window::Window> window_;
    CDevice& device_ = *GetDevice();
};

} // namespace

TEST_F(DeviceSoundTest, TheSoundObjectLivesFromInitToTerm) {
    EXPECT_EQ(device_.GetDirectSound(), nullptr);
    ASSERT_EQ(device_.Init(CDeviceMode{}), 1);
    audio::Device* sound = device_.GetDirectSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_NE(sound->GetSink(), audio::Sink::Test);   // the real backend: a device or the null sink
    EXPECT_EQ(audio::GetOutput(), sound);             // what the sounds play through
    device_.Term();
    EXPECT_EQ(device_.GetDirectSound(), nullptr);
    EXPECT_EQ(audio::GetOutput(), nullptr);
}

TEST_F(DeviceSoundTest, AFactoryRoutesTheSoundObjectToATestSink) {
    audio::SetDeviceFactory([] { return audio::Device::OpenTest(8000); });
    ASSERT_EQ(device_.Init(CDeviceMode{}), 1);
    ASSERT_NE(device_.GetDirectSound(), nullptr);
    EXPECT_EQ(device_.GetDirectSound()->GetSink(), audio::Sink::Test);
    EXPECT_TRUE(device_.GetDirectSound()->Advance(10));
}

// The factory returns null, which has to undo the graphics device that Init made before it asked
// for sound.
TEST_F(DeviceSoundTest, NoMixerAtAllFailsInitAndClearsTheDevice) {
    audio::SetDeviceFactory([] { return std::unique_ptr<audio::Device>(); });
    EXPECT_EQ(device_.Init(CDeviceMode{}), 0);
    EXPECT_EQ(device_.GetDirectSound(), nullptr);
    EXPECT_EQ(device_.GetD3DDevice(), nullptr);
    EXPECT_EQ(clock_.OpenPeriods(), 0);   // the timer resolution is given back too
}

// A counter in the factory shows the order: a failed graphics start must not have called it at
// all.
TEST_F(DeviceSoundTest, TheSoundObjectIsMadeOnlyOnceTheGraphicsDeviceExists) {
    int made = 0;
    // The lambda refers to a local variable; TearDown removes the factory before another test
    // could call it.
    audio::SetDeviceFactory([&made] {
        ++made;
        return audio::Device::OpenTest(8000);
    });
    // Neither hardware nor software vertex processing: no graphics device, so no sound object.
    gfx::SetSystemFactory([]() -> std::unique_ptr<gfx::System> {
        auto caps = gfx::DefaultCapabilities();
        caps.hardwareVertexProcessing = false;
        caps.softwareVertexProcessing = false;
        return gfx::CreateRecordingSystem(caps);
    });
    EXPECT_EQ(device_.Init(CDeviceMode{}), 0);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(audio::GetOutput(), nullptr);
    gfx::SetSystemFactory([]() -> std::unique_ptr<gfx::System> {
        return gfx::CreateRecordingSystem(gfx::DefaultCapabilities());
    });
    // A second Init works after the failed one, and the total of one call also shows that sound is
    // made once for each successful start.
    ASSERT_EQ(device_.Init(CDeviceMode{}), 1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(audio::GetOutput(), device_.GetDirectSound());
}
