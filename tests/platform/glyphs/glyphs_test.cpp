#include "platform/glyphs/glyphs.h"

#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using plat::glyphs::CodeToUnicode;
using plat::glyphs::Font;
using plat::glyphs::Glyph;
using plat::glyphs::TextMetrics;

constexpr int kCodeA = 0x41;
constexpr int kCodeKan = 0x8ABF;    // 漢
constexpr int kCodeSquare = 0x81A1; // ■, solid inside
constexpr int kCodeSpace = 0x20;
constexpr int kCodeUserArea = 0xF040; // first user-defined character: valid, but no face draws it

struct MetricsCase {
    int face;
    int height;
};

class FontMetrics : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(FontMetrics, HeightFollowsTheCellOrCharacterConvention) {
    const auto [face, height] = GetParam();
    Font font;
    ASSERT_EQ(1, font.Create(face, height));
    const TextMetrics m = font.GetMetrics();
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.descent, 0);
    if (height > 0) {
        // A positive height is the whole cell.
        EXPECT_EQ(height, m.height);
    } else {
        // A negative height is the em: the cell adds the line's extra room to it, but not much.
        EXPECT_GE(m.height, -height);
        EXPECT_LE(m.height, -height * 5 / 4 + 1);
    }
    // Full-width characters are about an em wide, so the widest is close to the em size.
    const int em = height > 0 ? m.height * 7 / 8 : -height;
    EXPECT_GE(m.maxCharWidth, em - 2);
    EXPECT_LE(m.maxCharWidth, m.height + 2);
}

INSTANTIATE_TEST_SUITE_P(BothFaces, FontMetrics,
                         ::testing::Values(MetricsCase{0, 16}, MetricsCase{0, -16}, MetricsCase{1, 16},
                                           MetricsCase{1, -16}, MetricsCase{0, 40}, MetricsCase{1, -9}),
                         [](const auto& info) {
                             return std::string(info.param.face == 1 ? "Mincho" : "Gothic") +
                                    (info.param.height < 0 ? "Char" : "Cell") +
                                    std::to_string(std::abs(info.param.height));
                         });

TEST(FontHeights, CharacterHeightGivesATallerCellThanTheSameCellHeight) {
    Font cell, character;
    ASSERT_EQ(1, cell.Create(0, 20));
    ASSERT_EQ(1, character.Create(0, -20));
    EXPECT_GT(character.GetMetrics().height, cell.GetMetrics().height);
    EXPECT_GT(character.GetMetrics().maxCharWidth, cell.GetMetrics().maxCharWidth);
}

// Checks the shape every rendered glyph has: padded rows, levels in range, a tight black box.
void ExpectWellFormed(const Glyph& g) {
    ASSERT_GT(g.width, 0);
    ASSERT_GT(g.height, 0);
    EXPECT_EQ((g.width + 3) / 4 * 4, g.pitch);
    EXPECT_EQ(0, g.pitch % 4);
    ASSERT_EQ(static_cast<size_t>(g.pitch) * g.height, g.levels.size());
    EXPECT_LE(*std::max_element(g.levels.begin(), g.levels.end()), 64);
    int ink = 0;
    bool top = false, bottom = false, left = false, right = false;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.pitch; ++x) {
            const int v = g.At(x, y);
            if (x >= g.width) {
                EXPECT_EQ(0, v) << "padding at " << x << "," << y;
                continue;
            }
            if (v == 0) continue;
            ++ink;
            top |= y == 0;
            bottom |= y == g.height - 1;
            left |= x == 0;
            right |= x == g.width - 1;
        }
    }
    EXPECT_GT(ink, 0);
    // The black box is the ink's bounding box, so every edge of it touches ink.
    EXPECT_TRUE(top && bottom && left && right);
}

struct GlyphCase {
    int face;
    int height;
    int code;
};

