/*
 * Draws placeholder images from table rows and writes the complete asset set to disk.
 * WriteAssetSet makes a staging folder inside the output folder, points the shared file root at
 * it, writes each image and sound there and hands it to the archive builder by its relative name.
 * It then moves the root to the output folder, where the archive and the music go. Two guard
 * objects restore the root and delete the staging folder on every return path. The first failure
 * ends the run with a message; the summary then holds the counts reached so far.
 */
#include "tools/mkassets/asset_set.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/io/archive.h"
#include "platform/fs/fs.h"
#include "tools/mkassets/synth.h"

namespace mkassets {

namespace {

// The colour of each class of image, by its folder.
struct ClassColour {
    const char* folder;
    Rgb colour;
};

constexpr ClassColour kClassColours[] = {
    {"title", {90, 150, 255}},    {"system", {210, 210, 210}},  {"stage", {70, 110, 190}},
    {"tarvost", {40, 210, 255}},  {"swordman", {255, 150, 40}}, {"playershot", {255, 230, 60}},
    {"enemy", {255, 70, 70}},     {"enemyshot", {255, 90, 255}}, {"effect", {255, 200, 140}},
};

Rgb ColourOf(const std::string& name) {
    // "title\logo.bmp" gives "title". A name without a backslash is compared whole, and a folder
    // that matches no entry gets the light grey below.
    const std::string folder = name.substr(0, name.find('\\'));
    for (const ClassColour& c : kClassColours) {
        if (folder == c.folder) return c.colour;
    }
    return Rgb{200, 200, 200};
}

Rgb Scale(Rgb c, double f) {
    // Clamped before the cast, because converting a double outside the byte's range is undefined.
    // The fraction is cut off: 90 * 0.25 = 22.5 becomes 22.
    auto s = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * f, 0.0, 255.0)); };
    return Rgb{s(c.r), s(c.g), s(c.b)};
}

// The label of a single-cell image: its file name without folder and extension, in capitals.
std::string BaseLabel(const std::string& name) {
    // Without a backslash rfind returns npos, and npos + 1 wraps to 0, so the whole name is kept.
    // "tarvost\hit00.bmp" ends up as "HIT00".
    std::string base = name.substr(name.rfind('\\') + 1);
    base = base.substr(0, base.rfind('.'));
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base;
}

