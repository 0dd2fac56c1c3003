/*
 * Checks the file objects that read from a memory block or from disk, and the manager that finds a
 * name in the open archives before it tries the disk. The memory tests need no setup. The disk
 * tests run in a temporary folder that plat::fs is pointed at, and the manager tests add the file
 * and archive services on top, started after the folder is set and stopped before it is given up.
 * A manager test usually packs files, opens the archive, asks for data by name and tells the
 * source apart by size or content.
 */
#include "engine/io/file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/archive.h"
#include "platform/fs/fs.h"
#include "support/support.h"

namespace {

// Fills byte i with seed + 3 * i, so Bytes(20, 5) begins 5, 8, 11. Neighbouring bytes differ,
// which makes a read that starts one byte off show up in a comparison. Values above 127 wrap where
// char is signed, identically on both sides of a comparison. A size of 0 gives an empty vector.
std::vector<char> Bytes(int size, int seed) {
    std::vector<char> bytes(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(seed + i * 3);
    return bytes;
}

// ---- CFileMemory ----

TEST(FileMemoryTest, ReadsAreClampedToTheBlock) {
    const std::vector<char> block = Bytes(50, 1);
    struct Case {
        int seek;
        int count;
        int expected;
    };
    // A read returns the smaller of the count and what is left: from 10 with 100 asked, 50 - 10 =
    // 40. Position 50 is valid and has nothing left. With INT_MAX from 20, position plus count
    // does not fit an int, so the clamp must not depend on that sum.
    const Case cases[] = {
        {0, 50, 50}, {10, 100, 40}, {49, 10, 1}, {50, 10, 0}, {0, 0, 0}, {0, -5, 0}, {20, INT_MAX, 30},
    };
    for (const Case& c : cases) {
        CFileMemory file;
        ASSERT_EQ(file.Open(block.data(), 50), 1);
        file.Seek(c.seek, 0);
        // The buffer is larger than the block, so there is a byte to inspect even after a full
        // read of 50. No byte of the block equals 'z' (122), since 1 + 3 * i misses it for i below
        // 50.
        std::vector<char> out(64, 'z');
        EXPECT_EQ(file.Read(out.data(), c.count), c.expected) << c.seek << "/" << c.count;
        if (c.expected > 0) {
            EXPECT_EQ(std::vector<char>(out.begin(), out.begin() + c.expected),
                      std::vector<char>(block.begin() + c.seek, block.begin() + c.seek + c.expected));
        }
        EXPECT_EQ(out[static_cast<std::size_t>(c.expected)], 'z') << "nothing is written past the copied bytes";
        // Seeking by 0 from the current position returns that position, so this checks that the
        // read advanced by the bytes copied and not by the count asked for.
        EXPECT_EQ(file.Seek(0, 1), c.seek + c.expected);
    }
}

TEST(FileMemoryTest, SeeksAreClampedToTheBlock) {
    const std::vector<char> block = Bytes(50, 1);
    struct Case {
        int start;
        int offset;
        int origin;
        int expected;
    };
    // Origin 0 counts from the start, 1 from the current position and 2 from the end, so -10 from
    // the end of 50 gives 40. Other origins act as 0: offset 7 with origin 9 lands on 7, not 27.
    // The INT_MAX rows expect the end although 30 + INT_MAX and 50 + INT_MAX exceed an int.
    const Case cases[] = {
        {0, -5, 0, 0},        {0, 5, 2, 50},         {0, -10, 2, 40},      {0, 60, 0, 50},
        {20, 5, 1, 25},       {20, -30, 1, 0},       {20, 7, 9, 7},        {20, 7, -1, 7},
        {30, INT_MAX, 1, 50}, {30, INT_MIN, 1, 0},   {0, INT_MAX, 2, 50},  {0, INT_MIN, 2, 0},
    };
    for (const Case& c : cases) {
        CFileMemory file;
        file.Open(block.data(), 50);
        file.Seek(c.start, 0);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.expected) << c.start << " " << c.offset << " " << c.origin;
        // Asks again, to show that the stored position was clamped and not just the returned
        // value.
        EXPECT_EQ(file.Seek(0, 1), c.expected);
    }
}

TEST(FileMemoryTest, NameIsTheObjectAddressAndCloseClears) {
    const std::vector<char> block = Bytes(8, 0);
    auto file = std::make_unique<CFileMemory>();
    EXPECT_EQ(file->IsOpen(), 0);
    ASSERT_EQ(file->Open(block.data(), 8), 1);
    char expected[32];
    // The name is the address of the file object, not of the block, in lowercase hexadecimal
    // without padding. At most 2 + 16 characters and the terminator are needed, which fits the 32
    // bytes.
    std::snprintf(expected, sizeof expected, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(file.get())));
    EXPECT_EQ(file->GetName(), expected);
    EXPECT_EQ(file->IsOpen(), 1);
    EXPECT_EQ(file->GetSize(), 8);
    file->Close();
    EXPECT_EQ(file->IsOpen(), 0);
    EXPECT_EQ(file->GetName(), "");
    EXPECT_EQ(file->GetSize(), 0);
    char out[8];
    // The block is still alive here, so the 0 comes from the closed state.
    EXPECT_EQ(file->Read(out, 8), 0);
}

