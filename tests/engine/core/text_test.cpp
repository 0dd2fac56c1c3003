/*
 * Exercises the text helpers by calling them on small inputs and comparing the returned value and,
 * where there is one, the output argument with literal results. Outputs often start with leftover
 * content, so a helper that appends or leaves its target untouched shows up. The Shift-JIS tests
 * work with byte offsets from the start of a string, because a trail byte can look like an ASCII
 * letter. File tests write into a temporary folder, and one of them also switches the file layer's
 * current folder and must switch it back.
 */
#include "engine/core/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "support/support.h"

namespace {

// A copy of the text in a heap block of exactly its size (terminator included), so that the
// address sanitizer reports any read past the terminator.
std::unique_ptr<char[]> Exact(const std::string& s) {
    // The block belongs to the returned pointer, so the caller must keep that alive while using
    // addresses inside it. The length comes from the string's size, so zero bytes in the middle
    // are copied too.
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    std::memcpy(p.get(), s.c_str(), s.size() + 1);
    return p;
}

// --- Formatting ---

TEST(FormatTest, FormatsIntoTheString) {
    std::string out = "old";
    // Comparing addresses shows that the returned reference is the caller's own string, which lets
    // a call be used directly inside an expression.
    EXPECT_EQ(&out, &Format(out, "fps = %2d, tpf = %2d", 7, 16));
    EXPECT_EQ("fps =  7, tpf = 16", out);
    Format(out, "%s-%03d", "x", 5);
    EXPECT_EQ("x-005", out);
    Format(out, "%s", "");
    EXPECT_EQ("", out);
}

TEST(FormatTest, OutputOfAnyLengthIsKeptWhole) {
    // The two brackets make the result n + 2 characters long: 510 gives 512 and 513 gives 515, so
    // the sizes step across the point where a 512-byte buffer would cut the text. 4000 lies far
    // beyond it.
    for (size_t n : {510u, 511u, 512u, 513u, 4000u}) {
        const std::string text(n, 'q');
        std::string out;
        Format(out, "<%s>", text.c_str());
        EXPECT_EQ("<" + text + ">", out) << n;
    }
}

TEST(FormatTest, AnEncodingErrorLeavesTheStringEmpty) {
    // A wide character with no narrow form in the C locale makes the formatter fail.
    std::string out = "previous";
    // The failure depends on the process still using the C locale, which is in force at start
    // until setlocale changes it.
    const wchar_t wide[] = {0x3042, 0};
    Format(out, "%ls", wide);
    EXPECT_EQ("", out);
}

TEST(FormatTest, AddressNamesAreFullWidthAndDistinct) {
    // Both objects stay alive through the comparison; if the first were freed early, the allocator
    // could hand out the same address twice.
    auto a = std::make_unique<int>(1);
    auto b = std::make_unique<int>(2);
    std::string na, nb;
    FormatAddress(na, a.get());
    FormatAddress(nb, b.get());
    EXPECT_NE(na, nb);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    ASSERT_EQ(0u, na.rfind("0x", 0));
    // The name reads back as the whole address, upper bits included.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.get()), static_cast<uintptr_t>(std::strtoull(na.c_str(), nullptr, 16)));
    // Two addresses that differ only above bit 31 still get different names.
    std::string hi, lo;
    // The values are only printed, not dereferenced. Their low 32 bits are both 0x1234, so cutting
    // the address to 32 bits would make the names equal. Full width means that no bits are lost:
    // the short address gets no padding zeros.
    FormatAddress(hi, reinterpret_cast<const void*>(uintptr_t{0x100001234}));
    FormatAddress(lo, reinterpret_cast<const void*>(uintptr_t{0x1234}));
    EXPECT_EQ("0x100001234", hi);
    EXPECT_EQ("0x1234", lo);
}

// --- Strings ---

TEST(ReplaceAllTest, Cases) {
    struct Case {
        std::string text, what, with, expected;
        int count;
    };
    // The count is the number of replacements made, not the change in length. In the first row
    // each of the three original letters becomes two, giving six letters and a count of 3;
    // searching the inserted text again would not end.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa", 3},  // inserted text is not searched again
        {"a-b-c", "-", "", "abc", 2},
        {"abcabc", "bc", "X", "aXaX", 2},
        {"abc", "z", "y", "abc", 0},
        {"abc", "", "y", "abc", 0},  // an empty pattern replaces nothing
        {"", "a", "b", "", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(c.count, ReplaceAll(text, c.what, c.with)) << c.text << " / " << c.what;
        EXPECT_EQ(c.expected, text) << c.text << " / " << c.what;
    }
}

TEST(StrTest, CopiesAndRanges) {
    char buf[16];
    EXPECT_EQ(buf, StrCopy(buf, "hello"));
    EXPECT_STREQ("hello", buf);
    EXPECT_EQ(5u, StrLength(buf));
    EXPECT_EQ(buf + 2, StrFind(buf, "ll"));
    // The text ends in "lo", so the match starts at index 3 and fails at the terminator. A partial
    // match at the end must give null.
    EXPECT_EQ(nullptr, StrFind(static_cast<const char*>(buf), "lo!"));

    // Filling the buffer removes every zero byte, so the terminator seen below must have been
    // written by the copy itself. With n = 3 it lands in buf[3], which means the destination needs
    // n + 1 bytes.
    std::memset(buf, 'x', sizeof buf);
    StrNCopy(buf, "abcdef", 3);
    EXPECT_STREQ("abc", buf);  // terminated at n
    StrNCopy(buf, "ab", 5);
    EXPECT_STREQ("ab", buf);
    // A count of 0 still writes a terminator at buf[0], replacing the "ab" left by the previous
    // call.
    StrNCopy(buf, "ab", 0);
    EXPECT_STREQ("", buf);

    const char* text = "path\\file.x";
    std::memset(buf, 'x', sizeof buf);
    // The end pointer is exclusive: text + 4 is the backslash, which is not copied.
    StrCopyRange(buf, text, text + 4);
    EXPECT_STREQ("path", buf);
    std::memset(buf, 'x', sizeof buf);
    // Here the distance is -2. Taken as an unsigned size it would be enormous, so a reversed range
    // has to be treated as empty.
    EXPECT_EQ(buf, StrCopyRange(buf, text + 4, text + 2));  // to before from
    EXPECT_STREQ("", buf);
    StrCopyRange(buf, text, text);
    EXPECT_STREQ("", buf);
}

// --- Shift-JIS characters ---

// Two-byte characters used below: 0x82A0 (a kana), 0x8140 (full-width space), 0x8261 (a
// full-width capital whose trail byte is 'a').
const std::string kKana = "\x82\xA0";
// The trail byte 0x40 is also a plain ASCII code, so looking at that byte alone cannot tell
// whether it is a character or half of one.
const std::string kWideSpace = "\x81\x40";
const std::string kWideB = "\x82\x61";

TEST(ShiftJisTest, CodesAndSteps) {
    // The seven bytes are a, b, 82 A0, c, 82 A0, which makes five characters. The first kana
    // starts at offset 2 and the next character at offset 4.
    const std::string text = "ab" + kKana + "c" + kKana;
    const char* p = text.c_str();
    EXPECT_EQ(5, CountChars(p));
    EXPECT_EQ(5, CountChars(text));
    EXPECT_EQ(unsigned('a'), GetCharCode(p));
    // The lead byte forms the high half of the code: 0x82 and 0xA0 give 0x82A0.
    EXPECT_EQ(0x82A0u, GetCharCode(p + 2));
    EXPECT_EQ(p + 1, NextChar(p));
    EXPECT_EQ(p + 4, NextChar(p + 2));
    const char* end = p + text.size();
    EXPECT_EQ(end, NextChar(end));  // stays at the terminator
    EXPECT_EQ(0u, GetCharCode(end));
    std::string mutableText = text;
    EXPECT_EQ(&mutableText[2], NextChar(&mutableText[1]));
}

TEST(ShiftJisTest, LeadByteBeforeTheTerminatorIsNeverSteppedPast) {
    // The block has four bytes and p + 3 is the last of them, the terminator. Stepping two bytes
    // from p + 2 would leave the block.
    const auto text = Exact("ab\x82");  // the last byte announces a second that is not there
    const char* p = text.get();
    EXPECT_EQ(p + 3, NextChar(p + 2));  // onto the terminator, not beyond
    EXPECT_EQ(3, CountChars(p));
    // The terminator stands in for the trail byte, so the code is 0x82 followed by 0x00. The
    // searches below find and skip the lone byte under that same code.
    EXPECT_EQ(0x8200u, GetCharCode(p + 2));
    EXPECT_EQ(p + 2, PrevChar(p, p + 3));
    EXPECT_EQ(nullptr, FindChar(p, 'z'));
    EXPECT_EQ(p + 2, FindLastChar(p, 0x8200));
    EXPECT_EQ(p + 3, SkipChar(p + 2, 0x8200));
    std::vector<std::string> pieces;
    EXPECT_EQ(1, SplitText(p, '\n', pieces));
    EXPECT_EQ(3, GetMaxLineLength(p));
    // The temporary block lives until the end of the full expression, so the pointer stays valid
    // during the call.
    EXPECT_EQ(0, ParseInt(Exact("\x82").get(), 10));
    const auto lone = Exact("\x82");
    EXPECT_EQ(lone.get() + 1, NextChar(lone.get()));
}

TEST(ShiftJisTest, PrevCharWalksWholeCharacters) {
    // Characters start at offsets 0, 1, 3 and 5, with the terminator at 6. The start pointer is
    // needed because a byte seen from behind may be a trail byte; stepping back one byte from
    // offset 5 would land inside a kana.
    const auto text = Exact("a" + kKana + kKana + "b");
    const char* p = text.get();
    EXPECT_EQ(p + 5, PrevChar(p, p + 6));  // before the terminator: 'b'
    EXPECT_EQ(p + 3, PrevChar(p, p + 5));
    EXPECT_EQ(p + 1, PrevChar(p, p + 3));
    EXPECT_EQ(p, PrevChar(p, p + 1));
    EXPECT_EQ(p, PrevChar(p, p));      // pos at start
    EXPECT_EQ(p + 1, PrevChar(p + 1, p));  // pos before start gives start
}

TEST(ShiftJisTest, ClassifyAndBuildCharacters) {
    EXPECT_TRUE(IsSingleByte(0x7F));
    EXPECT_FALSE(IsSingleByte(0x80));
    EXPECT_FALSE(IsSingleByte(0x82A0));
    EXPECT_TRUE(IsSingleByte(0x10041));  // taken as 16 bits: 0x0041
    EXPECT_TRUE(IsSingleByteAt("A"));
    EXPECT_FALSE(IsSingleByteAt(kKana.c_str()));

    struct Printable {
        unsigned int code;
        bool printable;
    };
    // In the single-byte range, space to '~' counts as printable, while control codes and 0x7F do
    // not. The codes from 0x80 up in this table are printable.
    const Printable cases[] = {{' ', true}, {'~', true}, {'A', true}, {0x7F, false},
                               {'\n', false}, {0x1F, false}, {0x8140, true}, {0x80, true}};
    for (const Printable& c : cases) EXPECT_EQ(c.printable, IsPrintableCode(c.code)) << std::hex << c.code;

    EXPECT_EQ("A", CodeToString('A'));
    EXPECT_EQ(kKana, CodeToString(0x82A0));
    // A round trip checks the byte order: the high byte must be written first, or the code read
    // back would differ. The single bytes must come out without a leading zero byte, which would
    // end the string at once.
    for (unsigned int code : {0x41u, 0x7Eu, 0x8140u, 0x82A0u, 0x9FFCu}) {
        const std::string s = CodeToString(code);
        EXPECT_EQ(code, GetCharCode(s.c_str()));
        EXPECT_EQ(1, CountChars(s));
    }
}

TEST(ShiftJisTest, SearchMatchesWholeCharactersOnly) {
    // The characters start at offsets 0, 1, 3, 4 and 6. Offsets 2 and 5 hold the byte 0x61 as
    // trail bytes, so neither may be reported as 'a'.
    const std::string text = "x" + kWideB + "a" + kWideB + "a";
    const char* p = text.c_str();
    EXPECT_EQ(p + 3, FindChar(p, 'a'));  // the trail byte at p + 2 is not an 'a'
    EXPECT_EQ(p + 6, FindLastChar(p, 'a'));
    EXPECT_EQ(p + 1, FindChar(p, 0x8261));
    EXPECT_EQ(p + 4, FindLastChar(p, 0x8261));
    EXPECT_EQ(nullptr, FindChar(p, 'b'));
    EXPECT_EQ(nullptr, FindLastChar(p, 'b'));
    EXPECT_EQ(nullptr, FindChar(kWideB.c_str(), 'a'));

    const std::string spaced = kWideSpace + kWideSpace + "  z";
    // Skipping stops at offset 4 because the ASCII space has a different code from the full-width
    // one.
    EXPECT_EQ(spaced.c_str() + 4, SkipChar(spaced.c_str(), 0x8140));
    EXPECT_EQ(spaced.c_str() + 6, SkipChar(spaced.c_str() + 4, ' '));
    const char* blank = "   ";
    EXPECT_EQ(blank + 3, SkipChar(blank, ' '));
}

// --- Lines ---

TEST(SplitTextTest, Pieces) {
    struct Case {
        std::string text;
        unsigned int code;
        std::vector<std::string> pieces;
    };
    // A cut closes the piece before it, and text left after the last cut forms one more piece. So
    // "\n" gives one empty piece, while an empty text gives none. The cut character is dropped
    // whole, both bytes of it in the full-width space row.
    const Case cases[] = {
        {"a\n\nb\n", '\n', {"a", "", "b"}},  // no empty piece after the last cut
        {"", '\n', {}},
        {"\n", '\n', {""}},
        {"abc", '\n', {"abc"}},
        {"a,b,,c", ',', {"a", "b", "", "c"}},
        {"x" + kWideSpace + "y" + kWideSpace, 0x8140, {"x", "y"}},
        {kWideB + "a" + kWideB, 'a', {kWideB, kWideB}},  // trail bytes are no cut
    };
    for (const Case& c : cases) {
        std::vector<std::string> out = {"stale"};
        EXPECT_EQ(static_cast<int>(c.pieces.size()), SplitText(c.text, c.code, out)) << c.text;
        EXPECT_EQ(c.pieces, out) << c.text;
    }
}

TEST(SplitTextTest, CountAndMeasureLines) {
    // The lines are "ab", three kana, an empty one and "xy". As with splitting, a final newline
    // closes a line but does not open another.
    const std::string text = "ab\n" + kKana + kKana + kKana + "\n\nxy";
    EXPECT_EQ(4, CountLines(text));
    EXPECT_EQ(3, GetMaxLineLength(text));  // three two-byte characters count three
    EXPECT_EQ(0, CountLines(""));
    EXPECT_EQ(0, GetMaxLineLength(""));
    EXPECT_EQ(1, CountLines("\n"));
    EXPECT_EQ(2, CountLines(std::string("one\ntwo\n")));
    EXPECT_EQ(4, GetMaxStringLength({"ab", "abcd", kKana}));
    EXPECT_EQ(0, GetMaxStringLength({}));
}

// --- Numbers ---

TEST(ParseIntTest, Cases) {
    // Full-width digits start at 0x824F, so 0x8253 is 4 and 0x8251 is 2. Capitals start at 0x8260
    // and small letters at 0x8281, so 0x8265 is F, worth 15, and 0x8282 is b, worth 11.
    const std::string fullMinus = "\x81\x7C", fullPlus = "\x81\x7B";
    const std::string full4 = "\x82\x53", full2 = "\x82\x51";
    const std::string fullA = "\x82\x60", fullF = "\x82\x65", fullG = "\x82\x66", fullSmallB = "\x82\x82";
    struct Case {
        std::string text;
        int base;
        int expected;
    };
    // One optional sign is read, then digits until the first character that is not a digit below
    // the base; with no digits the result is 0. So "12" in base 2 stops after 1, and full-width AF
    // is 10 * 16 + 15 = 175. The longest inputs exceed even 64 bits, so the value must be limited
    // while digits are added, not at the end. INT_MIN has to be reached exactly, although its
    // magnitude is one more than INT_MAX.
    const Case cases[] = {
        {"ff", 16, 255},
        {"FF", 16, 255},
        {"12z", 10, 12},
        {fullMinus + full4 + full2, 10, -42},
        {fullPlus + full4, 10, 4},
        {"G", 16, 0},
        {fullA + fullF, 16, 175},
        {fullG, 16, 0},
        {fullSmallB, 16, 11},
        {"+17", 10, 17},
        {"-17", 10, -17},
        {"-", 10, 0},
        {"", 10, 0},
        {" 5", 10, 0},  // no leading blanks
        {"--5", 10, 0},
        {"zz", 36, 35 * 36 + 35},
        {"101", 2, 5},
        {"12", 2, 1},
        {"9", 8, 0},
        {"a", 10, 0},
        {"7", 0, 0},   // base 0 admits no digit
        {"7", -3, 0},
        {"2147483647", 10, INT_MAX},
        {"-2147483648", 10, INT_MIN},
        {"2147483648", 10, INT_MAX},  // beyond the range: saturated, no overflow
        {"-2147483649", 10, INT_MIN},
        {"99999999999999999999999", 10, INT_MAX},
        {"-ffffffffffffffff", 16, INT_MIN},
        {"7fffffff", 16, INT_MAX},
        {"1", INT_MAX, 1},
        {"11", INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, ParseInt(c.text.c_str(), c.base)) << c.text << " base " << c.base;
}

// --- Files ---

TEST(FileTest, ExistsAndSize) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("a.txt", std::string(1234, 'z')).string();
    EXPECT_EQ(1, FileExists(path));
    EXPECT_EQ(1234, GetDiskFileSize(path));
    // An empty file and a missing one both have size 0; only the existence query tells them apart.
    const std::string empty = dir.Write("empty.bin", std::string()).string();
    EXPECT_EQ(1, FileExists(empty));
    EXPECT_EQ(0, GetDiskFileSize(empty));
    const std::string missing = (dir.Path() / "missing").string();
    EXPECT_EQ(0, FileExists(missing));
    EXPECT_EQ(0, GetDiskFileSize(missing));
    // A folder is not a file, and has no size.
    EXPECT_EQ(0, FileExists(dir.Path().string()));
    EXPECT_EQ(0, GetDiskFileSize(dir.Path().string()));
}

// Program names use backslashes; the two queries reach the disk through the file layer like every
// other disk access, so a name under a folder is found on a system whose separator is '/'.
TEST(FileTest, ExistsAndSizeTakeProgramNames) {
    testsupport::TempDir dir;
    dir.Write("bgm/frontier.ogg", std::string(77, 'o'));
    dir.Write("plain.dat", std::string(5, 'p'));
    // This setting outlives the test unless undone. The loop uses EXPECT checks, which do not
    // leave the function on failure, so the reset after it is still reached, before the temporary
    // folder goes out of scope.
    plat::fs::UseFolder(dir.Path().string());
    struct Case {
        const char* name;
        int exists;
        long size;
    } cases[] = {
        {"bgm\\frontier.ogg", 1, 77},
        {"plain.dat", 1, 5},
        {"bgm\\missing.ogg", 0, 0},
        {"bgm", 0, 0}, // a folder
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.exists, FileExists(c.name)) << c.name;
        EXPECT_EQ(c.size, GetDiskFileSize(c.name)) << c.name;
    }
    plat::fs::UseWorkingDirectory();
}

