// The text task on the recording device: the layout of characters on the cell grid (alignment,
// line breaks by code 10 and by length, hidden lines, spacing), the six effects frame by frame,
// the primitives it queues (a new one after 42 characters, world space, depth) and the life cycle
// of its task and its font, with the fades of no length and the cascades of a zero step.
#include "engine/render/font_gx.h"

#include "engine/core/task.h"
#include "engine/render/device.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/render_fixture.h"
#include "support/surface_texture.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;
using gfx::CallKind;
using testsupport::RenderService;

// A font with a 16 x 16 cell for every code but the line break, on a 256 x 256 surface; the cell
// of a code sits at (code mod 16, code / 16 mod 16) so the drawn texels name the character.
class GridFont final : public testsupport::SurfaceTexture<IFont> {
public:
    // Sixteen columns by sixteen rows of 16-pixel cells fill the 256 x 256 surface, room for 256
    // different codes. A double-byte code wraps onto the cell of its low byte: 0x82A0 lands where
    // 0xA0 would, so texels name a character fully only for single-byte codes.
    GridFont() : SurfaceTexture(256, 256) {}
    // Returns 1 with the cell, or 0 with an empty rectangle for the line break, which is how a
    // font says that a code has no glyph. For 'A' (65) the column is 1 and the row 4, giving the
    // rectangle (16, 64, 32, 80).
    int GetGlyphRect(int code, CRect& out) override {
        out = CRect(0, 0, 0, 0);
        if (code == 10) return 0;
        const int x = code % 16 * 16, y = code / 16 % 16 * 16;
        out = CRect(x, y, x + 16, y + 16);
        return 1;
    }
};

// One rectangle as drawn: its corners, z, colour and the code its texels name.
struct DrawnRect {
    // Taken from two opposite corners only: left, top, z and colour come from a rectangle's first
    // vertex, right and bottom from its sixth.
    float left, top, right, bottom, z;
    uint32_t color;
    int code;
};

// Fixture for the layout, primitive, effect and life cycle tests. The texts are locals of the test
// bodies, so they are destroyed before TearDown stops the services, and the fonts they hold can
// still be given back to a running texture manager.
class FontGxTest : public testsupport::RenderTest {
protected:
    FontGxTest()
        : RenderTest(testsupport::RenderOptions(
                         "text task test", {RenderService::kScene, RenderService::kTasks, RenderService::kTextures})
                         .StopOrder({RenderService::kScene, RenderService::kTextures, RenderService::kTasks})) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        // A frame has to be open before a test calls Draw, because Draw queues into the scene.
        // Render opens the next frame in the same way, so a test can go on drawing after it.
        GetScene()->Begin();
        Rec()->ClearCalls();
    }

    void TearDown() override { StopRender(); }

    // A text task on the grid font with the given characters, shown.
    void Prepare(CFontGx& t, const std::string& text) {
        // Face and height make an atlas that the grid font then replaces.
        t.SetText(text, 0, 16);
        // This has to come after SetText, which installs a new atlas and would throw the grid font
        // out again. Without the grid font the drawn texels could not be turned back into
        // character codes.
        t.SetTexture(&font_);
        t.Show();
    }

    // Renders what is queued and returns the rectangles of each draw call, in drawing order.
    std::vector<std::vector<DrawnRect>> Render() {
        // Clearing first limits the recording to this one render. The calls stay recorded after
        // the function returns, so a test can still look up their states afterwards.
        Rec()->ClearCalls();
        GetScene()->Render();
        GetScene()->Begin();
        std::vector<std::vector<DrawnRect>> out;
        for (const gfx::RecordedCall& call : Rec()->CallsOf(CallKind::DrawPrimitiveUP)) {
            std::vector<DrawnRect> rects;
            // The vertex format decides how the raw bytes are read: world space text uses the 3D
            // vertex, screen space text the 2D one. Reading with the wrong structure would shift
            // all fields after the first vertex.
            if (call.state.fvf == CVertexUV3D::kFvf) {
                std::vector<CVertexUV3D> v(call.bytes.size() / sizeof(CVertexUV3D));
                std::memcpy(v.data(), call.bytes.data(), v.size() * sizeof(CVertexUV3D));
                // Each rectangle is six vertices, two triangles, with vertex 0 at the top left and
                // vertex 5 at the bottom right. A remainder of fewer than six vertices is ignored.
                for (size_t i = 0; i + 6 <= v.size(); i += 6)
                    rects.push_back({v[i].x, v[i].y, v[i + 5].x, v[i + 5].y, v[i].z, v[i].color, Code(v[i].u, v[i].v)});
            } else {
                std::vector<CVertexUV2D> v(call.bytes.size() / sizeof(CVertexUV2D));
                std::memcpy(v.data(), call.bytes.data(), v.size() * sizeof(CVertexUV2D));
                for (size_t i = 0; i + 6 <= v.size(); i += 6)
                    rects.push_back({v[i].x, v[i].y, v[i + 5].x, v[i + 5].y, v[i].z, v[i].color, Code(v[i].u, v[i].v)});
            }
            // Added even when it holds no rectangle, so the size of the result is the number of
            // draw calls and not of the calls that showed something.
            out.push_back(rects);
        }
        return out;
    }

    // The rectangles of one frame's draw of `t`, all calls together.
    std::vector<DrawnRect> DrawOnce(CFontGx& t) {
        t.Draw();
        std::vector<DrawnRect> all;
        for (auto& call : Render()) all.insert(all.end(), call.begin(), call.end());
        return all;
    }

    // The code whose grid cell has its top-left texel at the coordinate (u, v).
    int Code(float u, float v) {
        // Half a texel is taken off before rounding, so a coordinate in the middle of a texel maps
        // back to that texel: u = 16.5 / 256 gives 16. For 'A' the result is x = 16 and y = 64.
        const int x = static_cast<int>(std::lround(u * 256.0f - 0.5f));
        const int y = static_cast<int>(std::lround(v * 256.0f - 0.5f));
        // The integer division drops the position inside the cell before the row is multiplied by
        // 16 codes, so the two 16s do not cancel out. With x = 16 and y = 64 this gives 4 * 16 + 1
        // = 65, the code of 'A'.
        return y / 16 * 16 + x / 16;
    }

    // The packed colour keeps alpha in its top byte. The effects and the hiding of lines show up
    // here, as the alpha Draw leaves in each character.
    static int Alpha(const CFontGxChar& c) { return static_cast<int>(c.color.color >> 24); }

    // Shared by the texts of a test. It is a member so that it outlives them, since they keep
    // pointing at it after SetTexture.
    GridFont font_;
};

