/*
 * Builds archives from loose files, checks their bytes on disk, and reads them back through a
 * single archive or through the shared manager. An archive is a 12-byte header (mark, flags, entry
 * count), a table of 4-byte offsets, and records made of a 32-byte name, a 4-byte size and data
 * padded to a multiple of 4. The fixture gives its tests a temporary folder and starts the file
 * manager before the archive manager, stopping them in reverse. The damage tests patch a good
 * archive byte by byte, so their positions depend on this layout. The last test forks a child so
 * that a file-size limit can make writing fail.
 */
#include "engine/io/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/io/file.h"
#include "platform/fs/fs.h"
#include "support/support.h"

namespace {

namespace fsys = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Gives repeatable bytes that differ by seed at the same position. Seed 1 yields 1, 8, 15 and so
// on modulo 256, and since 7 is odd the values repeat only after 256 bytes.
Bytes Pattern(int size, int seed) {
    Bytes bytes(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(seed + i * 7);
    return bytes;
}

// Reads the lowest byte first whatever the host's byte order. The top byte is widened to unsigned
// before the shift because a value of 0x80 or more moved up by 24 does not fit in an int. The
// caller must make sure that at + 3 is inside the vector.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The counterpart of U32At. It overwrites four existing bytes and does not grow the vector.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Copies the entry, so the result outlives the archive. A missing entry and an empty one both give
// an empty vector; tests that need to tell them apart ask GetData directly.
std::vector<char> EntryBytes(IArchive* archive, const std::string& name) {
    const char* data = archive->GetData(name);
    const int size = archive->GetSize(name);
    if (!data) return {};
    return std::vector<char>(data, data + size);
}

std::vector<char> AsChars(const Bytes& b) { return std::vector<char>(b.begin(), b.end()); }

// A temporary working folder with the file and archive services running.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is chosen before the managers start, so that relative paths such as
        // "data.pak" mean the same place that Disk and WriteLoose use.
        plat::fs::UseFolder(dir.Path().string());
        GetFileManager()->Init();
        GetArchiveManager()->Init();
    }
    // Fixture members are destroyed only after this runs, so dir still exists while the managers
    // stop. The working directory is put back because the folder choice is shared by the whole
    // process.
    void TearDown() override {
        GetArchiveManager()->Term();
        GetFileManager()->Term();
        plat::fs::UseWorkingDirectory();
    }

    // Turns backslashes into slashes for the file on disk only. The archive keeps the name with
    // its backslashes, and lookups have to use that form.
    void WriteLoose(const std::string& name, const Bytes& bytes) {
        std::string disk = name;
        for (char& c : disk) if (c == '\\') c = '/';
        dir.Write(disk, bytes);
    }

    // Builds an archive of the given files (written to disk first, under their names).
    int Build(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& files, bool scramble = false) {
        CArchiveBuilder builder;
        builder.Init();
        for (const auto& [name, bytes] : files) {
            WriteLoose(name, bytes);
            // One file that cannot be added ends the build with 0, the same value a failed Save
            // gives, so callers just compare the result with 1.
            if (!builder.AddFile(name)) return 0;
        }
        if (scramble) builder.Scramble();
        return builder.Save(path);
    }

    Bytes Disk(const std::string& relative) { return testsupport::ReadAll(dir.Path() / relative); }

    testsupport::TempDir dir;
};