class GlyphShapes : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphShapes, InkFillsThePaddedBlackBoxInsideTheCell) {
    const auto [face, height, code] = GetParam();
    Font font;
    ASSERT_EQ(1, font.Create(face, height));
    const TextMetrics m = font.GetMetrics();
    Glyph g;
    ASSERT_EQ(1, font.GetGlyph(code, g));
    ExpectWellFormed(g);
    // Placed by its origin, the box lies within the cell (a row of slack for hinting).
    const int top = m.ascent - g.originY;
    EXPECT_GE(top, 0);
    EXPECT_LE(top + g.height, m.height + 1);
    EXPECT_GE(g.bearingA, 0);
    EXPECT_LE(g.bearingA + g.width, m.maxCharWidth + 1);
    EXPECT_EQ(g.originX, g.bearingA);
    EXPECT_GT(g.advance, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, GlyphShapes,
    ::testing::Values(GlyphCase{0, 16, kCodeA}, GlyphCase{0, 16, kCodeKan}, GlyphCase{1, 16, kCodeA},
                      GlyphCase{1, 16, kCodeKan}, GlyphCase{0, -24, kCodeKan}, GlyphCase{1, -24, kCodeA},
                      GlyphCase{0, 12, 0x82A0 /* あ */}, GlyphCase{1, 32, 0x8740 /* ① */}),
    [](const auto& info) {
        return std::string(info.param.face == 1 ? "Mincho" : "Gothic") + (info.param.height < 0 ? "Char" : "Cell") +
               std::to_string(std::abs(info.param.height)) + "_" + std::to_string(info.param.code);
    });

TEST(GlyphRendering, KanjiIsAboutAnEmWideAndLatinAboutHalf) {
    Font font;
    ASSERT_EQ(1, font.Create(0, -24));
    Glyph a, kan;
    ASSERT_EQ(1, font.GetGlyph(kCodeA, a));
    ASSERT_EQ(1, font.GetGlyph(kCodeKan, kan));
    EXPECT_GE(kan.advance, 22);
    EXPECT_LE(kan.advance, 25);
    EXPECT_LT(a.advance, kan.advance * 2 / 3);
    EXPECT_GT(kan.width, a.width);
}

TEST(GlyphRendering, SolidInkReachesTheTopLevel) {
    // The inside of a filled square is fully covered: level 64, never more.
    Font font;
    ASSERT_EQ(1, font.Create(1, 32));
    Glyph g;
    ASSERT_EQ(1, font.GetGlyph(kCodeSquare, g));
    ExpectWellFormed(g);
    EXPECT_EQ(64, g.At(g.width / 2, g.height / 2));
    EXPECT_EQ(64, *std::max_element(g.levels.begin(), g.levels.end()));
}

TEST(GlyphRendering, CurvedEdgesUseTheLevelsBetweenNoInkAndFullInk) {
    // Gray bitmaps, not one-bit masks: the edges of curved and slanted strokes take partial
    // levels, so the atlas gets soft alpha edges.
    Font font;
    ASSERT_EQ(1, font.Create(0, -24));
    for (int code : {kCodeKan, 0x82A0 /* あ */}) {
        SCOPED_TRACE(code);
        Glyph g;
        ASSERT_EQ(1, font.GetGlyph(code, g));
        const auto partial = std::count_if(g.levels.begin(), g.levels.end(), [](uint8_t v) { return v > 0 && v < 64; });
        EXPECT_GT(partial, 10);
        EXPECT_EQ(64, *std::max_element(g.levels.begin(), g.levels.end()));
    }
}

TEST(GlyphRendering, SpaceHasNoPixelsButAnAdvance) {
    Font font;
    ASSERT_EQ(1, font.Create(0, 16));
    Glyph g;
    g.width = 5;
    g.levels.assign(8, 1);
    ASSERT_EQ(1, font.GetGlyph(kCodeSpace, g));
    EXPECT_EQ(0, g.width);
    EXPECT_EQ(0, g.height);
    EXPECT_EQ(0, g.pitch);
    EXPECT_TRUE(g.levels.empty());
    EXPECT_GT(g.advance, 0);
}

TEST(GlyphRendering, TheTwoFacesDiffer) {
    Font gothic, mincho;
    ASSERT_EQ(1, gothic.Create(0, 24));
    ASSERT_EQ(1, mincho.Create(1, 24));
    EXPECT_NE(gothic.GetFamily(), mincho.GetFamily());
    EXPECT_NE(std::string::npos, gothic.GetFamily().find("Gothic"));
    EXPECT_NE(std::string::npos, mincho.GetFamily().find("Mincho"));
    Glyph g, m;
    ASSERT_EQ(1, gothic.GetGlyph(kCodeKan, g));
    ASSERT_EQ(1, mincho.GetGlyph(kCodeKan, m));
    EXPECT_TRUE(g.width != m.width || g.height != m.height || g.levels != m.levels);
}

TEST(GlyphRendering, EveryFaceIndexButOneIsGothic) {
    Font zero, other;
    ASSERT_EQ(1, zero.Create(0, 16));
    ASSERT_EQ(1, other.Create(7, 16));
    EXPECT_EQ(zero.GetFamily(), other.GetFamily());
    ASSERT_EQ(1, other.Create(-1, 16));
    EXPECT_EQ(zero.GetFamily(), other.GetFamily());
}

bool SameGlyph(const Glyph& a, const Glyph& b) {
    return a.width == b.width && a.height == b.height && a.pitch == b.pitch && a.levels == b.levels &&
           a.originX == b.originX && a.originY == b.originY && a.bearingA == b.bearingA && a.advance == b.advance;
}

TEST(GlyphDefault, CodesWithoutAGlyphOrNotShiftJisRenderTheDefaultGlyph) {
    for (int face : {0, 1}) {
        SCOPED_TRACE(face);
        Font font;
        ASSERT_EQ(1, font.Create(face, 16));
        Glyph notdef;
        ASSERT_EQ(1, font.GetDefaultGlyph(notdef));
        EXPECT_GT(notdef.width, 0);
        EXPECT_GT(notdef.height, 0);
        EXPECT_GT(notdef.advance, 0);
        uint32_t u = 0;
        // Valid codes whose characters no face draws: the user-defined area and control codes.
        ASSERT_EQ(1, CodeToUnicode(kCodeUserArea, u));
        EXPECT_EQ(0xE000u, u);
        for (int code : {kCodeUserArea, 0x0A, 0x00, 0x7F}) {
            SCOPED_TRACE(code);
            Glyph g;
            g.width = 3;
            g.levels.assign(4, 9);
            EXPECT_EQ(1, font.GetGlyph(code, g));
            EXPECT_TRUE(SameGlyph(notdef, g));
        }
        // Codes that are not one Shift-JIS character: bad trail bytes, bad lead bytes, a single
        // byte of 0x80 or more (it would be the two bytes 0x00 and that byte), out of range.
        for (int code : {0x81FF, 0x8100, 0xA0A0, 0xFD00, 0xFFFF, 0x80, 0xB1, 0x10000, -1}) {
            SCOPED_TRACE(code);
            EXPECT_EQ(0, CodeToUnicode(code, u));
            Glyph g;
            EXPECT_EQ(1, font.GetGlyph(code, g));
            EXPECT_TRUE(SameGlyph(notdef, g));
        }
        // A character the face draws is not the default glyph.
        Glyph a;
        ASSERT_EQ(1, font.GetGlyph(kCodeA, a));
        EXPECT_FALSE(SameGlyph(notdef, a));
    }
}

TEST(GlyphFailures, ShiftJisCodesConvert) {
    struct {
        int code;
        uint32_t unicode;
    } table[] = {{0x41, 0x41}, {0x7E, 0x7E}, {0x8140, 0x3000}, {0x82A0, 0x3042}, {kCodeKan, 0x6F22},
                 {0x8740, 0x2460}, {0xF9FC, 0xE757}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.code);
        uint32_t u = 0;
        EXPECT_EQ(1, CodeToUnicode(row.code, u));
        EXPECT_EQ(row.unicode, u);
    }
}

