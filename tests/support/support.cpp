/*
 * Gives tests a headless SDL setup, scratch folders, a scoped working directory and whole-file
 * reading, with the folder and directory changes undone by destructors.
 */
#include "support/support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace testsupport {

void UseHeadlessSdl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

TempDir::TempDir() {
    std::random_device rd;
    std::error_code ec;
    const auto base = std::filesystem::temp_directory_path(ec);
    // create_directory returns true only when it made the folder, so a name already in use leads
    // to another try. After 100 failures the process aborts, as no test could go on without its
    // folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("tarvost-test-" + std::to_string(rd()) + std::to_string(attempt));
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    std::abort();
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::vector<unsigned char>& bytes) const {
    const auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& text) const {
    // Goes through the binary overload, so newlines are written unchanged.
    return Write(relative, std::vector<unsigned char>(text.begin(), text.end()));
}

// The old directory is saved in the initialiser, before the body changes it.
ScopedCwd::ScopedCwd(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

std::vector<unsigned char> ReadAll(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
