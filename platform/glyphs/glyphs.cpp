/*
 * Turns a CP932 character code into a gray bitmap with its placement, using iconv for the code,
 * fontconfig to find font files by family and FreeType to size and draw the glyph. Font::Create
 * builds a complete Impl and installs it only once every step has worked, so the other methods
 * need only test impl_ for null. GetGlyph converts the code, looks up a glyph index and passes it
 * to Render, which GetDefaultGlyph enters directly with index 0. Render draws into the face's one
 * glyph slot and copies the result out, so glyphs already returned survive later calls.
 */
#include "platform/glyphs/glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <cmath>
#include <cstring>

namespace plat::glyphs {
namespace {

// Installed families standing in for each face, in order of preference.
const char* const kMinchoFamilies[] = {"IPAMincho", "IPAexMincho"};
const char* const kGothicFamilies[] = {"IPAGothic", "IPAexGothic"};

// A converter from CP932 bytes to little-endian UTF-32, closed on destruction.
class Converter {
public:
    Converter() : cd_(iconv_open("UTF-32LE", "CP932")) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would hold the same descriptor and close it a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as null.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Splits the code into its bytes, converts them and accepts the result only if it is a single
    // character; out is 0 on failure. For example 0x82A0 becomes the bytes 82 A0, which convert to
    // 42 30 00 00, that is U+3042.
    int Convert(int code, uint32_t& out) {
        out = 0;
        if (!ok() || code < 0 || code > 0xFFFF) return 0;
        char in[2];
        size_t inLeft;
        if (code < 0x80) {
            in[0] = static_cast<char>(code);
            inLeft = 1;
        } else {
            in[0] = static_cast<char>(code >> 8);
            in[1] = static_cast<char>(code & 0xFF);
            inLeft = 2;
        }
        unsigned char buf[16] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(buf);
        size_t outLeft = sizeof buf;
        // Null input puts the descriptor back in its initial state, so a code that failed earlier
        // cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return 0;
        // Flush: a code cut short inside the converter fails here rather than vanishing.
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return 0;
        // One UTF-32 character is four bytes. A code such as 0x4142 converts as the two characters
        // A and B, eight bytes, and is refused here.
        if (inLeft != 0 || sizeof buf - outLeft != 4) return 0; // exactly one character
        out = static_cast<uint32_t>(buf[0]) | (static_cast<uint32_t>(buf[1]) << 8) |
              (static_cast<uint32_t>(buf[2]) << 16) | (static_cast<uint32_t>(buf[3]) << 24);
        return 1;
    }

private:
    iconv_t cd_;
};

struct FontFile {
    std::string path;
    int index = 0;
};

// Every installed outline face of the family, as the font configuration lists them.
std::vector<FontFile> FindFamily(const char* family) {
    std::vector<FontFile> files;
    if (!FcInit()) return files;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    if (pattern && objects && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family)) &&
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue)) {
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                int index = 0;
                // The string belongs to the font set; FontFile takes its own copy before the set
                // is destroyed.
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
                if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
                files.push_back({reinterpret_cast<const char*>(file), index});
            }
            FcFontSetDestroy(set);
        }
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return files;
}

// Rounds to the nearest integer, halves upwards: 7 / 2 gives (7 + 1) / 2 = 4.
int RoundDiv(int64_t num, int64_t den) { // den > 0, num >= 0
    return static_cast<int>((num + den / 2) / den);
}

} // namespace

int CodeToUnicode(int code, uint32_t& out) {
    Converter converter;
    return converter.Convert(code, out);
}

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Converter converter;
    TextMetrics metrics;

    ~Impl() {
        // The face must go first: FT_Done_FreeType also destroys the library's faces, which would
        // leave this pointer dangling.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // Needs an initialised library. Takes the first usable file of the most preferred family; face
    // is set on success and null on failure.
    bool OpenFace(int faceIndex) {
        const char* const* families = faceIndex == kFaceMincho ? kMinchoFamilies : kGothicFamilies;
        const size_t count = faceIndex == kFaceMincho ? std::size(kMinchoFamilies) : std::size(kGothicFamilies);
        for (size_t f = 0; f < count; ++f) {
            for (const FontFile& file : FindFamily(families[f])) {
                if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
                    face = nullptr;
                    continue;
                }
                // SetHeight scales by units_per_EM and divides by it, so a face without a positive
                // value is passed over.
                if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) return true;
                FT_Done_Face(face);
                face = nullptr;
            }
        }
        return false;
    }

    // Sizes the face so that a positive height is the cell height and a negative one the em
    // size, and computes the metrics from the face's line extents.
    bool SetHeight(int height) {
        const int64_t upem = face->units_per_EM;
        int64_t asc = 0, desc = 0;
        // The line extents the font service uses are the OS/2 table's Windows ascent and
        // descent; faces without them fall back to the horizontal header.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            asc = os2->usWinAscent;
            desc = os2->usWinDescent;
        } else {
            asc = face->ascender;
            // FreeType gives the descender as negative below the baseline, while desc counts
            // downwards.
            desc = -static_cast<int64_t>(face->descender);
        }
        if (asc < 0) asc = 0;
        if (desc < 0) desc = 0;
        // The sum is a divisor below.
        if (asc + desc <= 0) return false;

        // Em size in 26.6 pixels.
        int64_t em64;
        if (height > 0) {
            // With upem 1000, asc 900, desc 300 and height 24, em64 is 1536600 / 1200 = 1280, an
            // em of 20 pixels; ascent is 18 and descent 6. A height of -20 reaches the same values
            // through the other branch.
            em64 = (static_cast<int64_t>(height) * 64 * upem + (asc + desc) / 2) / (asc + desc);
            metrics.ascent = RoundDiv(asc * height, asc + desc);
            // Taking the remainder keeps ascent plus descent exactly equal to the requested
            // height, which rounding both separately might not.
            metrics.descent = height - metrics.ascent;
        } else {
            const int64_t em = -static_cast<int64_t>(height);
            em64 = em * 64;
            metrics.ascent = RoundDiv(asc * em, upem);
            metrics.descent = RoundDiv(desc * em, upem);
        }
        if (em64 < 1) em64 = 1;
        // At 72 dpi a point is one pixel, so em64 passes as pixels; a width of 0 means the same as
        // the height.
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(em64), 72, 72) != 0) return false;
        metrics.height = metrics.ascent + metrics.descent;
        // Font units times the 16.16 scale give 26.6 pixels; adding 32 before the shift rounds to
        // the nearest whole pixel.
        metrics.maxCharWidth =
            static_cast<int>((FT_MulFix(face->max_advance_width, face->size->metrics.x_scale) + 32) >> 6);
        return metrics.height > 0;
    }
};

