/*
 * Turns script text into one pad word per frame plus a list of boss-skip frames, and turns such
 * lists back into compact text. Parse expands everything as it reads: count lines append words,
 * and each "end" copies the block's words and boss frames, so playback is plain indexing by frame.
 * Format goes the other way in two passes, first grouping equal words into lines, then folding
 * repeated lines. Both directions share one button table, so names written by Format are names
 * Parse accepts.
 */
#include "tools/autoplay/play_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "game/actors/player.h"

namespace {

struct ButtonName {
    const char* name;
    unsigned bits;
};
constexpr ButtonName kButtons[] = {
    {"-", 0},           {"up", PadUp},      {"down", PadDown},        {"left", PadLeft},
    {"right", PadRight}, {"slash", PadButton0}, {"bomb", PadButton1}, {"button2", PadButton2},
    {"button3", PadButton3},
};
constexpr unsigned kAllButtons = 0xFF;

// A whole token as a number of at least `least`: decimal, or hex after "0x".
bool ReadNumber(const std::string& token, long least, long* out) {
    if (token.empty()) return false;
    const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    // strtol would accept a leading sign or space, so the first character must be a digit; "-5"
    // and "+5" are refused here.
    if (!hex && (token[0] < '0' || token[0] > '9')) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(token.c_str(), &end, hex ? 16 : 10);
    // Rejects overflow, trailing characters such as "12x" and values out of range. The upper bound
    // is what lets callers narrow the result to int.
    if (errno != 0 || *end != '\0' || value < least || value > CPlayScript::kMaxFrames) return false;
    *out = value;
    return true;
}

// ORs into the word already gathered, so several buttons on one line combine and a repeated name
// changes nothing. On failure the word is left as it was.
bool ReadButton(const std::string& token, unsigned* bits) {
    for (const ButtonName& b : kButtons) {
        if (token == b.name) {
            *bits |= b.bits;
            return true;
        }
    }
    long word = 0;
    if (!ReadNumber(token, 0, &word) || static_cast<unsigned long>(word) > kAllButtons) return false;
    *bits |= static_cast<unsigned>(word);
    return true;
}

// An open repeat block: where its frames and boss requests begin, and how often it runs.
struct Block {
    // Positions are kept as indexes because the vectors may reallocate while the block is being
    // read.
    size_t firstWord;
    size_t firstBoss;
    long times;
    int line;
};

} // namespace

int CPlayScript::Parse(const std::string& text, std::string* error) {
    words_.clear();
    bossFrames_.clear();
    limit_ = kDefaultLimit;
    std::vector<Block> blocks;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](int at, const std::string& what) {
        if (error) *error = "line " + std::to_string(at) + ": " + what;
        words_.clear();
        bossFrames_.clear();
        limit_ = kDefaultLimit;
        return 0;
    };

    while (std::getline(lines, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string t; fields >> t;) tokens.push_back(t);
        if (tokens.empty()) continue;
        const std::string& head = tokens[0];
        long value = 0;

        if (head == "boss") {
            if (tokens.size() != 1) return fail(number, "boss takes nothing");
            // The current length is the number of the next frame to be added. It never shrinks
            // during a successful parse, which keeps the list ascending.
            bossFrames_.push_back(static_cast<int>(words_.size()));
        } else if (head == "limit") {
            if (tokens.size() != 2 || !ReadNumber(tokens[1], 1, &value)) return fail(number, "limit needs a frame count");
            limit_ = static_cast<int>(value);
        } else if (head == "repeat") {
            if (tokens.size() != 2 || !ReadNumber(tokens[1], 1, &value)) return fail(number, "repeat needs a count");
            blocks.push_back(Block{words_.size(), bossFrames_.size(), value, number});
        } else if (head == "end") {
            if (tokens.size() != 1) return fail(number, "end takes nothing");
            if (blocks.empty()) return fail(number, "end without repeat");
            const Block block = blocks.back();
            blocks.pop_back();
            const size_t length = words_.size() - block.firstWord;
            // Checked before anything is copied: the block's start plus all its passes must fit.
            // With a start of 10, a length of 5 and 3 passes, the script grows to 25 frames.
            if (length * static_cast<size_t>(block.times) > static_cast<size_t>(kMaxFrames) - block.firstWord)
                return fail(number, "the script runs past " + std::to_string(kMaxFrames) + " frames");
            // Copies are taken because inserting a vector's own range into itself is not allowed.
            const std::vector<unsigned> body(words_.begin() + static_cast<long>(block.firstWord), words_.end());
            const std::vector<int> bosses(bossFrames_.begin() + static_cast<long>(block.firstBoss), bossFrames_.end());
            // A block holding only "boss" has length 0 and passes the frame check, so the requests
            // need a bound of their own.
            if (bosses.size() * static_cast<size_t>(block.times - 1) > static_cast<size_t>(kMaxFrames) - bossFrames_.size())
                return fail(number, "the script asks for the boss more than " + std::to_string(kMaxFrames) + " times");
            // The first pass is already in place, so counting starts at 1. For a block of 5 frames
            // with a boss request at 12, three passes give 12, 17 and 22.
            for (long k = 1; k < block.times; ++k) {
                for (int f : bosses) bossFrames_.push_back(f + static_cast<int>(length * static_cast<size_t>(k)));
                words_.insert(words_.end(), body.begin(), body.end());
            }
        } else if (head[0] >= '0' && head[0] <= '9') {
            if (!ReadNumber(head, 1, &value)) return fail(number, "a frame count runs from 1 to " + std::to_string(kMaxFrames));
            unsigned bits = 0;
            for (size_t i = 1; i < tokens.size(); ++i) {
                if (!ReadButton(tokens[i], &bits)) return fail(number, "unknown button '" + tokens[i] + "'");
            }
            if (static_cast<size_t>(value) > static_cast<size_t>(kMaxFrames) - words_.size())
                return fail(number, "the script runs past " + std::to_string(kMaxFrames) + " frames");
            words_.insert(words_.end(), static_cast<size_t>(value), bits);
        } else {
            return fail(number, "unknown line '" + head + "'");
        }
    }
    // The innermost open block is the one reported, by the line of its "repeat".
    if (!blocks.empty()) return fail(blocks.back().line, "repeat without end");
    return 1;
}

