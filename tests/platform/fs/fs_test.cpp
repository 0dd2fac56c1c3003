/*
 * Tests the file functions against real files: each fixture test points the backend at its own
 * temporary folder, acts through plat::fs, and then inspects the result with std::filesystem or
 * testsupport, so that a fault in plat::fs cannot hide itself. The root is shared global state,
 * which is why tests that change it switch back to the working directory. Most calls report
 * success as 1 and failure as 0. The write tests also list the folder afterwards, because a
 * replaced or refused file must leave no temporary beside it.
 */
#include "platform/fs/fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

namespace fsys = std::filesystem;

// Every test runs on the test backend rooted at a fresh temporary folder.
class FsTest : public ::testing::Test {
protected:
    void SetUp() override { plat::fs::UseFolder(dir.Path().string()); }
    void TearDown() override { plat::fs::UseWorkingDirectory(); }

    // Names of every entry in a folder of the temporary tree, to see that no temporary file
    // was left behind.
    std::vector<std::string> Listing(const std::string& sub = "") const {
        std::vector<std::string> names;
        for (const auto& e : fsys::directory_iterator(dir.Path() / sub)) names.push_back(e.path().filename().string());
        // directory_iterator yields entries in no specified order, so the names are sorted to
        // compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Text(const std::string& relative) const {
        const auto bytes = testsupport::ReadAll(dir.Path() / relative);
        return std::string(bytes.begin(), bytes.end());
    }

    // Built before SetUp and destroyed after TearDown, so the backend has already left this folder
    // when the object goes away.
    testsupport::TempDir dir;
};

TEST(FsPathTest, BackslashesBecomeSlashesOnlyAtTheDiskBoundary) {
    struct Case {
        const char* root;
        const char* name;
        const char* disk;
    };
    const Case cases[] = {
        {"", "sound\\hit1.wav", "sound/hit1.wav"},
        {"", "data.pak", "data.pak"},
        {"", "a\\b\\c\\d.bmp", "a/b/c/d.bmp"},
        {"", "bgm/frontier.ogg", "bgm/frontier.ogg"},
        {"/tmp/x", "title\\logo.bmp", "/tmp/x/title/logo.bmp"},
        {"/tmp/x/", "record.dat", "/tmp/x/record.dat"},
    };
    for (const Case& c : cases) {
        // The backend is set anew for each case, so no root carries over from the one before. The
        // roots "/tmp/x" and "/tmp/x/" both have to join with a single slash.
        if (*c.root) plat::fs::UseFolder(c.root);
        else plat::fs::UseWorkingDirectory();
        EXPECT_EQ(plat::fs::ToDiskPath(c.name), c.disk) << c.root << " + " << c.name;
    }
    // A plain TEST has no TearDown, so the global root is put back here for the tests that follow.
    plat::fs::UseWorkingDirectory();
    EXPECT_EQ(plat::fs::Root(), "");
}

TEST_F(FsTest, OpensRegularFilesOnlyAndMapsBackslashes) {
    dir.Write("sound/hit1.wav", std::string("RIFF...."));
    fsys::create_directories(dir.Path() / "folder");

    std::FILE* file = plat::fs::OpenRead("sound\\hit1.wav");
    ASSERT_NE(file, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 8u);
    std::fclose(file);
    EXPECT_EQ(plat::fs::IsRegularFile("sound\\hit1.wav"), 1);

    // On Linux fopen can open a folder for reading and only the reads fail, so a null result here
    // depends on OpenRead checking the file type.
    EXPECT_EQ(plat::fs::OpenRead("folder"), nullptr);
    EXPECT_EQ(plat::fs::OpenRead("sound"), nullptr);
    EXPECT_EQ(plat::fs::OpenRead("missing.bmp"), nullptr);
    EXPECT_EQ(plat::fs::OpenRead(""), nullptr);
    EXPECT_EQ(plat::fs::IsRegularFile("folder"), 0);
    EXPECT_EQ(plat::fs::IsRegularFile("missing.bmp"), 0);

    // The vector starts with a stale byte, so finding it empty shows that a failed read clears it
    // and does not leave old data behind.
    std::vector<char> out{'x'};
    EXPECT_EQ(plat::fs::ReadFile("folder", out), 0);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(plat::fs::ReadFile("sound\\hit1.wav", out), 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), "RIFF....");
}

TEST_F(FsTest, ReadsAnEmptyFileAsZeroBytes) {
    dir.Write("empty.bin", std::string());
    std::vector<char> out{'x'};
    // An empty file gives the same empty vector as a failed read; only the return value tells them
    // apart.
    EXPECT_EQ(plat::fs::ReadFile("empty.bin", out), 1);
    EXPECT_TRUE(out.empty());
}

