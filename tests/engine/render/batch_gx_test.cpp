// Retained vertex batches: which primitives they queue, how long lists are split without losing
// a segment or triangle, texture references and the release of a created batch.
#include "engine/render/batch_gx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/bmp.h"
#include "support/failing_heap.h"
#include "support/render_fixture.h"
#include "support/support.h"

namespace {

// While alive: the heap is off and every line, point and polygon primitive the scene could still
// give has been taken, so those factories return null.
class SceneExhausted : public testsupport::ScopedSceneExhaustion {
public:
    // Names the factories to drain as member pointers, the 2D and the 3D one of each shape,
    // because a batch asks for one or the other according to its type. A factory left out of this
    // list would still hand out primitives, and the test that expects an unchanged queue would
    // fail for the types that use it.
    SceneExhausted()
        : ScopedSceneExhaustion(&CScene::CreateLine2D, &CScene::CreateLine3D, &CScene::CreatePoint2D,
                                &CScene::CreatePoint3D, &CScene::CreatePolygon2D, &CScene::CreatePolygon3D) {}
};

namespace gfx = plat::gfx;
using gfx::PrimitiveType;
using testsupport::RenderService;

// Runs every test against a recording graphics device, so a batch is judged by the draw calls that
// reach the device and not by its inner state. The tests fill a batch, pass it to DrawOnce and
// compare the primitive, item count, state and vertex bytes of what was recorded.
class BatchGxTest : public testsupport::RenderTest {
protected:
    // The scene queues the primitives, files and textures serve Load, and the task manager is
    // where Create registers a batch.
    BatchGxTest()
        : RenderTest({"batch test",
                      {RenderService::kScene, RenderService::kFiles, RenderService::kTextures,
                       RenderService::kTasks}}) {}

    // The macro stops SetUp when StartRender fails fatally; without it the following lines would
    // go on with services that were not started.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartRender());
        // An 8 x 8 24-bit bitmap, every byte of its pixels 200.
        dir_.Write("t.bmp", testsupport::PlainBmp24(8, 8, 0xC8C8C8));
        // From here on, relative names such as "t.bmp" are looked up in the temporary directory.
        // The bitmap is written first, and the object puts the former directory back when it is
        // reset.
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    }

    // The working directory is restored while dir_ still exists, since members are destroyed only
    // after TearDown has returned.
    void TearDown() override {
        cwd_.reset();
        StopRender();
    }

    // Draws one task into a fresh frame and returns the recorded draws.
    static std::vector<gfx::RecordedCall> DrawOnce(ITask* task) {
        // Begin opens the frame, Draw only queues primitives in the scene, and Render turns the
        // queue into device draws. A batch that queues nothing therefore yields an empty list,
        // which is why callers assert the size before they index it.
        GetScene()->Begin();
        task->Draw();
        // Cleared at the last moment, so that the list read by Draws holds what Render sends to
        // the device and no calls from earlier frames or from loading textures.
        Rec()->ClearCalls();
        GetScene()->Render();
        return Draws();
    }

    // True only for a task that has an entry which is not marked dead. A dead entry can stay in
    // the list until a frame step erases it, so finding one is not enough. The pointer is looked
    // up as an address, which lets tests ask about a task they have already deleted.
    static bool IsLive(ITask* task) {
        auto it = GetTaskManager()->FindTask(task);
        return it != GetTaskManager()->GetEntries().end() && !it->dead;
    }

    // One batch of each kind, made on the heap and created; the test deletes them.
    struct Created {
        // The default member initializers below run before this body, so all three pointers are
        // set by the time Create is called on them.
        Created() {
            line->Create();
            points->Create();
            poly->Create();
        }
        // The order of these three members is what the tests' structured bindings rely on: line,
        // points, poly. There is no destructor, so the batches outlive the temporary that made
        // them.
        CLineGx* line = new CLineGx;
        CPointGx* points = new CPointGx;
        CPolygonGx* poly = new CPolygonGx;
    };

    // Declared before cwd_ and so destroyed after it: the directory must outlast the object that
    // made it the current one.
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
};