// ---- CFile ----

class DiskTest : public ::testing::Test {
protected:
    // Relative names given to plat::fs from here on resolve inside the temporary folder.
    void SetUp() override { plat::fs::UseFolder(dir.Path().string()); }
    // Runs before dir is destroyed, so the file layer has left the folder by the time the folder
    // goes away.
    void TearDown() override { plat::fs::UseWorkingDirectory(); }
    testsupport::TempDir dir;
};

TEST_F(DiskTest, DiskFileReadsSeeksAndKeepsItsPositionAcrossGetSize) {
    dir.Write("sound/hit1.wav", std::string("0123456789"));
    CFile file;
    // The file was written with a slash and is opened with a backslash. GetName must return the
    // name as passed, not the converted path.
    ASSERT_EQ(file.Open("sound\\hit1.wav"), 1);
    EXPECT_EQ(file.GetName(), "sound\\hit1.wav");
    EXPECT_EQ(file.Seek(3, 0), 3);
    // Asked between the seek and the read on purpose: the read below must still start at "3", so
    // finding the size may not move the position.
    EXPECT_EQ(file.GetSize(), 10);
    char out[16] = {};
    EXPECT_EQ(file.Read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "3456");
    // Two back from the end of 10 bytes is 8, which leaves 2 for the following read of 16.
    EXPECT_EQ(file.Seek(-2, 2), 8);
    EXPECT_EQ(file.Read(out, 16), 2);
    EXPECT_EQ(file.Read(out, -1), 0) << "a negative count reads nothing";
    EXPECT_EQ(file.Seek(2, 7), 2) << "an unknown origin counts as from the start";
    file.Close();
    EXPECT_EQ(file.IsOpen(), 0);
    EXPECT_EQ(file.GetName(), "");
}

TEST_F(DiskTest, DiskFileRefusesFoldersAndMissingFiles) {
    std::filesystem::create_directories(dir.Path() / "sound");
    CFile file;
    // The folder exists, so finding the path is not enough for Open to succeed.
    EXPECT_EQ(file.Open("sound"), 0);
    EXPECT_EQ(file.IsOpen(), 0);
    EXPECT_EQ(file.GetName(), "");
    EXPECT_EQ(file.Open("sound\\missing.wav"), 0);
    EXPECT_EQ(file.GetSize(), 0);
}

// ---- CFileManager ----

// A temporary working folder with the file and archive services running; archives are built
// from files written into the folder.
class FileManagerTest : public DiskTest {
protected:
    void SetUp() override {
        // The folder must be in place before the services start. TearDown undoes the steps in
        // reverse order.
        DiskTest::SetUp();
        GetFileManager()->Init();
        GetArchiveManager()->Init();
    }
    void TearDown() override {
        GetArchiveManager()->Term();
        GetFileManager()->Term();
        DiskTest::TearDown();
    }

    // Writes each file, packs them all into `archive` under their names, then removes or
    // keeps the loose files.
    void Pack(const std::string& archive, const std::vector<std::pair<std::string, std::vector<char>>>& files,
              bool keepLoose = false) {
        // The ASSERT checks in here return from Pack alone and not from the calling test, so
        // callers still check the archive they open.
        CArchiveBuilder builder;
        builder.Init();
        for (const auto& [name, bytes] : files) {
            std::string disk = name;
            // dir.Write gets a path with slashes, while the archive entry keeps the backslashes of
            // the original name.
            for (char& c : disk) if (c == '\\') c = '/';
            dir.Write(disk, std::vector<unsigned char>(bytes.begin(), bytes.end()));
            // AddFile gets just a name, so the bytes must already be on disk. They stay there
            // until Save has returned.
            ASSERT_EQ(builder.AddFile(name), 1) << name;
        }
        ASSERT_EQ(builder.Save(archive), 1);
        builder.Term();
        if (!keepLoose) {
            // With the loose copies gone, a later hit on one of these names can come only from an
            // archive.
            for (const auto& [name, bytes] : files) plat::fs::DeleteFile(name);
        }
    }

