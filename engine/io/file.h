#pragma once
// Files read by name: every data file of the program is looked up first in the open data
// archives and then on disk, relative to the working directory. Callers never hold a file
// open: they ask for the size of a name, allocate a buffer and ask for the bytes, and each of
// those calls opens, reads and closes the file inside itself.
#include <cstdio>
#include <set>
#include <string>

// A readable file: a disk file or a view of a block of memory.
class IFile {
public:
    virtual ~IFile() = default;
    // Copies up to count bytes into buffer; returns the number copied.
    virtual int Read(void* buffer, int count) = 0;
    // Moves the position; origin 0 = from the start, 1 = from the current position, 2 = from
    // the end (any other origin counts as 0). Returns the new position.
    virtual int Seek(int offset, int origin) = 0;
    // Length in bytes.
    virtual int GetSize() = 0;
    virtual int IsOpen() { return open; }
    virtual const std::string& GetName() { return name; }

protected:
    int open = 0;
    std::string name;
};

// A disk file read through stdio. Names keep their backslashes; the disk layer maps them.
class CFile : public IFile {
public:
    CFile() = default;
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens a regular file for reading; 1 on success, else 0 (and the object is cleared).
    int Open(const std::string& path);
    void Close();

    int Read(void* buffer, int count) override;
    int Seek(int offset, int origin) override;
    int GetSize() override;

private:
    void Clear();

    std::FILE* file = nullptr;
};

// A read-only view of a memory block it does not own (an entry inside an open archive).
// Reads and seeks are clamped to the block.
class CFileMemory : public IFile {
public:
    CFileMemory() = default;
    ~CFileMemory() override;
    CFileMemory(const CFileMemory&) = delete;
    CFileMemory& operator=(const CFileMemory&) = delete;

    // Always 1. The name is made from the object's address ("0x..."), the block having none.
    // The position is kept (it is 0 after construction).
    int Open(const char* data, int size);
    void Close();

    int Read(void* buffer, int count) override;
    int Seek(int offset, int origin) override;
    int GetSize() override { return size; }

private:
    void Clear();

    const char* data = nullptr;
    int size = 0;
    int position = 0;
};

// The file service: opens names in the archives first, then on disk; owns what it opened.
class CFileManager {
public:
    CFileManager() = default;
    ~CFileManager();
    CFileManager(const CFileManager&) = delete;
    CFileManager& operator=(const CFileManager&) = delete;

    int Init();
    void Term();

    // A file of that name from the first open archive holding it, else from disk; null when
    // neither has it. The manager owns the file until Close.
    IFile* Open(const std::string& name);
    // Deletes a file this manager opened; any other pointer is left alone.
    void Close(IFile* file);

    // Size of the named file, 0 when it cannot be opened.
    int GetSize(const std::string& name);
    // Reads count bytes from offset into buffer; returns the bytes read (0 when not found).
    int Read(const std::string& name, void* buffer, int offset, int count);
    // Read(name, buffer, 0, GetSize(name)).
    int ReadAll(const std::string& name, void* buffer);

    // Number of files opened and not yet closed.
    int GetOpenCount() const { return static_cast<int>(files.size()); }

private:
    void Clear();

    int initialised = 0;
    std::set<IFile*> files;
};

CFileManager* GetFileManager();