// The x coordinate is the vertex's index, which lets a test tell from a recorded vertex which one
// it was. P(10), for example, is (10, 3, 0.5).
D3DXVECTOR3 P(int i) { return D3DXVECTOR3(static_cast<float>(i), static_cast<float>(i % 7), 0.5f); }

// Checks the two reasons for queuing nothing one at a time: first three vertices on a batch that
// was not shown, then a shown batch whose vertices were cleared.
TEST_F(BatchGxTest, HiddenOrEmptyBatchQueuesNothing) {
    CLineGx line;
    line.Create();
    const CColor c(255, 255, 255, 255);
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR3 p = P(i);
        line.AddVertex(&p, &c);
    }
    GetScene()->Begin();
    line.Draw();
    EXPECT_EQ(GetScene()->GetQueueCount(), 0) << "hidden";
    // Showing the batch removes the first reason, so the second zero can only come from the empty
    // list.
    line.Show();
    line.ClearVertices();
    line.Draw();
    EXPECT_EQ(GetScene()->GetQueueCount(), 0) << "no vertices";
    GetScene()->Render();
}

// Type 1 joins the vertices, so three of them make two segments in a single draw. The 2D vertex
// format shows that the positions went out in screen space.
TEST_F(BatchGxTest, ThreeVertexStripQueuesOneScreenSpaceStrip) {
    CLineGx line;
    line.Create();
    // Create also registers the batch with the task manager, here under priority 0.
    EXPECT_EQ(GetTaskManager()->FindTask(&line)->priority, 0);
    line.Show();
    line.SetType(1);
    line.SetDepth(0.4f);
    line.SetBlend(kBlendAdd);
    const CColor c(1, 2, 3, 4);
    for (int i = 0; i < 3; ++i) {
        // The x values are 0, 10 and 20, which is why the third recorded vertex is expected at 20.
        const D3DXVECTOR3 p = P(i * 10);
        line.AddVertex(&p, &c);
    }
    const auto draws = DrawOnce(&line);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(PrimitiveType::LineStrip));
    EXPECT_EQ(draws[0].b, 2u);
    EXPECT_EQ(draws[0].state.fvf, CVertex2D::kFvf);
    EXPECT_EQ(draws[0].state.Rs(gfx::RenderState::DestBlend), static_cast<uint32_t>(gfx::kBlendOne));
    const auto v = Vertices<CVertex2D>(draws[0]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[2].x, 20.0f);
    EXPECT_EQ(v[1].color, c.color);
    EXPECT_EQ(line.GetVertexCount(), 3) << "the list persists after drawing";
}

