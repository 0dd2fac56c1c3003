/*
 * Reads, builds and serves archives of named byte blocks. A CArchive loads a file into one buffer,
 * checks its bounds, then maps each name to a pointer into that buffer, so entry data lives only
 * as long as the archive stays open. The manager shares open archives by path through reference
 * counts and answers name lookups across them. The builder works the other way: AddFile copies
 * disk files into memory, Scramble optionally transforms them, and Save lays out header, offset
 * table and records. Both sides share the byte-order helpers and the scrambler, so a layout change
 * must be made in Open and Save together.
 */
#include "engine/io/archive.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/io/file.h"
#include "platform/fs/fs.h"

namespace {

constexpr char kMagic[4] = {'.', 'Q', 'O', 'B'};
constexpr int kHeaderSize = 12;
constexpr int kNameSize = 32;
constexpr int kRecordHeaderSize = kNameSize + 4;

// Records are not aligned in a damaged or foreign file, so integers are read byte by byte.
std::uint32_t ReadU32(const char* at) {
    // Going through unsigned char matters: where char is signed, a byte such as 0x80 would
    // sign-extend and set all the higher bits of the result.
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Stores the low byte first, whatever the machine's own order: 0x0102 becomes 02 01 00 00, which
// ReadU32 turns back into 0x0102.
void WriteU32(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

// ---- scrambler ----

int ScrambleData(char* data, int size) {
    // Each byte is XORed with a key byte that depends only on its position (a linear
    // congruential sequence), so applying the routine twice gives the original bytes back.
    if (!data) return 1;
    // The sequence restarts here on every call, so a block must be processed whole and from its
    // first byte; two halves done separately would give a different result.
    std::uint32_t state = 0x5EED1234u;
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte of the state is used because the low bits of a power-of-two congruential
        // sequence repeat after very short periods.
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ (state >> 24));
    }
    return 1;
}

int UnscrambleData(char* data, int size) { return ScrambleData(data, size); }

// Integer division drops the remainder: (5, 4) gives 4 * (8 / 4) = 8, while (8, 4) gives 4 * (11 /
// 4) = 8. It expects a non-negative a, a positive b and a sum that fits an int.
int RoundUp(int a, int b) { return b * ((a + b - 1) / b); }

// ---- CArchive ----

CArchive::~CArchive() { Close(); }

int CArchive::Open(const std::string& path) {
    Close();
    // Set before anything can fail, because Close returns early on an archive that is not open and
    // the error paths below rely on it to free the buffer and reset the name.
    open = 1;
    name = path;

    CFileManager* files = GetFileManager();
    const int size = files->GetSize(path);
    if (size < kHeaderSize) {
        Close();
        return 0;
    }
    buffer = new (std::nothrow) char[static_cast<std::size_t>(size)];
    if (!buffer || files->Read(path, buffer, 0, size) != size ||
        std::memcmp(buffer, kMagic, sizeof kMagic) != 0) {
        Close();
        return 0;
    }

    // The header, the table and every record must lie inside the file; otherwise the whole
    // archive is refused, since nothing in it can then be trusted. All bounds are computed in
    // 64-bit arithmetic so a hostile count, offset or size cannot wrap.
    const std::int64_t fileSize = size;
    const std::uint32_t flags = ReadU32(buffer + 4);
    const std::uint32_t count = ReadU32(buffer + 8);
    // A 20-byte file has room for at most two table entries, since 12 + 4 * 2 = 20; a count of 3
    // is refused before the table is read.
    if (kHeaderSize + 4 * static_cast<std::int64_t>(count) > fileSize) {
        Close();
        return 0;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int64_t offset = ReadU32(buffer + kHeaderSize + 4 * static_cast<std::int64_t>(i));
        // The fixed 36 bytes must be known to fit before the size field inside them is read; only
        // then can the data length be checked.
        if (offset + kRecordHeaderSize > fileSize) {
            Close();
            return 0;
        }
        const char* record = buffer + offset;
        const std::int64_t dataSize = ReadU32(record + kNameSize);
        if (offset + kRecordHeaderSize + dataSize > fileSize ||
            std::memchr(record, '\0', kNameSize) == nullptr) {
            Close();
            return 0;
        }
        // A later record with the same name replaces the earlier one.
        entries[std::string(record)] = Entry{record + kRecordHeaderSize, static_cast<int>(dataSize)};
    }

    // Runs after the loop so that each surviving map entry is unscrambled once, in the buffer
    // itself. Names, sizes and offsets are stored plain, which is why indexing can come first.
    if (flags & 1u) {
        for (auto& [entryName, entry] : entries) UnscrambleData(const_cast<char*>(entry.data), entry.size);
    }
    return 1;
}

void CArchive::Close() {
    if (!open) return;
    delete[] buffer;
    Clear();
}

// Only resets the fields and frees nothing, so Close must delete the buffer beforehand.
void CArchive::Clear() {
    open = 0;
    name.clear();
    buffer = nullptr;
    entries.clear();
}

const char* CArchive::GetData(const std::string& entryName) {
    auto it = entries.find(entryName);
    return it == entries.end() ? nullptr : it->second.data;
}

// An empty entry and a missing one both give 0; GetData tells them apart, since it returns null
// only for the missing one.
int CArchive::GetSize(const std::string& entryName) {
    auto it = entries.find(entryName);
    return it == entries.end() ? 0 : it->second.size;
}

// ---- CArchiveManager ----

CArchiveManager::~CArchiveManager() { Term(); }

int CArchiveManager::Init() {
    initialised = 1;
    return 1;
}

// Deletes the archives whatever their counts, so pointers handed out by Open or GetData are dead
// afterwards. Without a preceding Init it does nothing.
void CArchiveManager::Term() {
    if (!initialised) return;
    for (auto& [archive, count] : archives) delete archive;
    Clear();
}

void CArchiveManager::Clear() {
    initialised = 0;
    archives.clear();
}

// Compares the path text exactly, so two spellings of one file count as two archives.
CArchive* CArchiveManager::FindByName(const std::string& path) {
    for (auto& [archive, count] : archives) {
        if (archive->GetName() == path) return archive;
    }
    return nullptr;
}

CArchive* CArchiveManager::Open(const std::string& path) {
    if (CArchive* found = FindByName(path)) {
        ++archives[found];
        return found;
    }
    auto* archive = new CArchive;
    if (!archive->Open(path)) {
        delete archive;
        return nullptr;
    }
    archives[archive] = 1;
    return archive;
}

void CArchiveManager::Close(CArchive* archive) {
    auto it = archives.find(archive);
    if (it == archives.end()) return;
    // A count of 2 drops to 1 and the archive stays; a count of 1 drops to 0 and it goes.
    if (--it->second < 1) {
        archives.erase(it);
        delete archive;
    }
}

int CArchiveManager::AddRef(CArchive* archive) {
    auto it = archives.find(archive);
    if (it == archives.end()) return 0;
    return ++it->second;
}

// The map is ordered by archive address, not by order of opening, so which archive wins for a name
// held by several is not something callers can choose.
const char* CArchiveManager::GetData(const std::string& entryName) {
    for (auto& [archive, count] : archives) {
        if (const char* data = archive->GetData(entryName)) return data;
    }
    return nullptr;
}

int CArchiveManager::GetSize(const std::string& entryName) {
    for (auto& [archive, count] : archives) {
        const int size = archive->GetSize(entryName);
        // An empty entry is passed over and the search goes on, so this size may belong to a
        // different archive than the pointer from GetData. Find avoids that by taking both from
        // one archive.
        if (size > 0) return size;
    }
    return 0;
}

int CArchiveManager::Find(const std::string& entryName, const char** data, int* size) {
    for (auto& [archive, count] : archives) {
        if (const char* found = archive->GetData(entryName)) {
            if (data) *data = found;
            if (size) *size = archive->GetSize(entryName);
            return 1;
        }
    }
    if (data) *data = nullptr;
    if (size) *size = 0;
    return 0;
}

CArchiveManager* GetArchiveManager() {
    static CArchiveManager manager;
    return &manager;
}

// ---- CArchiveBuilder ----

CArchiveBuilder::~CArchiveBuilder() { Term(); }

int CArchiveBuilder::Init() {
    initialised = 1;
    return 1;
}

void CArchiveBuilder::Term() {
    // Entries are freed even when Init was never called, so nothing added can leak.
    for (Entry& entry : entries) delete[] entry.data;
    Clear();
}

void CArchiveBuilder::Clear() {
    initialised = 0;
    entries.clear();
    scrambled = 0;
}

int CArchiveBuilder::AddFile(const std::string& path) {
    std::FILE* file = plat::fs::OpenRead(path);
    if (!file) return 0;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // An entry's size is stored in 32 bits and the reader indexes its buffer with an int.
    if (length < 0 || length > 0x7FFFFFFFL - 64 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return 0;
    }
    char* data = new (std::nothrow) char[static_cast<std::size_t>(length) + 1];
    if (!data) {
        std::fclose(file);
        return 0;
    }
    // An empty file skips the read and still passes the length check below, so it becomes an entry
    // of size 0.
    const std::size_t got = length > 0 ? std::fread(data, 1, static_cast<std::size_t>(length), file) : 0;
    std::fclose(file);
    if (got != static_cast<std::size_t>(length)) {
        delete[] data;
        return 0;
    }
    // The list takes over the data block here; Term frees it.
    entries.push_back(Entry{path, static_cast<int>(length), data});
    return 1;
}

int CArchiveBuilder::Scramble() {
    for (Entry& entry : entries) ScrambleData(entry.data, entry.size);
    scrambled = 1;
    return 1;
}

int CArchiveBuilder::Save(const std::string& path) {
    // Sizes in 64 bits: the offsets of the file must all fit the 32-bit table.
    std::int64_t offset = kHeaderSize + 4 * static_cast<std::int64_t>(entries.size());
    std::int64_t end = offset;
    for (const Entry& entry : entries) {
        // The end leaves out the last record's padding. With one 5-byte entry the record starts at
        // 16 and the end is 16 + 36 + 5 = 57, while the next record would start at 60.
        end = offset + kRecordHeaderSize + entry.size;
        offset += kRecordHeaderSize + RoundUp(entry.size, 4);
    }
    if (end > 0x7FFFFFFF) return 0;

    plat::fs::AtomicWriter out;
    if (!out.Open(path)) return 0;

    char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    WriteU32(header + 4, scrambled ? 1u : 0u);
    WriteU32(header + 8, static_cast<std::uint32_t>(entries.size()));
    if (!out.Write(header, sizeof header)) return 0;

    if (!entries.empty()) {
        // This pass writes only offsets; the record pass below must advance by the same step, or
        // the table would point to the wrong places.
        std::uint32_t next = static_cast<std::uint32_t>(kHeaderSize + 4 * entries.size());
        for (const Entry& entry : entries) {
            char word[4];
            WriteU32(word, next);
            if (!out.Write(word, sizeof word)) return 0;
            next += static_cast<std::uint32_t>(kRecordHeaderSize + RoundUp(entry.size, 4));
        }
        std::uint32_t at = static_cast<std::uint32_t>(kHeaderSize + 4 * entries.size());
        for (const Entry& entry : entries) {
            char record[kRecordHeaderSize] = {};
            // At most 31 characters are copied into the zeroed record, so the name always ends in
            // NUL. Longer names are cut, and lookups must use the cut form.
            const std::size_t nameLength = entry.name.size() < kNameSize - 1 ? entry.name.size() : kNameSize - 1;
            std::memcpy(record, entry.name.data(), nameLength);
            WriteU32(record + kNameSize, static_cast<std::uint32_t>(entry.size));
            // Seeking to each record's offset steps over the up to three padding bytes after the
            // previous one.
            if (!out.Seek(at) || !out.Write(record, sizeof record) || !out.Write(entry.data, static_cast<std::size_t>(entry.size)))
                return 0;
            at += static_cast<std::uint32_t>(kRecordHeaderSize + RoundUp(entry.size, 4));
        }
    }
    return out.Commit();
}