Font::Font() = default;
Font::~Font() { Close(); }

int Font::Create(int face, int height) {
    Close();
    if (height == 0 || height > kMaxHeight || height < -kMaxHeight) return 0;
    // Each failing return below destroys this local object, releasing whatever it had opened.
    auto impl = std::make_unique<Impl>();
    if (!impl->converter.ok()) return 0;
    if (FT_Init_FreeType(&impl->library) != 0) {
        impl->library = nullptr;
        return 0;
    }
    if (!impl->OpenFace(face) || !impl->SetHeight(height)) return 0;
    impl_ = std::move(impl);
    return 1;
}

void Font::Close() { impl_.reset(); }

bool Font::IsOpen() const { return impl_ != nullptr; }

TextMetrics Font::GetMetrics() const { return impl_ ? impl_->metrics : TextMetrics{}; }

std::string Font::GetFamily() const {
    return impl_ && impl_->face->family_name ? impl_->face->family_name : "";
}

int Font::GetGlyph(int code, Glyph& out) {
    // A code that is no character, or one the face does not draw, gets the face's default glyph
    // (index 0), as the font service has always drawn such a character.
    FT_UInt index = 0;
    uint32_t unicode = 0;
    // FT_Get_Char_Index returns 0 for a character the face lacks, so both kinds of miss end at the
    // default glyph.
    if (impl_ && impl_->converter.Convert(code, unicode)) index = FT_Get_Char_Index(impl_->face, unicode);
    return Render(index, out);
}

int Font::GetDefaultGlyph(Glyph& out) { return Render(0, out); }

int Font::Render(unsigned int index, Glyph& out) {
    // Cleared first and assigned again only at the end, so a failure midway never leaves a partial
    // glyph.
    out = Glyph{};
    if (!impl_) return 0;
    FT_Face face = impl_->face;
    // Embedded bitmaps are skipped so that the outline is what gets rendered.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return 0;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return 0;

    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    Glyph g;
    g.originX = slot->bitmap_left;
    g.originY = slot->bitmap_top;
    g.bearingA = slot->bitmap_left;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // A space has no pixels: it keeps its advance with empty levels and still succeeds.
    if (bm.width > 0 && bm.rows > 0 && bm.buffer) {
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return 0;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.pitch = (g.width + 3) / 4 * 4;
        // The zero fill also covers the padding, which the copy loop does not write.
        g.levels.assign(static_cast<size_t>(g.pitch) * g.height, 0);
        const int srcPitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
        const int maxGray = bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays > 1 ? bm.num_grays - 1 : 1;
        for (int y = 0; y < g.height; ++y) {
            // A negative pitch stores the bottom row first.
            const int srcRow = bm.pitch < 0 ? g.height - 1 - y : y;
            const unsigned char* src = bm.buffer + static_cast<size_t>(srcRow) * srcPitch;
            uint8_t* dst = g.levels.data() + static_cast<size_t>(y) * g.pitch;
            for (int x = 0; x < g.width; ++x) {
                int v;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (src[x >> 3] >> (7 - (x & 7))) & 1;
                else
                    v = src[x];
                // Scales 0..maxGray to 0..64 with rounding: with maxGray 255, 128 gives 8319 / 255
                // = 32 and 255 gives 64; a set mono bit, with maxGray 1, gives 64.
                dst[x] = static_cast<uint8_t>((v * 64 + maxGray / 2) / maxGray);
            }
        }
    }
    out = std::move(g);
    return 1;
}

} // namespace plat::glyphs
