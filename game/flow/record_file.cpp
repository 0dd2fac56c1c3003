// Reading and writing "record.dat" for CContext.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "game/flow/context.h"

namespace {

constexpr char kMagic[4] = {'.', 'R', 'E', 'C'};
constexpr int kEntryBytes = 8;
constexpr int kEntriesBytes = CContext::kEntries * kEntryBytes;
constexpr const char* kTempSuffix = ".tmp";

int32_t ReadInt32(const unsigned char* p) {
    const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(u);
}

void WriteInt32(unsigned char* p, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

// Reads exactly count bytes; 1 when they all came.
int ReadWhole(std::FILE* file, void* buffer, size_t count) { return std::fread(buffer, 1, count, file) == count; }

int WriteWhole(std::FILE* file, const void* buffer, size_t count) {
    return std::fwrite(buffer, 1, count, file) == count;
}

// Puts the file's entries into table; 0 (and nothing put) when it cannot be read whole or is
// not a record file.
int ReadRecords(const std::string& fileName, CContext::Table* table) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return 0;
    unsigned char magic[4];
    unsigned char word[4];
    unsigned char entries[kEntriesBytes];
    const int ok = ReadWhole(file, magic, sizeof magic) && std::memcmp(magic, kMagic, sizeof magic) == 0 &&
                   ReadWhole(file, word, sizeof word) && ReadWhole(file, entries, sizeof entries);
    std::fclose(file);
    if (!ok) return 0;
    for (int i = 0; i < CContext::kEntries; ++i) {
        const unsigned char* e = entries + i * kEntryBytes;
        const int32_t score = ReadInt32(e + CContext::kNameLength);
        table->insert(CRankEntry{std::string(reinterpret_cast<const char*>(e), CContext::kNameLength),
                                 score < 0 ? 0 : score});
    }
    return 1;
}

// Writes the table to an open file in the file's layout, field by field; 1 when every write took.
int WriteRecords(std::FILE* file, const CContext::Table& table) {
    unsigned char word[4];
    WriteInt32(word, 0);
    if (!WriteWhole(file, kMagic, sizeof kMagic) || !WriteWhole(file, word, sizeof word)) return 0;
    for (const CRankEntry& entry : table) {
        unsigned char e[kEntryBytes];
        const std::string name = CContext::MakeName(entry.name);
        std::memcpy(e, name.data(), CContext::kNameLength);
        WriteInt32(e + CContext::kNameLength, entry.score);
        if (!WriteWhole(file, e, sizeof e)) return 0;
    }
    return 1;
}

// Flushes the stream to the disk and closes it; 1 when everything reached the file.
int FlushAndClose(std::FILE* file) {
    int ok = std::fflush(file) == 0;
    if (ok && fsync(fileno(file)) != 0) ok = 0;
    if (std::fclose(file) != 0) ok = 0;
    return ok;
}

} // namespace

void CContext::LoadFile(const std::string& fileName) {
    table_.clear();
    ReadRecords(fileName, &table_);
    for (int i = 0; GetCount() < kEntries; ++i) table_.insert(DefaultEntry(i));
}

int CContext::SaveFile(const std::string& fileName) const {
    // The file always holds ten entries (a shorter file is refused when read back): a table that
    // has fewer is completed with the default entries, as a load completes it.
    Table whole = table_;
    for (int i = 0; static_cast<int>(whole.size()) < kEntries; ++i) whole.insert(DefaultEntry(i));
    while (static_cast<int>(whole.size()) > kEntries) whole.erase(std::prev(whole.end()));
    const std::string temp = fileName + kTempSuffix;
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return 0;
    int ok = WriteRecords(file, whole);
    if (!FlushAndClose(file)) ok = 0;
    if (ok && std::rename(temp.c_str(), fileName.c_str()) != 0) ok = 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}
