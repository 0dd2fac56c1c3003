#pragma once
// The game's persistent context: the table of the ten best results with their four-character
// names, kept in "record.dat", and the run-wide flag that shows the logo once per run. It also
// knows the layout of the score font sheet "system\record00.bmp" that the ranking and result
// screens draw names and digits with, one 32 x 32 cell per character.
//
// "record.dat" is 88 bytes, little-endian: the magic ".REC", a 32-bit word written as 0 and
// ignored when read, then ten entries of four name bytes and a signed 32-bit score, best first.
// A save writes the whole file to "record.dat.tmp", flushes it to the disk and renames it over
// "record.dat" only when every write and the close succeeded, so the old file survives any
// failure or interruption.
#include <cstdint>
#include <set>
#include <string>

#include "engine/core/types.h"

// One result of the table.
struct CRankEntry {
    std::string name; // exactly CContext::kNameLength characters
    int score = 0;
};

// Best first: a comes before b when b's score is less. Equal scores keep their insertion order,
// so the older of two equal results ranks higher.
struct CRankOrder {
    bool operator()(const CRankEntry& a, const CRankEntry& b) const { return b.score < a.score; }
};

// A symbol of the score font sheet besides the digits and the capitals: its code and the
// top-left pixel of its cell.
struct ScoreGlyph {
    uint16_t code;
    int x;
    int y;
};
constexpr int kScoreGlyphCount = 17;
extern const ScoreGlyph ScoreGlyphTable[kScoreGlyphCount];

class CContext {
public:
    using Table = std::multiset<CRankEntry, CRankOrder>;

    static constexpr int kEntries = 10;
    static constexpr int kNameLength = 4;
    // A short name is filled up with this letter, the one every name entry starts from.
    static constexpr char kNamePad = 'A';
    static constexpr int kFileSize = 88;
    static constexpr const char* kFileName = "record.dat";
    static constexpr int kCell = 32; // the score font's cells are square

    CContext();
    virtual ~CContext();
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    // Not initialised, logo not shown, no entries.
    void Clear();
    // Loads "record.dat" (a missing or damaged file gives the default table); always 1.
    int Init();
    // Clears when initialised; never writes the file.
    void Term();
    int IsInitialized() const { return initialized_; }

    int IsLogoShown() const { return logoShown_; }
    void SetLogoShown(int shown) { logoShown_ = shown; }

    int GetCount() const { return static_cast<int>(table_.size()); }
    const Table& GetTable() const { return table_; }
    // The index-th entry from the best: copies its name and score out and returns the score.
    // Without such an entry the name is "" and the score 0, and 0 is returned.
    int GetEntry(int index, std::string* name, int* score) const;
    // 1 when the score would enter the table: there is room, or the lowest score is less.
    int Qualifies(int score) const;
    // Puts the result in its place; a full table first drops its lowest entry, so it never holds
    // more than ten. The name is made exactly four characters (see MakeName).
    void Insert(const std::string& name, int score);
    // Writes the table to "record.dat"; 1 on success.
    int Save() const { return SaveFile(kFileName); }

    // Replaces the table by the file's ten entries (negative scores read as 0), then fills it up
    // with the default entries; a file that cannot be read whole or has a wrong magic gives the
    // default table alone.
    void LoadFile(const std::string& fileName);
    // Writes the table through "<fileName>.tmp" and a rename; 1 when the file was replaced. On
    // failure the old file is as it was and the temporary file is removed.
    int SaveFile(const std::string& fileName) const;

    // The default entry i (0 to 9): four times 'A' + i, score 10000 - 1000 * i.
    static CRankEntry DefaultEntry(int i);
    // The name cut or filled up (with kNamePad) to exactly four characters.
    static std::string MakeName(const std::string& name);
    // The cell of the score font sheet that shows the character; the "?" cell for any character
    // the sheet lacks.
    static void GetGlyphRect(int code, CRect* rect);
    // The cell of the digit '0' + digit.
    static void GetDigitRect(int digit, CRect* rect);

private:
    int initialized_ = 0;
    int logoShown_ = 0;
    Table table_;
};

CContext* GetContext();