// A string of n ASCII letters.
std::string Letters(int n) {
    std::string s;
    // The letters start again at 'A' after 'Z', so the letter at index i is 'A' + i % 26. The
    // primitive test relies on this same formula to check the drawing order across primitives.
    for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}

} // namespace

// Other tests lean on these values without setting them: the 30-frame fade, the speed of 0.5 that
// gives two frames per character, and the divisor of 8 that gives a cascade step of 31. Changing a
// default breaks their frame counts too.
TEST_F(FontGxTest, ClearedDefaults) {
    CFontGx t;
    EXPECT_EQ(t.IsCreated(), 0);
    EXPECT_EQ(t.IsVisible(), 0);
    EXPECT_EQ(t.IsInEffect(), 0);
    EXPECT_EQ(t.GetLineCount(), 1);
    EXPECT_EQ(t.GetLineLength(), 1);
    EXPECT_EQ(t.GetAlignment(), CFontGx::kAlignLeft);
    EXPECT_EQ(t.GetColour(), CColor(255, 255, 255, 255));
    EXPECT_EQ(t.GetEffectLength(), 30);
    EXPECT_EQ(t.GetEffectSpeed(), 0.5f);
    EXPECT_EQ(t.GetCascadeDivisor(), 8.0f);
    EXPECT_EQ(t.GetFont(), nullptr);
    EXPECT_TRUE(t.GetChars().empty());
}

// ---------------------------------------------------------------------------------------------
// Layout

struct LayoutCase {
    const char* name;
    std::string text;
    int lineLength;
    int lineCount;
    int alignment;
    // Per character: x index on the grid, line, drawn (alpha not 0).
    std::vector<float> xIndex;
    // The line index counts hidden lines as well, because characters on them are still laid out;
    // only their alpha becomes 0.
    std::vector<int> line;
    std::vector<int> shown;
};