namespace {

// One line of a formatted script: a run of frames holding one word, or a boss skip.
struct Line {
    int frames; // 0 for the boss line
    unsigned word;
    bool operator==(const Line&) const = default;
};

constexpr size_t kLongestFold = 8; // lines in the longest block that is folded into a repeat

std::string Spell(const Line& line) {
    if (line.frames == 0) return "boss";
    std::string text = std::to_string(line.frames);
    if (line.word == 0) return text + " -";
    // The names of the word's bits, in bit order ("-" names no bit and is skipped).
    for (const ButtonName& b : kButtons) {
        if (b.bits != 0 && (line.word & b.bits) != 0) text += std::string(" ") + b.name;
    }
    return text;
}

} // namespace

std::string CPlayScript::Format(const std::vector<unsigned>& words, const std::vector<int>& bossFrames) {
    std::vector<Line> lines;
    size_t boss = 0;
    // Runs one step past the last word so that a boss request standing after all the frames is
    // still written.
    for (size_t f = 0; f <= words.size(); ++f) {
        const bool skip = boss < bossFrames.size() && static_cast<size_t>(bossFrames[boss]) == f;
        if (skip) {
            lines.push_back(Line{0, 0});
            while (boss < bossFrames.size() && static_cast<size_t>(bossFrames[boss]) == f) ++boss;
        }
        if (f == words.size()) break;
        // A boss line splits a run even when the word stays the same: five equal frames with a
        // request at frame 2 become a line of 2, "boss" and a line of 3.
        if (!skip && !lines.empty() && lines.back().frames > 0 && lines.back().word == words[f]) ++lines.back().frames;
        else lines.push_back(Line{1, words[f]});
    }

    std::string text;
    for (size_t i = 0; i < lines.size();) {
        // The block of p lines at i that repeats most profitably (each repeat costs two lines).
        size_t bestLength = 0, bestTimes = 0;
        long bestSaving = 0;
        for (size_t p = 1; p <= kLongestFold && i + 2 * p <= lines.size(); ++p) {
            size_t times = 1;
            // Each following group of p lines is compared with the first group; the bound keeps
            // the compared range inside the list.
            while (i + (times + 1) * p <= lines.size() &&
                   std::equal(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i + p),
                              lines.begin() + static_cast<long>(i + times * p)))
                ++times;
            // Lines written plainly, less the block's p lines with its "repeat" and "end". One
            // line three times saves 3 - 3 = 0 and stays unfolded; two lines five times save 10 -
            // 4 = 6. On equal savings the shorter block wins, as it is tried first.
            const long saving = static_cast<long>(p * times) - static_cast<long>(p + 2);
            if (times > 1 && saving > bestSaving) {
                bestSaving = saving;
                bestLength = p;
                bestTimes = times;
            }
        }
        if (bestLength == 0) {
            text += Spell(lines[i++]) + "\n";
            continue;
        }
        text += "repeat " + std::to_string(bestTimes) + "\n";
        // The body is spelled line by line without further folding, so the blocks written here do
        // not nest.
        for (size_t k = 0; k < bestLength; ++k) text += "  " + Spell(lines[i + k]) + "\n";
        text += "end\n";
        i += bestLength * bestTimes;
    }
    return text;
}

unsigned CPlayScript::GetWord(int frame) const {
    return frame >= 0 && frame < GetLength() ? words_[static_cast<size_t>(frame)] : 0u;
}

// The binary search relies on the ascending order that Parse keeps; duplicate requests for a frame
// still answer 1.
int CPlayScript::IsBossAt(int frame) const {
    return std::binary_search(bossFrames_.begin(), bossFrames_.end(), frame) ? 1 : 0;
}