// Covers one world-space type of each kind: 4 for polygons, 2 for lines and 1 for points. For
// these the 3D vertex formats are expected, and the batch's own matrix has to be the world
// transform at the moment of the draw.
TEST_F(BatchGxTest, WorldSpaceKindsUseTheTransformAsWorldMatrix) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 3.0f, 4.0f, 5.0f);
    const CColor c(255, 255, 255, 255);
    const CSize texel(1, 2);
    ITexture* t = GetTextureManager()->Load("t.bmp");
    ASSERT_NE(t, nullptr);

    CPolygonGx poly;
    poly.Create();
    poly.Show();
    poly.SetType(4);
    poly.SetTexture(t);
    // The same translation by (3, 4, 5) serves all three batches, so each must pass its own
    // transform on.
    poly.GetTransEx()->SetMatrix(&m);
    for (int i = 0; i < 5; ++i) {
        const D3DXVECTOR3 p = P(i);
        poly.AddVertex(&p, &c, &texel);
    }
    auto draws = DrawOnce(&poly);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(PrimitiveType::TriangleStrip));
    // A strip of n vertices has n - 2 triangles, so five vertices give three.
    EXPECT_EQ(draws[0].b, 3u);
    EXPECT_EQ(draws[0].state.fvf, CVertexUV3D::kFvf);
    EXPECT_NE(draws[0].state.texture, nullptr) << "the batch's texture is bound";
    // Elements 12, 13 and 14 of the matrix hold the translation, so 3 is the x part and 5 the z
    // part; the line batch below checks element 13, the y part.
    EXPECT_FLOAT_EQ(draws[0].state.transforms[static_cast<int>(gfx::TransformType::World)][12], 3.0f);
    EXPECT_FLOAT_EQ(draws[0].state.transforms[static_cast<int>(gfx::TransformType::World)][14], 5.0f);

    CLineGx line;
    line.Create();
    line.Show();
    line.SetType(2);
    line.GetTransEx()->SetMatrix(&m);
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3 p = P(i);
        line.AddVertex(&p, &c);
    }
    draws = DrawOnce(&line);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(PrimitiveType::LineList));
    EXPECT_EQ(draws[0].state.fvf, CVertex3D::kFvf);
    EXPECT_FLOAT_EQ(draws[0].state.transforms[static_cast<int>(gfx::TransformType::World)][13], 4.0f);

    CPointGx points;
    points.Create();
    points.Show();
    points.SetType(1);
    points.GetTransEx()->SetMatrix(&m);
    const D3DXVECTOR3 p = P(1);
    points.AddPoint(&p, &c);
    draws = DrawOnce(&points);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(PrimitiveType::PointList));
    EXPECT_EQ(draws[0].state.fvf, CVertex3D::kFvf);

    // The polygon batch is still in scope and holds a reference of its own. It has to give that
    // back before the test's own Release, or the texture count could not be zero on the last line.
    poly.Release();
    GetTextureManager()->Release(t);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
}

// How a long list is split: the draws' vertex counts, and the item count of each draw.
struct SplitCase {
    const char* name;
    int kind; // 0 lines, 1 points, 2 polygons
    // Handed to SetType for lines and polygons; the points branch does not read it.
    int type;
    int vertices;
    PrimitiveType primitive;
    // One entry for each expected draw, so the length of this list is also the expected number of
    // draws.
    std::vector<size_t> drawVertices;
    // Segments, points or triangles in each draw, parallel to drawVertices.
    std::vector<uint32_t> drawItems;
};

// Draws hold at most 256 vertices, and the counts show how much each kind repeats at a split.
// Lists repeat nothing, and a triangle list stops at 255 to stay on a multiple of three. A line
// strip repeats one vertex: 300 - 255 = 45 in the second draw, and 255 + 44 = 299 segments in all.
// Triangle strips and fans repeat two: 300 - 254 = 46, and 254 + 44 = 298 triangles.
TEST_F(BatchGxTest, LongListsSplitWithoutLosingAnItem) {
    // The 256 and 257 vertex strips sit on either side of the limit: one just fills a draw, the
    // other needs a second draw of two vertices for its last segment. The 600 vertex strip splits
    // twice, starting again at vertices 254 and 508, for 254 + 254 + 90 = 598 triangles.
    const SplitCase cases[] = {
        {"line list", 0, 0, 300, PrimitiveType::LineList, {256, 44}, {128, 22}},
        {"line strip", 0, 1, 300, PrimitiveType::LineStrip, {256, 45}, {255, 44}},
        {"line strip of exactly one primitive", 0, 1, 256, PrimitiveType::LineStrip, {256}, {255}},
        {"line strip of one more vertex", 0, 1, 257, PrimitiveType::LineStrip, {256, 2}, {255, 1}},
        {"points", 1, 0, 600, PrimitiveType::PointList, {256, 256, 88}, {256, 256, 88}},
        {"triangle list", 2, 0, 300, PrimitiveType::TriangleList, {255, 45}, {85, 15}},
        {"triangle strip", 2, 1, 300, PrimitiveType::TriangleStrip, {256, 46}, {254, 44}},
        {"triangle strip over three", 2, 1, 600, PrimitiveType::TriangleStrip, {256, 256, 92}, {254, 254, 90}},
        {"triangle fan", 2, 2, 300, PrimitiveType::TriangleFan, {256, 46}, {254, 44}},
    };
    const CColor c(255, 255, 255, 255);
    const CSize texel(0, 0);
    for (const SplitCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        // Fresh batches for each case, so no vertices carry over. None of them is created, which
        // shows that Draw needs Show and vertices but no entry in the task manager.
        CLineGx line;
        CPointGx points;
        CPolygonGx poly;
        ITask* task = nullptr;
        if (sc.kind == 0) {
            line.Show();
            line.SetType(sc.type);
            line.Reserve(sc.vertices);
            for (int i = 0; i < sc.vertices; ++i) {
                const D3DXVECTOR3 p = P(i);
                line.AddVertex(&p, &c);
            }
            task = &line;
        } else if (sc.kind == 1) {
            // Points keep the type they start with, and the stride below expects screen-space
            // vertices from it.
            points.Show();
            for (int i = 0; i < sc.vertices; ++i) {
                const D3DXVECTOR3 p = P(i);
                points.AddPoint(&p, &c);
            }
            task = &points;
        } else {
            poly.Show();
            poly.SetType(sc.type);
            for (int i = 0; i < sc.vertices; ++i) {
                const D3DXVECTOR3 p = P(i);
                poly.AddVertex(&p, &c, &texel);
            }
            task = &poly;
        }
        const auto draws = DrawOnce(task);
        // Fatal on a mismatch, because the loop below indexes both expectation lists by draw
        // number.
        ASSERT_EQ(draws.size(), sc.drawVertices.size());
        // All the cases use screen-space types, so only the texture coordinates of the polygon
        // vertices change the size. A wrong stride would turn the byte count into a wrong vertex
        // count.
        const size_t stride = sc.kind == 2 ? sizeof(CVertexUV2D) : sizeof(CVertex2D);
        for (size_t d = 0; d < draws.size(); ++d) {
            SCOPED_TRACE(d);
            EXPECT_EQ(draws[d].a, static_cast<uint32_t>(sc.primitive));
            EXPECT_EQ(draws[d].bytes.size() / stride, sc.drawVertices[d]);
            EXPECT_EQ(draws[d].b, sc.drawItems[d]);
        }
    }
}