TEST_F(FontGxTest, LayoutTable) {
    const std::string kAI = "\x82\xA0\x82\xA2"; // two double-byte characters
    // A line break takes a place in the character list and on its line, but is not counted when
    // the line is aligned. With a length of 4, right-aligned "AB" starts at 4 - 2 = 2 and its
    // break sits at 4, while "C" starts at 4 - 1 = 3. Centring halves the free room, so "C" starts
    // at 1.5, which is why xIndex holds floats.
    const LayoutCase cases[] = {
        {"defaults: every character on its own line, only the first drawn", "ABC", 1, 1, 0,
         {0, 0, 0}, {0, 1, 2}, {1, 0, 0}},
        {"right aligned, break by code 10, two lines", "AB\nC", 4, 2, 1, {2, 3, 4, 3}, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {"right aligned, second line hidden", "AB\nC", 4, 1, 1, {2, 3, 4, 3}, {0, 0, 0, 1}, {1, 1, 1, 0}},
        {"left aligned", "AB\nC", 4, 2, 0, {0, 1, 2, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {"centred", "AB\nC", 4, 2, 2, {1, 2, 3, 1.5f}, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {"break by length", "ABCDE", 2, 3, 0, {0, 1, 0, 1, 0}, {0, 0, 1, 1, 2}, {1, 1, 1, 1, 1}},
        {"break by length, right aligned short last line", "ABCDE", 2, 3, 1, {0, 1, 0, 1, 1},
         {0, 0, 1, 1, 2}, {1, 1, 1, 1, 1}},
        {"a break after a full line makes an empty line", "AB\nC", 2, 3, 0, {0, 1, 0, 0}, {0, 0, 1, 2},
         {1, 1, 1, 1}},
        {"two breaks in a row", "A\n\nB", 4, 3, 0, {0, 1, 0, 0}, {0, 0, 1, 2}, {1, 1, 1, 1}},
        {"double-byte characters take one cell each", kAI + "A", 3, 1, 1, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}},
        {"line count 0 hides everything", "AB", 4, 0, 0, {0, 1}, {0, 0}, {0, 0}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFontGx t;
        Prepare(t, c.text);
        t.SetPosition(100.0f, 50.0f);
        t.SetCellSize(16.0f, 20.0f);
        t.SetSpacing(2.0f, 3.0f);
        t.SetLineLength(c.lineLength);
        t.SetLineCount(c.lineCount);
        t.SetAlignment(c.alignment);
        t.SetColour(CColor(10, 20, 30, 200));
        t.Draw();
        // Read after Draw, because the expected positions and alphas are those that drawing gives
        // the characters, including the ones on hidden lines.
        const auto& chars = t.GetChars();
        ASSERT_EQ(chars.size(), c.xIndex.size());
        for (size_t i = 0; i < chars.size(); ++i) {
            SCOPED_TRACE(i);
            // advance 16 + 2 x 2 across, 20 + 2 x 3 down; the text offset by one spacing
            EXPECT_FLOAT_EQ(chars[i].x, 100.0f + 2.0f + c.xIndex[i] * 20.0f);
            EXPECT_FLOAT_EQ(chars[i].y, 50.0f + 3.0f + static_cast<float>(c.line[i]) * 26.0f);
            EXPECT_EQ(chars[i].color.color & 0x00FFFFFFu, 0x000A141Eu) << "the colour stays on hidden lines";
            EXPECT_EQ(Alpha(chars[i]), c.shown[i] ? 200 : 0);
        }
        // The table checks the characters and not the device, so each case ends by resetting the
        // scene instead of rendering what was queued.
        GetScene()->Reset();
    }
}

// Five bytes become four characters: 0x82 and 0xA0 join into one code with the lead byte on top,
// and the line break stays in the list as code 10. Indexes into GetChars therefore count
// characters, breaks included, and not bytes.
TEST_F(FontGxTest, CodesComeFromTheShiftJisText) {
    CFontGx t;
    t.SetText(std::string("A\x82\xA0\nB"), 0, 16);
    const auto& chars = t.GetChars();
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].code, 'A');
    EXPECT_EQ(chars[1].code, 0x82A0);
    EXPECT_EQ(chars[2].code, 10);
    EXPECT_EQ(chars[3].code, 'B');
    t.Release();
}

TEST_F(FontGxTest, DrawnRectanglesSkipHiddenLinesAndLineBreaks) {
    CFontGx t;
    Prepare(t, "AB\nC");
    t.SetPosition(10.0f, 20.0f);
    t.SetCellSize(16.0f, 16.0f);
    t.SetLineLength(4);
    t.SetLineCount(2);
    t.SetAlignment(CFontGx::kAlignRight);
    t.SetZ(0.25f);
    auto rects = DrawOnce(t);
    ASSERT_EQ(rects.size(), 3u) << "the line break has no glyph";
    // Right alignment on a line of 4 cells moves "AB" by two cells, 10 + 2 * 16 = 42, and "C" by
    // three, 10 + 3 * 16 = 58. The second line starts one cell height down, at 20 + 16 = 36.
    const DrawnRect expected[] = {
        {42, 20, 58, 36, 0.25f, 0xFFFFFFFFu, 'A'},
        {58, 20, 74, 36, 0.25f, 0xFFFFFFFFu, 'B'},
        {58, 36, 74, 52, 0.25f, 0xFFFFFFFFu, 'C'},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(rects[i].left, expected[i].left);
        EXPECT_FLOAT_EQ(rects[i].top, expected[i].top);
        EXPECT_FLOAT_EQ(rects[i].right, expected[i].right);
        EXPECT_FLOAT_EQ(rects[i].bottom, expected[i].bottom);
        EXPECT_FLOAT_EQ(rects[i].z, expected[i].z);
        EXPECT_EQ(rects[i].color, expected[i].color);
        EXPECT_EQ(rects[i].code, expected[i].code);
    }

    t.SetLineCount(1);
    rects = DrawOnce(t);
    ASSERT_EQ(rects.size(), 2u) << "line count 1 draws only A and B";
    EXPECT_EQ(rects[0].code, 'A');
    EXPECT_EQ(rects[1].code, 'B');

    t.Hide();
    EXPECT_TRUE(DrawOnce(t).empty()) << "nothing while hidden";
    EXPECT_EQ(GetScene()->GetQueueCount(), 0);
}

TEST_F(FontGxTest, ANewPrimitiveAfterEvery42Characters) {
    struct Case {
        int characters;
        int lineLength;
        int lineCount;
        // Counted right after Draw, before rendering. It can be larger than the number of draw
        // calls, since a primitive that received no rectangle is queued but draws nothing.
        int queued;                       // primitives taken
        std::vector<size_t> perPrimitive; // rectangles of each primitive that draws
    };
    // A full primitive does not open the next one by itself: 42 letters queue one, and the 43rd
    // opens the second. In the case of 60 letters, five shown lines of 10 leave 50 to draw, split
    // as 42 and 8. In the case of 52, the single shown line takes 42 and the other 10 are hidden.
    const Case cases[] = {
        {1, 10, 10, 1, {1}},
        {42, 10, 10, 1, {42}},
        {43, 10, 10, 2, {42, 1}},
        {84, 10, 10, 2, {42, 42}},
        {85, 10, 10, 3, {42, 42, 1}},
        // characters on hidden lines take no room
        {60, 10, 5, 2, {42, 8}},
        // a hidden character after a full primitive still opens the next one, which stays empty
        // and draws nothing
        {52, 42, 1, 2, {42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        CFontGx t;
        Prepare(t, Letters(c.characters));
        t.SetLineLength(c.lineLength);
        t.SetLineCount(c.lineCount);
        t.Draw();
        EXPECT_EQ(GetScene()->GetQueueCount(), c.queued);
        auto calls = Render();
        ASSERT_EQ(calls.size(), c.perPrimitive.size());
        for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].size(), c.perPrimitive[i]) << i;
        // the characters are drawn in text order across the primitives
        int k = 0;
        // The counter k is not reset between calls, so a letter lost, repeated or swapped at the
        // border of two primitives makes the codes after it disagree.
        for (auto& call : calls)
            for (auto& r : call) EXPECT_EQ(r.code, 'A' + k++ % 26);
    }
}

TEST_F(FontGxTest, PrimitivesCarryDepthBlendAndWorldSpace) {
    CFontGx front, back;
    Prepare(front, "A");
    Prepare(back, "B");
    back.SetDepth(1.0f);
    back.SetBlend(kBlendAdd);
    front.Draw();
    back.Draw(); // queued later, drawn first: larger depths go first
    // Done by hand because the fixture's Render returns only rectangles, while this check needs
    // the recorded blend state of each call. The lambda runs at once and leaves a new frame open
    // for the world space part.
    const auto draws = [&] {
        Rec()->ClearCalls();
        GetScene()->Render();
        GetScene()->Begin();
        return Rec()->CallsOf(CallKind::DrawPrimitiveUP);
    }();
    ASSERT_EQ(draws.size(), 2u);
    CVertexUV2D first;
    // The first vertex is enough to tell which text a call belongs to, as each text has a single
    // character.
    std::memcpy(&first, draws[0].bytes.data(), sizeof first);
    EXPECT_EQ(Code(first.u, first.v), 'B');
    EXPECT_EQ(draws[0].state.Rs(gfx::RenderState::DestBlend), gfx::kBlendOne) << "additive";
    EXPECT_EQ(draws[1].state.Rs(gfx::RenderState::DestBlend), gfx::kBlendInvSrcAlpha) << "alpha blend";

    CFontGx world;
    Prepare(world, "C");
    world.Set3D(1);
    // In world space the transform's matrix is the world matrix of the draw.
    CTransEx trans;
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 3.0f, 4.0f, 5.0f);
    trans.SetMatrix(&m);
    world.SetTransEx(trans);
    world.Draw();
    auto calls = Render();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1u);
    EXPECT_EQ(calls[0][0].code, 'C');
    // Still available because Render clears the recording at its start and not at its end.
    const gfx::RecordedCall draw3D = Rec()->CallsOf(CallKind::DrawPrimitiveUP)[0];
    EXPECT_EQ(draw3D.state.fvf, CVertexUV3D::kFvf);
    // Direct3D matrices keep the translation in the fourth row, so the offsets 3, 4 and 5 are
    // found at elements 12, 13 and 14 of the flat array.
    const auto& worldMatrix = draw3D.state.transforms[static_cast<int>(gfx::TransformType::World)];
    EXPECT_FLOAT_EQ(worldMatrix[12], 3.0f);
    EXPECT_FLOAT_EQ(worldMatrix[13], 4.0f);
    EXPECT_FLOAT_EQ(worldMatrix[14], 5.0f);
    // The vertices themselves are not moved: the device applies the matrix.
    EXPECT_FLOAT_EQ(calls[0][0].left, 0.0f);
}