TEST(ArchiveHelpersTest, RoundUpToAMultiple) {
    // A row is the value, the multiple and the expected result. Zero and exact multiples stay as
    // they are, and the multiple need not be a power of two.
    const int cases[][3] = {{0, 4, 0}, {1, 4, 4}, {4, 4, 4}, {5, 4, 8}, {8, 4, 8}, {9, 4, 12}, {7, 1, 7}, {10, 3, 12}};
    for (const auto& c : cases) EXPECT_EQ(RoundUp(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(ArchiveHelpersTest, ScramblingChangesTheBytesAndUndoesItself) {
    const Bytes original = Pattern(1000, 3);
    std::vector<char> data = AsChars(original);
    EXPECT_EQ(ScrambleData(data.data(), 1000), 1);
    // Scrambling may map a few bytes to themselves by chance, so fewer than 20 unchanged bytes out
    // of 1000 are accepted instead of none.
    int same = 0;
    for (std::size_t i = 0; i < data.size(); ++i) same += data[i] == static_cast<char>(original[i]);
    EXPECT_LT(same, 20) << "scrambling leaves most bytes changed";
    EXPECT_EQ(UnscrambleData(data.data(), 1000), 1);
    EXPECT_EQ(data, AsChars(original));
    // Length-preserving and in place: a prefix scrambles the same as the start of the whole.
    std::vector<char> whole = AsChars(original), prefix = AsChars(original);
    ScrambleData(whole.data(), 1000);
    // Only the first 10 bytes may change, and they must match the start of the fully scrambled
    // block. The result at a position therefore does not depend on the length passed in.
    ScrambleData(prefix.data(), 10);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.begin() + 10, whole.begin()));
    EXPECT_TRUE(std::equal(prefix.begin() + 10, prefix.end(), AsChars(original).begin() + 10));
    // A null pointer with length 0 counts as success, so an empty entry needs no special case.
    EXPECT_EQ(ScrambleData(nullptr, 0), 1);
}

// The layout of three entries of sizes 5, 8 and 0: offsets 24, 68, 112, 148 bytes in all, with
// and without scrambling, and reading back gives the bytes that were added.
class ArchiveRoundTripTest : public ArchiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArchiveRoundTripTest, WritesTheLayoutAndReadsItBack) {
    const bool scramble = GetParam();
    // The sizes are chosen for the padding: 5 needs filler, 8 is already a multiple of 4, and "c"
    // has no data at all.
    const Bytes a = Pattern(5, 1), bb = Pattern(8, 2);
    ASSERT_EQ(Build("data.pak", {{"a", a}, {"bb", bb}, {"c", {}}}, scramble), 1);

    const Bytes file = Disk("data.pak");
    // Header and table take 12 + 3 * 4 = 24 bytes. Record "a" takes 36 + 5 = 41, padded to 44, and
    // ends at 68; "bb" takes 36 + 8 = 44 and ends at 112; "c" is a bare 36 and ends at 148.
    ASSERT_EQ(file.size(), 148u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), ".QOB");
    EXPECT_EQ(U32At(file, 4), scramble ? 1u : 0u);
    EXPECT_EQ(U32At(file, 8), 3u);
    EXPECT_EQ(U32At(file, 12), 24u);
    EXPECT_EQ(U32At(file, 16), 68u);
    EXPECT_EQ(U32At(file, 20), 112u);
    const struct {
        std::size_t offset;
        const char* name;
        std::uint32_t size;
    } records[] = {{24, "a", 5}, {68, "bb", 8}, {112, "c", 0}};
    for (const auto& r : records) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[r.offset])), r.name);
        // The rest of the 32-byte name field must be zero, not merely ended by one zero, so that
        // equal input gives equal files.
        for (std::size_t i = std::strlen(r.name); i < 32; ++i) EXPECT_EQ(file[r.offset + i], 0) << r.name << i;
        EXPECT_EQ(U32At(file, r.offset + 32), r.size);
    }
    // Filler after "a"'s 5 data bytes up to the next multiple of 4 is zero.
    for (std::size_t i = 24 + 36 + 5; i < 68; ++i) EXPECT_EQ(file[i], 0);
    // The data of "a" begins at 24 + 36 = 60, after its name and size.
    const bool stored = std::equal(a.begin(), a.end(), file.begin() + 60);
    EXPECT_EQ(stored, !scramble) << "the stored bytes are scrambled exactly when asked";

    CArchive* archive = GetArchiveManager()->Open("data.pak");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->GetName(), "data.pak");
    EXPECT_EQ(archive->IsOpen(), 1);
    EXPECT_EQ(EntryBytes(archive, "a"), AsChars(a));
    EXPECT_EQ(EntryBytes(archive, "bb"), AsChars(bb));
    // An empty entry has a non-null pointer and size 0, while a missing one has a null pointer and
    // size 0. The pointer, not the size, tells whether an entry exists.
    EXPECT_NE(archive->GetData("c"), nullptr);
    EXPECT_EQ(archive->GetSize("c"), 0);
    EXPECT_EQ(archive->GetData("d"), nullptr);
    EXPECT_EQ(archive->GetSize("d"), 0);
    GetArchiveManager()->Close(archive);
}

INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, ArchiveRoundTripTest, ::testing::Bool());

TEST_F(ArchiveTest, EmptyBuilderWritesAHeaderOnlyArchive) {
    CArchiveBuilder builder;
    builder.Init();
    ASSERT_EQ(builder.Save("empty.pak"), 1);
    const Bytes file = Disk("empty.pak");
    // With no entries there is no offset table either, so the header is the whole file, and it
    // must still open.
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(U32At(file, 8), 0u);
    CArchive archive;
    EXPECT_EQ(archive.Open("empty.pak"), 1);
    EXPECT_EQ(archive.GetData("a"), nullptr);
}

TEST_F(ArchiveTest, ScramblingTwiceRestoresTheDataButKeepsTheMark) {
    const Bytes a = Pattern(9, 4);
    WriteLoose("a", a);
    CArchiveBuilder builder;
    builder.Init();
    ASSERT_EQ(builder.AddFile("a"), 1);
    EXPECT_EQ(builder.Scramble(), 1);
    EXPECT_EQ(builder.Scramble(), 1);
    ASSERT_EQ(builder.Save("data.pak"), 1);
    const Bytes file = Disk("data.pak");
    EXPECT_EQ(U32At(file, 4), 1u);
    // With a single entry the table ends at 12 + 4 = 16, and the data follows 36 bytes later.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), file.begin() + 16 + 36)) << "stored as added";
    // The reader undoes the scrambling once more.
    CArchive archive;
    ASSERT_EQ(archive.Open("data.pak"), 1);
    std::vector<char> expected = AsChars(a);
    // The flag still says scrambled although the stored bytes are plain. The reader therefore
    // applies its pass to plain data and hands out scrambled bytes, the same as one ScrambleData
    // call on the original.
    ScrambleData(expected.data(), 9);
    EXPECT_EQ(EntryBytes(&archive, "a"), expected);
}

TEST_F(ArchiveTest, LaterRecordOfTheSameNameWins) {
    CArchiveBuilder builder;
    builder.Init();
    WriteLoose("sound\\hit1.wav", Pattern(6, 1));
    ASSERT_EQ(builder.AddFile("sound\\hit1.wav"), 1);
    // Rewriting the loose file between the two additions gives them different lengths, 6 and 10,
    // so the read below shows which one is found.
    WriteLoose("sound\\hit1.wav", Pattern(10, 2));
    ASSERT_EQ(builder.AddFile("sound\\hit1.wav"), 1);
    ASSERT_EQ(builder.Save("data.pak"), 1);
    CArchive archive;
    ASSERT_EQ(archive.Open("data.pak"), 1);
    EXPECT_EQ(EntryBytes(&archive, "sound\\hit1.wav"), AsChars(Pattern(10, 2)));
}

TEST_F(ArchiveTest, NamesAreStoredWithAtMost31Bytes) {
    // The 32-byte name field keeps its last byte for the terminating zero. The first name just
    // fits, the second loses its final "s", and the third loses nine characters.
    const std::string n31(31, 'q'), n32 = std::string(31, 'r') + "s", n40 = std::string(31, 't') + "123456789";
    ASSERT_EQ(Build("data.pak", {{n31, Pattern(3, 1)}, {n32, Pattern(4, 2)}, {n40, Pattern(5, 3)}}), 1);
    CArchive archive;
    ASSERT_EQ(archive.Open("data.pak"), 1);
    EXPECT_EQ(EntryBytes(&archive, n31), AsChars(Pattern(3, 1)));
    // Lookup does not shorten the name it is given, so a long name misses its own entry and must
    // be cut to 31 bytes by the caller. Names that agree in their first 31 bytes become the same
    // entry.
    EXPECT_EQ(archive.GetData(n32), nullptr);
    EXPECT_EQ(EntryBytes(&archive, n32.substr(0, 31)), AsChars(Pattern(4, 2)));
    EXPECT_EQ(archive.GetData(n40), nullptr);
    EXPECT_EQ(archive.GetSize(n40.substr(0, 31)), 5);
}