TEST(FileTest, ReadAndPeekLines) {
    testsupport::TempDir dir;
    const std::string longLine(1500, 'L');
    const std::string path = dir.Write("lines.txt", "first\n" + longLine + "\n\nlast").string();
    // Binary mode avoids newline translation, so the lengths below match the bytes written.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::string line = "stale";
    EXPECT_EQ(6, PeekLine(f, line));
    EXPECT_EQ("first\n", line);
    EXPECT_EQ(6, ReadLine(f, line));  // the peek left the position where it was
    EXPECT_EQ("first\n", line);
    EXPECT_EQ(1501, ReadLine(f, line));  // longer than one 512-byte piece
    EXPECT_EQ(longLine + "\n", line);
    EXPECT_EQ(1, ReadLine(f, line));
    EXPECT_EQ("\n", line);
    EXPECT_EQ(4, ReadLine(f, line));  // no newline at the end of the file
    EXPECT_EQ("last", line);
    // Zero marks the end of the file without ambiguity, because an empty line still counts its
    // newline and returns 1.
    EXPECT_EQ(0, ReadLine(f, line));
    EXPECT_EQ("", line);
    EXPECT_EQ(0, PeekLine(f, line));
    std::fclose(f);
    EXPECT_EQ(0, ReadLine(nullptr, line));
    EXPECT_EQ(0, PeekLine(nullptr, line));
}