// In contrast to world space text, the matrix is applied to the vertices themselves here: 10 + 5 =
// 15 across and 20 + 7 = 27 down.
TEST_F(FontGxTest, TheTransformMovesScreenSpaceText) {
    CFontGx t;
    Prepare(t, "A");
    CTransEx trans;
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 5.0f, 7.0f, 0.0f);
    trans.SetMatrix(&m);
    t.SetTransEx(trans);
    t.SetPosition(10.0f, 20.0f);
    auto rects = DrawOnce(t);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].left, 15.0f);
    EXPECT_FLOAT_EQ(rects[0].top, 27.0f);
}

// ---------------------------------------------------------------------------------------------
// Effects, frame by frame: each frame is one update, then one draw.

class FontGxEffectTest : public FontGxTest {
protected:
    // Sets the effect, then runs frames; returns the alphas the draw gave each character.
    std::vector<std::vector<int>> Run(CFontGx& t, int effect, int frames, std::vector<int>* inEffect = nullptr,
                                      std::vector<int>* visible = nullptr) {
        // Setting the effect that is already current does not restart it, so a second run of the
        // same effect on one text would carry on from its counter.
        t.SetEffect(effect);
        std::vector<std::vector<int>> alphas;
        for (int f = 1; f <= frames; ++f) {
            t.Update();
            // The states are taken between the update and the draw. Entry f - 1 thus tells what
            // the f-th update decided, while the alphas of the same index come from the draw that
            // followed it.
            if (inEffect) inEffect->push_back(t.IsInEffect());
            if (visible) visible->push_back(t.IsVisible());
            t.Draw();
            GetScene()->Reset();
            std::vector<int> a;
            for (const auto& c : t.GetChars()) a.push_back(Alpha(c));
            alphas.push_back(a);
        }
        return alphas;
    }
};

TEST_F(FontGxEffectTest, FadeInRisesOverItsLengthThenEnds) {
    CFontGx t;
    // Set up without Prepare, which would show the text; the test has to see that the effect
    // itself does so.
    t.SetText("AB", 0, 16);
    t.SetTexture(&font_);
    t.SetLineLength(2);
    EXPECT_EQ(t.IsVisible(), 0);
    std::vector<int> inEffect;
    auto alphas = Run(t, CFontGx::kEffectFadeIn, 32, &inEffect);
    EXPECT_EQ(t.IsVisible(), 1) << "fade in shows the text";
    for (int f = 1; f <= 29; ++f) {
        // The division is on integers and rounds down: frame 1 gives 255 / 30 = 8, frame 15 gives
        // 127 and frame 29 gives 246. Full alpha is reached only at frame 30, when the effect is
        // over.
        EXPECT_EQ(alphas[f - 1][0], 255 * f / 30) << f;
        EXPECT_EQ(alphas[f - 1][1], 255 * f / 30) << f;
        EXPECT_EQ(inEffect[f - 1], 1) << f;
    }
    EXPECT_EQ(alphas[29][0], 255);
    EXPECT_EQ(inEffect[29], 0) << "ends at the 30th update";
    EXPECT_EQ(t.GetEffectCounter(), 0);
}

