#pragma once
// The placeholder asset set: every image, sound and music name the game loads, with what each
// image must hold (its size and the cells the game cuts from it).
#include <string>
#include <vector>

namespace mkassets {

// What fills an image outside its drawings.
enum class Background {
    // The transparent key colour, for every image drawn over something else. The texture loader
    // makes it transparent and the alpha test then drops it: it neither shows nor writes depth,
    // whatever blend the image is drawn with (a black fill would add nothing to an additive
    // effect but would still write depth, and shows as opaque squares under the alpha blend).
    Key,
    Opaque, // a dark fill: backgrounds that cover the screen
};

// What each cell shows behind its outline and label.
enum class Shape {
    Blob,  // a shaded ellipse filling the cell
    Glow,  // a radial glow fading to black
    Ring,  // a glowing ring
    Beam,  // a horizontal beam brightest on its middle line
    Plain, // outline and label only
};

// A block of equal cells: cols x rows cells of w x h pixels from (x, y), numbered row by row.
// `labels` gives each cell's text, separated by '|'; null labels the cells by number (or, for
// an image of a single cell, by the image's own name).
struct CellGroup {
    int x, y, w, h, cols, rows;
    const char* labels;
};

// One image row: `pattern` is the archive name, with "%02d" standing for the numbers first to
// first + count - 1 when count > 1 (or when first is not 0).
struct ImageSpec {
    const char* pattern;
    int first;
    int count;
    int width;
    int height;
    Background background;
    Shape shape;
    std::vector<CellGroup> cells;
};

struct SoundSpec {
    const char* name;
    double frequency; // Hz of the tone's fundamental
    int milliseconds;
};

struct MusicSpec {
    const char* name; // path under the output folder, with backslashes
    int seconds;
    int beatsPerMinute;
    double root;          // Hz of the lowest note
    const char* melody;   // semitones above the root, one per beat, separated by spaces
};

const std::vector<ImageSpec>& Images();
const std::vector<SoundSpec>& Sounds();
const std::vector<MusicSpec>& Music();

// The archive name of image `index` (first .. first + count - 1) of a row.
std::string ImageName(const ImageSpec& spec, int index);
// Every image name of the table, in table order.
std::vector<std::string> AllImageNames();

} // namespace mkassets
