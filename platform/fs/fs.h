#pragma once
// The disk boundary. Inside the program a file name is a relative path with backslashes
// ("sound\hit1.wav"); only the functions here turn it into a disk path, by replacing every '\'
// with '/' and placing it under the current root folder.
//
// Backends: the real backend resolves names against the working directory; the test backend
// resolves them under a folder the caller names (a temporary folder), with the same behaviour.
// Every function reports failure by its return value (null, 0 or -1) and never throws.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace plat::fs {

// Real backend: names are relative to the working directory (the default).
void UseWorkingDirectory();
// Test backend: names are resolved under `folder` (a disk path, used as given).
void UseFolder(const std::string& folder);
// The folder names are resolved under; empty for the working directory.
const std::string& Root();

// The disk path of a program file name: backslashes become slashes and the root is prefixed.
std::string ToDiskPath(const std::string& name);

// 1 when the name is an existing regular file (or a link to one), else 0.
int IsRegularFile(const std::string& name);
// Opens a regular file for reading ("rb"); a folder, a device or a missing file gives null.
std::FILE* OpenRead(const std::string& name);
// Opens a file for writing ("wb"), truncating it; null on failure.
std::FILE* OpenWrite(const std::string& name);

// Reads a whole regular file into `out`; 1 on success, 0 on failure (`out` is then empty).
int ReadFile(const std::string& name, std::vector<char>& out);
// Writes `size` bytes as the whole content of `name`: the bytes go to a temporary file beside
// it, which is flushed and renamed over `name` only when every write succeeded. On failure the
// old file (if any) is untouched and no temporary file is left. 1 on success, else 0.
int WriteFile(const std::string& name, const void* data, std::size_t size);
// Copies the regular file `from` over `to` (overwriting it) with the same all-or-nothing rule.
int CopyFile(const std::string& from, const std::string& to);
// Removes a file; 1 on success, 0 when it could not be removed (or does not exist).
int DeleteFile(const std::string& name);
// Creates a folder and its parents; 1 when the folder exists afterwards, else 0.
int CreateFolders(const std::string& name);

// A whole-file write that can seek: everything goes to a temporary file beside the target,
// which `Commit` flushes and renames over the target. A writer that is not committed (or whose
// writes or seeks failed) removes its temporary file, so the target is never left half written.
class AtomicWriter {
public:
    AtomicWriter() = default;
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // Starts writing `name`; 1 on success, 0 when the temporary file cannot be created.
    int Open(const std::string& name);
    // Writes `size` bytes at the current position; 1 when all were written.
    int Write(const void* data, std::size_t size);
    // Moves to an absolute position; bytes skipped past the end read back as zeros.
    int Seek(long long position);
    // Flushes, closes and renames over the target; 1 on success. Any earlier failed write or
    // seek makes it fail and remove the temporary file.
    int Commit();
    // Drops the temporary file; the target is untouched.
    void Abort();
    int IsOpen() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
    std::string temp_;
    std::string target_;
    int failed_ = 0;
};

} // namespace plat::fs