TEST_F(FsTest, WriteFileReplacesTheWholeFileAndLeavesNoTemporary) {
    // The old content is longer on purpose: overwriting in place without truncation would leave
    // "new content that is longer".
    dir.Write("record.dat", std::string("old content that is longer"));
    const std::string text = "new";
    ASSERT_EQ(plat::fs::WriteFile("record.dat", text.data(), text.size()), 1);
    EXPECT_EQ(Text("record.dat"), "new");
    // WriteFile does not create parent folders. The same call succeeds once the folder exists, and
    // a length of zero still produces a file.
    ASSERT_EQ(plat::fs::WriteFile("sub\\fresh.bin", text.data(), 0), 0) << "the folder does not exist";
    fsys::create_directories(dir.Path() / "sub");
    ASSERT_EQ(plat::fs::WriteFile("sub\\fresh.bin", text.data(), 0), 1);
    EXPECT_EQ(fsys::file_size(dir.Path() / "sub" / "fresh.bin"), 0u);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"record.dat", "sub"}));
    EXPECT_EQ(Listing("sub"), (std::vector<std::string>{"fresh.bin"}));
}

TEST_F(FsTest, WriteFileOverAFolderFailsAndChangesNothing) {
    fsys::create_directories(dir.Path() / "record.dat");
    const std::string text = "abc";
    // A folder already holds the target name, so the write cannot take its place. The listing
    // below shows that the failed attempt left nothing extra.
    EXPECT_EQ(plat::fs::WriteFile("record.dat", text.data(), text.size()), 0);
    EXPECT_TRUE(fsys::is_directory(dir.Path() / "record.dat"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"record.dat"}));
}

TEST_F(FsTest, CopyFileOverwritesTheTargetAndKeepsTheSource) {
    dir.Write("record.dat.tmp", std::string("fresh table"));
    dir.Write("record.dat", std::string("stale table, longer than the new one"));
    ASSERT_EQ(plat::fs::CopyFile("record.dat.tmp", "record.dat"), 1);
    EXPECT_EQ(Text("record.dat"), "fresh table");
    EXPECT_EQ(Text("record.dat.tmp"), "fresh table");
    ASSERT_EQ(plat::fs::DeleteFile("record.dat.tmp"), 1);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"record.dat"}));
}

TEST_F(FsTest, CopyFileOfAMissingOrFolderSourceLeavesTheTargetAlone) {
    dir.Write("record.dat", std::string("kept"));
    fsys::create_directories(dir.Path() / "folder");
    // A copy that cannot read its source has to fail before it touches the target; truncating the
    // target first would lose "kept".
    EXPECT_EQ(plat::fs::CopyFile("missing.tmp", "record.dat"), 0);
    EXPECT_EQ(plat::fs::CopyFile("folder", "record.dat"), 0);
    EXPECT_EQ(Text("record.dat"), "kept");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"folder", "record.dat"}));
}

TEST_F(FsTest, CopyFileCopiesLargeFilesWhole) {
    // The extra 17 bytes keep the size (204817) off any round block size, so a block-wise copy has
    // to handle a short last block.
    std::vector<unsigned char> big(200 * 1024 + 17);
    // i * 7 alone repeats every 256 bytes. Adding i >> 9 shifts the pattern every 512 bytes, so
    // swapped or repeated blocks show up: byte 0 is 0, while byte 512 is 3585 mod 256 = 1.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    dir.Write("big.bin", big);
    ASSERT_EQ(plat::fs::CopyFile("big.bin", "copy.bin"), 1);
    EXPECT_EQ(testsupport::ReadAll(dir.Path() / "copy.bin"), big);
}

TEST_F(FsTest, DeleteFileReportsWhetherSomethingWasRemoved) {
    dir.Write("a.tmp", std::string("x"));
    fsys::create_directories(dir.Path() / "folder");
    EXPECT_EQ(plat::fs::DeleteFile("a.tmp"), 1);
    // Deleting a name that is already gone counts as a failure, so the result says whether this
    // call removed something.
    EXPECT_EQ(plat::fs::DeleteFile("a.tmp"), 0);
    EXPECT_EQ(plat::fs::DeleteFile("folder"), 0);
    EXPECT_TRUE(fsys::is_directory(dir.Path() / "folder"));
}