TEST(GlyphFailures, BadHeightsFailAndLeaveTheFontClosed) {
    Font font;
    for (int height : {0, plat::glyphs::kMaxHeight + 1, -plat::glyphs::kMaxHeight - 1}) {
        SCOPED_TRACE(height);
        ASSERT_EQ(1, font.Create(0, 16));
        EXPECT_EQ(0, font.Create(0, height));
        EXPECT_FALSE(font.IsOpen());
        EXPECT_EQ(0, font.GetMetrics().height);
        EXPECT_EQ("", font.GetFamily());
        Glyph g;
        EXPECT_EQ(0, font.GetGlyph(kCodeA, g));
        EXPECT_EQ(0, font.GetGlyph(kCodeUserArea, g));
        EXPECT_EQ(0, font.GetDefaultGlyph(g));
    }
    EXPECT_EQ(1, font.Create(1, plat::glyphs::kMaxHeight));
    EXPECT_EQ(plat::glyphs::kMaxHeight, font.GetMetrics().height);
    font.Close();
    EXPECT_FALSE(font.IsOpen());
    Glyph g;
    EXPECT_EQ(0, font.GetGlyph(kCodeA, g));
}

TEST(GlyphFailures, NoInstalledFaceFailsCleanly) {
    // In a fresh process whose font configuration lists no font folder, neither face is found.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TempDir dir;
    const std::string conf =
        "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (dir.Path() / "none").string() +
        "</dir><cachedir>" + (dir.Path() / "cache").string() + "</cachedir></fontconfig>\n";
    const auto confPath = dir.Write("fonts.conf", conf);
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", confPath.c_str(), 1);
            Font font;
            const int gothic = font.Create(0, 16);
            const bool closed = !font.IsOpen();
            const int mincho = font.Create(1, 16);
            _exit(gothic == 0 && mincho == 0 && closed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
