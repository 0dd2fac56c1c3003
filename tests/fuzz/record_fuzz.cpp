// Fuzz target: the high-score file, fed any bytes. The input is written as "record.dat" in a private
// folder and loaded into a fresh high-score table, which is then saved and loaded again there.
//
// The table always holds ten entries of four-character names, best first, with no negative score.
// A file of at least 88 bytes that starts with the magic gives exactly its ten entries (a negative
// score read as 0; equal scores in file order), anything else exactly the default table. Saving
// writes the 88-byte file with the magic and a zero word, leaves no temporary file, and loads back
// as the same table. Every name character shows a 32 x 32 cell of the score font sheet.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "game/flow/context.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<CRankEntry> Entries(const CContext& context) {
    std::vector<CRankEntry> out;
    for (int i = 0; i < context.GetCount(); ++i) {
        CRankEntry e;
        context.GetEntry(i, &e.name, &e.score);
        out.push_back(e);
    }
    return out;
}

bool Same(const std::vector<CRankEntry>& a, const std::vector<CRankEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const CRankEntry& x, const CRankEntry& y) { return x.name == y.name && x.score == y.score; });
}

// The table the file must give.
std::vector<CRankEntry> Expected(const uint8_t* data, size_t size) {
    std::vector<CRankEntry> out;
    if (size >= static_cast<size_t>(CContext::kFileSize) && std::memcmp(data, ".REC", 4) == 0) {
        for (int i = 0; i < CContext::kEntries; ++i) {
            const uint8_t* e = data + 8 + 8 * i;
            const int32_t score = static_cast<int32_t>(e[4] | e[5] << 8 | e[6] << 16 | static_cast<uint32_t>(e[7]) << 24);
            out.push_back(CRankEntry{std::string(reinterpret_cast<const char*>(e), 4), score < 0 ? 0 : score});
        }
        std::stable_sort(out.begin(), out.end(), [](const CRankEntry& a, const CRankEntry& b) { return b.score < a.score; });
    } else {
        for (int i = 0; i < CContext::kEntries; ++i) out.push_back(CContext::DefaultEntry(i));
    }
    return out;
}

void CheckGlyphs(const std::vector<CRankEntry>& table) {
    for (const CRankEntry& e : table) {
        Check(e.name.size() == static_cast<size_t>(CContext::kNameLength) && e.score >= 0);
        for (char c : e.name) {
            CRect cell;
            CContext::GetGlyphRect(static_cast<unsigned char>(c), &cell);
            Check(cell.right - cell.left == CContext::kCell && cell.bottom - cell.top == CContext::kCell);
            Check(cell.left >= 0 && cell.left % CContext::kCell == 0 && cell.right <= 27 * CContext::kCell);
            Check(cell.top == 32 || cell.top == 64);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ScratchFolder folder;
    const std::string file = folder.Write("record.dat", data, size);

    CContext context;
    context.LoadFile(file);
    const std::vector<CRankEntry> loaded = Entries(context);
    Check(context.GetCount() == CContext::kEntries && Same(loaded, Expected(data, size)));
    CheckGlyphs(loaded);

    const std::string saved = folder.Path() + "/saved.dat";
    Check(context.SaveFile(saved) == 1);
    Check(std::filesystem::file_size(saved) == static_cast<std::uintmax_t>(CContext::kFileSize));
    Check(!std::filesystem::exists(saved + ".tmp"));
    const std::vector<uint8_t> head = [&] {
        std::vector<uint8_t> bytes(8);
        std::FILE* f = std::fopen(saved.c_str(), "rb");
        Check(f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size());
        std::fclose(f);
        return bytes;
    }();
    Check(std::memcmp(head.data(), ".REC\0\0\0\0", 8) == 0);

    CContext again;
    again.LoadFile(saved);
    Check(Same(Entries(again), loaded));
    return 0;
}
