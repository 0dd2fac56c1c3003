// The frame host's frame-rate text: the frame step's line is drawn at the next present, straight
// onto the back buffer from a glyph atlas, one quad per visible character, with every state it
// changed put back; nothing is made with the text off; the atlas goes with the device.
#include "app/frame_host.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/render/device.h"
#include "engine/render/font.h"
#include "engine/render/prim_geometry.h"
#include "engine/render/primitive.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/support.h"

namespace {

namespace gfx = plat::gfx;
using gfx::CallKind;

constexpr int kTextX = 50;
constexpr int kTextY = 480 - 50;

// A task that takes 7 ms of (test) time in its update and queues one line into the scene.
class PictureTask final : public ITask {
public:
    explicit PictureTask(plat::clock::TestClock* clock) : clock_(clock) {}
    void Update() override { clock_->Advance(7); }
    void Draw() override {
        CLine2D* line = GetScene()->CreateLine2D(0.5f);
        if (!line) return;
        const CColor red(0xFFFF0000u);
        const D3DXVECTOR3 a(10.0f, 10.0f, 0.5f), b(100.0f, 10.0f, 0.5f);
        line->AddVertex(&a, &red);
        line->AddVertex(&b, &red);
    }

private:
    plat::clock::TestClock* clock_;
};

std::vector<CVertexUV2D> VerticesOf(const gfx::RecordedCall& call) {
    std::vector<CVertexUV2D> v(call.bytes.size() / sizeof(CVertexUV2D));
    if (!v.empty()) std::memcpy(v.data(), call.bytes.data(), v.size() * sizeof(CVertexUV2D));
    return v;
}

gfx::Texture* AtlasTexture(IFont* font) {
    auto* record = dynamic_cast<CTextureRecord*>(font);
    return record ? record->GetD3DTexture() : nullptr;
}

// The one device on the recording backend and a scripted window, the scene and the texture
// manager started, and the scheduler stepping frames through a frame host of its own.
class FpsTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessSdl();
        gfx::SetSystemFactory([] { return gfx::CreateRecordingSystem(); });
        window_ = plat::window::Window::CreateScripted("frame host test", 640, 480);
        ASSERT_NE(window_, nullptr);
        ASSERT_EQ(GetDevice()->Init(CDeviceMode{}), 1);
        ASSERT_EQ(GetTextureManager()->Init(), 1);
        ASSERT_EQ(GetScene()->Init(), 1);
        ASSERT_EQ(tasks_->Init(), 1);
        tasks_->SetFrameHost(&host_);
        tasks_->Register(&picture_, 0);
        tasks_->Sleep(&picture_, 0); // takes part from the first frame on
    }

    void TearDown() override {
        tasks_->Unregister(&picture_);
        tasks_->SetFrameHost(nullptr);
        tasks_->Term();
        host_.Release();
        GetScene()->Term();
        GetTextureManager()->Term();
        GetDevice()->Term();
        gfx::SetSystemFactory(nullptr);
    }

    static gfx::RecordingDevice* Rec() { return gfx::AsRecording(GetDevice()->GetD3DDevice()); }

    // The calls recorded between the (n-1)-th and the n-th present (n from 1).
    static std::vector<gfx::RecordedCall> CallsBeforePresent(int n) {
        std::vector<gfx::RecordedCall> out;
        int presents = 0;
        for (const gfx::RecordedCall& call : Rec()->Calls()) {
            if (call.kind == CallKind::Present) {
                if (++presents == n) return out;
                out.clear();
                continue;
            }
            out.push_back(call);
        }
        ADD_FAILURE() << "fewer than " << n << " presents";
        return {};
    }

    // The draws among `calls` that used the atlas.
    std::vector<gfx::RecordedCall> TextDraws(const std::vector<gfx::RecordedCall>& calls) const {
        std::vector<gfx::RecordedCall> out;
        gfx::Texture* atlas = AtlasTexture(host_.GetFpsFont());
        for (const gfx::RecordedCall& call : calls) {
            if (call.kind == CallKind::DrawPrimitiveUP && atlas && call.state.texture == atlas) out.push_back(call);
        }
        return out;
    }

    // Checks that `call` draws `text` at (x, y): one quad per character the atlas holds, each in its
    // cell along one row, white, sampling that character's cell of the atlas.
    void ExpectLine(const gfx::RecordedCall& call, const std::string& text, int x, int y) const {
        auto* font = dynamic_cast<CFont*>(host_.GetFpsFont());
        ASSERT_NE(font, nullptr);
        const CSize cell = font->GetCellSize();
        ASSERT_GT(cell.x, 0);
        EXPECT_EQ(cell.y, CAppFrameHost::kFpsHeight);
        const std::vector<CVertexUV2D> v = VerticesOf(call);
        EXPECT_EQ(call.a, static_cast<uint32_t>(gfx::PrimitiveType::TriangleList));
        EXPECT_EQ(call.b * 3, v.size());
        EXPECT_EQ(call.state.fvf, CVertexUV2D::kFvf);
        size_t quad = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            CRect src;
            if (text[i] == ' ' || !font->GetGlyphRect(text[i], src)) continue;
            SCOPED_TRACE("character " + std::to_string(i) + " '" + text[i] + "'");
            ASSERT_LE((quad + 1) * 6, v.size());
            const float left = static_cast<float>(x + static_cast<int>(i) * cell.x);
            const float top = static_cast<float>(y);
            const CVertexUV2D* q = &v[quad * 6];
            const float xs[6] = {left, left + cell.x, left, left + cell.x, left, left + cell.x};
            const float ys[6] = {top, top, top + cell.y, top, top + cell.y, top + cell.y};
            const float us[6] = {font->GetU(src.left), font->GetU(src.right), font->GetU(src.left),
                                 font->GetU(src.right), font->GetU(src.left), font->GetU(src.right)};
            const float vs[6] = {font->GetV(src.top), font->GetV(src.top), font->GetV(src.bottom),
                                 font->GetV(src.top), font->GetV(src.bottom), font->GetV(src.bottom)};
            for (int k = 0; k < 6; ++k) {
                EXPECT_FLOAT_EQ(q[k].x, xs[k]) << "vertex " << k;
                EXPECT_FLOAT_EQ(q[k].y, ys[k]) << "vertex " << k;
                EXPECT_FLOAT_EQ(q[k].u, us[k]) << "vertex " << k;
                EXPECT_FLOAT_EQ(q[k].v, vs[k]) << "vertex " << k;
                EXPECT_FLOAT_EQ(q[k].rhw, 1.0f);
                EXPECT_EQ(q[k].color, 0xFFFFFFFFu);
            }
            ++quad;
        }
        EXPECT_EQ(quad * 6, v.size()) << "quads beyond the visible characters";
    }

    plat::clock::TestClock clock_{5000};
    plat::clock::ScopedBackend clockScope_{&clock_};
    std::unique_ptr<plat::window::Window> window_;
    CAppFrameHost host_;
    CTaskManager* tasks_ = GetTaskManager();
    PictureTask picture_{&clock_};
};