// The split test counts vertices; this one checks which vertices they are. As x equals the index,
// the first few vertices of the second draw show where each kind picks up again.
TEST_F(BatchGxTest, ContinuedStripsAndFansRepeatTheirJoiningVertices) {
    const CColor c(255, 255, 255, 255);
    const CSize texel(0, 0);
    {
        CLineGx line;
        line.Show();
        line.SetType(1);
        for (int i = 0; i < 300; ++i) {
            const D3DXVECTOR3 p = P(i);
            line.AddVertex(&p, &c);
        }
        const auto draws = DrawOnce(&line);
        ASSERT_EQ(draws.size(), 2u);
        const auto second = Vertices<CVertex2D>(draws[1]);
        // The first draw ends with vertex 255. Starting the second at 256 would lose the segment
        // between the two.
        EXPECT_FLOAT_EQ(second[0].x, 255.0f) << "the strip goes on from the last vertex drawn";
        EXPECT_FLOAT_EQ(second[1].x, 256.0f);
        EXPECT_FLOAT_EQ(second.back().x, 299.0f);
    }
    {
        CPolygonGx strip;
        strip.Show();
        strip.SetType(1);
        for (int i = 0; i < 300; ++i) {
            const D3DXVECTOR3 p = P(i);
            strip.AddVertex(&p, &c, &texel);
        }
        const auto draws = DrawOnce(&strip);
        ASSERT_EQ(draws.size(), 2u);
        const auto second = Vertices<CVertexUV2D>(draws[1]);
        // The triangle made by vertex 256 also needs 254 and 255, so a strip repeats its last two
        // vertices.
        EXPECT_FLOAT_EQ(second[0].x, 254.0f);
        EXPECT_FLOAT_EQ(second[1].x, 255.0f);
        EXPECT_FLOAT_EQ(second[2].x, 256.0f);
    }
    {
        CPolygonGx fan;
        fan.Show();
        fan.SetType(2); // screen-space fan
        for (int i = 0; i < 300; ++i) {
            const D3DXVECTOR3 p = P(i);
            fan.AddVertex(&p, &c, &texel);
        }
        const auto draws = DrawOnce(&fan);
        ASSERT_EQ(draws.size(), 2u);
        const auto second = Vertices<CVertexUV2D>(draws[1]);
        // Each triangle of a fan uses vertex 0, so the second draw opens with it, followed by the
        // last rim vertex drawn and then the new ones.
        EXPECT_FLOAT_EQ(second[0].x, 0.0f) << "the fan keeps its centre";
        EXPECT_FLOAT_EQ(second[1].x, 255.0f);
        EXPECT_FLOAT_EQ(second[2].x, 256.0f);
    }
}