// Null gives an empty list, but an empty string gives one empty label. Empty pieces are kept, so
// "A||B" yields three labels and later ones stay aligned with their cells.
std::vector<std::string> SplitLabels(const char* labels) {
    std::vector<std::string> out;
    if (!labels) return out;
    std::string current;
    for (const char* p = labels; *p; ++p) {
        if (*p == '|') {
            out.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    // The last piece has no separator behind it and is added here.
    out.push_back(current);
    return out;
}

std::string ParentFolder(const std::string& name) {
    const std::size_t slash = name.rfind('\\');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// Restores the disk root the tool found when it returns, whatever path it takes.
class RootGuard {
public:
    RootGuard() : saved_(plat::fs::Root()) {}
    ~RootGuard() {
        // An empty saved root stands for the working directory, which has its own call.
        if (saved_.empty()) plat::fs::UseWorkingDirectory();
        else plat::fs::UseFolder(saved_);
    }

private:
    std::string saved_;
};

// A staging folder removed with its content on destruction.
class StagingFolder {
public:
    explicit StagingFolder(const std::string& parent) {
        std::string pattern = parent + "/.mkassets-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs a writable,
        // zero-terminated copy. If it fails, path_ stays empty, which the caller must check.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~StagingFolder() {
        if (path_.empty()) return;
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Writes a file under the current root (creating its folder) and adds it to the archive.
int StageAndAdd(CArchiveBuilder& builder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string folder = ParentFolder(name);
    // A name without a folder goes straight into the root.
    if (!folder.empty() && !plat::fs::CreateFolders(folder)) return 0;
    if (!plat::fs::WriteFile(name, bytes.data(), bytes.size())) return 0;
    return builder.AddFile(name);
}

} // namespace

Canvas DrawImage(const ImageSpec& spec, int index) {
    const std::string name = ImageName(spec, index);
    const Rgb colour = ColourOf(name);
    const Rgb fill = spec.background == Background::Key ? kKeyColour : Scale(colour, 0.25);
    Canvas canvas(spec.width, spec.height, fill);

    if (spec.background == Background::Opaque) {
        // A faint 32-pixel grid shows movement when the image scrolls or is stretched.
        const Rgb grid = Scale(colour, 0.4);
        for (int x = 0; x < spec.width; x += 32) canvas.FillRect(x, 0, 1, spec.height, grid);
        for (int y = 0; y < spec.height; y += 32) canvas.FillRect(0, y, spec.width, 1, grid);
    }

    int cellCount = 0;
    // Summed over all groups, because only an image with a single cell in total is labelled with
    // its own name.
    for (const CellGroup& g : spec.cells) cellCount += g.cols * g.rows;

    // Runs on through all groups of the image, while k below restarts in each group: row 1, column
    // 2 of a 4-column group has k = 6.
    int number = 0;
    for (const CellGroup& g : spec.cells) {
        const std::vector<std::string> labels = SplitLabels(g.labels);
        for (int row = 0; row < g.rows; ++row) {
            for (int col = 0; col < g.cols; ++col, ++number) {
                const int x = g.x + col * g.w, y = g.y + row * g.h;
                const std::size_t k = static_cast<std::size_t>(row * g.cols + col);
                std::string label;
                // A given label comes first. When a group has labels but fewer than cells, the
                // remaining cells stay blank and are not numbered.
                if (k < labels.size()) label = labels[k];
                else if (!g.labels && cellCount == 1) label = BaseLabel(name);
                else if (!g.labels) label = std::to_string(number);

                switch (spec.shape) {
                case Shape::Blob:
                    canvas.FillEllipse(x + 1, y + 1, g.w - 2, g.h - 2, Scale(colour, 0.7), Scale(colour, 0.35));
                    break;
                case Shape::Glow:
                    canvas.FillEllipse(x, y, g.w, g.h, colour, Rgb{0, 0, 0});
                    break;
                case Shape::Ring:
                    canvas.FillRing(x, y, g.w, g.h, 0.7, colour);
                    break;
                case Shape::Beam:
                    canvas.FillBand(x, y, g.w, g.h, colour);
                    break;
                case Shape::Plain:
                    break;
                }
                // Outline and label come after the shape, since later drawing overwrites earlier
                // pixels.
                canvas.OutlineRect(x, y, g.w, g.h, colour);
                canvas.DrawLabel(x + 2, y + 2, g.w - 4, g.h - 4, label, Rgb{255, 255, 255});
            }
        }
    }
    return canvas;
}

int WriteAssetSet(const std::string& folder, SetSummary& summary, std::string& error) {
    summary = SetSummary{};
    error.clear();
    RootGuard root;

    std::error_code ec;
    // The result is ignored: what counts is whether the folder exists afterwards, and one that was
    // already there is fine.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        error = "cannot create the folder " + folder;
        return 0;
    }
    StagingFolder staging(folder);
    if (staging.Path().empty()) {
        error = "cannot create a staging folder in " + folder;
        return 0;
    }

    // Images and sounds are staged as loose files, read back by the archive builder under
    // their program names.
    CArchiveBuilder builder;
    builder.Init();
    plat::fs::UseFolder(staging.Path());
    for (const ImageSpec& spec : Images()) {
        for (int i = 0; i < spec.count; ++i) {
            const std::string name = ImageName(spec, spec.first + i);
            if (!StageAndAdd(builder, name, DrawImage(spec, spec.first + i).EncodeBmp())) {
                error = "cannot stage " + name;
                return 0;
            }
            ++summary.images;
        }
    }
    for (const SoundSpec& spec : Sounds()) {
        if (!StageAndAdd(builder, spec.name, MakeWave(spec))) {
            error = std::string("cannot stage ") + spec.name;
            return 0;
        }
        ++summary.sounds;
    }
    builder.Scramble();

    // Without this switch data.pak would land in the staging folder and be deleted with it.
    plat::fs::UseFolder(folder);
    if (!builder.Save("data.pak")) {
        error = "cannot write data.pak in " + folder;
        return 0;
    }
    builder.Term();

    // Music is streamed from disk, so it stays out of the archive.
    for (const MusicSpec& spec : Music()) {
        std::vector<std::uint8_t> bytes;
        const std::string parent = ParentFolder(spec.name);
        // Encoding comes first, so a piece that cannot be encoded leaves no folder or file behind.
        if (!EncodeMusic(spec, bytes) || (!parent.empty() && !plat::fs::CreateFolders(parent)) ||
            !plat::fs::WriteFile(spec.name, bytes.data(), bytes.size())) {
            error = std::string("cannot write ") + spec.name;
            return 0;
        }
        ++summary.music;
    }
    return 1;
}

} // namespace mkassets
