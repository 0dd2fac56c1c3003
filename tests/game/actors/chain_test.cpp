// Chains: the score table, membership and lifetime, members that cannot join twice, an address
// reused by a later member; chain numbers: alpha over their 40 updates and the digit layout.
#include "game/actors/chain.h"

#include <new>

#include "effect_fixture.h"

namespace {

using effecttest::EffectTest;
using effecttest::Quad;
using effecttest::V;

// A chain member that counts and orders its deletions. Members come from a few fixed slots,
// first free slot first, so a member made after another was deleted takes its address.
class Member final : public IChain {
public:
    explicit Member(int id, std::vector<int>* deleted) : id_(id), deleted_(deleted) {}
    ~Member() override { deleted_->push_back(id_); }

    // Scanning from slot 0 makes the address predictable, which the address-reuse test relies on.
    // With all eight slots taken, or a Member larger than 64 bytes, it throws instead of falling
    // back to the heap.
    static void* operator new(std::size_t size) {
        for (int i = 0; i < kSlots; ++i) {
            if (!used_[i] && size <= sizeof(slots_[i])) {
                used_[i] = true;
                return slots_[i];
            }
        }
        throw std::bad_alloc();
    }
    // The chain deletes members through IChain; its virtual destructor makes such a delete end
    // here too, so the slot is freed whoever deletes the member.
    static void operator delete(void* p) {
        for (int i = 0; i < kSlots; ++i) {
            if (p == slots_[i]) used_[i] = false;
        }
    }

private:
    static constexpr int kSlots = 8;
    alignas(std::max_align_t) static inline unsigned char slots_[kSlots][64];
    // Static, so slots stay taken from one test to the next: a test that leaves members undeleted
    // uses up room for the following ones.
    static inline bool used_[kSlots] = {};