TEST_F(FontGxEffectTest, FadeOutFallsOverItsLengthThenHides) {
    CFontGx t;
    Prepare(t, "A");
    t.SetColour(CColor(255, 255, 255, 128));
    t.SetEffectLength(10);
    std::vector<int> inEffect, visible;
    auto alphas = Run(t, CFontGx::kEffectFadeOut, 10, &inEffect, &visible);
    for (int f = 1; f <= 9; ++f) {
        // The fade starts from the alpha of the text's colour, not from 255: frame 1 gives 128 * 9
        // / 10 = 115 and frame 9 gives 12.
        EXPECT_EQ(alphas[f - 1][0], 128 * (10 - f) / 10) << f;
        EXPECT_EQ(visible[f - 1], 1) << f;
    }
    EXPECT_EQ(inEffect[9], 0);
    EXPECT_EQ(visible[9], 0) << "hidden at the 10th update";
}

TEST_F(FontGxEffectTest, TypeOnRevealsTwoFramesPerCharacterAndEndsAtThe21stUpdate) {
    CFontGx t;
    t.SetText(Letters(10), 0, 16);
    t.SetTexture(&font_);
    t.SetLineLength(10);
    std::vector<int> inEffect;
    auto alphas = Run(t, CFontGx::kEffectTypeOn, 21, &inEffect);
    EXPECT_EQ(t.IsVisible(), 1) << "type on shows the text";
    for (int f = 1; f <= 20; ++f) {
        // At a speed of 0.5, k characters are typed after 2k frames, so frame 1 shows none and
        // frame 20 shows all ten. The end is noticed one update later, because an update judges
        // the alphas of the previous draw.
        const int k = f / 2;
        for (int i = 0; i < 10; ++i) EXPECT_EQ(alphas[f - 1][i], i < k ? 255 : 0) << f << " " << i;
        EXPECT_EQ(inEffect[f - 1], 1) << f;
    }
    EXPECT_EQ(inEffect[20], 0) << "ends at the 21st update";
}

TEST_F(FontGxEffectTest, EraseHidesFromTheFrontThenHidesTheText) {
    CFontGx t;
    Prepare(t, Letters(4));
    t.SetLineLength(4);
    std::vector<int> inEffect, visible;
    auto alphas = Run(t, CFontGx::kEffectErase, 9, &inEffect, &visible);
    for (int f = 1; f <= 8; ++f) {
        // The same pace as type on, but counting hidden characters: at frame 8 all four are gone,
        // and the following update hides the text.
        const int k = f / 2;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(alphas[f - 1][i], i < k ? 0 : 255) << f << " " << i;
        EXPECT_EQ(visible[f - 1], 1) << f;
    }
    EXPECT_EQ(inEffect[8], 0);
    EXPECT_EQ(visible[8], 0) << "hidden at the 9th update";
}

TEST_F(FontGxEffectTest, EraseOfATextEndingOnAHiddenLineHidesAtTheSecondUpdate) {
    // The disappearing effects watch the last character itself, which a hidden line draws at 0.
    for (int effect : {CFontGx::kEffectErase, CFontGx::kEffectCascadeOut}) {
        SCOPED_TRACE(effect);
        CFontGx t;
        Prepare(t, "AB\nC");
        t.SetLineLength(4);
        t.SetLineCount(1);
        std::vector<int> visible, inEffect;
        // Two frames are enough. The first draw gives C an alpha of 0 because of its hidden line,
        // and the second update takes that as the end, although A and B have not been erased yet.
        Run(t, effect, 2, &inEffect, &visible);
        EXPECT_EQ(visible[0], 1);
        EXPECT_EQ(visible[1], 0);
        EXPECT_EQ(inEffect[1], 0);
    }
}

TEST_F(FontGxEffectTest, TypeOnOfATextEndingOnAHiddenLineEndsWhenTheShownLinesAreTyped) {
    CFontGx t;
    Prepare(t, "AB\nC");
    t.SetLineLength(4);
    t.SetLineCount(1);
    std::vector<int> inEffect;
    // Runs far past the end of the effect to make sure that finishing it does not bring the hidden
    // line into view.
    auto alphas = Run(t, CFontGx::kEffectTypeOn, 40, &inEffect);
    // the line break, the last shown character, is reached at frame 6 (k = 3) and the effect ends
    // at the next update
    EXPECT_EQ(inEffect[5], 1);
    EXPECT_EQ(inEffect[6], 0);
    EXPECT_EQ(alphas[39][3], 0) << "the hidden line stays hidden";
}

// Cascades of three characters with speed 0.5 and step 255 / 8 = 31: character i gains (or
// loses) 31 a frame from frame 2i + 3 on.
int CascadeAlpha(int frame, int i, int step, int full, bool in) {
    // Character 1 is still at 0 on frame 4 and takes its first step of 31 on frame 5. Eight steps
    // make 248, so a ninth is needed and is clamped to 255; for character 2, which starts on frame
    // 7, that is frame 15. The outgoing cascade uses the same timing and clamps at 0.
    const int steps = std::max(0, frame - (2 * i + 2));
    return in ? std::min(full, step * steps) : std::max(0, full - step * steps);
}

