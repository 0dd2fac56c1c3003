// The high-score table and "record.dat": reading every kind of file, the order of the table,
// saving all or nothing (refused folder, a write that fails half-way, a process killed while
// saving), and the cells of the score font sheet.
#include "game/flow/context.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, int>>;
using Bytes = std::vector<unsigned char>;

// Writes the low byte first, whatever the byte order of the machine. The cast to unsigned makes
// the shift well defined for negative scores: -5 becomes FB FF FF FF.
void Put32(Bytes* out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(u >> (8 * i)));
}

// A record file: magic, the ignored word, then the entries as given.
Bytes RecordFile(const Entries& entries, const char* magic = ".REC", int32_t word = 0) {
    // Four bytes of magic, four of the ignored word and eight for each entry: ten entries make 4 +
    // 4 + 10 * 8 = 88 bytes. Names need at least four characters, as exactly four are copied
    // without a check.
    Bytes out(magic, magic + 4);
    Put32(&out, word);
    for (const auto& [name, score] : entries) {
        out.insert(out.end(), name.begin(), name.begin() + 4);
        Put32(&out, score);
    }
    return out;
}

// Copies the table in rank order into plain pairs, so a whole table can be compared at once, order
// included.
Entries TableOf(const CContext& context) {
    Entries out;
    for (const CRankEntry& e : context.GetTable()) out.emplace_back(e.name, e.score);
    return out;
}

// AAAA with 10000 down to JJJJ with 1000. Written out here independently of
// CContext::DefaultEntry, so a change to the defaults there makes these tests fail.
Entries DefaultTable() {
    Entries out;
    for (int i = 0; i < 10; ++i) out.emplace_back(std::string(4, static_cast<char>('A' + i)), 10000 - 1000 * i);
    return out;
}

// Already in descending order, so loading must return it unchanged. The names mix cases and
// punctuation and the last score is 0, all of which must survive a round trip.
const Entries kGood = {{"KAYO", 90000}, {"RIN.", 80000}, {"ab-!", 70000}, {"MEI?", 60000}, {"JUN*", 50000},
                       {"SORA", 40000}, {"TAMA", 30000}, {"UMI+", 20000}, {"NAO=", 10000}, {"ZERO", 0}};

class RecordFileTest : public ::testing::Test {
protected:
    // CContext uses a relative file name, so the working directory is moved into the temporary
    // folder; otherwise the tests would read and write record.dat wherever they were started.
    void SetUp() override { cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path()); }
    void TearDown() override { cwd_.reset(); }
    fs::path Path(const char* name = CContext::kFileName) const { return dir_.Path() / name; }
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
};

struct LoadCase {
    const char* name;
    // Because of this meaning, a file that exists with zero bytes cannot be expressed as a case.
    Bytes file;      // empty: no file at all
    Entries table;   // what the table holds after loading
};

