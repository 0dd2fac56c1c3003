// Fuzz target: the data archive reader, fed any file. The input is written as an archive file in a
// private folder and opened through the archive service, as the game opens its data archive.
//
// The target reads the header and record table itself and checks the reader against it: a file
// whose table or any record does not lie wholly inside the file, or whose name is not terminated
// within its 32 bytes, must be refused and leave nothing open; any other file must be accepted with
// exactly its records (a later record of a name replacing an earlier one), every entry's bytes
// lying inside the one file buffer at its record's place and reading back as the file's bytes
// (unscrambled when the file says so), also through the file service.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/io/archive.h"
#include "engine/io/file.h"
#include "tests/fuzz/scratch_folder.h"
#include "platform/fs/fs.h"

namespace {

struct Record {
    std::size_t offset;  // of the entry's data in the file
    std::size_t size;
};

struct Expected {
    bool valid = false;
    bool scrambled = false;
    std::map<std::string, Record> entries;  // the last record of each name
};

std::uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

Expected ReadExpected(const uint8_t* data, std::size_t size) {
    Expected e;
    if (size < 12 || std::memcmp(data, ".QOB", 4) != 0) return e;
    const std::uint64_t count = U32(data + 8);
    if (12 + 4 * count > size) return e;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = U32(data + 12 + 4 * i);
        if (at + 36 > size) return e;
        const std::uint64_t bytes = U32(data + at + 32);
        if (at + 36 + bytes > size || std::memchr(data + at, 0, 32) == nullptr) return e;
        e.entries[reinterpret_cast<const char*>(data + at)] = Record{static_cast<std::size_t>(at + 36),
                                                                     static_cast<std::size_t>(bytes)};
    }
    e.valid = true;
    e.scrambled = (U32(data + 4) & 1u) != 0;
    return e;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

const char* const kPath = "fuzz.pak";

void CheckRefused(const Expected& e) {
    CArchiveManager* archives = GetArchiveManager();
    CFileManager* files = GetFileManager();
    Check(archives->Open(kPath) == nullptr);
    Check(files->GetOpenCount() == 0);

    CArchive direct;
    Check(direct.Open(kPath) == 0);
    Check(direct.IsOpen() == 0 && direct.GetName().empty());
    for (const auto& [name, record] : e.entries) {
        Check(direct.GetData(name) == nullptr && direct.GetSize(name) == 0);
        Check(archives->GetData(name) == nullptr);
    }
    Check(files->GetOpenCount() == 0);
}

void CheckAccepted(const uint8_t* data, std::size_t size, const Expected& e) {
    CArchiveManager* archives = GetArchiveManager();
    CFileManager* files = GetFileManager();
    CArchive* archive = archives->Open(kPath);
    Check(archive != nullptr && archive->IsOpen() && archive->GetName() == kPath);
    Check(files->GetOpenCount() == 0);

    // What each entry must read as: the file's bytes, unscrambled entry by entry in name order
    // when the file is marked scrambled (records may overlap, so the order matters).
    std::vector<char> content(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    if (e.scrambled) {
        for (const auto& [name, record] : e.entries)
            UnscrambleData(content.data() + record.offset, static_cast<int>(record.size));
    }

    const char* base = nullptr;
    std::size_t baseOffset = 0;
    std::vector<char> read;
    for (const auto& [name, record] : e.entries) {
        const char* bytes = archive->GetData(name);
        Check(bytes != nullptr && archive->GetSize(name) == static_cast<int>(record.size));
        // Every entry points into the one buffer, at its record's place in the file.
        if (!base) {
            base = bytes;
            baseOffset = record.offset;
        }
        Check(bytes - base == static_cast<std::ptrdiff_t>(record.offset) - static_cast<std::ptrdiff_t>(baseOffset));
        Check(std::memcmp(bytes, content.data() + record.offset, record.size) == 0);

        // The file service serves the name from the archive (the folder holds no other file of a
        // name that the archive could hide, and an entry named like the archive is served first).
        if (record.size > 0) {
            Check(files->GetSize(name) == static_cast<int>(record.size));
            read.assign(record.size, 0);
            Check(files->Read(name, read.data(), 0, static_cast<int>(record.size)) == static_cast<int>(record.size));
            Check(std::memcmp(read.data(), content.data() + record.offset, record.size) == 0);
        }
    }
    // A name longer than a record can hold is never found.
    Check(archive->GetData(std::string(40, 'n')) == nullptr);

    archives->Close(archive);
    for (const auto& [name, record] : e.entries) Check(archives->GetData(name) == nullptr);
    Check(files->GetOpenCount() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Expected expected = ReadExpected(data, size);

    fuzzsupport::ScratchFolder folder;
    folder.Write(kPath, data, size);
    plat::fs::UseFolder(folder.Path());
    GetFileManager()->Init();
    GetArchiveManager()->Init();

    if (expected.valid) CheckAccepted(data, size, expected);
    else CheckRefused(expected);

    GetArchiveManager()->Term();
    GetFileManager()->Term();
    plat::fs::UseWorkingDirectory();
    return 0;
}