TEST_F(FsTest, CreateFoldersMakesNestedFolders) {
    EXPECT_EQ(plat::fs::CreateFolders("bgm\\deep\\er"), 1);
    EXPECT_TRUE(fsys::is_directory(dir.Path() / "bgm" / "deep" / "er"));
    // A folder that already exists counts as success, while a regular file under that name does
    // not.
    EXPECT_EQ(plat::fs::CreateFolders("bgm"), 1);
    dir.Write("plain", std::string("x"));
    EXPECT_EQ(plat::fs::CreateFolders("plain"), 0);
}

TEST_F(FsTest, AtomicWriterSeeksWithZeroFilledGapsAndCommits) {
    plat::fs::AtomicWriter out;
    ASSERT_EQ(out.Open("data.pak"), 1);
    EXPECT_EQ(out.Write("ab", 2), 1);
    // After "ab" the position is 2, so seeking to 6 skips bytes 2 to 5. They read back as zeros,
    // and "cd" lands at 6 and 7 for 8 bytes in all.
    EXPECT_EQ(out.Seek(6), 1);
    EXPECT_EQ(out.Write("cd", 2), 1);
    EXPECT_FALSE(fsys::exists(dir.Path() / "data.pak")) << "nothing appears before the commit";
    ASSERT_EQ(out.Commit(), 1);
    EXPECT_EQ(out.IsOpen(), 0);
    EXPECT_EQ(testsupport::ReadAll(dir.Path() / "data.pak"),
              (std::vector<unsigned char>{'a', 'b', 0, 0, 0, 0, 'c', 'd'}));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"data.pak"}));
}

TEST_F(FsTest, AtomicWriterThatFailsOrIsDroppedLeavesTheOldFile) {
    dir.Write("data.pak", std::string("old archive"));
    {
        plat::fs::AtomicWriter out;
        ASSERT_EQ(out.Open("data.pak"), 1);
        EXPECT_EQ(out.Write("partial", 7), 1);
        // Destroyed without a commit.
    }
    EXPECT_EQ(Text("data.pak"), "old archive");
    {
        plat::fs::AtomicWriter out;
        ASSERT_EQ(out.Open("data.pak"), 1);
        EXPECT_EQ(out.Write("partial", 7), 1);
        // The failed seek is remembered: the next Write still returns 1, yet Commit returns 0.
        // Callers may therefore check Commit alone, but must not take a good Write as proof that
        // the file is whole.
        EXPECT_EQ(out.Seek(-1), 0);
        EXPECT_EQ(out.Write("more", 4), 1);
        EXPECT_EQ(out.Commit(), 0) << "an earlier failure makes the commit fail";
    }
    EXPECT_EQ(Text("data.pak"), "old archive");
    {
        plat::fs::AtomicWriter out;
        ASSERT_EQ(out.Open("data.pak"), 1);
        // A null pointer with a nonzero length is refused, and this failure also sticks until
        // Commit.
        EXPECT_EQ(out.Write(nullptr, 3), 0);
        EXPECT_EQ(out.Commit(), 0);
    }
    EXPECT_EQ(Text("data.pak"), "old archive");
    {
        plat::fs::AtomicWriter out;
        ASSERT_EQ(out.Open("data.pak"), 1);
        // Abort ends the write at once, so later calls on the writer fail and the old file stays.
        out.Abort();
        EXPECT_EQ(out.Write("x", 1), 0);
        EXPECT_EQ(out.Commit(), 0);
    }
    EXPECT_EQ(Text("data.pak"), "old archive");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"data.pak"}));
}

TEST_F(FsTest, AtomicWriterRefusesAMissingFolderOrAFolderTarget) {
    plat::fs::AtomicWriter out;
    // One writer is tried on three bad targets in turn; each refusal leaves it closed, as the
    // IsOpen check at the end confirms.
    EXPECT_EQ(out.Open("no\\such\\folder\\data.pak"), 0);
    fsys::create_directories(dir.Path() / "data.pak");
    EXPECT_EQ(out.Open("data.pak"), 0);
    EXPECT_EQ(out.Open(""), 0);
    EXPECT_EQ(out.IsOpen(), 0);
}

TEST(FsBackendTest, RealBackendResolvesAgainstTheWorkingDirectory) {
    testsupport::TempDir dir;
    dir.Write("sound/hit1.wav", std::string("abc"));
    // Declared after dir and so destroyed before it, which ends the change of working directory
    // while the folder object still exists.
    testsupport::ScopedCwd cwd(dir.Path());
    plat::fs::UseWorkingDirectory();
    std::vector<char> out;
    ASSERT_EQ(plat::fs::ReadFile("sound\\hit1.wav", out), 1);
    EXPECT_EQ(out.size(), 3u);
}

} // namespace
