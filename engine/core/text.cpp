/*
 * Helpers for formatting, Shift-JIS text, number parsing, line-based file reading and
 * backslash-separated paths. The character functions rest on GetCharCode and NextChar, which treat
 * a byte of 0x80 or more as the first half of a two-byte character. Searching, counting, splitting
 * and ParseInt walk the text through that pair, so a second byte is not mistaken for a character
 * of its own. Character codes are compared in their low 16 bits, first byte high.
 */
#include "engine/core/text.h"

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/fs/fs.h"

// --- Formatting and strings ---

std::string& Format(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the copy for a possible second pass must be taken
    // before it.
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative length is a formatting error and gives an empty string. out is not touched until
    // the formatting is done, so an argument may point into its old text.
    if (length < 0) {
        out.clear();
    } else if (static_cast<size_t>(length) < sizeof buffer) {
        // The length excludes the terminator: 511 characters still fit the buffer, 512 take the
        // second pass.
        out.assign(buffer, static_cast<size_t>(length));
    } else {
        // Longer than the local buffer: format again into one of the exact size.
        std::unique_ptr<char[]> big(new char[static_cast<size_t>(length) + 1]);
        std::vsnprintf(big.get(), static_cast<size_t>(length) + 1, format, again);
        out.assign(big.get(), static_cast<size_t>(length));
    }
    va_end(again);
    return out;
}

std::string& FormatAddress(std::string& out, const void* address) {
    return Format(out, "%#" PRIxPTR, reinterpret_cast<uintptr_t>(address));
}

int ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    // An empty pattern matches at any position, so the loop would never end.
    if (what.empty()) return 0;
    int count = 0;
    size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) {
        text.replace(pos, what.size(), with);
        // Continuing after the inserted text keeps it from being searched again: replacing "a"
        // with "aa" in "aba" gives "aabaa" and stops at 2.
        pos += with.size();
        ++count;
    }
    return count;
}

char* StrCopy(char* dst, const char* src) { return std::strcpy(dst, src); }
size_t StrLength(const char* s) { return std::strlen(s); }
const char* StrFind(const char* s, const char* sub) { return std::strstr(s, sub); }
char* StrFind(char* s, const char* sub) { return std::strstr(s, sub); }

char* StrNCopy(char* dst, const char* src, int n) {
    if (n <= 0) {
        dst[0] = '\0';
        return dst;
    }
    // n counts bytes, and dst needs n + 1 of them whatever the length of src, because strncpy
    // fills the remainder with zeros. It adds no terminator when src has n bytes or more, hence
    // the next line.
    std::strncpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
    return dst;
}

char* StrCopyRange(char* dst, const char* from, const char* to) {
    if (to <= from) {
        dst[0] = '\0';
        return dst;
    }
    const ptrdiff_t n = to - from;
    return StrNCopy(dst, from, n > INT_MAX ? INT_MAX : static_cast<int>(n));
}

// --- Shift-JIS characters ---

namespace {

// char may be signed; without the cast a byte such as 0x82 would turn negative and spoil
// comparisons and shifts.
unsigned char Byte(const char* p) { return static_cast<unsigned char>(*p); }

} // namespace

bool IsSingleByte(unsigned int code) { return (code & 0xFFFFu) < 0x80u; }

bool IsSingleByteAt(const char* p) { return IsSingleByte(Byte(p)); }

bool IsPrintableCode(unsigned int code) {
    code &= 0xFFFFu;
    // Two-byte codes all count as printable; among single bytes the control codes and 0x7F do not.
    if (!IsSingleByte(code)) return true;
    return code >= 0x20u && code <= 0x7Eu;
}

unsigned int GetCharCode(const char* p) {
    const unsigned int first = Byte(p);
    // A single byte is its own code; the bytes 0x82 0xA0 give 0x82A0.
    if (first < 0x80u) return first;
    // The second byte may be the terminator (a lone first byte at the end): reading it is safe
    // and gives first << 8.
    return first << 8 | Byte(p + 1);
}

const char* NextChar(const char* p) {
    // Staying on the terminator lets PrevChar notice the end of the text by next == p.
    if (*p == '\0') return p;
    if (Byte(p) < 0x80u || p[1] == '\0') return p + 1;  // never past the terminator
    return p + 2;
}

char* NextChar(char* p) { return const_cast<char*>(NextChar(static_cast<const char*>(p))); }

// Walks forward from start, since a byte seen from behind does not tell whether it is the first or
// second half of a character. With "A" followed by a two-byte character, pos at offset 3 gives
// offset 1, and so does offset 2, inside that character.
const char* PrevChar(const char* start, const char* pos) {
    if (pos <= start) return start;
    const char* p = start;
    for (;;) {
        const char* next = NextChar(p);
        if (next >= pos || next == p) return p;
        p = next;
    }
}

