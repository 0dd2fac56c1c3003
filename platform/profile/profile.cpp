/*
 * Looks up one integer by loading the whole settings file, scanning it line by line for the
 * section and key, and parsing the text after the equals sign. Nothing is cached, so each call
 * sees the file as it is then. The text found is a view into the loaded file, which must outlive
 * the parsing.
 */
#include "platform/profile/profile.h"

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat::profile {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A carriage return is removed only at the end, where files with CRLF line ends leave it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// Reads the whole file; false when it cannot be opened or read (a folder, a vanished file).
bool ReadFile(const char* fileName, std::string& out) {
    std::string path(fileName);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f);
        out.append(chunk, n);
        // A short read means the end or an error, and ferror() tells which. A file of exactly 4096
        // bytes takes a second, empty read.
        if (n < sizeof chunk) {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    std::fclose(f);
    return ok;
}

// Signed decimal up to the first non-digit after leading blanks; saturates at the int range.
int ParseInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Capped after each digit, so that long digit runs can't overflow. The cap is one above
        // INT_MAX because INT_MIN has that magnitude: "-2147483648" gives INT_MIN, while
        // "2147483648" gives INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Finds the value text of key in section; false when either is missing.
bool FindValue(std::string_view text, std::string_view section, std::string_view key, std::string_view& value) {
    // Keys count only while this is set, so those before the first header are ignored.
    bool inSection = false;
    bool sectionSeen = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Only the first section of a name is read.
            if (inSection) return false;
            std::string_view name = line.substr(1);
            const size_t close = name.find(']');
            // A header without its closing bracket still counts: "[VIDEO" names the section VIDEO.
            if (close != std::string_view::npos) name = name.substr(0, close);
            inSection = !sectionSeen && SameName(Trim(name), section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (SameName(Trim(line.substr(0, eq)), key)) {
            // Left untrimmed, since ParseInt() skips leading blanks and stops at whatever follows
            // the digits.
            value = line.substr(eq + 1);
            return true;
        }
    }
    return false;
}

} // namespace

int GetInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    if (!section || !key || !fileName) return defaultValue;
    std::string text;
    // A read that fails midway also gives the default; the part already loaded isn't searched.
    if (!ReadFile(fileName, text)) return defaultValue;
    std::string_view value;
    if (!FindValue(text, section, key, value)) return defaultValue;
    return ParseInt(value);
}

} // namespace plat::profile