TEST_F(FontGxEffectTest, CascadeInRisesCharacterAfterCharacter) {
    CFontGx t;
    t.SetText("ABC", 0, 16);
    t.SetTexture(&font_);
    t.SetLineLength(3);
    std::vector<int> inEffect;
    auto alphas = Run(t, CFontGx::kEffectCascadeIn, 16, &inEffect);
    EXPECT_EQ(t.IsVisible(), 1) << "cascade in shows the text";
    for (int f = 1; f <= 15; ++f) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(alphas[f - 1][i], CascadeAlpha(f, i, 31, 255, true)) << f << " " << i;
        EXPECT_EQ(inEffect[f - 1], 1) << f;
    }
    EXPECT_EQ(alphas[14][2], 255) << "the last character is full at frame 15";
    EXPECT_EQ(inEffect[15], 0) << "ends at the 16th update";
}

TEST_F(FontGxEffectTest, CascadeOutFallsCharacterAfterCharacterThenHides) {
    CFontGx t;
    Prepare(t, "ABC");
    t.SetLineLength(3);
    std::vector<int> visible;
    auto alphas = Run(t, CFontGx::kEffectCascadeOut, 16, nullptr, &visible);
    for (int f = 1; f <= 15; ++f) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(alphas[f - 1][i], CascadeAlpha(f, i, 31, 255, false)) << f << " " << i;
        EXPECT_EQ(visible[f - 1], 1) << f;
    }
    EXPECT_EQ(visible[15], 0) << "hidden at the 16th update";
    EXPECT_EQ(t.IsInEffect(), 0);
}

TEST_F(FontGxEffectTest, CascadeInKeepsHiddenLinesHidden) {
    CFontGx t;
    Prepare(t, "A\nB");
    t.SetLineLength(4);
    t.SetLineCount(1);
    std::vector<int> inEffect;
    auto alphas = Run(t, CFontGx::kEffectCascadeIn, 14, &inEffect);
    // Index 2 is B, since the line break takes index 1.
    for (const auto& frame : alphas) EXPECT_EQ(frame[2], 0) << "B is on a hidden line";
    // the line break, the last shown character, rises from frame 5 and is full at frame 13
    EXPECT_EQ(alphas[12][1], 255);
    EXPECT_EQ(inEffect[12], 1);
    EXPECT_EQ(inEffect[13], 0) << "ends once the shown line is full";
}

TEST_F(FontGxEffectTest, SettingTheCurrentEffectDoesNotRestartIt) {
    CFontGx t;
    Prepare(t, "A");
    t.SetEffect(CFontGx::kEffectFadeIn);
    for (int i = 0; i < 5; ++i) t.Update();
    // The counter advances by one per update, without any draw, so five updates leave a fade at
    // frame 5 of 30.
    EXPECT_EQ(t.GetEffectCounter(), 5);
    t.SetEffect(CFontGx::kEffectFadeIn);
    EXPECT_EQ(t.GetEffectCounter(), 5);
    t.SetEffect(CFontGx::kEffectFadeOut);
    EXPECT_EQ(t.GetEffectCounter(), 0) << "another effect starts from its first frame";
}

TEST_F(FontGxEffectTest, OnlyTheAppearingEffectsShowTheText) {
    struct Case {
        int effect;
        int shows;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 1}, Case{4, 0}, Case{5, 1}, Case{6, 0}}) {
        CFontGx t;
        t.SetEffect(c.effect == 0 ? 1 : 0); // start from another effect so the call takes effect
        // Needed because the line before may have started effect 1, which shows the text. Without
        // hiding it again, the case of effect 0 would find a visible text that it did not show
        // itself.
        t.Hide();
        t.SetEffect(c.effect);
        EXPECT_EQ(t.IsVisible(), c.shows) << c.effect;
        EXPECT_EQ(t.GetEffect(), c.effect);
        EXPECT_EQ(t.IsInEffect(), c.effect != 0 ? 1 : 0);
    }
}

TEST_F(FontGxEffectTest, EffectsOnAnEmptyTextEndAtTheSecondUpdate) {
    // These effects normally end by looking at a character. With no characters there is nothing to
    // wait for, yet the first update still counts as a running frame, so the end comes at the
    // second.
    for (int effect : {3, 4, 5, 6}) {
        CFontGx t;
        t.Show();
        std::vector<int> inEffect;
        Run(t, effect, 2, &inEffect);
        EXPECT_EQ(inEffect[0], 1) << effect;
        EXPECT_EQ(inEffect[1], 0) << effect;
    }
}

TEST_F(FontGxEffectTest, UnknownEffectsAndNoEffectLeaveTheTextAsItIs) {
    CFontGx t;
    Prepare(t, "A");
    // An unknown number is stored and reported as the current effect, but it does not advance the
    // counter or touch the alpha.
    auto alphas = Run(t, 7, 3);
    EXPECT_EQ(t.GetEffect(), 7);
    EXPECT_EQ(t.GetEffectCounter(), 0);
    EXPECT_EQ(alphas.back()[0], 255);
}