std::string CodeToString(unsigned int code) {
    code &= 0xFFFFu;
    // The inverse of GetCharCode. Code 0 gives a string holding one zero byte, not an empty one.
    if (code < 0x80u) return std::string(1, static_cast<char>(code));
    std::string s(2, '\0');
    s[0] = static_cast<char>(code >> 8);
    s[1] = static_cast<char>(code & 0xFFu);
    return s;
}

const char* SkipChar(const char* p, unsigned int code) {
    code &= 0xFFFFu;
    while (*p != '\0' && GetCharCode(p) == code) p = NextChar(p);
    return p;
}

const char* FindChar(const char* s, unsigned int code) {
    code &= 0xFFFFu;
    // Comparing whole characters matters: a search for 0x5C passes over 0x835C, whose second byte
    // has that value. Code 0 is not found, as the loop stops at the terminator.
    for (const char* p = s; *p != '\0'; p = NextChar(p))
        if (GetCharCode(p) == code) return p;
    return nullptr;
}

const char* FindLastChar(const char* s, unsigned int code) {
    code &= 0xFFFFu;
    // Remembers the latest match of a forward walk, for the same reason PrevChar starts at the
    // front.
    const char* last = nullptr;
    for (const char* p = s; *p != '\0'; p = NextChar(p))
        if (GetCharCode(p) == code) last = p;
    return last;
}

int CountChars(const char* s) {
    int count = 0;
    for (const char* p = s; *p != '\0'; p = NextChar(p)) ++count;
    return count;
}

int CountChars(const std::string& s) { return CountChars(s.c_str()); }

// --- Lines ---

int SplitText(const char* s, unsigned int code, std::vector<std::string>& out) {
    // out is emptied before s is read, so s must not point into one of its strings.
    out.clear();
    code &= 0xFFFFu;
    const char* pieceStart = s;
    const char* p = s;
    while (*p != '\0') {
        const char* next = NextChar(p);
        if (GetCharCode(p) == code) {
            out.emplace_back(pieceStart, p);
            pieceStart = next;
        }
        p = next;
    }
    // Text after the last separator forms a piece if there is any. With a newline as separator,
    // "a\n\nb" gives three pieces, the middle one empty, "a\nb\n" gives two and an empty text
    // none.
    if (p != pieceStart) out.emplace_back(pieceStart, p);
    return static_cast<int>(out.size());
}

int SplitText(const std::string& s, unsigned int code, std::vector<std::string>& out) {
    return SplitText(s.c_str(), code, out);
}

int CountLines(const char* s) {
    std::vector<std::string> lines;
    return SplitText(s, '\n', lines);
}

int CountLines(const std::string& s) { return CountLines(s.c_str()); }

int GetMaxLineLength(const char* s) {
    std::vector<std::string> lines;
    SplitText(s, '\n', lines);
    return GetMaxStringLength(lines);
}

int GetMaxLineLength(const std::string& s) { return GetMaxLineLength(s.c_str()); }

int GetMaxStringLength(const std::vector<std::string>& strings) {
    int longest = 0;
    for (const std::string& s : strings) {
        // Lengths are in characters, so a two-byte character counts once.
        const int n = CountChars(s);
        if (n > longest) longest = n;
    }
    return longest;
}

// --- Numbers ---

namespace {

struct DigitRange {
    unsigned int first, last;
    int value;  // the digit value of the first code
};

// The last three ranges give two-byte codes the same digit values as the first three give single
// bytes.
constexpr DigitRange kDigitRanges[] = {
    {0x30, 0x39, 0},     {0x41, 0x5A, 10},    {0x61, 0x7A, 10},
    {0x824F, 0x8258, 0}, {0x8260, 0x8279, 10}, {0x8281, 0x829A, 10},
};

// The digit value of a code in the base, or -1.
int DigitOf(unsigned int code, int base) {
    for (const DigitRange& r : kDigitRanges) {
        // A range admits codes up to min(last, first + base - value - 1).
        const int64_t limit = static_cast<int64_t>(r.first) + base - r.value - 1;
        // In base 16 the range from 0x41 ends at 0x41 + 16 - 10 - 1 = 0x46. In base 10 its limit
        // is 0x40, below its first code, so it admits nothing.
        const int64_t last = limit < static_cast<int64_t>(r.last) ? limit : static_cast<int64_t>(r.last);
        if (code >= r.first && static_cast<int64_t>(code) <= last) return static_cast<int>(code - r.first) + r.value;
    }
    return -1;
}

} // namespace

