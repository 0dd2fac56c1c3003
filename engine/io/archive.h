#pragma once
// The data archive (".QOB"): a header, a table of record offsets and records that each hold a
// name and the bytes of one file. The reader loads the whole file into one buffer and serves
// entries straight from it; the builder collects files from disk and writes such an archive.
//
// Layout (little-endian):
//   0   4        ".QOB"
//   4   4        flags, bit 0 = every entry's data is scrambled
//   8   4        count
//   12  4*count  absolute offset of each record
//   record: 32-byte NUL-terminated name, 4-byte size, size data bytes
// The writer places record 0 right after the table and every further record at the previous
// one's offset + 36 + its size rounded up to 4; the file ends right after the last data byte.
#include <list>
#include <map>
#include <string>

// An archive of named entries.
class IArchive {
public:
    virtual ~IArchive() = default;
    // The entry's bytes, or null.
    virtual const char* GetData(const std::string& name) = 0;
    // The entry's size, or 0.
    virtual int GetSize(const std::string& name) = 0;
    virtual int IsOpen() { return open; }
    virtual const std::string& GetName() { return name; }

protected:
    int open = 0;
    std::string name;
};

// A ".QOB" file held whole in memory.
class CArchive : public IArchive {
public:
    CArchive() = default;
    ~CArchive() override;
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    // Reads the file through the file service and indexes its records. A file that is short,
    // has a wrong magic, or whose header, offset table or any record does not lie wholly
    // inside the file (or whose name is not terminated within its 32 bytes) is refused: 0.
    int Open(const std::string& path);
    void Close();

    const char* GetData(const std::string& name) override;
    int GetSize(const std::string& name) override;

private:
    struct Entry {
        const char* data;
        int size;
    };

    void Clear();

    char* buffer = nullptr;
    std::map<std::string, Entry> entries;
};

// The archive service: the open archives with their reference counts.
class CArchiveManager {
public:
    CArchiveManager() = default;
    ~CArchiveManager();
    CArchiveManager(const CArchiveManager&) = delete;
    CArchiveManager& operator=(const CArchiveManager&) = delete;

    int Init();
    void Term();

    // The open archive of that path with its count raised, or a newly opened one with count
    // 1, or null when it cannot be opened.
    CArchive* Open(const std::string& path);
    // Drops one reference; the archive is deleted when none is left. Unknown pointers are
    // ignored.
    void Close(CArchive* archive);
    // Raises the count and returns it; 0 for an unknown pointer.
    int AddRef(CArchive* archive);

    // The first non-null answer of the open archives, else null.
    const char* GetData(const std::string& name);
    // The first answer greater than 0 of the open archives, else 0.
    int GetSize(const std::string& name);
    // The data and size of the name from the first open archive that holds it, both taken
    // from that same archive; 1 when found, else 0 (data null, size 0).
    int Find(const std::string& name, const char** data, int* size);

private:
    CArchive* FindByName(const std::string& path);
    void Clear();

    int initialised = 0;
    std::map<CArchive*, int> archives;
};

CArchiveManager* GetArchiveManager();

// Collects files from disk and writes them as one archive.
class CArchiveBuilder {
public:
    CArchiveBuilder() = default;
    ~CArchiveBuilder();
    CArchiveBuilder(const CArchiveBuilder&) = delete;
    CArchiveBuilder& operator=(const CArchiveBuilder&) = delete;

    int Init();
    void Term();

    // Reads the whole file at path and appends it under that name; 0 when it cannot be
    // opened or read whole (nothing is appended then).
    int AddFile(const std::string& path);
    // Scrambles every entry's data in place and marks the archive scrambled; a second call
    // restores the data while the mark stays.
    int Scramble();
    // Writes the archive. 1 only when every byte was written; on failure no file is left at
    // path (an older file there stays as it was).
    int Save(const std::string& path);

private:
    struct Entry {
        std::string name;
        int size;
        char* data;
    };

    void Clear();

    int initialised = 0;
    std::list<Entry> entries;
    int scrambled = 0;
};

// The archive's byte scrambler: in place, length-preserving and its own inverse. Returns 1.
int ScrambleData(char* data, int size);
// Undoes ScrambleData (the same routine). Returns 1.
int UnscrambleData(char* data, int size);
// a rounded up to a multiple of b.
int RoundUp(int a, int b);
