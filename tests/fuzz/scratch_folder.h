#pragma once
// A private temporary folder for one fuzz input whose reader takes a file name: the bytes are
// written to a file in it, the reader is pointed at that file, and the destructor removes the
// folder with everything in it. The folder goes under $TMPDIR when it is set, else in memory under
// /dev/shm where the machine has it (a disk folder made and removed per input would slow a run
// tenfold), else under /tmp. The target links no test library, so this stands on its own.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

namespace fuzzsupport {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = Base() + "/tarvost-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();  // nothing could be checked without it
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

    // Writes the bytes as the file `name` in the folder and returns its full path.
    std::string Write(const std::string& name, const void* data, std::size_t size) const {
        const std::string full = path_ + "/" + name;
        std::FILE* f = std::fopen(full.c_str(), "wb");
        if (!f) std::abort();
        const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !whole) std::abort();
        return full;
    }

private:
    static std::string Base() {
        const char* tmp = std::getenv("TMPDIR");
        if (tmp && *tmp) return tmp;
        if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
        return "/tmp";
    }

    std::string path_;
};

} // namespace fuzzsupport