int ParseInt(const char* s, int base) {
    const char* p = s;
    bool negative = false;
    const unsigned int sign = GetCharCode(p);
    // One sign is accepted, in single-byte or two-byte form. Leading blanks are not skipped; they
    // end the number at 0.
    if (sign == '+' || sign == 0x817Bu) {
        p = NextChar(p);
    } else if (sign == '-' || sign == 0x817Cu) {
        negative = true;
        p = NextChar(p);
    }
    // The magnitude saturates just past the int range, so no arithmetic overflows.
    constexpr int64_t kCap = static_cast<int64_t>(INT_MAX) + 1;
    int64_t magnitude = 0;
    while (*p != '\0') {
        const int digit = DigitOf(GetCharCode(p), base);
        // Parsing stops at the first character that is not a digit, so "12px" gives 12 and a text
        // without digits gives 0.
        if (digit < 0) break;
        magnitude = magnitude * base + digit;
        if (magnitude > kCap) magnitude = kCap;
        p = NextChar(p);
    }
    // The cap is 2^31, exactly the magnitude of INT_MIN, so "-2147483648" comes out right and
    // anything lower saturates there.
    if (negative) return magnitude >= kCap ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude >= kCap ? INT_MAX : static_cast<int>(magnitude);
}

// --- Files ---

// Both open the name through the file layer, as every disk access does: each '\' becomes the disk's
// separator, and a folder, which would open as a stream too, is refused like a missing file.
int FileExists(const std::string& path) {
    FILE* f = plat::fs::OpenRead(path);
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

long GetDiskFileSize(const std::string& path) {
    FILE* f = plat::fs::OpenRead(path);
    // A missing file and an empty one both report 0.
    if (!f) return 0;
    long size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        size = std::ftell(f);
        if (size < 0) size = 0;
    }
    std::fclose(f);
    return size;
}

int ReadLine(FILE* file, std::string& out) {
    out.clear();
    if (!file) return 0;
    // Byte by byte rather than through a string buffer, so that a zero byte inside a damaged
    // line is kept with the rest of the line instead of cutting it short.
    int c;
    // c is an int so that EOF stays distinct from the byte 0xFF. The newline is kept in out, so a
    // blank line returns 1 and 0 means nothing was left to read.
    while ((c = std::getc(file)) != EOF) {
        out.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return static_cast<int>(out.size());
}

int PeekLine(FILE* file, std::string& out) {
    out.clear();
    if (!file) return 0;
    const long start = std::ftell(file);
    const int length = ReadLine(file, out);
    // Where ftell fails, as on a pipe, there is no position to return to and the line stays
    // consumed.
    if (start >= 0) std::fseek(file, start, SEEK_SET);
    return length;
}

int WriteString(FILE* file, const std::string& text) {
    if (!file) return 0;
    if (std::fputs(text.c_str(), file) < 0) return 0;
    return static_cast<int>(text.size());
}

// --- Paths ---

namespace {

constexpr char kSeparator = '\\';

} // namespace

char GetPathSeparator() { return kSeparator; }

void AddPathSeparator(std::string& path) {
    // An empty path stays empty; adding a separator would turn it into the root.
    if (!path.empty() && path.back() != kSeparator) path.push_back(kSeparator);
}

void RemovePathSeparator(std::string& path) {
    if (!path.empty() && path.back() == kSeparator) path.pop_back();
}

std::string& GetFolderName(const std::string& path, std::string& out) {
    const size_t i = path.rfind(kSeparator);
    // "a\b.txt" gives "a", "\b.txt" gives "\" so that the root is not lost, and a bare name gives
    // an empty folder.
    if (i == std::string::npos) {
        out.clear();
    } else if (i == 0) {
        out.assign(1, kSeparator);
    } else {
        out = path.substr(0, i);  // a copy first, so out may be path itself
    }
    return out;
}

std::string& GetFileName(const std::string& path, std::string& out) {
    const size_t i = path.rfind(kSeparator);
    if (i == std::string::npos) {
        // The guard skips a needless self-assignment when out is path itself.
        if (&out != &path) out = path;
    } else {
        out = path.substr(i + 1);
    }
    return out;
}

void ChangeFolder(std::string& path, const std::string& folder) {
    const size_t i = path.rfind(kSeparator);
    if (i == std::string::npos) {
        // folder is expected without a trailing separator: here one is added, and the other
        // branches keep the one in path, so "a\b.txt" with "c" becomes "c\b.txt".
        path = folder + kSeparator + path;
    } else if (i == 0) {
        path = folder + path;
    } else {
        path = folder + path.substr(i);
    }
}

void ChangeFileName(std::string& path, const std::string& name) {
    const size_t i = path.rfind(kSeparator);
    if (i == std::string::npos) {
        path = name;
    } else {
        path = path.substr(0, i + 1) + name;
    }
}

std::string& GetExtension(const std::string& path, std::string& out) {
    const size_t i = path.rfind('.');
    if (i == std::string::npos) {
        out.clear();
    } else {
        // The dot belongs to the extension: "a.tar.gz" gives ".gz".
        out = path.substr(i);
    }
    return out;
}

void ChangeExtension(std::string& path, const std::string& ext) {
    const size_t i = path.rfind('.');
    if (i == std::string::npos) {
        // ext must bring its own dot: "a" with ".bin" becomes "a.bin", as does "a.txt" below.
        path += ext;
    } else {
        path = path.substr(0, i) + ext;
    }
}