TEST(FileTest, ReadLineKeepsZeroBytesInsideALine) {
    testsupport::TempDir dir;
    // The explicit length is needed because a string built from the literal alone would stop at
    // the zero byte. The first line is six bytes with its newline, whereas measuring it as a C
    // string would give 2.
    const std::string content("ab\0cd\nnext\n", 11);
    const std::string path = dir.Write("nul.txt", content).string();
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::string line;
    EXPECT_EQ(6, ReadLine(f, line));
    EXPECT_EQ(std::string("ab\0cd\n", 6), line);
    EXPECT_EQ(5, ReadLine(f, line));
    EXPECT_EQ("next\n", line);
    std::fclose(f);
}

TEST(FileTest, WriteStringReportsTheLengthOrZero) {
    testsupport::TempDir dir;
    const std::string path = (dir.Path() / "out.txt").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(6, WriteString(f, "hello\n"));
    // Writing nothing also returns 0, so a caller cannot tell an empty string from a failed write
    // by the result alone.
    EXPECT_EQ(0, WriteString(f, ""));
    // Closing flushes the stream; the file must be complete before it is read back by path.
    std::fclose(f);
    EXPECT_EQ("hello\n", std::string(reinterpret_cast<const char*>(testsupport::ReadAll(path).data()), 6));

    FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, readOnly);
    EXPECT_EQ(0, WriteString(readOnly, "nope"));
    std::fclose(readOnly);
    EXPECT_EQ(0, WriteString(nullptr, "nope"));
}

