#include "platform/profile/profile.h"

#include <climits>
#include <gtest/gtest.h>

#include "support/support.h"

namespace {

using plat::profile::GetInt;

constexpr const char* kIni =
    "; key configuration\r\n"
    "[PAD0]\r\n"
    "UP=7\r\n"
    "  down =  12  \r\n"
    "LEFT=-3\r\n"
    "RIGHT=+4\r\n"
    "BUTTON0=25abc\r\n"
    "BUTTON1=\r\n"
    "BUTTON2=x5\r\n"
    "BUTTON3=99999999999999\r\n"
    "BUTTON4=-99999999999999\r\n"
    "BUTTON5=\t8\r\n"
    "BUTTON6= - 2\r\n"
    "BUTTON7=0x10\r\n"
    "UP=1\r\n"
    "[ pad1 ]\r\n"
    "Button0=3\r\n"
    "no equals sign here\r\n"
    "=5\r\n"
    "[PAD2]\n"
    "UP=2\n"
    "[pad0]\n"
    "BUTTON1=9\n"
    "[PAD3]\n"
    "UP=6";  // last line without a line end

struct Case {
    const char* section;
    const char* key;
    int expected;
};

class ProfileRead : public ::testing::TestWithParam<Case> {};

TEST_P(ProfileRead, ReadsTheValue) {
    testsupport::TempDir dir;
    const auto file = dir.Write("key.ini", kIni);
    const Case& c = GetParam();
    EXPECT_EQ(GetInt(c.section, c.key, -77, file.c_str()), c.expected) << c.section << " " << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    ::testing::Values(Case{"PAD0", "UP", 7},          // the first of two equal keys
                      Case{"pad0", "up", 7},          // names compare case-blind
                      Case{"PAD0", "DOWN", 12},       // blanks around key and value
                      Case{"PAD0", "LEFT", -3}, Case{"PAD0", "RIGHT", 4},
                      Case{"PAD0", "BUTTON0", 25},    // digits up to the first non-digit
                      Case{"PAD0", "BUTTON1", 0},     // present but empty
                      Case{"PAD0", "BUTTON2", 0},     // no leading digit
                      Case{"PAD0", "BUTTON3", INT_MAX}, Case{"PAD0", "BUTTON4", INT_MIN},
                      Case{"PAD0", "BUTTON5", 8},     // a tab before the number
                      Case{"PAD0", "BUTTON6", 0},     // a sign not followed by a digit
                      Case{"PAD0", "BUTTON7", 0},     // decimal only
                      Case{"PAD1", "BUTTON0", 3},     // section name with blanks inside the brackets
                      Case{"PAD1", "UP", -77},        // key missing from its section
                      Case{"PAD2", "UP", 2},
                      Case{"PAD0", "BUTTON8", -77},   // key missing
                      Case{"PAD9", "UP", -77},        // section missing
                      Case{"PAD3", "UP", 6},          // the last line has no line end
                      Case{"PAD", "UP", -77},         // a section name is matched whole
                      Case{"PAD0", "BUTTON", -77}));  // a key name is matched whole

TEST(Profile, OnlyTheFirstSectionOfANameIsRead) {
    testsupport::TempDir dir;
    const auto file = dir.Write("key.ini", kIni);
    // BUTTON1 appears again in a later "[pad0]"; the first section's empty value wins.
    EXPECT_EQ(GetInt("PAD0", "BUTTON1", -1, file.c_str()), 0);
}

TEST(Profile, KeysBeforeAnySectionBelongToNone) {
    testsupport::TempDir dir;
    const auto file = dir.Write("key.ini", "UP=3\n[PAD0]\nDOWN=4\n");
    EXPECT_EQ(GetInt("", "UP", -1, file.c_str()), -1);
    EXPECT_EQ(GetInt("PAD0", "UP", -1, file.c_str()), -1);
    EXPECT_EQ(GetInt("PAD0", "DOWN", -1, file.c_str()), 4);
}

TEST(Profile, UnreadableFilesGiveTheDefault) {
    testsupport::TempDir dir;
    EXPECT_EQ(GetInt("PAD0", "UP", 5, (dir.Path() / "missing.ini").c_str()), 5);
    EXPECT_EQ(GetInt("PAD0", "UP", 5, dir.Path().c_str()), 5); // a folder
    EXPECT_EQ(GetInt("PAD0", "UP", 5, ""), 5);
    EXPECT_EQ(GetInt(nullptr, "UP", 5, "key.ini"), 5);
    EXPECT_EQ(GetInt("PAD0", nullptr, 5, "key.ini"), 5);
    EXPECT_EQ(GetInt("PAD0", "UP", 5, nullptr), 5);
}

TEST(Profile, DamagedContentReadsAsMissing) {
    testsupport::TempDir dir;
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<unsigned char>((i * 37) & 0xFF));
    const auto noise = dir.Write("noise.ini", bytes);
    EXPECT_EQ(GetInt("PAD0", "UP", 5, noise.c_str()), 5);
    // A NUL inside a line does not end the file.
    const std::string withNul = std::string("[PAD0]\nX=1\0\nUP=8\n", 18);
    const auto nul = dir.Write("nul.ini", withNul);
    EXPECT_EQ(GetInt("PAD0", "UP", 5, nul.c_str()), 8);
    // An unclosed section header still names its section.
    const auto open = dir.Write("open.ini", "[PAD0\nUP=9\n");
    EXPECT_EQ(GetInt("PAD0", "UP", 5, open.c_str()), 9);
}

TEST(Profile, BareNamesAreLookedForInTheWorkingDirectory) {
    testsupport::TempDir dir;
    dir.Write("key.ini", "[PAD0]\nUP=10\n");
    dir.Write("sub/key.ini", "[PAD0]\nUP=11\n");
    testsupport::ScopedCwd cwd(dir.Path());
    EXPECT_EQ(GetInt("PAD0", "UP", 0, "key.ini"), 10);
    EXPECT_EQ(GetInt("PAD0", "UP", 0, "sub\\key.ini"), 11);
}

} // namespace