TEST_F(FpsTextTest, WindowAndModeQuestionsGoToTheDevice) {
    EXPECT_EQ(host_.GetHWND(), GetDevice()->GetHWND());
    EXPECT_EQ(host_.GetHWND(), window_.get());
    EXPECT_EQ(host_.IsWindowed(), 1);
    EXPECT_EQ(host_.GetDeviceHeight(), 480);
    EXPECT_EQ(host_.DeviceReset(0), 1);
    EXPECT_EQ(GetDevice()->IsWindowed(), 0);
    EXPECT_EQ(host_.IsWindowed(), 0);
    EXPECT_FALSE(window_->IsFullScreen()) << "the window itself is the device's to switch";
    EXPECT_EQ(host_.DeviceReset(1), 1);
    EXPECT_EQ(host_.IsWindowed(), 1);
    GetDevice()->GetD3DDevice()->FailResets(1);
    EXPECT_EQ(host_.DeviceReset(0), 0);
    EXPECT_EQ(host_.IsWindowed(), 1);
}

TEST_F(FpsTextTest, TheLineOfAFrameIsDrawnOverTheNextFrameBeforeItsPresent) {
    tasks_->SetShowFps(1);
    ASSERT_EQ(tasks_->Frame(), 1); // opens the first frame
    ASSERT_EQ(tasks_->Frame(), 1); // first frame: presented, then its line is kept
    ASSERT_EQ(Rec()->Count(CallKind::Present), 1);
    EXPECT_EQ(host_.GetFpsFont(), nullptr) << "made only when a line is drawn";
    const gfx::StateSnapshot before = Rec()->State();
    ASSERT_EQ(tasks_->Frame(), 1); // second frame: its picture, then the first frame's line
    ASSERT_EQ(Rec()->Count(CallKind::Present), 2);

    // The first present shows no text, the second shows the line of the first frame: 7 ms spent,
    // no second measured yet.
    EXPECT_TRUE(TextDraws(CallsBeforePresent(1)).empty());
    const std::vector<gfx::RecordedCall> calls = CallsBeforePresent(2);
    const std::vector<gfx::RecordedCall> text = TextDraws(calls);
    ASSERT_EQ(text.size(), 1u);
    ExpectLine(text[0], "fps =  0, tpf =  7", kTextX, kTextY);
    EXPECT_EQ(text[0].b, 11u * 2) << "eleven visible characters, two triangles each";
    EXPECT_EQ(text[0].state.Rs(gfx::RenderState::ZEnable), 0u) << "on top of the picture";
    EXPECT_EQ(text[0].state.Rs(gfx::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(text[0].state.Rs(gfx::RenderState::SrcBlend), gfx::kBlendSrcAlpha);
    EXPECT_EQ(text[0].state.Rs(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha);
    EXPECT_EQ(text[0].state.Tss(gfx::TextureStageState::ColorOp), gfx::kTopModulate);
    EXPECT_EQ(text[0].state.Tss(gfx::TextureStageState::AlphaOp), gfx::kTopModulate);

    // Outside the scene: after the scene's own pass and its picture, in a pass of its own, last.
    size_t sceneEnd = calls.size(), textAt = calls.size(), lineAt = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == CallKind::EndScene && sceneEnd == calls.size()) sceneEnd = i;
        if (calls[i].kind == CallKind::DrawPrimitiveUP && calls[i].state.fvf == CVertex2D::kFvf) lineAt = i;
        if (calls[i].kind == CallKind::DrawPrimitiveUP && calls[i].state.texture == AtlasTexture(host_.GetFpsFont()))
            textAt = i;
    }
    ASSERT_LT(lineAt, sceneEnd);
    ASSERT_LT(sceneEnd, textAt);
    ASSERT_GE(textAt, 1u);
    EXPECT_EQ(calls[textAt - 1].kind, CallKind::SetTexture);
    int draws = 0, scenes = 0;
    for (size_t i = sceneEnd + 1; i < calls.size(); ++i) {
        draws += calls[i].kind == CallKind::DrawPrimitiveUP;
        scenes += calls[i].kind == CallKind::BeginScene;
    }
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(scenes, 1);
    EXPECT_EQ(calls.back().kind, CallKind::EndScene);

    // Every state the text changed is as the frame left it.
    const gfx::StateSnapshot& after = Rec()->State();
    EXPECT_EQ(std::memcmp(after.renderStates, before.renderStates, sizeof before.renderStates), 0);
    EXPECT_EQ(std::memcmp(after.stageStates, before.stageStates, sizeof before.stageStates), 0);
    EXPECT_EQ(after.fvf, before.fvf);
    EXPECT_EQ(after.texture, before.texture);

    // One atlas serves every frame.
    IFont* atlas = host_.GetFpsFont();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tasks_->Frame(), 1);
    EXPECT_EQ(host_.GetFpsFont(), atlas);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 1);
    EXPECT_EQ(Rec()->LiveTextures(), 1);
    EXPECT_EQ(TextDraws(CallsBeforePresent(5)).size(), 1u);
}

