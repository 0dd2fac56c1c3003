#include "platform/fs/fs.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::fs {

namespace {

std::string& RootFolder() {
    static std::string root;
    return root;
}

// Creates an empty temporary file in the folder of `target` and returns it opened for
// writing; the temporary's disk path is stored in `temp`.
std::FILE* CreateTemporaryBeside(const std::string& targetDisk, std::string& temp) {
    std::string pattern = targetDisk + ".tmp-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return nullptr;
    // The temporary is created private; give it the mode the replaced file had, or the usual
    // mode of a new data file.
    struct stat st {};
    const mode_t mode = stat(targetDisk.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    fchmod(fd, mode);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(buffer.data());
        return nullptr;
    }
    temp.assign(buffer.data());
    return file;
}

// Flushes the stream to the disk and closes it; 1 when everything reached the file.
int FlushAndClose(std::FILE* file) {
    int ok = std::fflush(file) == 0;
    if (ok && fsync(fileno(file)) != 0) ok = 0;
    if (std::fclose(file) != 0) ok = 0;
    return ok;
}

} // namespace

void UseWorkingDirectory() { RootFolder().clear(); }

void UseFolder(const std::string& folder) { RootFolder() = folder; }

const std::string& Root() { return RootFolder(); }

std::string ToDiskPath(const std::string& name) {
    std::string disk = name;
    for (char& c : disk) {
        if (c == '\\') c = '/';
    }
    const std::string& root = RootFolder();
    if (root.empty()) return disk;
    if (root.back() == '/') return root + disk;
    return root + "/" + disk;
}

int IsRegularFile(const std::string& name) {
    struct stat st {};
    if (stat(ToDiskPath(name).c_str(), &st) != 0) return 0;
    return S_ISREG(st.st_mode) ? 1 : 0;
}

std::FILE* OpenRead(const std::string& name) {
    if (name.empty()) return nullptr;
    std::FILE* file = std::fopen(ToDiskPath(name).c_str(), "rb");
    if (!file) return nullptr;
    // Checked on the open handle, so the answer is about the file actually opened: a folder
    // opens under stdio on this system and would report a meaningless size.
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::FILE* OpenWrite(const std::string& name) {
    if (name.empty()) return nullptr;
    return std::fopen(ToDiskPath(name).c_str(), "wb");
}

int ReadFile(const std::string& name, std::vector<char>& out) {
    out.clear();
    std::FILE* file = OpenRead(name);
    if (!file) return 0;
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || st.st_size < 0) {
        std::fclose(file);
        return 0;
    }
    std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
    const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    // A file that grew after the size was taken is read only up to that size; one that shrank
    // gives a short read, which is a failure.
    const int ok = got == bytes.size() && !std::ferror(file);
    std::fclose(file);
    if (!ok) return 0;
    out.swap(bytes);
    return 1;
}

int WriteFile(const std::string& name, const void* data, std::size_t size) {
    AtomicWriter writer;
    if (!writer.Open(name)) return 0;
    if (size > 0 && !writer.Write(data, size)) return 0;
    return writer.Commit();
}

int CopyFile(const std::string& from, const std::string& to) {
    std::FILE* in = OpenRead(from);
    if (!in) return 0;
    AtomicWriter writer;
    if (!writer.Open(to)) {
        std::fclose(in);
        return 0;
    }
    char chunk[64 * 1024];
    int ok = 1;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, in);
        if (got > 0 && !writer.Write(chunk, got)) {
            ok = 0;
            break;
        }
        if (got < sizeof chunk) {
            if (std::ferror(in)) ok = 0;
            break;
        }
    }
    std::fclose(in);
    if (!ok) return 0;
    return writer.Commit();
}

int DeleteFile(const std::string& name) {
    if (name.empty()) return 0;
    return unlink(ToDiskPath(name).c_str()) == 0 ? 1 : 0;
}

int CreateFolders(const std::string& name) {
    if (name.empty()) return 0;
    std::error_code ec;
    const std::filesystem::path path(ToDiskPath(name));
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec) ? 1 : 0;
}

AtomicWriter::~AtomicWriter() { Abort(); }

int AtomicWriter::Open(const std::string& name) {
    Abort();
    if (name.empty()) return 0;
    const std::string disk = ToDiskPath(name);
    // A folder of that name could never be replaced by the rename.
    struct stat st {};
    if (stat(disk.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    file_ = CreateTemporaryBeside(disk, temp_);
    if (!file_) return 0;
    target_ = disk;
    failed_ = 0;
    return 1;
}

int AtomicWriter::Write(const void* data, std::size_t size) {
    if (!file_) return 0;
    if (size == 0) return 1;
    if (!data || std::fwrite(data, 1, size, file_) != size) {
        failed_ = 1;
        return 0;
    }
    return 1;
}

int AtomicWriter::Seek(long long position) {
    if (!file_) return 0;
    if (position < 0 || fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) {
        failed_ = 1;
        return 0;
    }
    return 1;
}

int AtomicWriter::Commit() {
    if (!file_) return 0;
    std::FILE* file = file_;
    file_ = nullptr;
    int ok = FlushAndClose(file) && !failed_;
    if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) ok = 0;
    if (!ok) unlink(temp_.c_str());
    temp_.clear();
    target_.clear();
    failed_ = 0;
    return ok;
}

void AtomicWriter::Abort() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        unlink(temp_.c_str());
    }
    temp_.clear();
    target_.clear();
    failed_ = 0;
}

} // namespace plat::fs
