// Runs the asset tool into a temporary folder and checks the set it writes against the names
// and image sizes the game loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "engine/io/archive.h"
#include "engine/io/file.h"
#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "support/support.h"

// POSIX leaves the declaration of environ to the program; passing it on gives the tool the
// environment of the test.
extern char** environ;

namespace {

namespace fsys = std::filesystem;

// A full path into the build tree, as posix_spawn does not search PATH.
std::string ToolPath() {
    return std::string(TARVOST_BINARY_DIR) + "/tools/mkassets";
}

// Runs the tool with the arguments and returns its exit status (-1 when it did not run).
int RunTool(const std::vector<std::string>& args) {
    // This vector owns the argument text. It is filled before any pointer is taken, because
    // growing it later could move the strings and leave argv dangling.
    std::vector<std::string> all = {ToolPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number directly, so anything but 0 means that no child was
    // started and there is nothing to wait for.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A tool ended by a signal has no exit status and also gives -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Reads a little-endian value byte by byte, so p needs no alignment. The top byte is widened to
// unsigned before the shift, since 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t U32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
std::uint16_t U16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

// Every image the game loads, with the least size that holds the cells it cuts from it
// (0 where the image is drawn whole at its own size).
struct Need {
    // A printf pattern with at most one integer conversion, filled with the numbers from first to
    // first + count - 1.
    const char* pattern;
    int first, count, width, height;
};

// The counts add up to 184, which the tests below state as a number of their own; a new row has to
// change it there too.
const Need kImages[] = {
    {"title\\logo.bmp", 0, 1, 0, 0},
    {"title\\title.bmp", 0, 1, 0, 0},
    {"title\\line_%02d.bmp", 1, 19, 0, 0},
    {"title\\menu.bmp", 0, 1, 0, 0},
    {"title\\cursor.bmp", 0, 1, 0, 0},
    {"title\\back%02d.bmp", 0, 3, 0, 0},
    {"title\\gameover.bmp", 0, 1, 0, 0},
    {"system\\record00.bmp", 0, 1, 864, 160},
    {"system\\status00.bmp", 0, 1, 256, 96},
    {"stage\\map%02d.bmp", 0, 2, 512, 512},
    {"tarvost\\neutral%02d.bmp", 0, 10, 128, 128},
    {"tarvost\\forward%02d.bmp", 0, 6, 128, 128},
    {"tarvost\\backward%02d.bmp", 0, 6, 128, 128},
    {"tarvost\\slash%02d.bmp", 0, 13, 128, 128},
    {"tarvost\\bomb%02d.bmp", 0, 10, 128, 128},
    {"tarvost\\appear%02d.bmp", 0, 20, 128, 128},
    {"tarvost\\hit00.bmp", 0, 1, 128, 128},
    {"tarvost\\board00.bmp", 0, 1, 414, 384},
    {"swordman\\neutral%02d.bmp", 0, 4, 128, 128},
    {"swordman\\forward%02d.bmp", 0, 6, 128, 128},
    {"swordman\\backward%02d.bmp", 0, 6, 128, 128},
    {"swordman\\slash%02d.bmp", 0, 14, 128, 128},
    {"swordman\\hardslash%02d.bmp", 0, 17, 128, 128},
    {"swordman\\hit00.bmp", 0, 1, 128, 128},
    {"playershot\\playershot00.bmp", 0, 1, 256, 32},
    {"playershot\\playershot01.bmp", 0, 1, 256, 128},
    {"playershot\\shiromarushot%02d.bmp", 0, 8, 512, 384},
    {"enemy\\gummet00.bmp", 0, 1, 256, 128},
    {"enemy\\buzzling00.bmp", 0, 1, 128, 32},
    {"enemy\\hopsik00.bmp", 0, 1, 256, 32},
    {"enemy\\vultek00.bmp", 0, 1, 256, 128},
    {"enemy\\shiromaru00.bmp", 0, 1, 512, 256},
    {"enemy\\shiromaru01.bmp", 0, 1, 256, 128},
    {"enemy\\shiromaru02.bmp", 0, 1, 128, 32},
    {"enemy\\shiromaru03.bmp", 0, 1, 256, 128},
    {"enemy\\koumori00.bmp", 0, 1, 512, 256},
    {"enemy\\koumori01.bmp", 0, 1, 384, 256},
    {"enemy\\board00.bmp", 0, 1, 414, 384},
    {"enemyshot\\enemyshot00.bmp", 0, 1, 64, 32},
    {"enemyshot\\enemyshot01.bmp", 0, 1, 64, 16},
    {"effect\\chainnumber00.bmp", 0, 1, 352, 32},
    {"effect\\explosion00.bmp", 0, 1, 256, 256},
    {"effect\\impact00.bmp", 0, 1, 160, 32},
    {"effect\\launch00.bmp", 0, 1, 256, 128},
    {"effect\\cloud00.bmp", 0, 1, 428, 228},
    {"effect\\particle00.bmp", 0, 1, 128, 64},
    {"effect\\particle%02d.bmp", 1, 2, 128, 128},
    {"effect\\particle03.bmp", 0, 1, 0, 0},
    {"effect\\stardust00.bmp", 0, 1, 32, 32},
    {"effect\\ring%02d.bmp", 0, 4, 128, 128},
    {"effect\\laser00.bmp", 0, 1, 256, 32},
};

// Names inside the archive use backslashes and must match its entries.
const char* const kSounds[] = {
    "title\\change.wav", "title\\decide.wav", "title\\title.wav",   "title\\decide2.wav", "sound\\attack1.wav",
    "sound\\land0.wav",  "sound\\hit1.wav",   "sound\\hit2.wav",    "sound\\hit4.wav",    "sound\\voice.wav",
    "sound\\bomb1.wav",  "sound\\bomb2.wav",  "sound\\hit5.wav",    "sound\\hit6.wav",    "sound\\drop0.wav",
    "sound\\attack0.wav", "sound\\board0.wav",
};

// Forward slashes here: these are files in the set's folder, read through plat::fs and not from
// the archive.
const char* const kMusic[] = {"bgm/frontier.ogg", "bgm/ranking.ogg", "bgm/gameover.ogg"};

// A pattern without a conversion ignores the number, so single images go through the same loop;
// "title\\back%02d.bmp" with 2 names back02.
std::string Name(const Need& need, int i) {
    char text[128];
    std::snprintf(text, sizeof text, need.pattern, i);
    return text;
}

struct Bmp {
    int width = 0, height = 0;
    // 0xRRGGBB of the pixel (2, 2), inside the top-left cell's outline, read from a 24-bit
    // bottom-up file; -1 when not such a file.
    long corner = -1;
};

// Checks the BMP headers against the entry's size and reads the dimensions.
bool ParseBmp(const char* data, int size, Bmp& out) {
    // 54 bytes are the 14-byte file header and the 40-byte info header, so every fixed offset read
    // below lies inside the data.
    if (size < 54 || data[0] != 'B' || data[1] != 'M') return false;
    if (U32(data + 2) != static_cast<std::uint32_t>(size)) return false;
    const std::uint32_t pixels = U32(data + 10);
    if (U32(data + 14) < 40 || pixels >= static_cast<std::uint32_t>(size)) return false;
    out.width = static_cast<int>(U32(data + 18));
    // Read as signed, because a negative height marks a file stored from the top row down. The
    // sign is needed for the corner check and is dropped only after it.
    out.height = static_cast<int>(U32(data + 22));
    if (out.width <= 0 || out.height == 0 || U16(data + 26) != 1) return false;
    const int bits = U16(data + 28);
    if (bits == 24 && out.height > 0 && U32(data + 30) == 0) {
        // Rows are padded to a multiple of 4 bytes: a width of 414 gives 1242 bytes of pixels and
        // a row of 1244.
        const std::uint32_t row = (static_cast<std::uint32_t>(out.width) * 3 + 3) & ~3u;
        // Computed in 64 bits, so a large size in the header can't wrap around and pass the check.
        const std::uint64_t need = pixels + static_cast<std::uint64_t>(row) * static_cast<std::uint32_t>(out.height);
        if (need > static_cast<std::uint64_t>(size)) return false;
        if (out.width < 3 || out.height < 3) return false;
        // The bottom row comes first, so the third row from the top is stored at index height - 3,
        // which is 29 for a height of 32. Two pixels of 3 bytes are skipped, and the bytes then
        // come as blue, green, red.
        const auto* p = reinterpret_cast<const unsigned char*>(data + pixels + row * (out.height - 3) + 2 * 3);
        out.corner = static_cast<long>(p[2]) << 16 | p[1] << 8 | p[0];
    }
    if (out.height < 0) out.height = -out.height;
    return true;
}

// The build makes the set once in the build tree (assets/); a test run without it (a test
// executable built on its own) makes its own copy in a temporary folder.
class AssetSetTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tool is started at most once; the tests share the
    // resulting folder and only read from it.
    static void SetUpTestSuite() {
        const fsys::path built = fsys::path(TARVOST_BINARY_DIR) / "assets";
        if (fsys::is_regular_file(built / "data.pak")) {
            setDir = new fsys::path(built);
            // No tool runs on this path, so the status is set by hand to let SetUp pass.
            status = 0;
            return;
        }
        dir = new testsupport::TempDir;
        setDir = new fsys::path(dir->Path() / "set");
        status = RunTool({setDir->string()});
    }
    // When the build's own set was used, dir is still null and deleting it does nothing.
    static void TearDownTestSuite() {
        delete setDir;
        setDir = nullptr;
        delete dir;
        dir = nullptr;
    }
    // The folder is chosen before the archive is opened, since "data.pak" is a relative name. A
    // failed tool run stops each test here, before it looks for files that were not made.
    void SetUp() override {
        ASSERT_EQ(status, 0) << "running " << ToolPath();
        plat::fs::UseFolder(setDir->string());
        GetFileManager()->Init();
        GetArchiveManager()->Init();
        archive = GetArchiveManager()->Open("data.pak");
        ASSERT_NE(archive, nullptr);
    }
    // Undoes SetUp in reverse order. GoogleTest also calls it after a fatal failure in SetUp.
    void TearDown() override {
        GetArchiveManager()->Term();
        GetFileManager()->Term();
        plat::fs::UseWorkingDirectory();
    }

    // Static because the suite's set-up fills them before any test object exists.
    static testsupport::TempDir* dir;
    static fsys::path* setDir;
    static int status;
    CArchive* archive = nullptr;
};

testsupport::TempDir* AssetSetTest::dir = nullptr;
fsys::path* AssetSetTest::setDir = nullptr;
// Stays -1 until a set is found or made.
int AssetSetTest::status = -1;

TEST_F(AssetSetTest, ArchiveHoldsEveryImageLargeEnoughForItsCells) {
    int images = 0;
    for (const Need& need : kImages) {
        for (int i = need.first; i < need.first + need.count; ++i) {
            const std::string name = Name(need, i);
            const char* data = archive->GetData(name);
            const int size = archive->GetSize(name);
            ASSERT_NE(data, nullptr) << name;
            Bmp bmp;
            ASSERT_TRUE(ParseBmp(data, size, bmp)) << name;
            EXPECT_GE(bmp.width, need.width) << name;
            EXPECT_GE(bmp.height, need.height) << name;
            ++images;
        }
    }
    // Stated as a number and not summed from the table, so a row lost from the table fails the
    // test.
    EXPECT_EQ(images, 184);
}

// The texture loader's own decoder reads every image, and keyed sprites lose their background.
TEST_F(AssetSetTest, EveryImageDecodesWithTheTextureLoadersDecoder) {
    for (const Need& need : kImages) {
        for (int i = need.first; i < need.first + need.count; ++i) {
            const std::string name = Name(need, i);
            const char* data = archive->GetData(name);
            ASSERT_NE(data, nullptr) << name;
            plat::image::Image image;
            ASSERT_EQ(plat::image::DecodeBmp(data, static_cast<std::size_t>(archive->GetSize(name)), image), 1) << name;
            EXPECT_GE(image.width, need.width) << name;
            EXPECT_GE(image.height, need.height) << name;
        }
    }
    plat::image::Image hero;
    ASSERT_EQ(plat::image::DecodeBmp(archive->GetData("tarvost\\neutral00.bmp"),
                                     static_cast<std::size_t>(archive->GetSize("tarvost\\neutral00.bmp")), hero),
              1);
    // The same green as the 0x00FF00 of the background test, with a full alpha byte above it.
    const std::size_t keyed = plat::image::ApplyColorKey(hero, 0xFF00FF00u);
    EXPECT_GT(keyed, 0u) << "the corners around the figure are transparent";
    EXPECT_LT(keyed, hero.pixels.size() / 2) << "the figure itself stays";
}

TEST_F(AssetSetTest, CursorStripHoldsWholeSquareCells) {
    Bmp bmp;
    ASSERT_TRUE(ParseBmp(archive->GetData("title\\cursor.bmp"), archive->GetSize("title\\cursor.bmp"), bmp));
    // The cell's side is the image's height, so the strip needs at least two cells and no
    // remainder: 192 by 32 would be 6 cells. ParseBmp has already refused a zero height.
    EXPECT_GT(bmp.width / bmp.height, 1);
    EXPECT_EQ(bmp.width % bmp.height, 0);
}

// Every image drawn over something else has the key colour around its drawings, whatever blend
// it is drawn with: the loader makes the key transparent and the alpha test drops it, so it
// neither shows nor writes depth (black would be opaque under the alpha blend, as in the hero's
// hit burst, and would still write depth under the additive one). Only the pictures that cover
// the screen are opaque, and the laser's beam fills its whole strip.
TEST_F(AssetSetTest, BackgroundsFollowHowEachImageIsDrawn) {
    // rfind with position 0 matches only at the start, so it tests for a prefix. Only the first of
    // the two stage maps is opaque.
    auto opaque = [](const std::string& name) {
        return name == "stage\\map00.bmp" || name.rfind("title\\line_", 0) == 0 || name.rfind("title\\back", 0) == 0;
    };
    int keyed = 0, covering = 0;
    for (const Need& need : kImages) {
        for (int i = need.first; i < need.first + need.count; ++i) {
            const std::string name = Name(need, i);
            if (name == "effect\\laser00.bmp") continue;
            Bmp bmp;
            ASSERT_TRUE(ParseBmp(archive->GetData(name), archive->GetSize(name), bmp)) << name;
            // A corner of -1 means that the pixel could not be read; without this stop it would
            // count as a wrong colour, or even pass as an opaque one.
            ASSERT_GE(bmp.corner, 0) << name << " is not a 24-bit bottom-up file";
            if (opaque(name)) {
                EXPECT_TRUE(bmp.corner != 0x00FF00 && bmp.corner != 0) << name;
                ++covering;
            } else {
                EXPECT_EQ(bmp.corner, 0x00FF00) << name;
                ++keyed;
            }
        }
    }
    EXPECT_EQ(covering, 1 + 19 + 3);
    // One less for the laser, which is skipped above: 184 - 1 - 23 leaves 160 keyed images.
    EXPECT_EQ(keyed, 184 - 1 - covering);
}

TEST_F(AssetSetTest, ArchiveHoldsEverySoundAsADistinctPcmWave) {
    // Holds the sample bytes of each sound without the headers; equal sounds collapse into one
    // entry, which the count at the end reveals.
    std::set<std::vector<char>> samples;
    for (const char* name : kSounds) {
        const char* data = archive->GetData(name);
        const int size = archive->GetSize(name);
        ASSERT_NE(data, nullptr) << name;
        // 44 bytes are the smallest PCM header: 12 for RIFF and WAVE, 24 for the format chunk and
        // 8 for the data chunk's head.
        ASSERT_GE(size, 44) << name;
        EXPECT_EQ(std::memcmp(data, "RIFF", 4), 0) << name;
        // The RIFF size leaves out its own tag and size field, 8 bytes together.
        EXPECT_EQ(U32(data + 4), static_cast<std::uint32_t>(size - 8)) << name;
        EXPECT_EQ(std::memcmp(data + 8, "WAVE", 4), 0) << name;
        EXPECT_EQ(std::memcmp(data + 12, "fmt ", 4), 0) << name;
        EXPECT_EQ(U16(data + 20), 1) << name << " is PCM";
        const std::uint32_t rate = U32(data + 24);
        const int channels = U16(data + 22), bits = U16(data + 34);
        EXPECT_EQ(U16(data + 32), channels * bits / 8) << name;
        const std::uint32_t fmtSize = U32(data + 16);
        // The format chunk's body starts at 20, so its usual 16 bytes put the data chunk at 36 and
        // the samples at 44.
        const char* chunk = data + 20 + fmtSize;
        ASSERT_LE(chunk + 8, data + size) << name;
        EXPECT_EQ(std::memcmp(chunk, "data", 4), 0) << name;
        const std::uint32_t bytes = U32(chunk + 4);
        // The data chunk must be the last one and reach exactly to the end of the entry.
        ASSERT_EQ(chunk + 8 + bytes, data + size) << name;
        // Bytes over bytes per second: 11025 bytes of mono 16-bit sound at 22050 Hz last 250 ms.
        const double ms = 1000.0 * bytes / (rate * channels * bits / 8);
        EXPECT_GE(ms, 100) << name;
        EXPECT_LE(ms, 1000) << name;
        samples.insert(std::vector<char>(chunk + 8, chunk + 8 + bytes));
    }
    EXPECT_EQ(samples.size(), std::size(kSounds)) << "every sound differs from the others";
}

TEST_F(AssetSetTest, ArchiveHoldsNothingElseAndMusicStaysOnDisk) {
    const fsys::path& set = *setDir;
    // Images plus sounds, and nothing under "bgm\".
    char header[12] = {};
    std::FILE* file = std::fopen((set / "data.pak").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    // The entry count is taken from the file's own header. With 17 sounds it must be 201, so an
    // extra entry fails even when no test knows its name.
    EXPECT_EQ(U32(header + 8), 184u + std::size(kSounds));
    EXPECT_EQ(archive->GetData("bgm\\frontier.ogg"), nullptr);
    std::set<std::string> top;
    // Looks at the top level only; what lies inside bgm is not listed.
    for (const auto& e : fsys::directory_iterator(set)) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"bgm", "data.pak"})) << "no staging files are left";
}