// --- Paths ---

TEST(PathTest, SeparatorsAtTheEnd) {
    EXPECT_EQ('\\', GetPathSeparator());
    struct Case {
        std::string path, added, removed;
    };
    // Adding does nothing when a separator is already there, and leaves an empty path empty, since
    // a lone backslash would turn it into a root path.
    const Case cases[] = {
        {"", "", ""},
        {"bgm", "bgm\\", "bgm"},
        {"bgm\\", "bgm\\", "bgm"},
        {"a\\\\", "a\\\\", "a\\"},  // only one separator removed
        {"\\", "\\", ""},
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        AddPathSeparator(p);
        EXPECT_EQ(c.added, p) << c.path;
        p = c.path;
        RemovePathSeparator(p);
        EXPECT_EQ(c.removed, p) << c.path;
    }
}

TEST(PathTest, FolderAndFileParts) {
    struct Case {
        std::string path, folder, file, ext;
    };
    // The folder is what precedes the last backslash, without that backslash unless it is the
    // first character: "\\tree.x" keeps "\\" so that the root is not lost. The extension includes
    // its dot.
    const Case cases[] = {
        {"model\\tree.x", "model", "tree.x", ".x"},
        {"\\tree.x", "\\", "tree.x", ".x"},
        {"tree.x", "", "tree.x", ".x"},
        {"a\\b\\c.bmp", "a\\b", "c.bmp", ".bmp"},
        {"a\\b\\", "a\\b", "", ""},
        {"a.d\\b", "a.d", "b", ".d\\b"},  // the last '.' anywhere in the path
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(c.folder, GetFolderName(c.path, out)) << c.path;
        EXPECT_EQ(c.file, GetFileName(c.path, out)) << c.path;
        EXPECT_EQ(c.ext, GetExtension(c.path, out)) << c.path;
        // With input and output in one string, the result must be worked out before the output is
        // cleared or overwritten.
        std::string self = c.path;  // output and input the same string
        GetFolderName(self, self);
        EXPECT_EQ(c.folder, self) << c.path;
        self = c.path;
        GetFileName(self, self);
        EXPECT_EQ(c.file, self) << c.path;
    }
}