    std::vector<char> ReadName(const std::string& name) {
        const int size = GetFileManager()->GetSize(name);
        // Converting a negative size to size_t would ask for a huge vector, so it is taken as 0
        // here and left for the check below to report.
        std::vector<char> out(static_cast<std::size_t>(size > 0 ? size : 0));
        const int n = GetFileManager()->Read(name, out.data(), 0, size);
        EXPECT_EQ(n, size) << name;
        return out;
    }
};

TEST_F(FileManagerTest, ArchiveEntryWinsOverTheDiskFileOfTheSameName) {
    Pack("data.pak", {{"sound\\hit1.wav", Bytes(20, 5)}});
    // Written after Pack, which used this same path and then deleted it. The text is 21 bytes
    // against 20 in the archive, so the size alone tells which source answered.
    dir.Write("sound/hit1.wav", std::string("a different disk file"));

    // No archive open: the disk file.
    EXPECT_EQ(GetFileManager()->GetSize("sound\\hit1.wav"), 21);

    CArchive* archive = GetArchiveManager()->Open("data.pak");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(GetFileManager()->GetSize("sound\\hit1.wav"), 20);
    EXPECT_EQ(ReadName("sound\\hit1.wav"), Bytes(20, 5));

    GetArchiveManager()->Close(archive);
    // The name goes back to the disk file at once, so a lookup must not remember the closed
    // archive.
    EXPECT_EQ(GetFileManager()->GetSize("sound\\hit1.wav"), 21);
    EXPECT_EQ(GetFileManager()->GetOpenCount(), 0);
}

TEST_F(FileManagerTest, NamesMissingFromTheArchiveFallBackToDisk) {
    Pack("data.pak", {{"title\\title.bmp", Bytes(30, 1)}});
    dir.Write("sound/hit1.wav", std::string("on disk only"));
    CArchive* archive = GetArchiveManager()->Open("data.pak");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(ReadName("sound\\hit1.wav"), std::vector<char>({'o', 'n', ' ', 'd', 'i', 's', 'k', ' ', 'o', 'n', 'l', 'y'}));
    // Pack removed the loose bitmap, so these 30 bytes are the archive's.
    EXPECT_EQ(GetFileManager()->GetSize("title\\title.bmp"), 30);
    GetArchiveManager()->Close(archive);
}

TEST_F(FileManagerTest, NamesMatchExactlyIncludingLetterCase) {
    Pack("data.pak", {{"sound\\hit1.wav", Bytes(20, 5)}});
    CArchive* archive = GetArchiveManager()->Open("data.pak");
    ASSERT_NE(archive, nullptr);
    // Pack deleted the loose file, so for these three spellings a 0 means that neither the archive
    // nor the disk matched.
    EXPECT_EQ(GetFileManager()->GetSize("sound\\HIT1.wav"), 0);
    EXPECT_EQ(GetFileManager()->GetSize("Sound\\hit1.wav"), 0);
    EXPECT_EQ(GetFileManager()->GetSize("sound/hit1.wav"), 0) << "slashes are not backslashes inside the archive";
    // The disk is tried with the name passed.
    dir.Write("sound/HIT1.wav", std::string("upper"));
    // The archive entry has 20 bytes, so 5 shows that the disk file answered even with the archive
    // open.
    EXPECT_EQ(GetFileManager()->GetSize("sound\\HIT1.wav"), 5);
    GetArchiveManager()->Close(archive);
}

TEST_F(FileManagerTest, MissingNamesGiveZeroAndLeaveNothingOpen) {
    char out[8] = {};
    EXPECT_EQ(GetFileManager()->GetSize("missing.bmp"), 0);
    EXPECT_EQ(GetFileManager()->Read("missing.bmp", out, 0, 8), 0);
    EXPECT_EQ(GetFileManager()->Open("missing.bmp"), nullptr);
    std::filesystem::create_directories(dir.Path() / "folder");
    // An existing folder counts as missing.
    EXPECT_EQ(GetFileManager()->GetSize("folder"), 0);
    EXPECT_EQ(GetFileManager()->GetOpenCount(), 0);
}

