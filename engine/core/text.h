#pragma once
// String utilities: printf-style formatting, Shift-JIS character walking, line splitting and
// measuring, integer parsing with ASCII or full-width characters, small stdio helpers, and
// backslash-separated paths. Free functions without state.
//
// Shift-JIS: a character is one byte below 0x80, or two bytes whose first byte is 0x80 or
// above; its code is 16 bits (the byte itself, or first << 8 | second). A first byte right
// before the terminator is a character of its own (code first << 8) and is never stepped past.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// --- Formatting and strings ---

// printf-style formatting into out; output of any length (the buffer grows past 512 bytes).
// An invalid format leaves out empty.
std::string& Format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The name of an object made from its address: "0x" and the address in lower-case hexadecimal,
// full width of the pointer, so names stay distinct for every live object.
std::string& FormatAddress(std::string& out, const void* address);

// Replaces every occurrence of what, searching on after each inserted text; returns the
// number of replacements. An empty what replaces nothing and returns 0.
int ReplaceAll(std::string& text, const std::string& what, const std::string& with);

char* StrCopy(char* dst, const char* src);
size_t StrLength(const char* s);
const char* StrFind(const char* s, const char* sub);
char* StrFind(char* s, const char* sub);
// Copies n bytes as strncpy does, then dst[n] = 0 (dst holds n + 1 bytes). n <= 0 gives "".
char* StrNCopy(char* dst, const char* src, int n);
// StrNCopy(dst, from, to - from); to before from gives "".
char* StrCopyRange(char* dst, const char* from, const char* to);

// --- Shift-JIS characters ---

// code < 0x80, the code taken as 16 bits.
bool IsSingleByte(unsigned int code);
bool IsSingleByteAt(const char* p);
// Every two-byte code, and one-byte codes from space to tilde.
bool IsPrintableCode(unsigned int code);
// The code of the character at p (0 at the terminator).
unsigned int GetCharCode(const char* p);
// The next character: p itself at the terminator, else p + 1 or p + 2.
const char* NextChar(const char* p);
char* NextChar(char* p);
// The start of the character before pos, walking from start; start when pos <= start.
const char* PrevChar(const char* start, const char* pos);
// One byte for a code below 0x80, else two bytes (code >> 8, code & 0xFF).
std::string CodeToString(unsigned int code);
// The first position at or after p whose character is not code (or the terminator).
const char* SkipChar(const char* p, unsigned int code);
// First / last position of the character code (whole characters only), or null.
const char* FindChar(const char* s, unsigned int code);
const char* FindLastChar(const char* s, unsigned int code);
// The number of characters (a two-byte character counts once).
int CountChars(const char* s);
int CountChars(const std::string& s);

// --- Lines ---

// Cuts s at every character code: each piece before an occurrence is appended (empty pieces
// too); the rest after the last occurrence only when it is not empty. Returns the count.
int SplitText(const char* s, unsigned int code, std::vector<std::string>& out);
int SplitText(const std::string& s, unsigned int code, std::vector<std::string>& out);
// The number of pieces of SplitText(s, '\n').
int CountLines(const char* s);
int CountLines(const std::string& s);
// The largest CountChars among those pieces (0 when there are none).
int GetMaxLineLength(const char* s);
int GetMaxLineLength(const std::string& s);
// The largest CountChars among the strings (0 for none).
int GetMaxStringLength(const std::vector<std::string>& strings);

// --- Numbers ---

// An optional sign ('+', '-' or their full-width forms), then digits of the base in ASCII or
// full-width digits and letters, up to the first character that is not one. No digits gives
// 0; a value beyond the int range gives INT_MAX or INT_MIN.
int ParseInt(const char* s, int base);

// --- Files ---

// 1 when the file opens for reading (a folder is not a file). Both take program names, with
// '\' as the separator, resolved by the file layer (platform/fs).
int FileExists(const std::string& path);
// The length in bytes, 0 when it cannot be opened or measured.
long GetDiskFileSize(const std::string& path);
// Reads up to and including the next '\n' (or the end of the file) into out; returns its length.
int ReadLine(FILE* file, std::string& out);
// ReadLine, then back to where it started.
int PeekLine(FILE* file, std::string& out);
// Writes the text; its length on success, 0 on failure.
int WriteString(FILE* file, const std::string& text);

// --- Paths (backslash-separated; bytes, not characters) ---

char GetPathSeparator();
// Appends '\' unless the path is empty or already ends with one.
void AddPathSeparator(std::string& path);
// Removes one final '\'.
void RemovePathSeparator(std::string& path);
// The part before the last '\' ("" without one, "\" when it is the first byte).
std::string& GetFolderName(const std::string& path, std::string& out);
// The part after the last '\', or the whole path.
std::string& GetFileName(const std::string& path, std::string& out);
// Replaces the folder part: without '\' -> folder + '\' + path; '\' first -> folder + path.
void ChangeFolder(std::string& path, const std::string& folder);
// Replaces the part after the last '\', or the whole path.
void ChangeFileName(std::string& path, const std::string& name);
// From the last '.' (included), or "".
std::string& GetExtension(const std::string& path, std::string& out);
// Replaces from the last '.', or appends ext.
void ChangeExtension(std::string& path, const std::string& ext);