// A file is used when it has the exact magic and at least 88 bytes; anything else gives the
// default table as a whole, never a mix. Accepted entries are then sorted by score, equal ones
// keeping the order of the file, and negative scores count as 0.
TEST_F(RecordFileTest, EveryKindOfFileGivesItsTable) {
    Bytes shortFile = RecordFile(kGood);
    shortFile.pop_back();
    Bytes longFile = RecordFile(kGood);
    longFile.insert(longFile.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Entries negative = kGood;
    negative[4].second = -5;
    // Read as 0, it ranks with ZERO, and the file's order puts it first.
    const Entries negativeLoaded = {{"KAYO", 90000}, {"RIN.", 80000}, {"ab-!", 70000}, {"MEI?", 60000}, {"SORA", 40000},
                      {"TAMA", 30000}, {"UMI+", 20000}, {"NAO=", 10000}, {"JUN*", 0},    {"ZERO", 0}};
    const Entries unsorted = {{"LOW1", 1},   {"TOP1", 900}, {"MID1", 500}, {"TOP2", 900}, {"LOW2", 1},
                              {"MID2", 500}, {"HIGH", 800}, {"LOW3", 1},   {"TOP3", 900}, {"MID3", 500}};
    const Entries sorted = {{"TOP1", 900}, {"TOP2", 900}, {"TOP3", 900}, {"HIGH", 800}, {"MID1", 500},
                            {"MID2", 500}, {"MID3", 500}, {"LOW1", 1},   {"LOW2", 1},   {"LOW3", 1}};
    const LoadCase cases[] = {
        {"missing", {}, DefaultTable()},
        {"good", RecordFile(kGood), kGood},
        {"ignored word", RecordFile(kGood, ".REC", 12345), kGood},
        {"87 bytes", shortFile, DefaultTable()},
        {"only the magic", Bytes{'.', 'R', 'E', 'C'}, DefaultTable()},
        {"one byte", Bytes{0}, DefaultTable()},
        {"magic in the wrong case", RecordFile(kGood, ".ReC"), DefaultTable()},
        {"another magic", RecordFile(kGood, ".QOB"), DefaultTable()},
        {"longer than 88 bytes", longFile, kGood},
        {"negative score", RecordFile(negative), negativeLoaded},
        {"unsorted, equal scores in file order", RecordFile(unsorted), sorted},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the previous case. The "missing" case depends on it, and removing a
        // file that is not there is no error.
        fs::remove(Path());
        if (!c.file.empty()) dir_.Write(CContext::kFileName, c.file);
        CContext context;
        // Init reports success even when the file is refused, since the default table takes its
        // place.
        ASSERT_EQ(context.Init(), 1);
        EXPECT_EQ(TableOf(context), c.table);
        EXPECT_EQ(context.GetCount(), 10);
    }
}

TEST_F(RecordFileTest, FolderInPlaceOfTheFileGivesTheDefaultTable) {
    // The name exists, but no bytes can be read from it, so a test for existence alone would not
    // be enough to accept it.
    fs::create_directory(Path());
    CContext context;
    context.LoadFile(CContext::kFileName);
    EXPECT_EQ(TableOf(context), DefaultTable());
}

TEST_F(RecordFileTest, InitAndTermNeverWriteTheFile) {
    {
        CContext context;
        context.Init();
        // Changes the table, so that a Term that saved would leave a file behind for the check at
        // the end.
        context.Insert("NEW!", 99999);
        context.Term();
        EXPECT_EQ(context.GetCount(), 0);
        EXPECT_EQ(context.IsInitialized(), 0);
    }
    EXPECT_FALSE(fs::exists(Path()));
}

// The three insertions push out HHHH, IIII and JJJJ. Each new entry goes below older ones of equal
// score: ABAA follows FFFF at 5000, and LONG, cut to four characters, follows GGGG at 4000.
TEST_F(RecordFileTest, SaveWritesTheTableAndReadsBackTheSame) {
    CContext context;
    context.Init();
    context.Insert("KAYO", 12345);
    context.Insert("AB", 5000); // a short name is filled up as the name entry starts: "ABAA"
    context.Insert("LONGER", 4000);
    ASSERT_EQ(context.Save(), 1);
    // The temporary file used while saving must be gone once the save has succeeded.
    EXPECT_FALSE(fs::exists(Path("record.dat.tmp")));

    const Entries expected = {{"KAYO", 12345}, {"AAAA", 10000}, {"BBBB", 9000}, {"CCCC", 8000}, {"DDDD", 7000},
                              {"EEEE", 6000},  {"FFFF", 5000},  {"ABAA", 5000}, {"GGGG", 4000}, {"LONG", 4000}};
    EXPECT_EQ(TableOf(context), expected);
    // Compares the bytes themselves, which also fixes the ignored word at 0 and the length at 88.
    // Reading back alone could not notice a change of format made on both sides.
    EXPECT_EQ(testsupport::ReadAll(Path()), RecordFile(expected));

    CContext again;
    again.Init();
    EXPECT_EQ(TableOf(again), expected);
}

TEST_F(RecordFileTest, TableOfFewerThanTenEntriesSavesAWholeFileThatLoadsBack) {
    // A table that was never loaded holds only what was inserted; its file must still be the
    // whole 88 bytes, or the next start refuses it and the entry is lost.
    CContext context;
    // Init is left out on purpose: the table holds this one entry when Save is called.
    context.Insert("KAYO", 139000);
    ASSERT_EQ(context.Save(), 1);
    EXPECT_EQ(testsupport::ReadAll(Path()).size(), 88u);

    CContext again;
    again.Init();
    // The missing nine places are filled with the best nine defaults, AAAA to IIII, below the
    // inserted entry.
    const Entries expected = {{"KAYO", 139000}, {"AAAA", 10000}, {"BBBB", 9000}, {"CCCC", 8000}, {"DDDD", 7000},
                              {"EEEE", 6000},   {"FFFF", 5000},  {"GGGG", 4000}, {"HHHH", 3000}, {"IIII", 2000}};
    EXPECT_EQ(TableOf(again), expected);
}

TEST(RankTable, OrderQualifyingAndInsertion) {
    CContext context;
    // Fills the table by insertion, without a file, to its full ten entries.
    for (int i = 0; i < 10; ++i) context.Insert(CContext::DefaultEntry(i).name, CContext::DefaultEntry(i).score);
    EXPECT_EQ(context.Qualifies(1000), 0) << "equal to the lowest: not in";
    EXPECT_EQ(context.Qualifies(1001), 1);
    EXPECT_EQ(context.Qualifies(-1), 0);

    // Ties with the best score and still enters in second place; the eleventh entry, JJJJ with
    // 1000, falls out and the count stays at 10.
    context.Insert("BEST", 10000);
    EXPECT_EQ(context.GetCount(), 10);
    std::string name;
    int score = 0;
    EXPECT_EQ(context.GetEntry(0, &name, &score), 10000);
    EXPECT_EQ(name, "AAAA") << "the older of two equal scores ranks higher";
    EXPECT_EQ(context.GetEntry(1, &name, &score), 10000);
    EXPECT_EQ(name, "BEST");
    EXPECT_EQ(context.GetEntry(9, &name, &score), 2000) << "the lowest (1000) was dropped";
    EXPECT_EQ(name, "IIII");

    // Outside 0 to 9 both outputs are cleared. They are set to other values first, so that outputs
    // left untouched would be noticed.
    for (int index : {10, -1, 1000}) {
        name = "x";
        score = 7;
        EXPECT_EQ(context.GetEntry(index, &name, &score), 0);
        EXPECT_EQ(name, "");
        EXPECT_EQ(score, 0);
    }
}

TEST(RankTable, EmptyTableHasRoomAndTakesAnInsertion) {
    CContext context;
    EXPECT_EQ(context.GetCount(), 0);
    // While there is room even a score of 0 qualifies; the comparison with the lowest entry
    // matters once the table is full.
    EXPECT_EQ(context.Qualifies(0), 1);
    std::string name;
    int score = 0;
    EXPECT_EQ(context.GetEntry(0, &name, &score), 0);
    context.Insert("", 50);
    ASSERT_EQ(context.GetCount(), 1);
    EXPECT_EQ(context.GetEntry(0, &name, &score), 50);
    EXPECT_EQ(name, "AAAA");
}

TEST(RankTable, NamesAreExactlyFourCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "AAAA"}, {"Z", "ZAAA"}, {"ABC", "ABCA"}, {"ABCD", "ABCD"}, {"ABCDE", "ABCD"},
    };
    // A name is cut after four characters or filled up with A at the end: "ABC" becomes "ABCA",
    // and the empty name becomes "AAAA".
    for (const auto& [in, out] : cases) EXPECT_EQ(CContext::MakeName(in), out) << in;
}

