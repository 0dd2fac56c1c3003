/*
 * Serves named data through one interface, whether the bytes lie in an archive held in memory or
 * in a disk file read through stdio. The manager asks the archives first, wraps a hit in a memory
 * view, falls back to disk otherwise, and records the new object in a set that decides what it may
 * later delete. The by-name helpers open, use and close an object within one call, so no position
 * carries over between calls. A memory view points into the archive's own block, which therefore
 * has to outlive it.
 */
#include "engine/io/file.h"

#include <cinttypes>
#include <climits>
#include <cstring>

#include "engine/io/archive.h"
#include "platform/fs/fs.h"

// ---- CFile ----

CFile::~CFile() { Close(); }

int CFile::Open(const std::string& path) {
    Close();
    // Set before the open is tried, because Close returns at once while the flag is 0 and the
    // failure path needs it to clear the name.
    open = 1;
    name = path;
    file = plat::fs::OpenRead(path);
    if (!file) {
        Close();
        return 0;
    }
    return 1;
}

void CFile::Close() {
    if (!open) return;
    if (file) std::fclose(file);
    Clear();
}

void CFile::Clear() {
    open = 0;
    name.clear();
    file = nullptr;
}

int CFile::Read(void* buffer, int count) {
    // A negative count would become an enormous unsigned length for fread.
    if (!file || !buffer || count <= 0) return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(count), file));
}

int CFile::Seek(int offset, int origin) {
    if (!file) return 0;
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    std::fseek(file, offset, whence);
    const long where = std::ftell(file);
    // Positions beyond what an int holds are reported as ftell reports a failure.
    if (where < 0 || where > INT_MAX) return -1;
    return static_cast<int>(where);
}

int CFile::GetSize() {
    // Seek returns the resulting position, so a zero move from the current place reads it and a
    // zero move from the end gives the length. The last call puts the reader back.
    const int position = Seek(0, 1);
    const int size = Seek(0, 2);
    Seek(position, 0);
    return size;
}

// ---- CFileMemory ----

CFileMemory::~CFileMemory() { Close(); }

int CFileMemory::Open(const char* block, int blockSize) {
    open = 1;
    char text[32];
    std::snprintf(text, sizeof text, "%#" PRIxPTR, reinterpret_cast<std::uintptr_t>(this));
    name = text;
    data = block;
    size = blockSize < 0 ? 0 : blockSize;
    return 1;
}

void CFileMemory::Close() {
    if (open) Clear();
}

void CFileMemory::Clear() {
    open = 0;
    name.clear();
    data = nullptr;
    size = 0;
    position = 0;
}

int CFileMemory::Read(void* buffer, int count) {
    long long n = static_cast<long long>(size) - position;
    // With size 10 and position 8, a request for 5 bytes is cut to 2 and the next one gives 0. A
    // negative count ends up as 0 as well.
    if (count < n) n = count;
    if (n <= 0 || !buffer || !data) return 0;
    std::memcpy(buffer, data + position, static_cast<std::size_t>(n));
    position += static_cast<int>(n);
    return static_cast<int>(n);
}

int CFileMemory::Seek(int offset, int origin) {
    // 64-bit arithmetic, so an offset near the int limits cannot wrap past the clamp.
    long long target = offset;
    if (origin == 1) target += position;
    else if (origin == 2) target += size;
    if (target < 0) target = 0;
    if (target > size) target = size;
    position = static_cast<int>(target);
    return position;
}

// ---- CFileManager ----

CFileManager::~CFileManager() { Term(); }

int CFileManager::Init() {
    initialised = 1;
    return 1;
}

void CFileManager::Term() {
    if (!initialised) return;
    // Files that callers left open are deleted here, so their pointers are invalid afterwards.
    for (IFile* file : files) delete file;
    Clear();
}

void CFileManager::Clear() {
    initialised = 0;
    files.clear();
}

IFile* CFileManager::Open(const std::string& fileName) {
    // Data and size come from the same archive, so a memory file never spans past its entry.
    const char* data = nullptr;
    int size = 0;
    IFile* file = nullptr;
    if (GetArchiveManager()->Find(fileName, &data, &size)) {
        auto* memory = new CFileMemory;
        memory->Open(data, size);
        file = memory;
    } else {
        auto* disk = new CFile;
        if (!disk->Open(fileName)) {
            delete disk;
            return nullptr;
        }
        file = disk;
    }
    files.insert(file);
    return file;
}

void CFileManager::Close(IFile* file) {
    // The lookup compares addresses without following them, so a pointer absent from the set, null
    // included, is never dereferenced.
    auto it = files.find(file);
    if (it == files.end()) return;
    files.erase(it);
    delete file;
}

int CFileManager::GetSize(const std::string& fileName) {
    IFile* file = Open(fileName);
    if (!file) return 0;
    const int size = file->GetSize();
    Close(file);
    return size;
}

int CFileManager::Read(const std::string& fileName, void* buffer, int offset, int count) {
    IFile* file = Open(fileName);
    if (!file) return 0;
    file->Seek(offset, 0);
    const int n = file->Read(buffer, count);
    Close(file);
    return n;
}

int CFileManager::ReadAll(const std::string& fileName, void* buffer) {
    // The file is opened twice, once for its length and once for its bytes, and the buffer must
    // hold the whole length.
    return Read(fileName, buffer, 0, GetSize(fileName));
}

CFileManager* GetFileManager() {
    static CFileManager manager;
    return &manager;
}
