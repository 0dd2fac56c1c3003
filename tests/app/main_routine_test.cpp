// The main routine: front end and play in turn until quit, a play only after a start choice, the
// data archive open for exactly the loop, and CTest registered around it.
#include "app/main_routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/test_task.h"
#include "app_fixture.h"
#include "engine/io/archive.h"
#include "platform/window/window.h"

namespace {

using apptest::AppTest;

// What the stand-in front end does on each of its calls.
enum class FrontEnd { kStart, kNoStart, kQuit, kStartAndQuit };

std::vector<FrontEnd> g_frontEnds;
size_t g_frontEndCalls = 0;
int g_games = 0;
// The number of the play that quits, counting from 1. 0 never matches, because g_games is already
// raised when the two are compared.
int g_quitInGame = 0;
std::vector<std::string> g_seen; // what the routines saw of the archive and of CTest

// Adds a line only for what holds at the moment of the call, so something missing shows up as a
// missing line in g_seen.
void Observe(const char* who) {
    if (GetArchiveManager()->GetSize("probe.txt") > 0) g_seen.push_back(std::string(who) + " sees the archive");
    const auto entry = GetTaskManager()->FindTask(GetTest());
    // FindTask may give the end of the list or an entry already marked dead. The end has to be
    // ruled out before the entry is read.
    if (GetTest()->IsStarted() && entry != GetTaskManager()->GetEntries().end() && !entry->dead) {
        g_seen.push_back(std::string(who) + " runs with CTest");
    }
}

// Ends the loop as Esc would: the quit reaches the scheduler at its next frame step.
void QuitNow() {
    plat::window::PostQuitMessage(0);
    GetTaskManager()->Frame();
}

int StandInFrontEnd() {
    Observe("front end");
    // A script that has run out counts as a quit, so a loop that asks too often still ends and the
    // call count shows it.
    const FrontEnd action = g_frontEndCalls < g_frontEnds.size() ? g_frontEnds[g_frontEndCalls] : FrontEnd::kQuit;
    ++g_frontEndCalls;
    switch (action) {
    case FrontEnd::kStart: return 1;
    case FrontEnd::kNoStart: return 0;
    case FrontEnd::kQuit: QuitNow(); return 0;
    case FrontEnd::kStartAndQuit: QuitNow(); return 1;
    }
    return 0;
}

int StandInGame() {
    Observe("game");
    ++g_games;
    // The play still returns 1 after quitting, so the loop has to learn of the quit from the
    // scheduler and not from this result.
    if (g_games == g_quitInGame) QuitNow();
    return 1;
}

class MainRoutineTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        MakeWindow();
        ASSERT_EQ(InitServices(Services()), 1);
        // The globals outlive each test in the process, so every test starts them afresh.
        g_frontEnds.clear();
        g_frontEndCalls = 0;
        g_games = 0;
        g_quitInGame = 0;
        g_seen.clear();
    }
    static constexpr MainRoutines kStandIns{StandInFrontEnd, StandInGame};
};

TEST_F(MainRoutineTest, OnlyAStartChoiceLeadsToAPlay) {
    struct Case {
        const char* name;
        std::vector<FrontEnd> frontEnds;
        int quitInGame;
        size_t frontEndCalls;
        int games;
    };
    using F = FrontEnd;
    // A quit must be noticed after either routine. With kStartAndQuit the front end returns 1 and
    // yet no play follows. In the last case the first play quits, so the second kStart is never
    // reached: one front end call, one play.
    const Case cases[] = {
        {"quit at once", {F::kQuit}, 0, 1, 0},
        {"two plays, then quit", {F::kStart, F::kStart, F::kQuit}, 0, 3, 2},
        {"front ends that ended without a choice", {F::kNoStart, F::kNoStart, F::kQuit}, 0, 3, 0},
        {"a quit wins over a start", {F::kStartAndQuit}, 0, 1, 0},
        {"quit during the play", {F::kStart, F::kStart}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case leaves the scheduler with its quit flag set. Restarting the services clears
        // it, or the next loop would be over too soon.
        TermServices();
        ASSERT_EQ(InitServices(Services()), 1);
        g_frontEnds = c.frontEnds;
        g_frontEndCalls = 0;
        g_games = 0;
        g_quitInGame = c.quitInGame;
        MainLoop(kStandIns);
        EXPECT_EQ(g_frontEndCalls, c.frontEndCalls);
        EXPECT_EQ(g_games, c.games);
        EXPECT_EQ(GetTaskManager()->IsQuit(), 1);
    }
}

TEST_F(MainRoutineTest, ArchiveIsOpenForTheLoopAndCTestRegisteredAroundIt) {
    // A data archive of one file, made in the working folder.
    dir_.Write("probe.txt", std::string("probe"));
    CArchiveBuilder builder;
    ASSERT_EQ(builder.Init(), 1);
    ASSERT_EQ(builder.AddFile("probe.txt"), 1);
    // The name is not handed to Main, which has to find data.pak by itself in the working folder.
    ASSERT_EQ(builder.Save("data.pak"), 1);
    builder.Term();
    // With the loose file gone, only the open archive can give a size for probe.txt.
    std::filesystem::remove(dir_.Path() / "probe.txt");

    g_frontEnds = {FrontEnd::kStart, FrontEnd::kQuit};
    Main(kStandIns);
    // Start, then quit, makes three visits: front end, game, front end. Each adds two lines, the
    // archive first, as Observe checks it first.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"front end sees the archive", "front end runs with CTest",
                                                "game sees the archive", "game runs with CTest",
                                                "front end sees the archive", "front end runs with CTest"}));
    EXPECT_EQ(GetArchiveManager()->GetSize("probe.txt"), 0) << "closed after the loop";
    EXPECT_EQ(GetTest()->IsStarted(), 0);
    // A task counts as unregistered when its entry is gone or is only waiting, marked dead, to be
    // removed.
    const auto entry = GetTaskManager()->FindTask(GetTest());
    EXPECT_TRUE(entry == GetTaskManager()->GetEntries().end() || entry->dead);
}

TEST_F(MainRoutineTest, MissingArchiveIsNoFailure) {
    g_frontEnds = {FrontEnd::kStart, FrontEnd::kQuit};
    Main(kStandIns);
    EXPECT_EQ(g_games, 1);
    // The same three visits leave one line each, as only CTest is seen. The size is checked first
    // so that g_seen[0] is read only when it exists.
    EXPECT_TRUE(g_seen.size() == 3u && g_seen[0] == "front end runs with CTest") << g_seen.size();
}

} // namespace
