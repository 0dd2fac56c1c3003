// Runs a fuzz target once over every file of its seed folders, as a plain test of the ordinary
// build, whose sanitizers watch each run; no fuzzing engine is needed. The folders come from the
// build as TARVOST_FUZZ_SEEDS, separated by '|'.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> SeedFolders() {
    std::vector<std::string> folders;
    std::stringstream list(TARVOST_FUZZ_SEEDS);
    for (std::string folder; std::getline(list, folder, '|');) {
        if (!folder.empty()) folders.push_back(folder);
    }
    return folders;
}

TEST(FuzzSeeds, EverySeedRunsClean) {
    const std::vector<std::string> folders = SeedFolders();
    ASSERT_FALSE(folders.empty());
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream f(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            // A block of exactly the file's size, so that the sanitizer sees any read past its end.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
            if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(exact.get(), bytes.size()));
            ++files;
        }
        EXPECT_GT(files, 0) << "an empty seed folder";
    }
}

} // namespace
