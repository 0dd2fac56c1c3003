/*
 * Keeps the ranking in a multiset sorted best first, so the last element is the one to beat or
 * drop, and maps characters to cells of the score font. Initialising loads the table from disk,
 * while inserting changes it in memory only, so a new result lasts beyond the run only after a
 * save.
 */
#include "game/flow/context.h"

#include <iterator>

// The symbols continue the row of the digits, whose ten cells end at x = 320.
const ScoreGlyph ScoreGlyphTable[kScoreGlyphCount] = {
    {'.', 320, 32}, {'+', 352, 32}, {'-', 384, 32}, {'=', 416, 32}, {'@', 448, 32}, {'*', 480, 32},
    {'?', 512, 32}, {'!', 544, 32}, {'&', 576, 32}, {'a', 608, 32}, {'b', 640, 32}, {'c', 672, 32},
    {'d', 704, 32}, {'e', 736, 32}, {'f', 768, 32}, {'g', 800, 32}, {'h', 832, 32},
};

namespace {
// The rows of the sheet that hold the digits and the capitals.
constexpr int kDigitRow = 32;
constexpr int kCapitalRow = 64;
// The cell shown for a character the sheet lacks.
constexpr int kUnknownGlyph = '?';
} // namespace

CContext::CContext() { Clear(); }

CContext::~CContext() { Term(); }

void CContext::Clear() {
    initialized_ = 0;
    logoShown_ = 0;
    table_.clear();
}

int CContext::Init() {
    initialized_ = 1;
    LoadFile(kFileName);
    return 1;
}

void CContext::Term() {
    if (initialized_) Clear();
}

// The outputs are reset first, so a bad index leaves them defined. Stored names have four
// characters, so an empty name marks a missing entry even where a real score is 0.
int CContext::GetEntry(int index, std::string* name, int* score) const {
    name->clear();
    *score = 0;
    if (index < 0 || index >= GetCount()) return 0;
    const CRankEntry& entry = *std::next(table_.begin(), index);
    *name = entry.name;
    *score = entry.score;
    return entry.score;
}

int CContext::Qualifies(int score) const {
    if (GetCount() < kEntries) return 1;
    // An equal score does not qualify: against a lowest score of 1000, 1001 is needed.
    return table_.rbegin()->score < score ? 1 : 0;
}

// Ask Qualifies first: a full table loses its lowest entry here even when the new score is lower
// still.
void CContext::Insert(const std::string& name, int score) {
    while (GetCount() >= kEntries) table_.erase(std::prev(table_.end()));
    table_.insert(CRankEntry{MakeName(name), score});
}

CRankEntry CContext::DefaultEntry(int i) {
    return CRankEntry{std::string(kNameLength, static_cast<char>('A' + i)), 10000 - 1000 * i};
}

// "AB" becomes "ABAA" and "ABCDE" becomes "ABCD".
std::string CContext::MakeName(const std::string& name) {
    std::string out = name.substr(0, kNameLength);
    out.resize(kNameLength, kNamePad);
    return out;
}

void CContext::GetGlyphRect(int code, CRect* rect) {
    int x = 0, y = 0;
    if (code >= '0' && code <= '9') {
        x = kCell * (code - '0');
        y = kDigitRow;
    } else if (code >= 'A' && code <= 'Z') {
        x = kCell * (code - 'A');
        y = kCapitalRow;
    } else {
        const ScoreGlyph* found = nullptr;
        const ScoreGlyph* unknown = nullptr;
        for (const ScoreGlyph& g : ScoreGlyphTable) {
            if (!found && g.code == code) found = &g;
            if (g.code == kUnknownGlyph) unknown = &g;
        }
        // The table must keep its '?' entry, or this pointer would be null for an unlisted
        // character.
        if (!found) found = unknown;
        x = found->x;
        y = found->y;
    }
    rect->Set(x, y, x + kCell, y + kCell);
}

void CContext::GetDigitRect(int digit, CRect* rect) { GetGlyphRect('0' + digit, rect); }

CContext* GetContext() {
    static CContext context;
    return &context;
}