TEST_F(FpsTextTest, WithTheTextOffNothingIsMadeOrDrawn) {
    tasks_->SetShowFps(0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(tasks_->Frame(), 1);
    ASSERT_EQ(Rec()->Count(CallKind::Present), 3);
    EXPECT_EQ(host_.GetFpsFont(), nullptr);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
    EXPECT_EQ(Rec()->LiveTextures(), 0);
    // The picture's three lines are the only draws, and nothing but the scene opens a pass.
    EXPECT_EQ(Rec()->Count(CallKind::DrawPrimitiveUP), 3);
    EXPECT_EQ(Rec()->Count(CallKind::BeginScene), 3);
    EXPECT_EQ(Rec()->Count(CallKind::SetTexture), Rec()->Count(CallKind::DrawPrimitiveUP));
}

TEST_F(FpsTextTest, TurningTheTextOffStopsItAfterTheLastKeptLine) {
    tasks_->SetShowFps(1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tasks_->Frame(), 1);
    tasks_->SetShowFps(0);
    ASSERT_EQ(tasks_->Frame(), 1); // shows the line kept before the flag went off
    ASSERT_EQ(tasks_->Frame(), 1);
    ASSERT_EQ(Rec()->Count(CallKind::Present), 4);
    EXPECT_EQ(TextDraws(CallsBeforePresent(3)).size(), 1u);
    EXPECT_TRUE(TextDraws(CallsBeforePresent(4)).empty());
}

TEST_F(FpsTextTest, ReleaseGivesTheAtlasBackAndALaterLineMakesANewOne) {
    tasks_->SetShowFps(1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tasks_->Frame(), 1);
    ASSERT_NE(host_.GetFpsFont(), nullptr);
    ASSERT_EQ(GetTextureManager()->GetTextureCount(), 1);
    ASSERT_EQ(Rec()->LiveTextures(), 1);

    host_.Release();
    EXPECT_EQ(host_.GetFpsFont(), nullptr);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
    EXPECT_EQ(Rec()->LiveTextures(), 0);
    host_.Release(); // twice is harmless
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);

    // The line kept before the release is dropped; the next one is drawn from a new atlas.
    Rec()->ClearCalls();
    ASSERT_EQ(tasks_->Frame(), 1);
    EXPECT_EQ(Rec()->Count(CallKind::DrawPrimitiveUP), 1) << "the picture alone";
    EXPECT_EQ(host_.GetFpsFont(), nullptr);
    ASSERT_EQ(tasks_->Frame(), 1);
    ASSERT_NE(host_.GetFpsFont(), nullptr);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 1);
    EXPECT_EQ(TextDraws(Rec()->Calls()).size(), 1u);
}