TEST(PathTest, ChangeParts) {
    struct Case {
        std::string path, replacement, folderChanged, nameChanged, extChanged;
    };
    // The replacement is inserted as given, with no dot supplied: "tree.x" with "model" becomes
    // "treemodel". A path without a dot has the extension appended. In "a.d\\b" the cut falls at
    // the folder's dot, leaving "a" and giving "a.png". Changing the name under the root keeps a
    // single backslash.
    const Case cases[] = {
        {"a\\b.bmp", ".png", ".png\\b.bmp", "a\\.png", "a\\b.png"},
        {"a\\b", ".png", ".png\\b", "a\\.png", "a\\b.png"},
        {"a.d\\b", ".png", ".png\\b", "a.d\\.png", "a.png"},
        {"tree.x", "model", "model\\tree.x", "model", "treemodel"},
        {"\\tree.x", "model", "model\\tree.x", "\\model", "\\treemodel"},
        {"x\\y\\z.wav", "sound", "sound\\z.wav", "x\\y\\sound", "x\\y\\zsound"},
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        ChangeFolder(p, c.replacement);
        EXPECT_EQ(c.folderChanged, p) << c.path;
        p = c.path;
        ChangeFileName(p, c.replacement);
        EXPECT_EQ(c.nameChanged, p) << c.path;
        p = c.path;
        ChangeExtension(p, c.replacement);
        EXPECT_EQ(c.extChanged, p) << c.path;
    }
}

} // namespace
