// autoplay [--trace N] SCRIPT: plays one game headless from the input script (play_script.h) in
// the working directory, which holds the asset set, and prints as its last line
//
//     score S frames F boss-dead B result-end R hash H
//
// S the hero's score and clear bonus, F the frame steps of the play with its fades and closing
// screen, B 1 when the boss was destroyed, R 1 when the result screen ran to its end, H the hash
// of the play's state folded at the end of every frame (16 hex digits). Two runs of one script
// print the same line. With --trace, every N-th frame's hero and boss go to the error stream, to
// help tune a script.
//
// autoplay [--trace N] --chase OUT: plays the boss fight with a pad source that follows the boss
// (boss_chase.h), writes the script of that play to OUT and prints the same line; running
// `autoplay OUT` then prints it again.
//
// Exit status: 0 after a play (also one stopped at the frame limit, which the error stream
// notes), 1 when the services or the archive could not start or OUT could not be written, 2 for
// a bad command line or script.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/actors/koumori.h"
#include "game/actors/registries.h"
#include "game/actors/tarvost.h"
#include "game/stage/player_manager.h"
#include "tools/autoplay/boss_chase.h"
#include "tools/autoplay/play_session.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: autoplay [--trace N] SCRIPT | [--trace N] --chase OUT\n");
    return 2;
}

bool WriteText(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

bool ReadText(const char* path, std::string* text) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// Every period-th frame: the hero's position, life, row and bombs, the boss's position, hit
// points and pattern, and the live enemies and enemy shots.
class CTrace final : public IFrameObserver {
public:
    explicit CTrace(int period) : period_(period) {}

    void FrameBegun(int frame) override {
        if (frame % period_ != 0) return;
        std::fprintf(stderr, "frame %d", frame);
        if (auto* hero = dynamic_cast<CTarvost*>(GetPlayerManager()->Find(0))) {
            std::fprintf(stderr, " hero %.0f %.0f life %d row %d bombs %d score %d", hero->GetX(), hero->GetY(),
                         hero->GetLife(), hero->GetRow(), hero->GetBombs(), hero->GetScore());
        }
        int enemies = 0, shots = 0;
        for (const auto& entry : GetEnemyManager()->GetEntries()) {
            if (entry.removed) continue;
            ++enemies;
            if (auto* boss = dynamic_cast<CKoumori*>(entry.object)) {
                std::fprintf(stderr, " boss %.0f %.0f hp %d pattern %d", boss->GetX(), boss->GetY(), boss->GetHP(),
                             boss->GetPattern());
            }
        }
        for (const auto& entry : GetEnemyShotManager()->GetEntries()) shots += entry.removed ? 0 : 1;
        std::fprintf(stderr, " enemies %d shots %d\n", enemies, shots);
    }

private:
    int period_;
};

} // namespace

int main(int argc, char** argv) {
    int trace = 0;
    int at = 1;
    if (argc >= 3 && std::strcmp(argv[1], "--trace") == 0) {
        trace = std::atoi(argv[2]);
        if (trace < 1) return Usage();
        at = 3;
    }
    const bool chase = argc - at == 2 && std::strcmp(argv[at], "--chase") == 0;
    if (!chase && argc - at != 1) return Usage();
    const char* path = argv[chase ? at + 1 : at];

    CPlayScript script;
    CBossChase chaser;
    if (!chase) {
        std::string text, error;
        if (!ReadText(path, &text)) {
            std::fprintf(stderr, "autoplay: cannot read %s\n", path);
            return 2;
        }
        if (!script.Parse(text, &error)) {
            std::fprintf(stderr, "autoplay: %s: %s\n", path, error.c_str());
            return 2;
        }
    }
    IPadSource* pads = chase ? static_cast<IPadSource*>(&chaser) : &script;

    CPlaySession session;
    if (!session.Start()) {
        std::fprintf(stderr, "autoplay: cannot start %s\n", session.GetError());
        return 1;
    }
    CTrace tracer(trace > 0 ? trace : 1);
    const PlayResult result = session.Play(pads, trace > 0 ? &tracer : nullptr);
    session.Stop();

    if (result.limitReached) std::fprintf(stderr, "autoplay: stopped at the frame limit %d\n", pads->GetLimit());
    char line[160];
    std::snprintf(line, sizeof line, "score %" PRId64 " frames %d boss-dead %d result-end %d hash %016" PRIx64,
                  result.score, result.frames, result.bossDead, result.resultEnded, result.hash);
    if (chase && !WriteText(path, "# A boss fight recorded by autoplay --chase; it plays to\n# " + std::string(line) +
                                      "\n" + chaser.GetScript())) {
        std::fprintf(stderr, "autoplay: cannot write %s\n", path);
        return 1;
    }
    std::printf("%s\n", line);
    return 0;
}