TEST_F(ArchiveTest, ManagerCountsReferencesByPath) {
    ASSERT_EQ(Build("data.pak", {{"a", Pattern(5, 1)}}), 1);
    CArchiveManager* manager = GetArchiveManager();
    CArchive* first = manager->Open("data.pak");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->Open("data.pak"), first);
    // Opening the same path twice returned one archive with two references; AddRef adds a third
    // and returns the new count.
    EXPECT_EQ(manager->AddRef(first), 3);
    // An archive that the manager did not open is not its to count or delete: AddRef answers 0 and
    // Close leaves it alone.
    CArchive stranger;
    EXPECT_EQ(manager->AddRef(&stranger), 0);
    manager->Close(&stranger);
    manager->Close(first);
    manager->Close(first);
    EXPECT_EQ(manager->GetSize("a"), 5) << "still open with one reference";
    manager->Close(first);
    EXPECT_EQ(manager->GetData("a"), nullptr);
    EXPECT_EQ(manager->GetSize("a"), 0);
    // A path differing in spelling is a different archive.
    CArchive* again = manager->Open("data.pak");
    // References are kept by the path as it is spelled, so the same file is loaded twice here,
    // into two separate archives.
    CArchive* other = manager->Open("./data.pak");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(again, other);
    // Term deletes every archive whatever its count (the leak checker sees the rest).
    manager->AddRef(again);
    manager->Term();
    EXPECT_EQ(manager->GetData("a"), nullptr);
    // TearDown stops the manager again, so it is restarted first. The pointers again and other are
    // dangling by now and must not be used.
    manager->Init();
}