// A fade of no length, or a cascade whose step would be 0, must still end, and draw sane alphas.
TEST_F(FontGxEffectTest, FadesOfNoLengthEndAtTheirFirstUpdate) {
    for (int length : {0, -5}) {
        SCOPED_TRACE(length);
        CFontGx in;
        Prepare(in, "A");
        in.SetEffectLength(length);
        in.SetEffect(CFontGx::kEffectFadeIn);
        // Drawn before the first update on purpose: counter and length are both 0 here, so a plain
        // counter / length ratio would divide by zero. A negative length must give the same result
        // as 0.
        in.Draw();
        EXPECT_EQ(Alpha(in.GetChars()[0]), 255) << "a fade in of no length is complete";
        GetScene()->Reset();
        in.Update();
        EXPECT_EQ(in.IsInEffect(), 0);
        EXPECT_EQ(in.IsVisible(), 1);

        CFontGx out;
        Prepare(out, "A");
        out.SetEffectLength(length);
        out.SetEffect(CFontGx::kEffectFadeOut);
        // The text still counts as visible at this point; it is its alpha of 0 that keeps the
        // rectangle out of the queue. Only the update that follows hides it.
        EXPECT_TRUE(DrawOnce(out).empty()) << "a fade out of no length has nothing left to draw";
        out.Update();
        EXPECT_EQ(out.IsInEffect(), 0);
        EXPECT_EQ(out.IsVisible(), 0);
    }
}

