// The images of the hero and the player shots: which file each slot loads, which image each draw
// binds, and every reference given back when the hero is deleted or the hooks release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "game/actors/player_fixture.h"
#include "support/bmp.h"
#include "support/support.h"

namespace {

// Checks who owns the hero's and the shots' textures by counting what the texture manager holds
// while a play runs and after it stops. The fixture writes every image as a small plain bitmap
// into a temporary folder and enters that folder before the play starts, because the images are
// named by relative path. The draw tests step the game, pick out recorded draws by their depth and
// compare the bound device texture with the one behind a slot or a file name. With the play
// running the count rests at 70, and the tests that load shot images expect to come back to it.
std::string Name(const char* stem, int i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%02d.bmp", stem, i);
    return buffer;
}

// The device texture behind a managed texture (null for none).
const plat::gfx::Texture* DeviceTexture(ITexture* texture) {
    // The cast gives null for a null pointer and also for a texture of another class, so a test
    // that compares two results has to rule out null separately.
    auto* record = dynamic_cast<CTextureRecord*>(texture);
    return record ? record->GetD3DTexture() : nullptr;
}

// A texture the manager already holds, looked up without keeping a reference.
ITexture* Held(const std::string& name) {
    // Load takes a reference and Release gives it back at once, so the result is usable only while
    // someone else holds the texture, as between LoadTextures and ReleaseTextures.
    ITexture* t = GetTextureManager()->Load(name);
    GetTextureManager()->Release(t);
    return t;
}

// A working folder holding every image of the hero, the panel and the player shots, so that each
// slot loads.
class PlayerTextureTest : public playertest::PlayTest {
protected:
    // The order matters: the files must exist and the working folder must be set before the base
    // setup, which brings up the hero and its textures.
    void SetUp() override {
        auto write = [&](const std::string& name) { dir_.Write(name, testsupport::PlainBmp24(8, 8, 0x808080)); };
        const struct {
            const char* stem;
            int count;
        } series[] = {{"tarvost/neutral", 10}, {"tarvost/forward", 6}, {"tarvost/backward", 6}, {"tarvost/slash", 13},
                      {"tarvost/bomb", 10},    {"tarvost/appear", 20}, {"tarvost/hit", 1},       {"tarvost/board", 1},
                      {"playershot/shiromarushot", 8}};
        for (const auto& s : series) {
            for (int i = 0; i < s.count; ++i) write(Name(s.stem, i));
        }
        for (const char* name : {"effect/particle02.bmp", "effect/particle03.bmp", "system/status00.bmp",
                                 "playershot/playershot00.bmp", "playershot/playershot01.bmp"}) {
            write(name);
        }
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
        PlayTest::SetUp();
    }
    // The play ends first, while its folder is still current. The working folder is then restored
    // before dir_ is destroyed along with the fixture.
    void TearDown() override {
        PlayTest::TearDown();
        cwd_.reset();
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
};

TEST_F(PlayerTextureTest, TheHeroLoadsItsSixtyNineImagesAndGivesThemAllBack) {
    struct Row {
        int slot;
        const char* name;
    } rows[] = {
        {0, "tarvost\\neutral00.bmp"},   {9, "tarvost\\neutral09.bmp"}, {10, "tarvost\\forward00.bmp"},
        {15, "tarvost\\forward05.bmp"},  {16, "tarvost\\backward00.bmp"}, {21, "tarvost\\backward05.bmp"},
        {22, "tarvost\\slash00.bmp"},    {34, "tarvost\\slash12.bmp"},   {35, "tarvost\\bomb00.bmp"},
        {44, "tarvost\\bomb09.bmp"},     {45, "tarvost\\appear00.bmp"},  {64, "tarvost\\appear19.bmp"},
        {65, "tarvost\\hit00.bmp"},      {66, "tarvost\\board00.bmp"},   {67, "effect\\particle02.bmp"},
        {68, "effect\\particle03.bmp"},
    };
    // The rows are mostly the first and last slot of each series, so a series of the wrong length
    // shows up as a shifted name. Slash, for example, starts at 10 + 6 + 6 = 22 and, with 13
    // images, ends at 34.
    for (const Row& r : rows) {
        ITexture* t = hero_->GetTexture(r.slot);
        ASSERT_NE(t, nullptr) << r.slot;
        EXPECT_EQ(t->GetName(), r.name) << r.slot;
    }
    for (int slot = 0; slot < CTarvost::kLoadedSlots; ++slot) EXPECT_NE(hero_->GetTexture(slot), nullptr) << slot;
    for (int slot = CTarvost::kLoadedSlots; slot < CTarvost::kTextureSlots; ++slot) {
        EXPECT_EQ(hero_->GetTexture(slot), nullptr) << slot;
    }
    // The emitters hold their own reference on the two burst images.
    EXPECT_EQ(hero_->GetHitBurst().GetTexture(), hero_->GetTexture(67));
    EXPECT_EQ(hero_->GetBombBurst().GetTexture(), hero_->GetTexture(68));
    EXPECT_EQ(GetTextureManager()->GetCount(hero_->GetTexture(67)), 2);
    EXPECT_EQ(GetTextureManager()->GetCount(hero_->GetTexture(0)), 1);
    EXPECT_NE(hero_->GetStatus().GetTexture(), nullptr);
    // Hero, emitters and panel: 70 images.
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 70);