// Runs body in a child process and returns its exit status (or -1 when it did not exit).
template <class Body>
int InChild(Body body) {
    const pid_t pid = fork();
    // The child must leave through _exit. Returning would run the rest of the test a second time,
    // including the fixture's cleanup of the folder the parent still uses. Failed expectations in
    // the child would be lost with its memory, so its result travels in the exit status.
    if (pid == 0) _exit(body());
    int status = 0;
    // A child ended by a signal has no exit status; -1 keeps that apart from a save that returned
    // 0.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(RecordFileTest, SaveIntoAFolderThatCannotBeWrittenLeavesTheOldFile) {
    const Bytes old = RecordFile(kGood);
    dir_.Write("locked/record.dat", old);
    const fs::path locked = dir_.Path() / "locked";
    // The folder above must be open to other users, or the child could not even reach the locked
    // folder after changing its user.
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // Readable and searchable but not writable: the old file can be opened, while no new one can
    // be created beside it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string target = (locked / "record.dat").string();
    const int saved = InChild([&] {
        // The super-user writes anywhere: the child gives that up first.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
        CContext context;
        context.Insert("NEW!", 1);
        return context.SaveFile(target);
    });
    // Restored before the checks, so that the folder can be read and later removed whatever they
    // find.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(testsupport::ReadAll(locked / "record.dat"), old);
    EXPECT_FALSE(fs::exists(locked / "record.dat.tmp"));
}