TEST_F(FontGxEffectTest, CascadeStepTable) {
    struct Case {
        int alpha;
        float divisor;
        int step;
    };
    // The quotient is rounded down and then kept between 1 and the alpha: 255 / 8 is 31, 7 / 8
    // would be 0 and becomes 1, and 255 / 0.5 = 510 becomes 255. A step of 0 would keep a cascade
    // running forever. NaN needs its own care, because converting it to an integer is undefined in
    // C++.
    const Case cases[] = {
        {255, 8.0f, 31},
        {8, 8.0f, 1},
        {7, 8.0f, 1},   // below the divisor: at least 1
        {1, 8.0f, 1},
        {0, 8.0f, 0},   // nothing to raise
        {255, 0.0f, 255}, // no divisor: all at once
        {255, 0.5f, 255}, // more than the alpha: capped
        {255, -2.0f, 1},
        {255, std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFontGx::CascadeStep(c.alpha, c.divisor), c.step) << c.alpha << " / " << c.divisor;
}

TEST_F(FontGxEffectTest, CascadesWithAColourAlphaBelowTheDivisorStillEnd) {
    struct Case {
        int effect;
        int alpha;
        float divisor;
    };
    const Case cases[] = {
        {CFontGx::kEffectCascadeIn, 7, 8.0f},  {CFontGx::kEffectCascadeOut, 7, 8.0f},
        {CFontGx::kEffectCascadeIn, 200, 0.0f}, {CFontGx::kEffectCascadeOut, 200, 0.0f},
        {CFontGx::kEffectCascadeIn, 3, -1.0f},  {CFontGx::kEffectCascadeOut, 3, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.effect << " alpha " << c.alpha << " divisor " << c.divisor);
        CFontGx t;
        Prepare(t, "ABC");
        t.SetLineLength(3);
        t.SetColour(CColor(255, 255, 255, static_cast<unsigned>(c.alpha)));
        t.SetCascadeDivisor(c.divisor);
        std::vector<int> inEffect;
        // 300 frames exceed the largest bound checked below, 209 for an alpha of 200, so a cascade
        // that runs late fails on the bound and one that never ends fails on the assertion before
        // it.
        auto alphas = Run(t, c.effect, 300, &inEffect);
        // Becomes the index of the first frame whose update found the effect over. With alpha 7
        // and step 1, the third character starts on frame 7 and is done on frame 13, so update 14
        // ends the effect and the index is 13.
        int ended = 0;
        while (ended < 300 && inEffect[ended]) ++ended;
        ASSERT_LT(ended, 300) << "the cascade ends";
        // three characters two frames apart, each at most `alpha` frames of one step, and the
        // update that sees the end
        EXPECT_LE(ended + 1, 2 * 3 + 2 + c.alpha + 1);
        // Covers the frames after the end too, so neither an overshoot by the last step nor a jump
        // when the effect stops goes unnoticed.
        for (const auto& frame : alphas)
            for (int a : frame) {
                EXPECT_GE(a, 0);
                EXPECT_LE(a, c.alpha);
            }
        if (c.effect == CFontGx::kEffectCascadeOut) {
            EXPECT_EQ(t.IsVisible(), 0);
        } else {
            // The frame before the end is the last one drawn with the effect running, and it is
            // the one whose alpha made the next update stop.
            EXPECT_EQ(alphas[ended - 1][2], c.alpha) << "the last character is full when it ends";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle: the task and the font

TEST_F(FontGxTest, CreateRegistersAtPriorityZeroAndReleaseUnregisters) {
    CTaskManager* tasks = GetTaskManager();
    CFontGx t;
    EXPECT_EQ(tasks->FindTask(&t), tasks->GetEntries().end());
    EXPECT_EQ(t.Create(), 1);
    EXPECT_EQ(t.IsCreated(), 1);
    auto it = tasks->FindTask(&t);
    ASSERT_NE(it, tasks->GetEntries().end());
    EXPECT_EQ(it->priority, 0);
    EXPECT_EQ(it->dead, 0);
    t.Release();
    EXPECT_EQ(t.IsCreated(), 0);
    // Looked up again after Release. The entry is still found, marked dead, so finding a task does
    // not mean that it is alive; callers have to check the flag.
    it = tasks->FindTask(&t);
    ASSERT_NE(it, tasks->GetEntries().end());
    EXPECT_EQ(it->dead, 1) << "unregistered; the entry goes at the end of the frame";
}

TEST_F(FontGxTest, AnArrayIsCreatedAndDeletedAsAWholeAndLeavesNoLiveTask) {
    CTaskManager* tasks = GetTaskManager();
    CFontGx* many = new CFontGx[3];
    for (int i = 0; i < 3; ++i) {
        many[i].Create();
        many[i].SetText("Hi", 0, 16);
    }
    // Texts with the same characters, face and height do not share an atlas: three equal texts
    // make three textures.
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 3);
    // Entries stay in place until the end of the frame, so the iterator outlives the objects.
    auto it = tasks->FindTask(&many[0]);
    ASSERT_NE(it, tasks->GetEntries().end());
    // Release is not called here, so the destructors alone have to give back the atlases and
    // unregister the tasks.
    delete[] many;
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0) << "every atlas given back";
    EXPECT_EQ(it->dead, 1);
}

TEST_F(FontGxTest, SetTextMakesAnAtlasOfTheTextAndGivesTheOldOneBack) {
    CTextureManager* textures = GetTextureManager();
    CFontGx t;
    t.SetText("AB", 0, 16);
    IFont* first = t.GetFont();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(textures->GetCount(first), 1);
    CRect cell;
    EXPECT_EQ(first->GetGlyphRect('A', cell), 1);
    // The atlas holds only the characters of its text, so a font made for one text may lack glyphs
    // for another.
    EXPECT_EQ(first->GetGlyphRect('C', cell), 0);

    t.SetText("CD", 1, 16);
    IFont* second = t.GetFont();
    ASSERT_NE(second, nullptr);
    // A count of 1 shows that the old atlas went when the new one came. The pointer to the first
    // must not be used from here on.
    EXPECT_EQ(textures->GetTextureCount(), 1) << "the first atlas is released";
    EXPECT_EQ(second->GetGlyphRect('C', cell), 1);
    EXPECT_EQ(t.GetText(), "CD");

    // A text with no printable character has no atlas: the layout runs, nothing is drawn.
    t.SetText("\n", 0, 16);
    EXPECT_EQ(t.GetFont(), nullptr);
    EXPECT_EQ(textures->GetTextureCount(), 0);
    ASSERT_EQ(t.GetChars().size(), 1u);
    t.Show();
    t.SetLineLength(4);
    EXPECT_TRUE(DrawOnce(t).empty());
    EXPECT_EQ(Alpha(t.GetChars()[0]), 255) << "laid out as usual";
}

TEST_F(FontGxTest, SetTextureTakesAReferenceAndGivesTheOldOneBack) {
    CTextureManager* textures = GetTextureManager();
    // The test holds the first reference itself, which is why the counts below are 2 while the
    // text uses the font and 1 when it does not.
    IFont* shared = textures->CreateFont("XY", 0, 16);
    ASSERT_NE(shared, nullptr);
    {
        CFontGx t;
        t.SetText("AB", 0, 16);
        IFont* own = t.GetFont();
        t.SetTexture(shared);
        EXPECT_EQ(t.GetFont(), shared);
        EXPECT_EQ(textures->GetCount(shared), 2);
        // The pointer is stale by now and serves only to ask the manager, which answers 0 for a
        // texture it no longer has.
        EXPECT_EQ(textures->GetCount(own), 0) << "its own atlas is deleted";
        t.SetTexture(shared);
        EXPECT_EQ(textures->GetCount(shared), 2) << "the current font again changes nothing";
        t.SetTexture(nullptr);
        EXPECT_EQ(t.GetFont(), nullptr);
        EXPECT_EQ(textures->GetCount(shared), 1);
        // Taken once more so that the text leaves the scope holding a reference, which its
        // destructor then has to return.
        t.SetTexture(shared);
        EXPECT_EQ(textures->GetCount(shared), 2);
    }
    EXPECT_EQ(textures->GetCount(shared), 1) << "the destructor gives it back";
    textures->Release(shared);
    EXPECT_EQ(textures->GetTextureCount(), 0);
}

TEST_F(FontGxTest, ReleaseGivesTheFontBackEvenWhenTheTaskWasNeverCreated) {
    CTextureManager* textures = GetTextureManager();
    CFontGx t;
    t.SetText("AB", 0, 16);
    ASSERT_EQ(textures->GetTextureCount(), 1);
    // Giving the font back must not depend on IsCreated, since SetText makes an atlas whether or
    // not the task is registered. Release also empties the characters.
    t.Release();
    EXPECT_EQ(textures->GetTextureCount(), 0);
    EXPECT_EQ(t.GetFont(), nullptr);
    EXPECT_TRUE(t.GetChars().empty());
}

TEST_F(FontGxTest, UpdateAndDrawRunThroughTheTaskInterface) {
    CFontGx t;
    ASSERT_EQ(t.Create(), 1);
    Prepare(t, "A");
    t.SetEffect(CFontGx::kEffectFadeIn);
    t.SetEffectLength(2);
    // Calls go through the base interface, as the task manager's would, to check that the
    // overrides are reached.
    ITask* task = &t;
    task->Update();
    task->Draw();
    // DrawOnce is no use here, as it would call Draw a second time and double the rectangles; this
    // only renders what the task has queued.
    auto rects = [&] {
        std::vector<DrawnRect> all;
        for (auto& call : Render()) all.insert(all.end(), call.begin(), call.end());
        return all;
    }();
    ASSERT_EQ(rects.size(), 1u);
    // One update of a fade of two frames gives 255 * 1 / 2 = 127.
    EXPECT_EQ(rects[0].color >> 24, 127u);
    t.Release();
}