TEST_F(AssetSetTest, MusicTracksAreShortOggVorbisStreams) {
    std::set<std::string> tracks;
    for (const char* name : kMusic) {
        std::vector<unsigned char> bytes;
        {
            std::vector<char> raw;
            ASSERT_EQ(plat::fs::ReadFile(name, raw), 1) << name;
            bytes.assign(raw.begin(), raw.end());
        }
        ASSERT_GE(bytes.size(), 1000u) << name;
        EXPECT_EQ(std::memcmp(bytes.data(), "OggS", 4), 0) << name;
        EXPECT_EQ(bytes[5] & 0x02, 0x02) << name << " starts a stream";
        // The first packet is the identification header.
        const std::size_t header = 27 + bytes[26];
        ASSERT_LT(header + 30, bytes.size());
        EXPECT_EQ(std::memcmp(&bytes[header], "\x01vorbis", 7), 0) << name;
        // The rate follows the packet type and "vorbis" (7 bytes), the version (4) and the channel
        // count (1).
        const std::uint32_t rate = U32(reinterpret_cast<const char*>(&bytes[header + 12]));
        // Walk the pages to the last one: it ends the stream, and its granule position is the
        // track's length in samples.
        std::size_t at = 0, last = 0;
        while (at + 27 <= bytes.size()) {
            ASSERT_EQ(std::memcmp(&bytes[at], "OggS", 4), 0) << name << " page at " << at;
            const std::size_t segments = bytes[at + 26];
            std::size_t body = 0;
            // The page's body is as long as the sum of its segment table: segments of 255 and 45
            // bytes make a page of 27 + 2 + 300 = 329.
            for (std::size_t s = 0; s < segments; ++s) body += bytes[at + 27 + s];
            last = at;
            at += 27 + segments + body;
        }
        EXPECT_EQ(at, bytes.size()) << name << " ends on a page boundary";
        EXPECT_EQ(bytes[last + 5] & 0x04, 0x04) << name << " ends its stream";
        std::uint64_t granule = 0;
        // The position is 8 little-endian bytes from offset 6, so the loop starts with the
        // highest. At 44100 Hz a value of 220500 means 5 seconds.
        for (int b = 7; b >= 0; --b) granule = granule << 8 | bytes[last + 6 + static_cast<std::size_t>(b)];
        const double seconds = static_cast<double>(granule) / rate;
        EXPECT_GE(seconds, 2.0) << name;
        EXPECT_LE(seconds, 10.0) << name;
        tracks.insert(std::string(bytes.begin(), bytes.end()));
    }
    EXPECT_EQ(tracks.size(), 3u);
}

// Needs no finished set, so it stands outside the fixture and runs the tool itself.
TEST(AssetToolTest, FailsWithoutLeavingAnArchiveWhenTheFolderCannotTakeOne) {
    testsupport::TempDir dir;
    // data.pak is a folder: the archive cannot be written.
    fsys::create_directories(dir.Path() / "data.pak");
    EXPECT_NE(RunTool({dir.Path().string()}), 0);
    EXPECT_TRUE(fsys::is_directory(dir.Path() / "data.pak"));
    std::set<std::string> top;
    for (const auto& e : fsys::directory_iterator(dir.Path())) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"data.pak"})) << "no staging or temporary files are left";
    // A plain file where the folder should be.
    dir.Write("plain", std::string("x"));
    EXPECT_NE(RunTool({(dir.Path() / "plain").string()}), 0);
    // The count of arguments alone must make the tool fail.
    EXPECT_NE(RunTool({"a", "b"}), 0) << "one folder argument at most";
}

} // namespace