    int id_;
    std::vector<int>* deleted_;
};

class ChainTest : public EffectTest {
protected:
    // Members write here as they die. Those still in a chain are deleted by Stop in TearDown,
    // while the fixture is still there to write to.
    std::vector<int> deleted_;
};

TEST(ChainScore, GrowsWithTheIndexByTheFactorOfItsBand) {
    struct Case {
        int n;
        int score;
    };
    // The score is the base times n times a factor: 1 up to 3, 2 from 4, 4 from 8, 5 from 12 and 6
    // from 20, so n = 8 gives 100 * 8 * 4 = 3200. An n below 1 scores as 1.
    const Case cases[] = {
        {-3, 100}, {0, 100},   {1, 100},   {2, 200},   {3, 300},   {4, 800},   {7, 1400},
        {8, 3200}, {11, 4400}, {12, 6000}, {19, 9500}, {20, 12000}, {25, 15000},
    };
    for (const Case& c : cases) EXPECT_EQ(GetChainScore(100, c.n), c.score) << "n = " << c.n;
    EXPECT_EQ(GetChainScore(50000, 1), 50000);
}

TEST_F(ChainTest, LivesUntilTheUpdateAfterItsLastMemberIsGone) {
    auto* chain = new CChainManager();
    auto* empty = new CChainManager();
    EXPECT_EQ(GetTaskManager()->FindTask(chain)->priority, 30);
    Member* a = new Member(1, &deleted_);
    Member* b = new Member(2, &deleted_);
    ASSERT_EQ(chain->Add(a), 1);
    ASSERT_EQ(chain->Add(b), 1);
    EXPECT_EQ(a->GetChain(), chain);
    EndCreationFrame();
    Step();
    EXPECT_FALSE(IsLive(empty)) << "a chain without members ends in its first update";
    delete a;
    Steps(50);
    EXPECT_TRUE(IsLive(chain)) << "one live member keeps the chain";
    delete b;
    EXPECT_TRUE(IsLive(chain)) << "a chain never ends outside its own update";
    Step();
    EXPECT_FALSE(IsLive(chain));
}

TEST_F(ChainTest, IndexCountsDestroyedMembers) {
    auto* chain = new CChainManager();
    Member* m[4];
    for (int i = 0; i < 3; ++i) {
        m[i] = new Member(i, &deleted_);
        chain->Add(m[i]);
    }
    for (int i = 0; i < 3; ++i) delete m[i];
    // Takes slot 0 again, the address of m[0], yet it must count as the fourth to join.
    m[3] = new Member(3, &deleted_);
    Member outsider(9, &deleted_);
    ASSERT_EQ(chain->Add(m[3]), 1);
    EXPECT_EQ(chain->IndexOf(m[3]), 4);
    EXPECT_EQ(chain->IndexOf(&outsider), 0);
    EXPECT_EQ(GetChainScore(100, chain->IndexOf(m[3])), 800);
}

TEST_F(ChainTest, MemberWithAChainCannotJoinAgain) {
    auto* first = new CChainManager();
    auto* second = new CChainManager();
    Member* m = new Member(1, &deleted_);
    ASSERT_EQ(first->Add(m), 1);
    EXPECT_EQ(first->Add(m), 0) << "the same chain twice";
    // A chain deletes its live members on Stop, so a member held by two chains would be deleted
    // twice.
    EXPECT_EQ(second->Add(m), 0) << "a second chain";
    EXPECT_EQ(first->Add(nullptr), 0);
    EXPECT_EQ(first->GetCount(), 1);
    EXPECT_EQ(second->GetCount(), 0);
    EXPECT_EQ(m->GetChain(), first);
    // The play stops: the member is deleted once, by its own chain.
    GetEffectManager()->Stop();
    EXPECT_EQ(deleted_, std::vector<int>({1}));
}

TEST_F(ChainTest, StopDeletesTheLiveMembersInJoiningOrder) {
    auto* chain = new CChainManager();
    Member* m[4];
    for (int i = 0; i < 4; ++i) {
        m[i] = new Member(i, &deleted_);
        chain->Add(m[i]);
    }
    delete m[1];
    // Forget the deletion of m[1], so that the list shows only what Stop deletes; a 1 in it would
    // mean a double delete.
    deleted_.clear();
    GetEffectManager()->Stop();
    EXPECT_EQ(deleted_, std::vector<int>({0, 2, 3}));
}

TEST_F(ChainTest, MemberAtTheAddressOfADestroyedOneGetsItsOwnIndex) {
    auto* chain = new CChainManager();
    Member* gone = new Member(1, &deleted_);
    chain->Add(gone);
    delete gone;
    Member* later = new Member(2, &deleted_);
    ASSERT_EQ(static_cast<void*>(later), static_cast<void*>(gone)) << "the slot is reused";
    ASSERT_EQ(chain->Add(later), 1);
    // The chain has now been given this address twice. IndexOf must answer for the later joining,
    // 2 and not 1, and 0 once that member is deleted as well.
    EXPECT_EQ(chain->IndexOf(later), 2);
    delete later;
    EXPECT_EQ(chain->IndexOf(later), 0);
    EndCreationFrame();
    Step();
    EXPECT_FALSE(IsLive(chain));
}

class ChainNumberTest : public EffectTest {};

TEST_F(ChainNumberTest, FadesInHoldsFadesOutAndEndsInItsFortiethUpdate) {
    auto* number = new CChainNumber(7, V(300, 200), V(0, 0), V(16, 16));
    EXPECT_EQ(GetTaskManager()->FindTask(number)->priority, 50);
    EndCreationFrame();
    std::vector<int> alphas;
    // The 40th step draws nothing, so the loop ends with 39 values. A number that ended sooner or
    // later would give a list of another length.
    for (int update = 1; update <= 40; ++update) {
        const auto draws = Step();
        if (draws.empty()) break;
        ASSERT_EQ(draws.size(), 1u);
        const auto quads = Quads(draws[0]);
        ASSERT_EQ(quads.size(), 2u) << "the digit and the label";
        EXPECT_FLOAT_EQ(quads[0].z, 0.2f);
        EXPECT_EQ(DestBlend(draws[0]), static_cast<uint32_t>(plat::gfx::kBlendInvSrcAlpha));
        alphas.push_back(quads[0].Alpha());
    }
    // Alpha moves in fifths of 255, 51 at a time: it starts at two fifths, is full from update 4
    // to 34, and falls over updates 35 to 39, the last of which still draws, at alpha 0.
    std::vector<int> want = {102, 153, 204};
    want.insert(want.end(), 31, 255);
    for (int a : {204, 153, 102, 51, 0}) want.push_back(a);
    EXPECT_EQ(alphas, want);
    EXPECT_FALSE(IsLive(number));
}

TEST_F(ChainNumberTest, DigitsRunLeftFromTheUnitsAndTheLabelSitsRight) {
    struct Case {
        int number;
        std::vector<int> digits; // units first
    };
    const Case cases[] = {{0, {0}}, {7, {7}}, {105, {5, 0, 1}}, {-7, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        new CChainNumber(c.number, V(300, 200), V(0, 0), V(16, 16));
        EndCreationFrame();
        // After 5 updates the pulse is at its top: scale 1, cells of 32 x 32.
        auto frames = Steps(5);
        ASSERT_EQ(frames[4].size(), 1u);
        const auto quads = Quads(frames[4][0]);
        ASSERT_EQ(quads.size(), c.digits.size() + 1);
        // Cells are 32 wide but 24 apart, so neighbours overlap by 8: for 105 the left edges are
        // 272, 248 and 224.
        for (size_t i = 0; i < c.digits.size(); ++i) {
            SCOPED_TRACE(i);
            // The units digit is centred 12 px left of the position, each further one 24 px on.
            EXPECT_EQ(quads[i].left, 272.0f - 24.0f * static_cast<float>(i));
            EXPECT_EQ(quads[i].top, 184.0f);
            EXPECT_EQ(quads[i].Width(), 32.0f);
            EXPECT_EQ(quads[i].Height(), 32.0f);
            // Texels of a strip of 32-pixel cells: digit 5 takes 160 to 192. The label's 320 is
            // the cell after digit 9.
            EXPECT_EQ(quads[i].u0, 32.0f * static_cast<float>(c.digits[i]));
            EXPECT_EQ(quads[i].u1, 32.0f * static_cast<float>(c.digits[i]) + 32.0f);
        }
        const Quad& label = quads.back();
        EXPECT_EQ(label.left, 300.0f) << "centred 16 px right of the position";
        EXPECT_EQ(label.u0, 320.0f);
        GetEffectManager()->Stop();
        GetEffectManager()->Start();
    }
}

TEST_F(ChainNumberTest, CellsPulseBetweenFourFifthsAndFullSize) {
    new CChainNumber(3, V(300, 200), V(0, 0), V(16, 16));
    EndCreationFrame();
    const auto frames = Steps(15);
    struct Case {
        int tick;
        float width;
    };
    // Sizes are cut to whole pixels: four fifths of 32 is 25.6 and gives 25, and half-way between,
    // nine tenths, is 28.8 and gives 28.
    for (const Case& c : {Case{5, 32.0f}, Case{10, 28.0f}, Case{15, 25.0f}}) {
        SCOPED_TRACE(c.tick);
        const auto quads = Quads(frames[static_cast<size_t>(c.tick - 1)][0]);
        EXPECT_EQ(quads[0].Width(), c.width);
        EXPECT_EQ(quads[0].Height(), c.width);
    }
}

} // namespace