// A batch has to cope with a null primitive in each type's drawing path: nothing is queued and its
// vertices stay.
TEST_F(BatchGxTest, NoPrimitiveFromTheSceneQueuesNothingForAnyType) {
    const CColor c(255, 255, 255, 255);
    const CSize texel(0, 0);
    CLineGx line;
    CPointGx points;
    CPolygonGx poly;
    line.Show();
    points.Show();
    poly.Show();
    // With 300 vertices each batch would need more than one draw, so the splitting code meets the
    // null as well.
    for (int i = 0; i < 300; ++i) {
        const D3DXVECTOR3 p = P(i);
        line.AddVertex(&p, &c);
        points.AddPoint(&p, &c);
        poly.AddVertex(&p, &c, &texel);
    }
    GetScene()->Begin();
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        line.SetType(type);
        points.SetType(type);
        poly.SetType(type);
        int queued = 0, after = 0;
        {
            SceneExhausted exhausted;
            // Read inside the scope, once the primitives have been taken, so the comparison covers
            // just the three Draw calls.
            queued = GetScene()->GetQueueCount();
            line.Draw();
            points.Draw();
            poly.Draw();
            after = GetScene()->GetQueueCount();
        }
        // Checked outside the inner scope because the heap is off within it, and a failing
        // expectation allocates memory for its message.
        EXPECT_EQ(after, queued);
    }
    GetScene()->Render();
    EXPECT_EQ(GetScene()->GetQueueCount(), 0);
    EXPECT_EQ(line.GetVertexCount(), 300) << "the lists are kept for the next frame";
}

// An out-of-range type, above or below, must draw like type 0. Six vertices tell a list from a
// strip: the polygon list has two triangles where a strip or fan would have four.
TEST_F(BatchGxTest, UnknownTypesDrawAsScreenSpaceLists) {
    const CColor c(255, 255, 255, 255);
    const CSize texel(0, 0);
    CLineGx line;
    line.Show();
    line.SetType(9);
    CPolygonGx poly;
    poly.Show();
    poly.SetType(-1);
    for (int i = 0; i < 6; ++i) {
        const D3DXVECTOR3 p = P(i);
        line.AddVertex(&p, &c);
        poly.AddVertex(&p, &c, &texel);
    }
    auto draws = DrawOnce(&line);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(PrimitiveType::LineList));
    EXPECT_EQ(draws[0].state.fvf, CVertex2D::kFvf);
    draws = DrawOnce(&poly);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(PrimitiveType::TriangleList));
    EXPECT_EQ(draws[0].b, 2u);
    EXPECT_EQ(draws[0].state.fvf, CVertexUV2D::kFvf);
}

// A batch deleted without Release or Clear must leave the task manager by itself, or a later frame
// would call into freed memory.
TEST_F(BatchGxTest, DestroyingACreatedBatchUnregistersIt) {
    auto [line, points, poly] = Created();
    ASSERT_TRUE(IsLive(line) && IsLive(points) && IsLive(poly));
    // The addresses are kept for lookups after the deletes; they are not dereferenced again.
    ITask* tasks[] = {line, points, poly};
    delete line;
    delete points;
    delete poly;
    for (ITask* t : tasks) EXPECT_FALSE(IsLive(t));
    // The frame step erases the dead entries without touching the deleted tasks.
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    EXPECT_TRUE(GetTaskManager()->GetEntries().empty());
}

