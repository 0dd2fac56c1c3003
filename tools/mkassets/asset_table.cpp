/*
 * Holds the lists of images, sounds and music as plain data and turns image rows into file names.
 * Each table is a function-local static, built on the first call and returned by const reference,
 * so callers share one copy that lasts for the rest of the run. An image row stands for count
 * files numbered upwards from first; ImageName formats the name of one of them and AllImageNames
 * lists them all. Code that draws, packs or checks images should take its names from these
 * functions, so that they agree.
 */
#include "tools/mkassets/asset_table.h"

#include <cstdio>

namespace mkassets {

namespace {

using B = Background;
using S = Shape;

// The order here is the cell order on the sheet. There are 27 entries, and 27 cells of 32 pixels
// fill the sheet's width of 864 exactly, so one more glyph needs a wider image and a larger column
// count as well.
constexpr const char* kScoreGlyphs = "0|1|2|3|4|5|6|7|8|9|.|+|-|=|@|*|?|!|&|a|b|c|d|e|f|g|h";
// 26 cells of 32 pixels take 832 of the sheet's 864 pixels; the rest of that strip keeps the key
// colour.
constexpr const char* kCapitals = "A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z";

} // namespace

// A row with a count above 1 needs a number conversion in its pattern, otherwise its images all
// get the same name and overwrite one another when staged. "title\line_%02d.bmp" with first 1 and
// count 19 gives line_01 to line_19, and "title\back%02d.bmp" with first 0 and count 3 gives
// back00 to back02.
const std::vector<ImageSpec>& Images() {
    // name, first, count, width x height, background, shape, cells
    static const std::vector<ImageSpec> table = {
        // Front end, ranking and game over.
        {"title\\logo.bmp", 0, 1, 256, 128, B::Key, S::Blob, {{0, 0, 256, 128, 1, 1, "LOGO"}}},
        {"title\\title.bmp", 0, 1, 512, 128, B::Key, S::Blob, {{0, 0, 512, 128, 1, 1, "TARVOST"}}},
        {"title\\line_%02d.bmp", 1, 19, 320, 240, B::Opaque, S::Plain, {{0, 0, 320, 240, 1, 1, nullptr}}},
        {"title\\menu.bmp", 0, 1, 256, 96, B::Key, S::Blob, {{0, 0, 256, 48, 1, 2, "START|RANKING"}}},
        {"title\\cursor.bmp", 0, 1, 256, 32, B::Key, S::Blob, {{0, 0, 32, 32, 8, 1, nullptr}}},
        {"title\\back%02d.bmp", 0, 3, 640, 480, B::Opaque, S::Plain, {{0, 0, 640, 480, 1, 1, nullptr}}},
        {"title\\gameover.bmp", 0, 1, 512, 128, B::Key, S::Blob, {{0, 0, 512, 128, 1, 1, "GAME OVER"}}},
        // Score font sheet and the status panel.
        {"system\\record00.bmp", 0, 1, 864, 160, B::Key, S::Plain,
         {{0, 0, 224, 32, 1, 1, "RANKING"},
          {224, 0, 64, 32, 1, 1, "PTS"},
          {0, 32, 32, 32, 27, 1, kScoreGlyphs},
          {0, 64, 32, 32, 26, 1, kCapitals},
          {0, 96, 96, 32, 9, 1, "1ST|2ND|3RD|4TH|5TH|6TH|7TH|8TH|9TH"},
          {0, 128, 160, 32, 1, 1, "SCORE"},
          {160, 128, 288, 32, 1, 1, "BONUS"},
          {448, 128, 160, 32, 1, 1, "TOTAL"}}},
        {"system\\status00.bmp", 0, 1, 256, 96, B::Key, S::Plain,
         {{0, 0, 256, 32, 1, 1, "STATUS"},
          {0, 32, 32, 32, 8, 1, "0|1|2|3|4|5|6|7"},
          {0, 64, 32, 32, 2, 1, "8|9"},
          {64, 64, 128, 32, 1, 1, "SCORE"},
          {192, 64, 32, 32, 1, 1, "B"}}},
        // Stage background: the far layer covers the screen, the near one is keyed above it.
        {"stage\\map00.bmp", 0, 1, 512, 512, B::Opaque, S::Plain, {{0, 0, 128, 128, 4, 4, nullptr}}},
        {"stage\\map01.bmp", 0, 1, 512, 512, B::Key, S::Blob, {{0, 384, 128, 128, 4, 1, nullptr}}},
        // The hero: one 128 x 128 image per motion frame, and its hover board.
        {"tarvost\\neutral%02d.bmp", 0, 10, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"tarvost\\forward%02d.bmp", 0, 6, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"tarvost\\backward%02d.bmp", 0, 6, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"tarvost\\slash%02d.bmp", 0, 13, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"tarvost\\bomb%02d.bmp", 0, 10, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"tarvost\\appear%02d.bmp", 0, 20, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"tarvost\\hit00.bmp", 0, 1, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"tarvost\\board00.bmp", 0, 1, 414, 384, B::Key, S::Blob, {{0, 0, 138, 128, 3, 3, nullptr}}},
        // The swordsman.
        {"swordman\\neutral%02d.bmp", 0, 4, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"swordman\\forward%02d.bmp", 0, 6, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"swordman\\backward%02d.bmp", 0, 6, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"swordman\\slash%02d.bmp", 0, 14, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"swordman\\hardslash%02d.bmp", 0, 17, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"swordman\\hit00.bmp", 0, 1, 128, 128, B::Key, S::Blob, {{0, 0, 128, 128, 1, 1, nullptr}}},
        // Player shots; knocked-away enemies use an 11-cell flight sheet and a 6-cell explosion
        // sheet, both held by the 4 x 3 grid.
        {"playershot\\playershot00.bmp", 0, 1, 256, 32, B::Key, S::Blob, {{0, 0, 64, 32, 4, 1, nullptr}}},
        {"playershot\\playershot01.bmp", 0, 1, 256, 128, B::Key, S::Glow, {{0, 0, 128, 64, 2, 2, nullptr}}},
        {"playershot\\shiromarushot%02d.bmp", 0, 8, 512, 384, B::Key, S::Blob, {{0, 0, 128, 128, 4, 3, nullptr}}},
        // Enemies and the boss.
        {"enemy\\gummet00.bmp", 0, 1, 256, 128, B::Key, S::Blob, {{0, 0, 64, 64, 4, 2, nullptr}}},
        {"enemy\\buzzling00.bmp", 0, 1, 128, 32, B::Key, S::Blob, {{0, 0, 32, 32, 4, 1, nullptr}}},
        {"enemy\\hopsik00.bmp", 0, 1, 256, 32, B::Key, S::Blob, {{0, 0, 64, 32, 4, 1, nullptr}}},
        {"enemy\\vultek00.bmp", 0, 1, 256, 128, B::Key, S::Blob, {{0, 0, 64, 64, 4, 2, nullptr}}},
        {"enemy\\shiromaru00.bmp", 0, 1, 512, 256, B::Key, S::Blob, {{0, 0, 128, 128, 4, 2, nullptr}}},
        {"enemy\\shiromaru01.bmp", 0, 1, 256, 128, B::Key, S::Blob, {{0, 0, 64, 64, 4, 2, nullptr}}},
        {"enemy\\shiromaru02.bmp", 0, 1, 128, 32, B::Key, S::Blob, {{0, 0, 32, 32, 4, 1, nullptr}}},
        {"enemy\\shiromaru03.bmp", 0, 1, 256, 128, B::Key, S::Blob, {{0, 0, 64, 64, 4, 2, nullptr}}},
        {"enemy\\koumori00.bmp", 0, 1, 512, 256, B::Key, S::Blob, {{0, 0, 128, 128, 4, 2, nullptr}}},
        {"enemy\\koumori01.bmp", 0, 1, 384, 256, B::Key, S::Blob, {{0, 0, 128, 256, 3, 1, nullptr}}},
        {"enemy\\board00.bmp", 0, 1, 414, 384, B::Key, S::Blob, {{0, 0, 138, 128, 3, 3, nullptr}}},
        // Enemy bullets.
        {"enemyshot\\enemyshot00.bmp", 0, 1, 64, 32, B::Key, S::Blob, {{0, 0, 16, 16, 4, 2, nullptr}}},
        {"enemyshot\\enemyshot01.bmp", 0, 1, 64, 16, B::Key, S::Blob, {{0, 0, 16, 16, 4, 1, nullptr}}},
        // Effects.
        {"effect\\chainnumber00.bmp", 0, 1, 352, 32, B::Key, S::Blob,
         {{0, 0, 32, 32, 11, 1, "0|1|2|3|4|5|6|7|8|9|CHAIN"}}},
        {"effect\\explosion00.bmp", 0, 1, 256, 256, B::Key, S::Blob, {{0, 0, 64, 64, 4, 4, nullptr}}},
        {"effect\\impact00.bmp", 0, 1, 160, 32, B::Key, S::Blob, {{0, 0, 32, 32, 5, 1, nullptr}}},
        {"effect\\launch00.bmp", 0, 1, 256, 128, B::Key, S::Glow, {{0, 0, 64, 64, 4, 2, nullptr}}},
        {"effect\\cloud00.bmp", 0, 1, 428, 256, B::Key, S::Blob,
         {{0, 0, 428, 128, 1, 1, "CLOUD 0"}, {0, 128, 200, 100, 1, 1, "CLOUD 1"}, {200, 128, 190, 80, 1, 1, "CLOUD 2"}}},
        {"effect\\particle00.bmp", 0, 1, 128, 64, B::Key, S::Glow, {{0, 0, 128, 64, 1, 1, nullptr}}},
        {"effect\\particle01.bmp", 0, 1, 128, 128, B::Key, S::Glow, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"effect\\particle02.bmp", 0, 1, 128, 128, B::Key, S::Glow, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"effect\\particle03.bmp", 0, 1, 128, 128, B::Key, S::Glow, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"effect\\stardust00.bmp", 0, 1, 32, 32, B::Key, S::Glow, {{0, 0, 32, 32, 1, 1, "S"}}},
        {"effect\\ring%02d.bmp", 0, 4, 128, 128, B::Key, S::Ring, {{0, 0, 128, 128, 1, 1, nullptr}}},
        {"effect\\laser00.bmp", 0, 1, 256, 32, B::Key, S::Beam, {{0, 0, 256, 32, 1, 1, "LASER"}}},
    };
    return table;
}

const std::vector<SoundSpec>& Sounds() {
    // Each sound a tone of its own pitch, two semitones apart.
    static const std::vector<SoundSpec> table = {
        {"title\\change.wav", 261.6, 150},   {"title\\decide.wav", 293.7, 250},
        {"title\\decide2.wav", 329.6, 250},  {"title\\title.wav", 370.0, 600},
        {"sound\\attack1.wav", 415.3, 200},  {"sound\\land0.wav", 466.2, 250},
        {"sound\\hit1.wav", 523.3, 200},     {"sound\\hit2.wav", 587.3, 200},
        {"sound\\hit4.wav", 659.3, 250},     {"sound\\voice.wav", 740.0, 400},
        {"sound\\bomb1.wav", 830.6, 500},    {"sound\\bomb2.wav", 932.3, 500},
        {"sound\\hit5.wav", 1046.5, 200},    {"sound\\hit6.wav", 1174.7, 250},
        {"sound\\drop0.wav", 1318.5, 300},   {"sound\\attack0.wav", 1480.0, 200},
        {"sound\\board0.wav", 1661.2, 300},
    };
    return table;
}

// Length, tempo and melody have to be changed together. The first piece lasts 4 seconds at 240
// beats per minute, which is 16 beats for its 16 notes; the second has 8 beats for 8 notes. The
// third has 3 * 90 / 60 = 4.5 beats for 5 notes, so half a beat is left for the last one.
const std::vector<MusicSpec>& Music() {
    // Melody numbers are semitones above the root: over 220 Hz, 12 is the octave at 440 Hz and 17
    // is about 587 Hz.
    static const std::vector<MusicSpec> table = {
        {"bgm\\frontier.ogg", 4, 240, 220.0, "0 4 7 12 7 4 0 4 5 9 12 17 12 9 5 9"},
        {"bgm\\ranking.ogg", 4, 120, 261.6, "0 7 4 7 2 7 4 7"},
        {"bgm\\gameover.ogg", 3, 90, 196.0, "12 10 7 3 0"},
    };
    return table;
}

// The index is the number that appears in the file name, not a position within the row, so callers
// pass first + i. A pattern without a conversion ignores it.
std::string ImageName(const ImageSpec& spec, int index) {
    // Names are cut off after 127 characters; the table's patterns are far shorter.
    char text[128];
    std::snprintf(text, sizeof text, spec.pattern, index);
    return text;
}

std::vector<std::string> AllImageNames() {
    std::vector<std::string> names;
    for (const ImageSpec& spec : Images()) {
        // The same walk as the one that stages the images, so the list matches the archive's
        // images in number and order.
        for (int i = 0; i < spec.count; ++i) names.push_back(ImageName(spec, spec.first + i));
    }
    return names;
}

} // namespace mkassets
