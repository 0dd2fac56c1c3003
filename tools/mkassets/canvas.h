#pragma once
// A 24-bit RGB drawing surface for the placeholder images: filled and outlined shapes, text in
// a tiny built-in 5 x 7 font, and encoding as an uncompressed bottom-up 24-bit BMP file.
#include <cstdint>
#include <string>
#include <vector>

namespace mkassets {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// Pure green: the colour the texture loader turns transparent.
inline constexpr Rgb kKeyColour{0, 255, 0};

class Canvas {
public:
    Canvas(int width, int height, Rgb fill);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const;

    // Pixels outside the canvas are ignored by every drawing call.
    void Set(int x, int y, Rgb colour);
    void FillRect(int x, int y, int w, int h, Rgb colour);
    // A rectangle outline `thickness` pixels wide, inside the rectangle.
    void OutlineRect(int x, int y, int w, int h, Rgb colour, int thickness = 1);
    // The ellipse inscribed in the rectangle, shaded from `centre` to `rim`.
    void FillEllipse(int x, int y, int w, int h, Rgb centre, Rgb rim);
    // A ring inscribed in the rectangle: brightest at `inner` .. 1 of the radius.
    void FillRing(int x, int y, int w, int h, double inner, Rgb colour);
    // A horizontal band across the rectangle, brightest on its middle line.
    void FillBand(int x, int y, int w, int h, Rgb colour);

    // Text in the built-in font at `scale` pixels per font dot; characters without a glyph
    // show as '?'. Each character takes 6 x 8 dots including its spacing.
    void DrawText(int x, int y, const std::string& text, int scale, Rgb colour);
    // The largest scale (1 to 8) at which the text fits into w x h with a margin, or 0.
    static int FitScale(const std::string& text, int w, int h);
    // Text centred in the rectangle at the largest scale that fits, with a one-dot shadow;
    // nothing when it does not fit at all.
    void DrawLabel(int x, int y, int w, int h, const std::string& text, Rgb colour);

    // The whole canvas as a BMP file (24 bits, rows bottom-up, padded to 4 bytes).
    std::vector<std::uint8_t> EncodeBmp() const;

private:
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

} // namespace mkassets