    play_.StopPlay(); // the player manager deletes the hero
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
}

TEST_F(PlayerTextureTest, EachDrawBindsTheImageOfItsRowOrOfTheBoard) {
    Steps(playertest::kEntryUpdates);
    Step();
    ASSERT_EQ(hero_->GetRow(), 0);
    const plat::gfx::Texture* heroImage = nullptr;
    const plat::gfx::Texture* boardImage = nullptr;
    for (const auto& call : play_.LastDraws()) {
        const auto v = testsupport::DrawnVertices<CVertexUV2D>(call);
        // Draws that yield no vertices of this type are skipped before v[0] is read. Depth then
        // tells the rest apart: 0.5 is the hero and 0.51 the board.
        if (v.empty()) continue;
        if (v[0].z == 0.5f) heroImage = call.state.texture;
        if (v[0].z == 0.51f) boardImage = call.state.texture;
    }
    EXPECT_EQ(heroImage, DeviceTexture(hero_->GetTexture(0)));
    EXPECT_EQ(boardImage, DeviceTexture(hero_->GetTexture(66)));
    // Without this, a hero that was never drawn could match a slot without a device texture, null
    // against null.
    ASSERT_NE(heroImage, nullptr);
}

TEST_F(PlayerTextureTest, AProjectileOfKindKFliesOnImage2KAndExplodesOnImage2KPlus1) {
    CShiromaruShot::LoadTextures();
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 70 + 8);
    // Kind 1 flies on "shiromarushot02" and, once it has touched an enemy, explodes on "...03".
    playertest::AddEnemy(300.0f, 300.0f, 8.0f);
    new CShiromaruShot(hero_, 1, D3DXVECTOR2(200.0f, 300.0f), D3DXVECTOR2(5.0f, 0.0f), nullptr);
    const plat::gfx::Texture* flight = DeviceTexture(Held("playershot\\shiromarushot02.bmp"));
    const plat::gfx::Texture* explosion = DeviceTexture(Held("playershot\\shiromarushot03.bmp"));
    // Both images must be real, or a draw with no texture bound would count as a match in the
    // loop.
    ASSERT_NE(flight, nullptr);
    ASSERT_NE(explosion, nullptr);
    bool flew = false, exploded = false;
    // The shot starts 100 units left of the enemy and moves 5 a frame, so it arrives after about
    // 20 frames. The other 20 leave time for the explosion to be drawn.
    for (int frame = 0; frame < 40; ++frame) {
        Step();
        for (const auto& call : play_.LastDraws()) {
            const auto v = testsupport::DrawnVertices<CVertexUV2D>(call);
            if (v.empty() || std::fabs(v[0].z - 0.55f) > 1e-3f) continue;
            flew = flew || call.state.texture == flight;
            exploded = exploded || call.state.texture == explosion;
            EXPECT_TRUE(call.state.texture == flight || call.state.texture == explosion);
        }
    }
    EXPECT_TRUE(flew);
    EXPECT_TRUE(exploded);
    CShiromaruShot::ReleaseTextures();
    // Back at 70, no projectile still holds a reference on the eight images.
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 70);
}

TEST_F(PlayerTextureTest, TheGunAndWaveHooksLoadTheirImageAndReleaseIt) {
    CPlayerShot00::LoadTextures();
    CPlayerShot01::LoadTextures();
    // One image for each of the two classes: 70 + 2.
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 72);
    CPlayerShot00::ReleaseTextures();
    CPlayerShot01::ReleaseTextures();
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 70);
    // The blast has none.
    CPlayerBomb00::LoadTextures();
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 70);
}

} // namespace
