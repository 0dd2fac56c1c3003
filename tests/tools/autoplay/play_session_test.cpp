// The scripted play session: it needs the archive, a script's words reach the hero, its boss line
// brings the boss, its limit stops the play, and one script folds one hash however often it runs.
#include "tools/autoplay/play_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/rand.h"
#include "engine/render/device.h"
#include "game/actors/koumori.h"
#include "game/actors/player.h"
#include "game/actors/registries.h"
#include "game/stage/player_manager.h"
#include "support/support.h"

namespace {

namespace fsys = std::filesystem;

// A working folder that holds the test asset set (as links), as the tool's folder would.
class AssetFolder {
public:
    AssetFolder() {
        const fsys::path assets = fsys::path(TARVOST_BINARY_DIR) / "assets";
        fsys::create_symlink(assets / "data.pak", dir_.Path() / "data.pak");
        fsys::create_directory_symlink(assets / "bgm", dir_.Path() / "bgm");
    }
    const fsys::path& Path() const { return dir_.Path(); }

private:
    testsupport::TempDir dir_;
};

CPlayScript Script(const std::string& text) {
    CPlayScript script;
    std::string error;
    EXPECT_EQ(script.Parse(text, &error), 1) << error;
    return script;
}

// Plays the script in a session of its own.
PlayResult PlayOnce(const std::string& text, IFrameObserver* observer = nullptr) {
    CPlayScript script = Script(text);
    CPlaySession session;
    EXPECT_EQ(session.Start(), 1) << session.GetError();
    return session.Play(&script, observer);
}

// Where the hero stood when each frame began, and the first frame the boss was in the play.
class Watcher final : public IFrameObserver {
public:
    void FrameBegun(int frame) override {
        IPlayer* hero = GetPlayerManager()->Find(0);
        positions.push_back(hero ? D3DXVECTOR2(hero->GetX(), hero->GetY()) : D3DXVECTOR2(-1.0f, -1.0f));
        if (bossFrame >= 0) return;
        for (const auto& entry : GetEnemyManager()->GetEntries()) {
            if (!entry.removed && dynamic_cast<CKoumori*>(entry.object)) bossFrame = frame;
        }
    }
    std::vector<D3DXVECTOR2> positions;
    int bossFrame = -1;
};

class PlaySessionTest : public ::testing::Test {
protected:
    AssetFolder folder_;
    testsupport::ScopedCwd cwd_{folder_.Path()};
};

// Moves and slashes through the first frames of the stage, whose first enemies come in.
constexpr const char* kOpening = "120 -\nrepeat 20\n  3 right slash\n  3 up\n  4 down\nend\nlimit 330\n";

TEST_F(PlaySessionTest, OneScriptFoldsOneHashAndOneChangedFrameAnother) {
    const PlayResult first = PlayOnce(kOpening);
    const PlayResult second = PlayOnce(kOpening);
    EXPECT_EQ(first.frames, 330);
    EXPECT_EQ(first.limitReached, 1);
    EXPECT_EQ(first.bossDead, 0);
    EXPECT_EQ(first.resultEnded, 0);
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.score, first.score);
    EXPECT_EQ(second.hash, first.hash);

    // The same play but for one more frame that holds left.
    const PlayResult other = PlayOnce(std::string(kOpening) + "1 left\n");
    EXPECT_EQ(other.frames, 330);
    EXPECT_NE(other.hash, first.hash);
}

TEST_F(PlaySessionTest, ABossFightPlaysAlikeWhateverTheProcessDrewBefore) {
    // The first 400 frames of the kept boss fight: the boss dashes to a random point and bursts.
    const std::vector<unsigned char> kept =
        testsupport::ReadAll(fsys::path(TARVOST_SOURCE_DIR) / "tests/tools/autoplay/boss_clear.txt");
    const std::string fight = std::string(kept.begin(), kept.end()) + "limit 400\n";
    const PlayResult first = PlayOnce(fight);
    for (int i = 0; i < 1000; ++i) GetRand()->Next(); // as another play of the process would
    const PlayResult second = PlayOnce(fight);
    EXPECT_EQ(first.frames, 400);
    EXPECT_EQ(second.hash, first.hash);
}

TEST_F(PlaySessionTest, ScriptWordsReachTheHeroAndAnyCombinationHolds) {
    // After the entry: each direction for 20 frames, then left and right at once (left wins).
    struct Segment {
        const char* buttons;
        float dx, dy; // the sign of the hero's movement over the segment
    };
    const Segment segments[] = {
        {"right", 1, 0}, {"left", -1, 0}, {"down", 0, 1}, {"up", 0, -1}, {"left right", -1, 0}, {"up down", 0, -1},
    };
    constexpr int kEntry = 130, kLength = 20;
    std::string text = std::to_string(kEntry) + " -\n";
    for (const Segment& s : segments) text += std::to_string(kLength) + " " + s.buttons + "\n";
    text += "limit " + std::to_string(kEntry + kLength * static_cast<int>(std::size(segments)) + 1) + "\n";

    Watcher watcher;
    PlayOnce(text, &watcher);
    for (size_t i = 0; i < std::size(segments); ++i) {
        SCOPED_TRACE(segments[i].buttons);
        const size_t from = kEntry + kLength * i, to = from + kLength;
        ASSERT_LT(to, watcher.positions.size());
        const D3DXVECTOR2 a = watcher.positions[from], b = watcher.positions[to];
        const auto sign = [](float v) { return v > 0.5f ? 1.0f : (v < -0.5f ? -1.0f : 0.0f); };
        EXPECT_EQ(sign(b.x - a.x), segments[i].dx) << a.x << " -> " << b.x;
        EXPECT_EQ(sign(b.y - a.y), segments[i].dy) << a.y << " -> " << b.y;
    }
}

TEST_F(PlaySessionTest, TheBossLineBringsTheBossBeforeItsFrame) {
    struct Case {
        const char* text;
        int earliest, latest; // the first frame that begins with the boss in play; -1 for none
    };
    const Case cases[] = {
        {"boss\nlimit 40\n", 1, 1},        // asked before the stage exists: as soon as it runs
        {"25 -\nboss\nlimit 40\n", 25, 25}, // joins the play just before frame 25 updates
        {"limit 40\n", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Watcher watcher;
        const PlayResult result = PlayOnce(c.text, &watcher);
        EXPECT_EQ(result.frames, 40);
        EXPECT_GE(watcher.bossFrame, c.earliest);
        EXPECT_LE(watcher.bossFrame, c.latest);
    }
}

TEST_F(PlaySessionTest, StartFailsCleanlyWithoutTheArchive) {
    fsys::remove(folder_.Path() / "data.pak");
    CPlaySession session;
    EXPECT_EQ(session.Start(), 0);
    EXPECT_STREQ(session.GetError(), "the archive \"data.pak\"");
    EXPECT_EQ(GetDevice()->GetD3DDevice(), nullptr); // what had started is stopped again
    CPlayScript script = Script("10 up\n");
    const PlayResult result = session.Play(&script);
    EXPECT_EQ(result.frames, 0);
}

} // namespace