// Clear on a batch in use unregisters it before it forgets being created, so a later frame never
// visits the batch once it is gone; the polygon batch also gives its texture back.
TEST_F(BatchGxTest, ClearUnregistersACreatedBatchAndGivesItsTextureBack) {
    CTextureManager* tm = GetTextureManager();
    ITexture* t = tm->Load("t.bmp");
    ASSERT_NE(t, nullptr);
    auto [line, points, poly] = Created();
    poly->SetTexture(t);
    // One reference belongs to the Load above and one to the batch.
    ASSERT_EQ(tm->GetCount(t), 2);
    // Live for a frame, so that a frame after the delete would visit them.
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    const D3DXVECTOR3 p = P(1);
    const CColor c(0xFFFFFFFFu);
    const CSize texel(0, 0);
    line->AddVertex(&p, &c);
    poly->AddVertex(&p, &c, &texel);
    line->Clear();
    points->Clear();
    poly->Clear();
    ITask* tasks[] = {line, points, poly};
    for (ITask* task : tasks) EXPECT_FALSE(IsLive(task));
    EXPECT_EQ(line->IsCreated(), 0);
    EXPECT_EQ(line->GetVertexCount(), 0);
    EXPECT_EQ(poly->GetTexture(), nullptr);
    EXPECT_EQ(tm->GetCount(t), 1) << "the batch's reference was given back";
    // Deleting after Clear must work too: the batch no longer counts as created, and the frames
    // that follow must not reach it.
    delete line;
    delete points;
    delete poly;
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    ASSERT_EQ(GetTaskManager()->Frame(), 1);
    EXPECT_TRUE(GetTaskManager()->GetEntries().empty());
    // A batch that was never created gives its texture back on Clear too.
    CPolygonGx idle;
    // The count goes to 2 here and back to 1 on Clear, although this batch was never registered.
    idle.SetTexture(t);
    idle.Clear();
    EXPECT_EQ(tm->GetCount(t), 1);
    tm->Release(t);
    EXPECT_EQ(tm->GetTextureCount(), 0);
}

// Follows the count through each way a batch can take or drop a texture. The test's own Load keeps
// it at 1, so it moves between 1 and 2, and a reference lost or dropped twice shows up at the next
// check.
TEST_F(BatchGxTest, PolygonTextureReferencesBalance) {
    CTextureManager* tm = GetTextureManager();
    ITexture* t = tm->Load("t.bmp");
    ASSERT_NE(t, nullptr);
    {
        CPolygonGx poly;
        poly.Create();
        poly.SetTexture(t);
        EXPECT_EQ(tm->GetCount(t), 2);
        poly.SetTexture(t);
        EXPECT_EQ(tm->GetCount(t), 2) << "the same texture changes nothing";
        poly.SetTexture(nullptr);
        EXPECT_EQ(tm->GetCount(t), 1);
        EXPECT_EQ(poly.GetTexture(), nullptr);
        poly.LoadTexture("t.bmp");
        // Loading a name that is already loaded gives the same texture object, with one more
        // reference.
        EXPECT_EQ(poly.GetTexture(), t);
        EXPECT_EQ(tm->GetCount(t), 2);
        // A failed load still drops the old texture; the batch ends up with none instead of
        // keeping the previous one.
        poly.LoadTexture("missing.bmp");
        EXPECT_EQ(poly.GetTexture(), nullptr);
        EXPECT_EQ(tm->GetCount(t), 1);
        poly.LoadTexture("t.bmp");
        poly.LoadTexture("");
        EXPECT_EQ(poly.GetTexture(), nullptr);
        EXPECT_EQ(tm->GetCount(t), 1);
        poly.SetTexture(t);
        poly.Release();
        EXPECT_EQ(tm->GetCount(t), 1) << "release gives the texture back";
        EXPECT_FALSE(poly.IsCreated());
        poly.SetTexture(t); // held by a batch that is never created again
    }
    EXPECT_EQ(tm->GetCount(t), 1) << "the destructor gave the last reference back";
    tm->Release(t);
    EXPECT_EQ(tm->GetTextureCount(), 0);
}

} // namespace