TEST_F(FpsTextTest, TheAtlasGoesWhenTheDeviceEnds) {
    tasks_->SetShowFps(1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tasks_->Frame(), 1);
    ASSERT_EQ(GetTextureManager()->GetTextureCount(), 1);

    // Without a started device nothing is lost or presented, and the atlas made on the old one
    // is given back.
    GetDevice()->Term();
    EXPECT_EQ(host_.TestCooperativeLevel(), DeviceState::kOk);
    host_.DevicePresent();
    EXPECT_EQ(host_.GetFpsFont(), nullptr);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);

    // On a device started again, a new atlas is made on it and drawn.
    ASSERT_EQ(GetDevice()->Init(CDeviceMode{}), 1);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(tasks_->Frame(), 1);
    ASSERT_NE(host_.GetFpsFont(), nullptr);
    EXPECT_EQ(Rec()->LiveTextures(), 1);
    EXPECT_EQ(TextDraws(Rec()->Calls()).size(), 1u);
}

TEST_F(FpsTextTest, AnAtlasOfAReplacedDeviceIsNotDrawnButMadeAgain) {
    tasks_->SetShowFps(1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tasks_->Frame(), 1);
    IFont* old = host_.GetFpsFont();
    ASSERT_NE(old, nullptr);

    // The device ends and starts again with no frame step between: the kept atlas belongs to the
    // device that went.
    GetDevice()->Term();
    ASSERT_EQ(GetDevice()->Init(CDeviceMode{}), 1);
    ASSERT_EQ(tasks_->Frame(), 1);
    EXPECT_EQ(Rec()->Count(CallKind::DrawPrimitiveUP), 1) << "the picture alone, no untextured quads";
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0) << "the old atlas is given back";
    ASSERT_EQ(tasks_->Frame(), 1);
    ASSERT_NE(host_.GetFpsFont(), nullptr);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 1);
    EXPECT_EQ(Rec()->LiveTextures(), 1);
    EXPECT_EQ(TextDraws(Rec()->Calls()).size(), 1u);
}

