#pragma once
// A private temporary folder for one fuzz input whose reader takes a file name: the bytes are
// written to a file in it, the reader is pointed at that file, and the destructor removes the
// folder with everything in it. The target links no test library, so this stands on its own.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzzsupport {

class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvost-fuzz-XXXXXX";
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
    std::string path_;
};

} // namespace fuzzsupport