TEST_F(FileManagerTest, ReadAtAnOffsetIsClampedForArchiveAndDisk) {
    Pack("data.pak", {{"sound\\hit1.wav", Bytes(50, 9)}});
    dir.Write("disk.bin", std::vector<unsigned char>(50, 7));
    CArchive* archive = GetArchiveManager()->Open("data.pak");
    ASSERT_NE(archive, nullptr);
    // The first name is served by the archive and the second by the disk, and both must clamp
    // alike: 50 - 10 = 40, then 0 for an offset past the end and 0 for a negative count.
    for (const char* name : {"sound\\hit1.wav", "disk.bin"}) {
        std::vector<char> out(100);
        EXPECT_EQ(GetFileManager()->Read(name, out.data(), 10, 100), 40) << name;
        EXPECT_EQ(GetFileManager()->Read(name, out.data(), 60, 100), 0) << name;
        EXPECT_EQ(GetFileManager()->Read(name, out.data(), 0, -3), 0) << name;
    }
    std::vector<char> out(100);
    GetFileManager()->Read("sound\\hit1.wav", out.data(), 10, 100);
    const std::vector<char> all = Bytes(50, 9);
    EXPECT_EQ(std::vector<char>(out.begin(), out.begin() + 40), std::vector<char>(all.begin() + 10, all.end()));
    std::vector<char> whole(50);
    // ReadAll takes no length, so the caller's buffer must hold the whole file.
    EXPECT_EQ(GetFileManager()->ReadAll("sound\\hit1.wav", whole.data()), 50);
    EXPECT_EQ(whole, all);
    GetArchiveManager()->Close(archive);
    EXPECT_EQ(GetFileManager()->GetOpenCount(), 0);
}

// Two archives hold the same names with different sizes, one of them 0: a file must take its
// data and its size from the same archive, whichever of the two comes first.
TEST_F(FileManagerTest, DataAndSizeComeFromTheSameArchive) {
    // Each name is empty in one archive and 8 bytes long in the other. Whichever archive is
    // searched first, one of the two names meets an empty entry there, which must count as found.
    Pack("one.pak", {{"x", {}}, {"y", Bytes(8, 1)}});
    Pack("two.pak", {{"x", Bytes(8, 2)}, {"y", {}}});
    CArchive* one = GetArchiveManager()->Open("one.pak");
    CArchive* two = GetArchiveManager()->Open("two.pak");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    for (const char* name : {"x", "y"}) {
        const char* data = GetArchiveManager()->GetData(name);
        // The search order is not assumed: the data pointer shows which archive answered, and size
        // and content are then held against that one.
        CArchive* first = data == one->GetData(name) ? one : two;
        ASSERT_EQ(data, first->GetData(name));
        IFile* file = GetFileManager()->Open(name);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetSize(), first->GetSize(name)) << name;
        std::vector<char> out(16);
        // Asks for 16, more than either entry holds, so the result is the size the file object
        // works with.
        EXPECT_EQ(file->Read(out.data(), 16), first->GetSize(name)) << name;
        GetFileManager()->Close(file);
        EXPECT_EQ(GetFileManager()->GetSize(name), first->GetSize(name)) << name;
    }
    GetArchiveManager()->Close(one);
    GetArchiveManager()->Close(two);
}

TEST_F(FileManagerTest, CloseIgnoresForeignPointersAndTermDeletesWhatIsLeft) {
    dir.Write("a.bin", std::string("abc"));
    IFile* kept = GetFileManager()->Open("a.bin");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetSize(), 3);
    CFileMemory foreign;
    foreign.Open("zz", 2);
    // The object lives on the stack and was not opened by the manager, so Close must neither close
    // nor delete it, and must leave the count alone.
    GetFileManager()->Close(&foreign);
    EXPECT_EQ(foreign.IsOpen(), 1);
    EXPECT_EQ(GetFileManager()->GetOpenCount(), 1);
    // Term deletes the file still open (the leak checker would report it otherwise).
    GetFileManager()->Term();
    EXPECT_EQ(GetFileManager()->GetOpenCount(), 0);
    // Starts the service again because TearDown will call Term once more. The pointer kept is dead
    // after the Term above.
    GetFileManager()->Init();
}

} // namespace
