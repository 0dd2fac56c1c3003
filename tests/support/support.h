#pragma once
// Helpers shared by every test executable.
#include <filesystem>
#include <string>
#include <vector>

// The AddressSanitizer options every test executable runs with (see test_defaults.cpp). An
// executable that needs more defines, once, extern "C" const char* testsupport_asan_options()
// returning its whole option string, this one with its own appended.
#define TESTSUPPORT_ASAN_OPTIONS "detect_leaks=1:strict_string_checks=1"

namespace testsupport {

// Points SDL at its offscreen video driver and dummy audio driver, so tests run with no display
// and no sound card. Call before SDL is initialised; it only sets variables not already set.
void UseHeadlessSdl();

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes bytes to a file under the folder (creating sub-folders) and returns its full path.
    std::filesystem::path Write(const std::string& relative, const std::vector<unsigned char>& bytes) const;
    std::filesystem::path Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// Makes the current working directory `dir` for the lifetime of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path previous_;
};

std::vector<unsigned char> ReadAll(const std::filesystem::path& file);

} // namespace testsupport