TEST_F(ArchiveTest, ManagerAnswersFromTheOpenArchivesInTurn) {
    // "z" is empty in the first archive and 3 bytes long in the second, which shows how the
    // manager treats a name held by both.
    ASSERT_EQ(Build("one.pak", {{"a", Pattern(5, 1)}, {"z", {}}}), 1);
    ASSERT_EQ(Build("two.pak", {{"b", Pattern(7, 2)}, {"z", Pattern(3, 3)}}), 1);
    CArchiveManager* manager = GetArchiveManager();
    CArchive* one = manager->Open("one.pak");
    CArchive* two = manager->Open("two.pak");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(manager->GetData("a"), one->GetData("a"));
    EXPECT_EQ(manager->GetData("b"), two->GetData("b"));
    EXPECT_EQ(manager->GetSize("b"), 7);
    EXPECT_EQ(manager->GetSize("z"), 3) << "the first size greater than 0";
    const char* data = nullptr;
    int size = -1;
    ASSERT_EQ(manager->Find("z", &data, &size), 1);
    // Either archive may answer for "z", but pointer and size must come from the same one.
    // Separate GetData and GetSize calls carry no such promise, since GetSize passes over empty
    // entries.
    CArchive* holder = data == one->GetData("z") ? one : two;
    EXPECT_EQ(data, holder->GetData("z"));
    EXPECT_EQ(size, holder->GetSize("z"));
    // A miss resets both outputs, so values left from the previous search cannot be taken for a
    // result.
    EXPECT_EQ(manager->Find("nothing", &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    manager->Close(one);
    manager->Close(two);
}

TEST_F(ArchiveTest, MissingAndDamagedFilesAreNotOpened) {
    fsys::create_directories(dir.Path() / "folder.pak");
    // The explicit length keeps the zero bytes, at which a plain literal would end. This file is
    // 11 bytes, one short of a header; the next one is long enough but has its mark in lower case.
    dir.Write("short.pak", std::string(".QOB\0\0\0\0\0\0\0", 11));
    dir.Write("magic.pak", std::string(".qob\0\0\0\0\0\0\0\0", 12));
    for (const char* path : {"missing.pak", "folder.pak", "short.pak", "magic.pak"}) {
        EXPECT_EQ(GetArchiveManager()->Open(path), nullptr) << path;
        CArchive archive;
        EXPECT_EQ(archive.Open(path), 0) << path;
        EXPECT_EQ(archive.IsOpen(), 0);
        // A failed Open must leave the object as closed and nameless as a new one.
        EXPECT_EQ(archive.GetName(), "");
    }
}

// Damaged and hostile archives: each is refused whole, and opening it never reads outside the
// buffer (the sanitizers would report any such read). The base archive holds two records,
// "a" (5 bytes at offset 20) and "bb" (8 bytes at offset 64), and is 108 bytes long.
struct Damage {
    // One row of the damage table: apply edits the bytes of the good archive in place, and opens
    // says whether the result must still be accepted.
    const char* what;
    void (*apply)(Bytes&);
    bool opens;
};

class DamagedArchiveTest : public ArchiveTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedArchiveTest, IsRefusedWithoutReadingOutsideTheFile) {
    ASSERT_EQ(Build("base.pak", {{"a", Pattern(5, 1)}, {"bb", Pattern(8, 2)}}), 1);
    Bytes file = Disk("base.pak");
    ASSERT_EQ(file.size(), 108u);
    // These checks pin the base layout, because the table below patches fixed positions: offsets
    // at 12 and 16, records at 20 and 64.
    ASSERT_EQ(U32At(file, 12), 20u);
    ASSERT_EQ(U32At(file, 16), 64u);
    GetParam().apply(file);
    dir.Write("data.pak", file);
    CArchive* archive = GetArchiveManager()->Open("data.pak");
    EXPECT_EQ(archive != nullptr, GetParam().opens) << GetParam().what;
    if (archive) {
        // Whatever it serves lies inside the file.
        for (const char* name : {"a", "bb"}) {
            const int size = archive->GetSize(name);
            // Copying all the bytes makes the sanitizers check the whole range served. A name that
            // is not found has size 0 and is skipped.
            std::vector<char> copy(static_cast<std::size_t>(size));
            if (size > 0) std::memcpy(copy.data(), archive->GetData(name), copy.size());
        }
        GetArchiveManager()->Close(archive);
    }
}

// The large values aim at 32-bit arithmetic. A count of 2^30 times 4 bytes wraps to 0, and offset
// 0xFFFFFFF0 plus the 36-byte record head wraps to 20, so bounds checks done in 32 bits would let
// them through. Offset 108 - 34 leaves 34 bytes, too few for a name and size. A count of 3 makes
// the reader take the first record's name as an offset: "a" and three zeros read as 97, which
// leaves only 11 bytes.
const Damage kDamages[] = {
    {"intact", [](Bytes&) {}, true},
    {"header only", [](Bytes& b) { b.resize(12); }, false},
    {"truncated table", [](Bytes& b) { b.resize(14); }, false},
    {"truncated before the first name ends", [](Bytes& b) { b.resize(40); }, false},
    {"truncated inside the last data", [](Bytes& b) { b.resize(107); }, false},
    {"count one too large", [](Bytes& b) { PutU32(b, 8, 3); }, false},
    {"count of 2^30", [](Bytes& b) { PutU32(b, 8, 0x40000000u); }, false},
    {"count of 2^32 - 1", [](Bytes& b) { PutU32(b, 8, 0xFFFFFFFFu); }, false},
    {"offset past the end", [](Bytes& b) { PutU32(b, 16, 200); }, false},
    {"offset leaving no room for the size", [](Bytes& b) { PutU32(b, 16, 108 - 34); }, false},
    {"offset that wraps 32 bits", [](Bytes& b) { PutU32(b, 16, 0xFFFFFFF0u); }, false},
    {"size one past the end", [](Bytes& b) { PutU32(b, 64 + 32, 9); }, false},
    {"size of 2^32 - 1", [](Bytes& b) { PutU32(b, 64 + 32, 0xFFFFFFFFu); }, false},
    {"size of 2^31", [](Bytes& b) { PutU32(b, 20 + 32, 0x80000000u); }, false},
    {"unterminated name", [](Bytes& b) { std::memset(&b[20], 'n', 32); }, false},
    {"record moved onto an odd offset",
     [](Bytes& b) {
         // Unaligned but whole: still served.
         b.insert(b.begin() + 64, 'x');
         // The inserted byte pushes the second record from 64 to 65, so its table entry has to
         // follow.
         PutU32(b, 16, 65);
     },
     true},
    {"records in reverse order",
     [](Bytes& b) {
         // The table may list records in an order other than their order in the file.
         PutU32(b, 12, 64);
         PutU32(b, 16, 20);
     },
     true},
    {"empty record ending exactly at the end",
     [](Bytes& b) {
         // The record head runs from 64 to 100, so its data would start exactly at the end of the
         // file. With size 0 nothing is read there, and the archive is valid.
         PutU32(b, 64 + 32, 0);
         b.resize(100);
     },
     true},
    {"count smaller than the table", [](Bytes& b) { PutU32(b, 8, 1); }, true},
    {"unknown flag bits", [](Bytes& b) { PutU32(b, 4, 0x80u); }, true},
};

INSTANTIATE_TEST_SUITE_P(Table, DamagedArchiveTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so other characters become underscores: "count of 2^30"
                             // turns into count_of_2_30. Descriptions must stay distinct after
                             // that change.
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(ArchiveTest, BuilderRefusesFilesItCannotRead) {
    fsys::create_directories(dir.Path() / "folder");
    CArchiveBuilder builder;
    builder.Init();
    // A refused file must not spoil the builder: the later addition still works, and the saved
    // count is 1, not 3.
    EXPECT_EQ(builder.AddFile("missing.bmp"), 0);
    EXPECT_EQ(builder.AddFile("folder"), 0);
    WriteLoose("title\\logo.bmp", Pattern(3, 1));
    EXPECT_EQ(builder.AddFile("title\\logo.bmp"), 1);
    ASSERT_EQ(builder.Save("data.pak"), 1);
    const Bytes file = Disk("data.pak");
    EXPECT_EQ(U32At(file, 8), 1u) << "only the readable file was added";
    CArchive archive;
    ASSERT_EQ(archive.Open("data.pak"), 1);
    EXPECT_EQ(EntryBytes(&archive, "title\\logo.bmp"), AsChars(Pattern(3, 1)));
}

TEST_F(ArchiveTest, SaveThatCannotWriteReportsFailureAndLeavesNoFile) {
    ASSERT_EQ(Build("data.pak", {{"a", Pattern(5, 1)}}), 1);
    const Bytes before = Disk("data.pak");
    fsys::create_directories(dir.Path() / "folder.pak");
    CArchiveBuilder builder;
    builder.Init();
    WriteLoose("b", Pattern(5, 2));
    ASSERT_EQ(builder.AddFile("b"), 1);
    // Save must fail both when the target folder does not exist and when a folder already has the
    // target's name. That folder has to survive, and the unrelated data.pak acts as a witness that
    // nothing else was touched.
    EXPECT_EQ(builder.Save("no\\such\\folder\\data.pak"), 0);
    EXPECT_EQ(builder.Save("folder.pak"), 0);
    EXPECT_TRUE(fsys::is_directory(dir.Path() / "folder.pak"));
    EXPECT_EQ(Disk("data.pak"), before);
}

// Writes that fail part-way (the file-size limit is hit) make Save return 0 and leave neither
// a partial archive nor a temporary file; the older archive stays as it was. The save runs in
// a child process so the limit touches nothing else.
TEST_F(ArchiveTest, SaveThatFailsPartWayLeavesTheOldArchive) {
    ASSERT_EQ(Build("data.pak", {{"a", Pattern(5, 1)}}), 1);
    const Bytes before = Disk("data.pak");
    // 4096 bytes fail inside a write; 1100 bytes stay buffered and fail when flushed.
    for (const int size : {4096, 1100}) {
        WriteLoose("big", Pattern(size, 3));
        // Output still in the parent's buffers would be copied into the child by fork and could be
        // written twice.
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CArchiveBuilder builder;
            builder.Init();
            // Exit code 3 sets a failed preparation apart from code 1, which means that Save
            // wrongly claimed success.
            if (!builder.AddFile("big")) _exit(3);
            // By default this signal kills the process when the limit is exceeded. Ignored, it
            // lets the write fail with an error that Save can report.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Both archives exceed 1000 bytes: even the smaller needs 12 + 4 + 36 + 1100 = 1152.
            // Only the soft limit is lowered.
            limit.rlim_cur = 1000;
            setrlimit(RLIMIT_FSIZE, &limit);
            const int saved = builder.Save("data.pak");
            // _exit runs no destructors, so the builder is released by hand. Skipping them also
            // keeps the child from tearing down the fixture that the parent still uses.
            builder.Term();
            _exit(saved ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code, so that is ruled out before the code is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "Save must report the failed write of " << size << " bytes";
        EXPECT_EQ(Disk("data.pak"), before);
        std::vector<std::string> names;
        for (const auto& e : fsys::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted first. The exact list matters:
        // "a" and "big" are the loose inputs, and any further name would be a leftover temporary
        // file.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a", "big", "data.pak"}));
    }
}

} // namespace