// Lines handed to the host directly: one quad per character the atlas holds, none for spaces or
// characters it lacks, and no pass at all when nothing would be drawn.
TEST_F(FpsTextTest, OneQuadPerVisibleCharacter) {
    struct Case {
        const char* text;
        int x, y;
        unsigned quads;
    };
    const Case cases[] = {
        {"fps = 60, tpf = 16", 50, 430, 13},
        {"fps = 123, tpf = -4", 0, 0, 14},
        {"  ,  ", 300, 200, 1},
        {"x?", 10, 10, 0},
        {"   ", 10, 10, 0},
        {"", 10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Rec()->ClearCalls();
        host_.DrawFpsText(c.x, c.y, c.text);
        host_.DevicePresent();
        const std::vector<gfx::RecordedCall> calls = CallsBeforePresent(1);
        const std::vector<gfx::RecordedCall> text = TextDraws(calls);
        if (c.quads == 0) {
            EXPECT_TRUE(text.empty());
            EXPECT_EQ(Rec()->Count(CallKind::BeginScene), 0);
            continue;
        }
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0].b, c.quads * 2);
        ExpectLine(text[0], c.text, c.x, c.y);
    }
    // A present with no new line draws nothing.
    Rec()->ClearCalls();
    host_.DevicePresent();
    EXPECT_EQ(Rec()->Count(CallKind::DrawPrimitiveUP), 0);
    EXPECT_EQ(Rec()->Count(CallKind::Present), 1);
}

// The line on the OpenGL backend: white ink from (50, 430) on, over a black frame, and nothing
// anywhere else.
class FpsTextGl : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessSdl();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The driver stays loaded to the end of the process, so that the leak check at exit can
        // still name its allocations.
        ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
        window_ = plat::window::Window::Create("frame host gl test", 640, 480);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        window_->Show();
        gfx::SetSystemFactory(nullptr);
        GetDevice()->SetDeviceWindow(window_.get());
        ASSERT_EQ(GetDevice()->Init(CDeviceMode{}), 1);
        ASSERT_EQ(GetTextureManager()->Init(), 1);
        ASSERT_EQ(GetScene()->Init(), 1);
    }
    void TearDown() override {
        host_.Release();
        GetScene()->Term();
        GetTextureManager()->Term();
        GetDevice()->Term();
        GetDevice()->SetDeviceWindow(nullptr);
        window_.reset();
    }

    // The last presented frame, 0xRRGGBB per pixel, top row first.
    static void ReadPresented(std::vector<uint32_t>* pixels, int* w, int* h) {
        CSize size;
        gfx::Texture* shot = nullptr;
        const int copied = CopyRenderTarget(&size, &shot);
        ASSERT_NE(shot, nullptr);
        gfx::SurfaceDesc desc;
        gfx::LockedRect locked;
        const bool readable = copied == 1 && gfx::Succeeded(shot->GetLevelDesc(0, &desc)) &&
                              (desc.format == gfx::Format::X8R8G8B8 || desc.format == gfx::Format::A8R8G8B8) &&
                              gfx::Succeeded(shot->LockRect(0, &locked, nullptr, 0));
        if (readable) {
            *w = size.x;
            *h = size.y;
            pixels->assign(static_cast<size_t>(size.x) * size.y, 0);
            for (int y = 0; y < size.y; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(locked.bits) +
                                                                    static_cast<ptrdiff_t>(y) * locked.pitch);
                for (int x = 0; x < size.x; ++x) (*pixels)[static_cast<size_t>(y) * size.x + x] = row[x] & 0xFFFFFFu;
            }
            shot->UnlockRect(0);
        }
        shot->Release();
        ASSERT_TRUE(readable);
    }

    std::unique_ptr<plat::window::Window> window_;
    CAppFrameHost host_;
};

TEST_F(FpsTextGl, WhiteInkFromTheTextsCornerAndNothingElsewhere) {
    host_.DrawFpsText(kTextX, kTextY, "fps = 60, tpf = 16");
    host_.SceneRender(); // a black frame
    host_.DevicePresent();
    auto* font = dynamic_cast<CFont*>(host_.GetFpsFont());
    ASSERT_NE(font, nullptr);
    const CSize cell = font->GetCellSize();

    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(ReadPresented(&pixels, &w, &h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    int firstCell = 0, line = 0, elsewhere = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = pixels[static_cast<size_t>(y) * w + x];
            const bool inLine = x >= kTextX && x < kTextX + 18 * cell.x && y >= kTextY && y < kTextY + cell.y;
            if (inLine && rgb == 0xFFFFFFu) ++line;
            if (inLine && rgb == 0xFFFFFFu && x < kTextX + cell.x) ++firstCell;
            if (!inLine && rgb != 0) ++elsewhere;
        }
    }
    EXPECT_GT(firstCell, 5) << "the 'f' in white at the line's corner";
    EXPECT_GT(line, 60) << "white ink along the line";
    EXPECT_EQ(elsewhere, 0) << "nothing outside the line";
}

} // namespace