TEST_F(RecordFileTest, WriteThatFailsHalfWayLeavesTheOldFile) {
    const Bytes old = RecordFile(kGood);
    dir_.Write(CContext::kFileName, old);
    const int saved = InChild([] {
        // As on a full disk: no file may grow past 40 bytes.
        signal(SIGXFSZ, SIG_IGN);
        // Of the 88 bytes 40 fit, so the write breaks off in the middle. With SIGXFSZ ignored the
        // write returns an error instead of ending the process. The limit stays with a process for
        // good, which is why this runs in a child.
        const rlimit limit{40, 40};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        CContext context;
        for (int i = 0; i < 10; ++i) context.Insert("FULL", 100 + i);
        return context.Save();
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(testsupport::ReadAll(Path()), old);
    // The half-written temporary file has to be cleaned up by the failed save itself.
    EXPECT_FALSE(fs::exists(Path("record.dat.tmp")));
}

TEST_F(RecordFileTest, ProcessKilledWhileSavingNeverLeavesADamagedFile) {
    Entries other = DefaultTable();
    const Bytes first = RecordFile(kGood);
    const Bytes second = RecordFile(other);
    dir_.Write(CContext::kFileName, first);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        // Carries one byte from the child once its tables are loaded, so the delay before the kill
        // starts with the saving and not with the fork.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CContext a, b;
            a.LoadFile(CContext::kFileName);
            // A name that does not exist gives the default table, which is what the parent expects
            // as other.
            b.LoadFile("no such file");
            if (write(ready[1], "x", 1) != 1) _exit(2);
            // Saves without end, b first; the loop is left through the parent's kill.
            for (int i = 0;; ++i) (i % 2 ? a : b).Save();
        }
        // With its own writing end closed, the parent's read returns 0 if the child dies early,
        // and the test fails instead of waiting forever.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        // From 0 to 900 microseconds in steps of 100, so the kill falls into different stages of a
        // save.
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 10)));
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up.
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child is collected nothing writes to the file any more, and it can be read.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const Bytes now = testsupport::ReadAll(Path());
        // Whole files are compared, so even a single byte from a mixed or shortened write is
        // found.
        EXPECT_TRUE(now == first || now == second) << now.size() << " bytes";
        CContext check;
        check.Init();
        const Entries table = TableOf(check);
        EXPECT_TRUE(table == kGood || table == other);
    }
}

struct GlyphCase {
    // An int rather than a char, because codes beyond one byte such as 0x8140 are looked up too.
    int code;
    CRect cell;
};

// The sheet is a grid of 32 pixel cells. Digits start the row at y = 32, so '9' begins at 9 * 32 =
// 288; capitals fill the row at y = 64, where 'Z' begins at 25 * 32 = 800. Codes without a picture
// of their own, among them 'z', the space, 0 and 0x8140, get the cell of '?' at x = 512.
TEST(ScoreFont, EveryCharacterHasItsCell) {
    const GlyphCase cases[] = {
        {'0', {0, 32, 32, 64}},     {'9', {288, 32, 320, 64}},  {'A', {0, 64, 32, 96}},
        {'Z', {800, 64, 832, 96}},  {'.', {320, 32, 352, 64}},  {'&', {576, 32, 608, 64}},
        {'a', {608, 32, 640, 64}},  {'h', {832, 32, 864, 64}},  {'?', {512, 32, 544, 64}},
        {'z', {512, 32, 544, 64}},  {' ', {512, 32, 544, 64}},  {0, {512, 32, 544, 64}},
        {0x8140, {512, 32, 544, 64}},
    };
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(c.code);
        CRect cell;
        CContext::GetGlyphRect(c.code, &cell);
        EXPECT_EQ(cell, c.cell);
    }
    for (int d = 0; d < 10; ++d) {
        CRect digit, glyph;
        CContext::GetDigitRect(d, &digit);
        CContext::GetGlyphRect('0' + d, &glyph);
        // GetDigitRect takes the value 0 to 9, GetGlyphRect the character code; both must lead to
        // the same cell.
        EXPECT_EQ(digit, glyph);
    }
}

} // namespace
