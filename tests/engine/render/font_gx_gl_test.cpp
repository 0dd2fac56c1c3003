// Pixel tests of the text task on the OpenGL device (SDL's offscreen driver): Japanese and ASCII
// text made into atlases from the system fonts, laid out by CFontGx, queued in the scene, rendered
// and read back; ink must lie inside the characters' cells and nowhere else.
#include "engine/render/font_gx.h"

#include "engine/core/task.h"
#include "engine/render/device.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/gfx/gfx.h"
#include "platform/window/window.h"
#include "support/render_fixture.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using testsupport::RenderService;

const char kKanji[] = "\x8A\xBF\x8E\x9A";  // 漢字
const char kKana[] = "\x82\xA0\x82\xA2";   // あい
const char kSquare[] = "\x81\xA1";         // ■, solid inside

class FontGxPixelTest : public testsupport::GlPixelTest {
protected:
    FontGxPixelTest()
        : GlPixelTest(testsupport::RenderOptions("text task pixel test", {RenderService::kScene, RenderService::kTasks,
                                                                          RenderService::kTextures})
                          .StopOrder({RenderService::kScene, RenderService::kTextures, RenderService::kTasks})
                          .RealClock()) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        GetScene()->Begin();
    }

    void TearDown() override { StopRender(); }

    // Renders and reads back the frame, then opens the next one.
    void RenderFrame() {
        ASSERT_NO_FATAL_FAILURE(GlPixelTest::RenderFrame());
        GetScene()->Begin();
    }

    // Lit pixels inside [x0, x1) x [y0, y1).
    int Ink(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Rgb(x, y) != 0;
        return n;
    }
    int InkEverywhere() const { return Ink(0, 0, 640, 480); }

    // A shown text of one line in 32-pixel cells at (x, y).
    static void Setup(CFontGx& t, const std::string& text, float x, float y, int lineLength) {
        ASSERT_EQ(t.Create(), 1);
        t.SetText(text, 0, 32);
        ASSERT_NE(t.GetFont(), nullptr) << "the system fonts make the atlas";
        t.SetPosition(x, y);
        t.SetCellSize(32.0f, 32.0f);
        t.SetLineLength(lineLength);
        t.Show();
    }
};

} // namespace

TEST_F(FontGxPixelTest, JapaneseAndAsciiTextInkLiesInTheirCells) {
    CFontGx japanese, ascii;
    Setup(japanese, kKanji, 100.0f, 100.0f, 2);
    Setup(ascii, "AB", 100.0f, 200.0f, 2);
    japanese.Draw();
    ascii.Draw();
    RenderFrame();

    struct Cell {
        const char* name;
        int x, y;
    };
    int inCells = 0;
    for (const Cell& c : {Cell{"kan", 100, 100}, Cell{"ji", 132, 100}, Cell{"A", 100, 200}, Cell{"B", 132, 200}}) {
        const int ink = Ink(c.x, c.y, c.x + 32, c.y + 32);
        EXPECT_GT(ink, 40) << c.name << " has ink in its cell";
        EXPECT_LT(ink, 32 * 32) << c.name << " does not fill its cell";
        inCells += ink;
    }
    EXPECT_EQ(InkEverywhere(), inCells) << "no ink outside the cells";
}

TEST_F(FontGxPixelTest, ASolidGlyphIsDrawnInTheTextColourAndHiddenLinesStayDark) {
    CFontGx t;
    Setup(t, std::string(kSquare) + "\n" + kKana, 300.0f, 60.0f, 4);
    t.SetColour(CColor(255, 0, 0, 255));
    t.SetLineCount(1);
    t.Draw();
    RenderFrame();
    // the square's middle is full red, the second line (at y 92) has nothing
    EXPECT_EQ(Rgb(300 + 16, 60 + 16), 0xFF0000u);
    EXPECT_GT(Ink(300, 60, 332, 92), 200);
    EXPECT_EQ(Ink(0, 92, 640, 480), 0) << "the hidden line draws nothing";
    EXPECT_EQ(InkEverywhere(), Ink(300, 60, 332, 92));

    // the same text with both lines: the kana appear below
    t.SetLineCount(2);
    t.Draw();
    RenderFrame();
    EXPECT_GT(Ink(300, 92, 332, 124), 40);
    EXPECT_GT(Ink(332, 92, 364, 124), 40);
}

TEST_F(FontGxPixelTest, AFadeInDrawsFaintThenFullThroughTheFrameLoopTask) {
    CFontGx t;
    Setup(t, kSquare, 50.0f, 50.0f, 1);
    t.SetEffectLength(4);
    t.SetEffect(CFontGx::kEffectFadeIn);
    ITask* task = &t;
    task->Update(); // 1 of 4
    task->Draw();
    RenderFrame();
    const uint32_t faint = Rgb(66, 66);
    EXPECT_GT(faint, 0u);
    EXPECT_LT(faint & 0xFFu, 0x60u) << "a quarter of full white";
    for (int i = 0; i < 3; ++i) task->Update();
    EXPECT_EQ(t.IsInEffect(), 0);
    task->Draw();
    RenderFrame();
    EXPECT_EQ(Rgb(66, 66), 0xFFFFFFu);
}
