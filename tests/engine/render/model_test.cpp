// Models from text ".x" files on the recording graphics backend: the frame tree, mesh buffers and
// subsets, drawing, sharing in the manager, clones, unsharing, the two mesh effects, and damaged
// files.
#include "engine/render/model.h"

#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "platform/gfx/gfx_recording.h"
#include "platform/window/window.h"
#include "support/bmp.h"
#include "support/render_fixture.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace gfx = plat::gfx;

// A frame tree with a two-material mesh (one material textured), a second mesh at the same level,
// a nested frame with its own mesh, a reference child before a further frame, a template
// declaration and objects of templates the loader ignores.
const char kShip[] = R"(xof 0303txt 0032
template Extra {
 <11111111-2222-3333-4444-555555555555>
 DWORD value;
}
Header { 1; 0; 1; }
Extra { 7; }
Frame Body {
  FrameTransformMatrix {
    2.0,0.0,0.0,0.0,
    0.0,2.0,0.0,0.0,
    0.0,0.0,2.0,0.0,
    10.0,0.0,0.0,1.0;;
  }
  Mesh Hull {
    5;
    0.0;0.0;0.0;,
    1.0;0.0;0.0;,
    1.0;1.0;0.0;,
    0.0;1.0;0.0;,
    2.0;0.5;0.0;;
    3;
    3;0,1,2;,
    3;0,2,3;,
    3;1,4,2;;
    MeshNormals {
      2;
      0.0;0.0;1.0;,
      0.0;1.0;0.0;;
      3;
      3;0,0,0;,
      3;0,0,0;,
      3;1,1,1;;
    }
    MeshTextureCoords {
      5;
      0.0;1.0;,
      1.0;1.0;,
      1.0;0.0;,
      0.0;0.0;,
      0.5;0.5;;
    }
    MeshMaterialList {
      2;
      3;
      1,
      1,
      0;;
      Material Paint {
        0.0;0.0;1.0;1.0;;
        5.0;
        0.1;0.2;0.3;;
        0.0;0.0;0.0;;
      }
      Material Plates {
        1.0;0.5;0.25;0.75;;
        20.0;
        1.0;1.0;1.0;;
        0.5;0.0;0.0;;
        TextureFilename { "hull.bmp"; }
      }
    }
  }
  Mesh Spare {
    3;
    0.0;0.0;0.0;,
    1.0;0.0;0.0;,
    0.0;1.0;0.0;;
    1;
    3;0,1,2;;
  }
  Frame Turret {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,3,0,1;; }
    Mesh Gun {
      3;
      0.0;0.0;0.0;,
      0.0;0.0;1.0;,
      0.0;1.0;0.0;;
      1;
      3;0,1,2;;
    }
  }
  { Turret }
  Frame Hidden {
  }
}
Frame Tail {
}
)";

// A file with no frames: the matrix and the first mesh belong to the model itself.
const char kFlat[] = R"(xof 0302txt 0032
FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 4,5,6,1;; }
Mesh First {
  3;
  0.0;0.0;0.0;,
  1.0;0.0;0.0;,
  0.0;1.0;0.0;;
  1;
  3;0,1,2;;
  MeshMaterialList {
    1;
    1;
    0;;
    Material {
      1.0;1.0;1.0;1.0;;
      0.0;
      0.0;0.0;0.0;;
      0.0;0.0;0.0;;
      TextureFilename { "hull.bmp"; }
    }
  }
}
Mesh Second {
  3;
  0.0;0.0;0.0;,
  1.0;0.0;0.0;,
  0.0;1.0;0.0;;
  1;
  3;0,1,2;;
}
)";

// Prefixes a body with a good text header, so that when a load of the result is refused, the cause
// lies in the body and not in the first line.
std::string File(const std::string& body) { return "xof 0303txt 0032\n" + body; }


// A mesh of `triangles` triangles that all use the same three vertices.
std::string ManyTriangles(int triangles) {
    // The mesh has positions only, no normals and no texture coordinates, so its vertices are 12
    // bytes each. The unshare test that uses it compares vertices at that stride.
    std::string s = "xof 0303txt 0032\nMesh Many {\n3;\n0.0;0.0;0.0;,\n1.0;0.0;0.0;,\n0.0;1.0;0.0;;\n";
    s += std::to_string(triangles) + ";\n";
    for (int i = 0; i < triangles; ++i) {
        // Vary the winding so the unshared copy shows which vertex each index named.
        s += i % 2 ? "3;0,1,2;" : "3;2,0,1;";
        // Faces are separated by a comma, and the last one closes the list with a second
        // semicolon. For two triangles the text is "3;2,0,1;," and then "3;0,1,2;;".
        s += i + 1 < triangles ? ",\n" : ";\n";
    }
    s += "}\n";
    return s;
}

// Reads the position of vertex i from raw buffer bytes. The position is the first 12 bytes of a
// vertex whatever else the format holds, so the same helper serves the 32-byte hull and a 12-byte
// mesh. The index is widened before the multiplication, so the offset is not computed in 32 bits.
D3DXVECTOR3 Position(const uint8_t* vertices, uint32_t stride, uint32_t i) {
    D3DXVECTOR3 v;
    std::memcpy(&v.x, vertices + static_cast<size_t>(i) * stride, 12);
    return v;
}

// Copies the whole vertex buffer out under a lock, taking the length from the buffer's own
// description. The copy stays valid after the buffer is changed or replaced, which the
// before-and-after comparisons depend on. If the lock is refused, for instance because the buffer
// is already locked, the result is empty.
std::vector<uint8_t> BufferBytes(gfx::VertexBuffer* vb) {
    gfx::BufferDesc d;
    vb->GetDesc(&d);
    void* p = nullptr;
    if (vb->Lock(0, 0, &p, 0) != gfx::Result::Ok) return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + d.size);
    vb->Unlock();
    return out;
}

// Reads an index buffer of either width into 32-bit values, so that tests can compare indices
// without caring about the format. An 18-byte buffer of 16-bit indices gives 9 entries. A refused
// lock gives an empty vector, which is why callers check the size before they use the entries.
std::vector<uint32_t> Indices(gfx::IndexBuffer* ib) {
    gfx::BufferDesc d;
    ib->GetDesc(&d);
    const uint32_t size = d.format == gfx::Format::Index16 ? 2 : 4;
    void* p = nullptr;
    if (ib->Lock(0, 0, &p, 0) != gfx::Result::Ok) return {};
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < d.size / size; ++i) {
        // Starting from zero matters: for a 16-bit index the copy below fills just the low two
        // bytes on a little-endian machine, and the upper two must already be clear.
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(p) + i * size, size);
        out.push_back(v);
    }
    ib->Unlock();
    return out;
}

// The reference count of a device resource, read by taking one and giving it back.
template <typename R>
uint32_t Refs(R* resource) {
    // AddRef returns the count with the new reference included, so one is taken off again below. A
    // buffer held by a single mesh gives 2 here and the function returns 1.
    const uint32_t n = resource->AddRef();
    resource->Release();
    return n - 1;
}

// Gives the device texture behind an engine texture. The dynamic_cast turns both a null pointer
// and a texture of another class into null, so the result can be compared directly with the
// texture recorded for a draw.
gfx::Texture* DeviceTexture(ITexture* t) {
    auto* record = dynamic_cast<CTextureRecord*>(t);
    return record ? record->GetD3DTexture() : nullptr;
}

void ExpectColor(const gfx::ColorValue& c, float r, float g, float b, float a, const char* what) {
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

// Compares sixteen consecutive floats in row order, starting from the first element of the
// expected matrix. The small tolerance is there because the world matrices are products that
// include a rotation, whose rounding need not agree to the last bit.
void ExpectMatrix(const float* actual, const D3DXMATRIX& expected, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], (&expected._11)[i], 1e-5f) << what << " element " << i;
}

// The offsets end up in the fourth row, the same place the model files put them, so Translation(0,
// 3, 0) equals the matrix written for Turret.
D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// A model of another kind, for the functions that must tell a CModel from anything else.
class OtherModel final : public IModel {
public:
    IModel* Clone() override { return new OtherModel; }
    IModel* Find(const std::string&) override { return nullptr; }
    int AddChild(IModel*) override { return 1; }
    int RemoveChild(IModel*) override { return 0; }
    void Draw(const D3DXMATRIX&, const D3DXCOLOR&) override {}
    // Reports itself valid, so a function that turns this object away must do it by its type or by
    // its absence from the manager, not by its state.
    int IsValid() override { return 1; }
    const std::string& GetName() override { return name_; }

private:
    std::string name_ = "other";
};

// The device on the recording backend with the file service and the texture manager; the platform
// clock is left as it is.
class ModelTest : public testsupport::RenderTest {
protected:
    ModelTest()
        : RenderTest(testsupport::RenderOptions(
                         "model test", {testsupport::RenderService::kFiles, testsupport::RenderService::kTextures})
                         .RealClock()) {}

    void SetUp() override {
        // A fatal assertion inside StartRender returns from that helper alone. The wrapper ends
        // SetUp as well, so nothing below runs without a device.
        ASSERT_NO_FATAL_FAILURE(StartRender());
        ASSERT_EQ(manager_.Init(), 1);
        // The size of the array counts the terminating zero; taking one off keeps that byte out of
        // the file.
        dir_.Write("models/ship.x", std::string(kShip, sizeof kShip - 1));
        dir_.Write("models/hull.bmp", testsupport::PlainBmp24(4, 4, 0x336699));
        dir_.Write("flat.x", std::string(kFlat, sizeof kFlat - 1));
        // The same file name exists twice with different sizes, 4 by 4 beside the ship and 2 by 2
        // in the root. The width of a loaded texture therefore tells which of the two was found.
        dir_.Write("hull.bmp", testsupport::PlainBmp24(2, 2, 0xFF0000));
        // The tests load by relative names, so the working directory must be the temporary one
        // before the first load.
        cwd_ = std::make_unique<testsupport::ScopedCwd>(dir_.Path());
    }

    // The order follows who holds what. Models hold textures, so the manager ends first, and the
    // texture count can be checked for leaks while the texture manager still runs. The device-side
    // count is read after the services have stopped and before the device goes.
    void TearDown() override {
        manager_.Term();
        EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0) << "every texture is given back";
        StopServices();
        EXPECT_EQ(Rec()->LiveTextures(), 0);
        StopDevice();
        cwd_.reset();
    }

    // Returns null when the load fails, since the cast passes null through. Each call takes a
    // reference in the manager that most tests do not give back; TearDown's Term deletes the model
    // whatever its count. The spelling with a backslash matters, because names are compared
    // exactly and the texture's name takes over the folder part.
    CModel* LoadShip() { return dynamic_cast<CModel*>(manager_.Load("models\\ship.x")); }

    // The mesh is reached through its frame, because Find matches frame names and not mesh names.
    // A caller must have a loaded ship with a Body in it.
    CMesh* Hull(CModel* ship) { return GetModelMesh(ship->Find("Body")); }

    testsupport::TempDir dir_;
    // Declared after dir_, so it is destroyed before it even if TearDown did not run to its end.
    // The working directory is then restored before the temporary folder's object goes.
    std::unique_ptr<testsupport::ScopedCwd> cwd_;
    // The fixture's own manager and not the shared service, so each test starts with no models and
    // can check exact counts.
    CModelManager manager_;
};

// --- Loading --------------------------------------------------------------------------------

TEST_F(ModelTest, LoadsTheFrameTreeInFileOrder) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->IsValid(), 1);
    // The model is named by the exact string given to Load, backslash included.
    EXPECT_EQ(ship->GetName(), "models\\ship.x");
    EXPECT_EQ(D3DXMatrixIsIdentity(&ship->GetMatrix()), 1) << "no matrix at the top level";
    EXPECT_EQ(ship->GetMesh(), nullptr) << "no mesh at the top level";

    std::vector<std::string> top;
    for (IModel* c : ship->GetChildren()) top.push_back(c->GetName());
    // Just the direct children are listed, so Turret is absent although Find reaches it. The
    // template, Header and Extra objects in the file produce no frames.
    EXPECT_EQ(top, (std::vector<std::string>{"Body", "Tail"}));

    auto* body = dynamic_cast<CModel*>(ship->Find("Body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->IsValid(), 1);
    const D3DXMATRIX bodyMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1);
    // The sixteen numbers are taken row by row in file order: a scale of 2 on the diagonal and an
    // offset of 10 along x in the last row. All are whole numbers, so exact equality is fine.
    EXPECT_EQ(body->GetMatrix(), bodyMatrix);

    auto* turret = dynamic_cast<CModel*>(ship->Find("Turret"));
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->GetMatrix(), Translation(0, 3, 0));
    ASSERT_NE(turret->GetMesh(), nullptr);
    EXPECT_EQ(turret->GetMesh()->GetName(), "Gun");
    EXPECT_TRUE(turret->GetChildren().empty());
}

TEST_F(ModelTest, AReferenceAmongAFramesChildrenEndsItsWalk) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    auto* body = dynamic_cast<CModel*>(ship->Find("Body"));
    ASSERT_NE(body, nullptr);
    // Body's children: Turret, then "{ Turret }", then Hidden; the walk stops at the reference.
    ASSERT_EQ(body->GetChildren().size(), 1u);
    EXPECT_EQ(body->GetChildren().front()->GetName(), "Turret");
    // Hidden is written after the reference in the file, so no frame is made for it and it cannot
    // be found from the root either.
    EXPECT_EQ(ship->Find("Hidden"), nullptr);
    // The top level goes on after Body.
    EXPECT_NE(ship->Find("Tail"), nullptr);
}

TEST_F(ModelTest, AFrameKeepsItsFirstMesh) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    ASSERT_NE(hull, nullptr);
    // Body also contains the mesh Spare. It comes second at the same level, so it does not replace
    // Hull.
    EXPECT_EQ(hull->GetName(), "Hull");
}

TEST_F(ModelTest, TopLevelMatrixAndFirstMeshBelongToTheModel) {
    auto* flat = dynamic_cast<CModel*>(manager_.Load("flat.x"));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetMatrix(), Translation(4, 5, 6));
    ASSERT_NE(flat->GetMesh(), nullptr);
    EXPECT_EQ(flat->GetMesh()->GetName(), "First");
    EXPECT_TRUE(flat->GetChildren().empty());
    // No folder in the file name: the texture name is taken as it stands.
    ASSERT_EQ(flat->GetMesh()->GetSubsets().size(), 1u);
    ITexture* t = flat->GetMesh()->GetSubsets()[0].texture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetName(), "hull.bmp");
    // A width of 2 shows that the root bitmap was used; the one in the models folder is 4 wide.
    EXPECT_EQ(t->GetWidth(), 2);
}

TEST_F(ModelTest, MeshBuffersFormatAndSubsets) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->IsValid(), 1);
    // The format follows from the sections in the file: Hull has MeshNormals and
    // MeshTextureCoords, so both flags are set. The size is 12 bytes of position, 12 of normal and
    // 8 of texture coordinates, 32 in all.
    EXPECT_EQ(hull->GetFVF(), gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfTex1);
    EXPECT_EQ(hull->GetVertexSize(), 32u);
    // Faces are grouped by material; a file vertex used by both materials becomes two vertices.
    EXPECT_EQ(hull->GetVertexCount(), 7u);
    EXPECT_EQ(hull->GetIndexSize(), 2u);
    // Three triangles with three corners each. Splitting vertices between materials changes the
    // number of vertices but not the number of indices.
    EXPECT_EQ(hull->GetIndexCount(), 9u);

    gfx::BufferDesc vd, id;
    ASSERT_EQ(hull->GetVertexBuffer()->GetDesc(&vd), gfx::Result::Ok);
    ASSERT_EQ(hull->GetIndexBuffer()->GetDesc(&id), gfx::Result::Ok);
    EXPECT_EQ(vd.pool, gfx::Pool::Managed);
    // Seven comes from three vertices for the face 1,4,2 and four for the faces 0,1,2 and 0,2,3.
    // File vertices 1 and 2 are in both groups and are stored twice, so the five vertices of the
    // file become seven.
    EXPECT_EQ(vd.size, 7u * 32u);
    EXPECT_EQ(id.format, gfx::Format::Index16);
    EXPECT_EQ(id.pool, gfx::Pool::Managed);

    const auto& s = hull->GetSubsets();
    ASSERT_EQ(s.size(), 2u);
    // Material 0 (Paint) has the third face; material 1 (Plates) the two quad faces.
    EXPECT_EQ(s[0].faceStart, 0u);
    EXPECT_EQ(s[0].faceCount, 1u);
    EXPECT_EQ(s[0].vertexStart, 0u);
    EXPECT_EQ(s[0].vertexCount, 3u);
    // Subsets follow each other without a gap in both buffers. The first covers face 0 and
    // vertices 0 to 2, the second faces 1 and 2 and vertices 3 to 6.
    EXPECT_EQ(s[1].faceStart, 1u);
    EXPECT_EQ(s[1].faceCount, 2u);
    EXPECT_EQ(s[1].vertexStart, 3u);
    EXPECT_EQ(s[1].vertexCount, 4u);

    ExpectColor(s[0].material.diffuse, 0, 0, 1, 1, "Paint diffuse");
    // The file's material holds no ambient colour, so the loader repeats the diffuse one. Specular
    // and emissive have three numbers in the file and get an alpha of 1.
    ExpectColor(s[0].material.ambient, 0, 0, 1, 1, "Paint ambient = diffuse");
    ExpectColor(s[0].material.specular, 0.1f, 0.2f, 0.3f, 1, "Paint specular");
    EXPECT_FLOAT_EQ(s[0].material.power, 5.0f);
    EXPECT_EQ(s[0].texture, nullptr) << "a material without a texture name has no texture";

    ExpectColor(s[1].material.diffuse, 1, 0.5f, 0.25f, 0.75f, "Plates diffuse");
    ExpectColor(s[1].material.ambient, 1, 0.5f, 0.25f, 0.75f, "Plates ambient = diffuse");
    ExpectColor(s[1].material.emissive, 0.5f, 0, 0, 1, "Plates emissive");
    EXPECT_FLOAT_EQ(s[1].material.power, 20.0f);
    ASSERT_NE(s[1].texture, nullptr);
    EXPECT_EQ(s[1].texture->GetName(), "models\\hull.bmp") << "the texture is found beside the model file";
    // Just one of the two subsets holds the texture, and it holds one reference.
    EXPECT_EQ(GetTextureManager()->GetCount(s[1].texture), 1);

    // The vertices of each subset are the file's corners of its faces.
    const std::vector<uint8_t> bytes = BufferBytes(hull->GetVertexBuffer());
    const std::vector<uint32_t> indices = Indices(hull->GetIndexBuffer());
    ASSERT_EQ(indices.size(), 9u);
    // Positions in drawing order: the face 1,4,2 of material 0 first, then 0,1,2 and 0,2,3 of
    // material 1. They are looked up through the index buffer, so this check does not depend on
    // how the vertices are ordered within a subset.
    const D3DXVECTOR3 expected[9] = {{1, 0, 0}, {2, 0.5f, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0},
                                     {1, 1, 0}, {0, 0, 0},    {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Position(bytes.data(), 32, indices[i]), expected[i]) << "corner " << i;
}

TEST_F(ModelTest, AMissingTextureLeavesItsSubsetUntextured) {
    std::filesystem::remove(dir_.Path() / "models/hull.bmp");
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    const auto& s = Hull(ship)->GetSubsets();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].texture, nullptr);
    // The failed lookup must leave no entry behind in the texture manager either.
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
}

TEST_F(ModelTest, WithoutADeviceMeshesCannotBeMadeOrDrawn) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    // The managers are taken down before the device, models first because they hold textures. Both
    // are then started again with no device beneath them, which must succeed.
    manager_.Term();
    GetTextureManager()->Term();
    GetDevice()->Term();
    ASSERT_EQ(manager_.Init(), 1);
    ASSERT_EQ(GetTextureManager()->Init(), 1);
    EXPECT_EQ(manager_.Load("models\\ship.x"), nullptr) << "a mesh needs the device";
    // Whatever the refused load did before it gave up, no texture may stay registered.
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
    dir_.Write("frames.x", File("Frame A { Frame B { } }\n"));
    IModel* frames = manager_.Load("frames.x");
    ASSERT_NE(frames, nullptr) << "frames alone need nothing from the device";
    EXPECT_NE(frames->Find("B"), nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // With no device and no mesh there is nothing to draw; the walk over the frames must simply
    // come back.
    frames->Draw(identity, D3DXCOLOR(1, 1, 1, 1));
    // TearDown still stops the services and the device and reads the backend's counts, so the
    // device is brought up again before the test ends.
    CDeviceMode mode;
    ASSERT_EQ(GetDevice()->Init(mode), 1);
}

// --- Drawing --------------------------------------------------------------------------------

TEST_F(ModelTest, DrawWalksTheTreeWithComposedMatricesAndTintedMaterials) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    ITexture* plates = hull->GetSubsets()[1].texture;
    ASSERT_NE(plates, nullptr);

    D3DXMATRIX parent;
    D3DXMatrixRotationZ(&parent, 0.5f);
    // A rotation followed by a translation does not commute with Body's scale and offset, so
    // multiplying the matrices in the wrong order would give a different world matrix.
    parent = parent * Translation(1, 2, 3);
    // The three colour channels have different factors, so a tint applied to the wrong channel
    // shows up in the results.
    const D3DXCOLOR tint(0.5f, 1.0f, 0.25f, 0.5f);

    // Drops the calls recorded so far, so the list below holds the draws of this one walk.
    Rec()->ClearCalls();
    ship->Draw(parent, tint);
    const auto draws = Rec()->CallsOf(gfx::CallKind::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 3u) << "two subsets of the hull, one of the gun";

    // A frame's own matrix stands on the left and its parent's on the right, as row vectors
    // require. For Turret, the gun's origin goes to (0, 3, 0), then through Body's scale and
    // offset to (10, 6, 0), and then through the caller's matrix.
    const D3DXMATRIX bodyWorld = D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1) * parent;
    const D3DXMATRIX turretWorld = Translation(0, 3, 0) * bodyWorld;
    struct Expected {
        uint32_t minIndex, numVertices, startIndex, count;
        const D3DXMATRIX* world;
        gfx::Texture* texture;
        float r, g, b, a;  // diffuse after the tint
    };
    // Values traced for the second row: the subset starts at face 1, so its first index is 1 * 3 =
    // 3, and its vertices begin at 3. Plates' diffuse (1, 0.5, 0.25, 0.75) times the tint (0.5, 1,
    // 0.25, 0.5) gives (0.5, 0.5, 0.0625, 0.375).
    const Expected expected[] = {
        {0, 3, 0, 1, &bodyWorld, nullptr, 0, 0, 0.25f, 0.5f},
        {3, 4, 3, 2, &bodyWorld, DeviceTexture(plates), 0.5f, 0.5f, 0.0625f, 0.375f},
        {0, 3, 0, 1, &turretWorld, nullptr, 0.5f, 1.0f, 0.25f, 0.5f},  // the default white material
    };
    for (size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& d = draws[i];
        const Expected& e = expected[i];
        EXPECT_EQ(d.result, gfx::Result::Ok) << "the device accepts the ranges";
        EXPECT_EQ(d.a, static_cast<uint32_t>(gfx::PrimitiveType::TriangleList));
        EXPECT_EQ(d.b, e.minIndex);
        EXPECT_EQ(d.c, e.numVertices);
        EXPECT_EQ(d.d, e.startIndex);
        EXPECT_EQ(d.e, e.count);
        // The gun has neither normals nor texture coordinates, so the format has to change between
        // the hull's draws and the gun's.
        EXPECT_EQ(d.state.fvf, i < 2 ? (gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfTex1) : gfx::kFvfXyz);
        ExpectMatrix(d.state.transforms[static_cast<int>(gfx::TransformType::World)], *e.world, "world");
        // The gun is drawn right after a textured subset and must find no texture set. Leaving the
        // stage alone for untextured subsets would let the hull's texture carry over.
        EXPECT_EQ(d.state.texture, e.texture);
        ExpectColor(d.state.material.diffuse, e.r, e.g, e.b, e.a, "diffuse");
        ExpectColor(d.state.material.ambient, e.r, e.g, e.b, e.a, "ambient");
    }
    // Specular, emissive and power of the hull's textured subset.
    ExpectColor(draws[1].state.material.specular, 0.5f, 1.0f, 0.25f, 0.5f, "specular");
    // The tint multiplies emissive too: red 0.5 * 0.5 = 0.25, and alpha 1 * 0.5 = 0.5. The power
    // is not a colour and passes through unchanged.
    ExpectColor(draws[1].state.material.emissive, 0.25f, 0, 0, 0.5f, "emissive");
    EXPECT_FLOAT_EQ(draws[1].state.material.power, 20.0f);
    // The material kept by the mesh is untouched by the tint.
    ExpectColor(hull->GetSubsets()[1].material.diffuse, 1, 0.5f, 0.25f, 0.75f, "stored diffuse");
}

// --- Manager --------------------------------------------------------------------------------

TEST_F(ModelTest, ManagerSharesByNameAndCountsReferences) {
    IModel* a = manager_.Load("models\\ship.x");
    ASSERT_NE(a, nullptr);
    IModel* b = manager_.Load("models\\ship.x");
    EXPECT_EQ(a, b) << "the same object, not a copy";
    // The second Load found the name, added a reference and built nothing, so there are two
    // references to one model.
    EXPECT_EQ(manager_.GetCount(a), 2);
    EXPECT_EQ(manager_.GetModelCount(), 1);
    ITexture* plates = GetModelMesh(a->Find("Body"))->GetSubsets()[1].texture;
    EXPECT_EQ(GetTextureManager()->GetCount(plates), 1) << "a shared model holds its textures once";

    // Names are compared exactly.
    IModel* c = manager_.Load("models/ship.x");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_EQ(manager_.GetModelCount(), 2);
    manager_.Release(c);

    // Two loads plus this call make three. A model the manager does not hold, or null, gets 0 and
    // is not added by the call.
    EXPECT_EQ(manager_.AddRef(a), 3);
    OtherModel stranger;
    EXPECT_EQ(manager_.AddRef(&stranger), 0);
    EXPECT_EQ(manager_.AddRef(nullptr), 0);

    manager_.Release(a);
    manager_.Release(a);
    // Two of the three references are gone and the model must still be there; the next Release is
    // the one that deletes it.
    EXPECT_EQ(manager_.GetCount(a), 1);
    EXPECT_EQ(manager_.GetModelCount(), 1);
    manager_.Release(a);
    EXPECT_EQ(manager_.GetModelCount(), 0);
    // The pointer a is dangling from here on, so the rest of the test asks about counts and no
    // longer touches the model.
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0) << "deleting the model gave its texture back";
    // Releasing null is accepted and does nothing.
    manager_.Release(nullptr);
}

TEST_F(ModelTest, ManagerTermDeletesEveryModel) {
    ASSERT_NE(manager_.Load("models\\ship.x"), nullptr);
    ASSERT_NE(manager_.Load("flat.x"), nullptr);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 2);
    // Term deletes models that still have references, so the pointers handed out by Load are
    // invalid afterwards. The textures go back with them.
    manager_.Term();
    EXPECT_EQ(manager_.GetModelCount(), 0);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
    EXPECT_EQ(manager_.Init(), 1);
    // A name loaded again after Term is a new model.
    IModel* again = manager_.Load("flat.x");
    ASSERT_NE(again, nullptr);
    // A count of 1 shows that no reference from before Term was carried over.
    EXPECT_EQ(manager_.GetCount(again), 1);
}

TEST_F(ModelTest, TheModelServiceIsOneObject) {
    EXPECT_EQ(GetModelManager(), GetModelManager());
}

// --- Clone, Find, children ------------------------------------------------------------------

TEST_F(ModelTest, CloneIsADeepCopySharingBuffersAndTextures) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    ITexture* plates = hull->GetSubsets()[1].texture;

    // The caller owns the clone. The manager does not know it, although the name is the same as
    // that of the loaded model.
    auto* copy = dynamic_cast<CModel*>(ship->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, ship);
    EXPECT_EQ(copy->IsValid(), 1);
    EXPECT_EQ(copy->GetName(), ship->GetName());
    auto* copyBody = dynamic_cast<CModel*>(copy->Find("Body"));
    ASSERT_NE(copyBody, nullptr);
    EXPECT_NE(copyBody, ship->Find("Body")) << "the frames are copied";
    EXPECT_EQ(copyBody->GetMatrix(), dynamic_cast<CModel*>(ship->Find("Body"))->GetMatrix());
    EXPECT_NE(copy->Find("Turret"), nullptr);
    EXPECT_NE(copy->Find("Tail"), nullptr);

    CMesh* copyHull = copyBody->GetMesh();
    ASSERT_NE(copyHull, nullptr);
    EXPECT_NE(copyHull, hull);
    EXPECT_EQ(copyHull->IsValid(), 1);
    EXPECT_EQ(copyHull->GetName(), "Hull");
    EXPECT_EQ(copyHull->GetVertexBuffer(), hull->GetVertexBuffer());
    EXPECT_EQ(copyHull->GetIndexBuffer(), hull->GetIndexBuffer());
    // One reference for the original mesh and one for the copy. This sharing lets a clone be made
    // without copying geometry, and it is why Unshare must not write into the buffers it finds.
    EXPECT_EQ(Refs(hull->GetVertexBuffer()), 2u);
    EXPECT_EQ(Refs(hull->GetIndexBuffer()), 2u);
    EXPECT_EQ(copyHull->GetFVF(), hull->GetFVF());
    EXPECT_EQ(copyHull->GetVertexSize(), hull->GetVertexSize());
    EXPECT_EQ(copyHull->GetVertexCount(), hull->GetVertexCount());
    EXPECT_EQ(copyHull->GetIndexSize(), hull->GetIndexSize());
    EXPECT_EQ(copyHull->GetIndexCount(), hull->GetIndexCount());
    ASSERT_EQ(copyHull->GetSubsets().size(), 2u);
    EXPECT_EQ(copyHull->GetSubsets()[1].texture, plates);
    // The copied subset takes its own reference on the texture, so either model can be deleted
    // first.
    EXPECT_EQ(GetTextureManager()->GetCount(plates), 2);
    EXPECT_EQ(manager_.GetCount(copy), 0) << "a clone is not in the manager";
    EXPECT_EQ(manager_.GetModelCount(), 1);

    // Releasing the clone deletes it at once and leaves the original whole.
    manager_.Release(copy);
    EXPECT_EQ(manager_.GetModelCount(), 1);
    EXPECT_EQ(GetTextureManager()->GetCount(plates), 1);
    EXPECT_EQ(Refs(hull->GetVertexBuffer()), 1u);
    EXPECT_EQ(Refs(hull->GetIndexBuffer()), 1u);
    Rec()->ClearCalls();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Drawing after the clone is gone shows that its deletion gave back one reference to each
    // buffer and did not destroy what the original still uses.
    ship->Draw(identity, D3DXCOLOR(1, 1, 1, 1));
    for (const auto& d : Rec()->CallsOf(gfx::CallKind::DrawIndexedPrimitive)) EXPECT_EQ(d.result, gfx::Result::Ok);
}

TEST_F(ModelTest, FindMatchesItselfThenDepthFirst) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->Find("models\\ship.x"), ship);
    // The search goes below the first level: Turret is a child of Body, and the root returns the
    // very object that Body does.
    EXPECT_EQ(ship->Find("Turret"), ship->Find("Body")->Find("Turret"));
    EXPECT_EQ(ship->Find("turret"), nullptr) << "names compare exactly";
    EXPECT_EQ(ship->Find("Hull"), nullptr) << "meshes are not frames";

    // The first match depth-first: a child of the first frame before a later top-level frame.
    auto* root = new CModel();
    auto* first = new CModel();
    auto* second = new CModel();
    // Two bare frames side by side, each receiving a clone of the ship below. Every name in the
    // ship then exists twice in the tree, and which object Find returns shows the order of the
    // walk.
    ASSERT_EQ(root->AddChild(first), 1);
    ASSERT_EQ(root->AddChild(second), 1);
    auto* nested = dynamic_cast<CModel*>(ship->Clone());  // named "models\ship.x"
    ASSERT_EQ(first->AddChild(nested), 1);
    auto* later = dynamic_cast<CModel*>(ship->Clone());
    ASSERT_EQ(second->AddChild(later), 1);
    EXPECT_EQ(root->Find("models\\ship.x"), nested);
    // The same rule holds one level further down: the whole branch under the first frame is
    // searched before the second frame is looked at.
    EXPECT_EQ(root->Find("Turret"), nested->Find("Turret"));
    // Frames that were never loaded or cloned are not created, so deleting them deletes no child.
    delete root;
    delete first;
    delete second;
    // Unlike the bare frames, a clone does own its children, so this delete takes the copied Body,
    // Turret and Tail with it. Deleting first above did not touch it.
    delete nested;
    delete later;
}

TEST_F(ModelTest, RemoveChildTakesOutWithoutDeleting) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    IModel* turret = ship->Find("Turret");
    IModel* tail = ship->Find("Tail");
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(tail, nullptr);

    // A direct child, and a grandchild found depth-first.
    EXPECT_EQ(ship->RemoveChild(tail), 1);
    // The frame is out of the tree but still exists, and from here on the test is responsible for
    // it.
    EXPECT_EQ(ship->Find("Tail"), nullptr);
    EXPECT_EQ(ship->RemoveChild(turret), 1);
    EXPECT_EQ(ship->Find("Turret"), nullptr);
    EXPECT_EQ(ship->RemoveChild(turret), 0) << "no longer there";
    EXPECT_EQ(ship->RemoveChild(nullptr), 0);

    // Still alive and whole: it draws, and can be put back under another frame.
    EXPECT_EQ(turret->IsValid(), 1);
    EXPECT_EQ(GetModelMesh(turret)->GetName(), "Gun");
    // Putting the turret back also gives it an owner again: it will be deleted with the ship. Tail
    // stays out of the tree, which is why the test deletes it by hand.
    ASSERT_EQ(ship->Find("Body")->AddChild(turret), 1);
    EXPECT_EQ(ship->Find("Turret"), turret);
    delete tail;

    // Without the turret drawn twice: the hull's two subsets, then the gun.
    Rec()->ClearCalls();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ship->Draw(identity, D3DXCOLOR(1, 1, 1, 1));
    // A turret that was still attached in its old place as well would bring this to 4.
    EXPECT_EQ(Rec()->Count(gfx::CallKind::DrawIndexedPrimitive), 3);
}

TEST_F(ModelTest, GetModelMeshOnlyForModelsWithAMesh) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    OtherModel other;
    EXPECT_EQ(GetModelMesh(ship), nullptr) << "the top level has no mesh";
    EXPECT_EQ(GetModelMesh(ship->Find("Tail")), nullptr);
    EXPECT_EQ(GetModelMesh(&other), nullptr);
    EXPECT_EQ(GetModelMesh(nullptr), nullptr);
    ASSERT_NE(GetModelMesh(ship->Find("Turret")), nullptr);
    EXPECT_EQ(GetModelMesh(ship->Find("Turret"))->GetName(), "Gun");
}

// --- Unshare and locking --------------------------------------------------------------------

TEST_F(ModelTest, UnshareGivesEveryIndexItsOwnVertex) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    // Both copies must be taken before Unshare, which replaces the mesh's buffers. Afterwards the
    // old geometry could no longer be read through the mesh.
    const std::vector<uint8_t> before = BufferBytes(hull->GetVertexBuffer());
    const std::vector<uint32_t> oldIndices = Indices(hull->GetIndexBuffer());

    ASSERT_EQ(hull->Unshare(), 1);
    // One vertex for each index: the seven vertices grow to nine, because file vertices 0 and 2
    // are each used by two faces of the second subset.
    EXPECT_EQ(hull->GetVertexCount(), 9u);
    EXPECT_EQ(hull->GetIndexCount(), 9u);
    EXPECT_EQ(hull->GetIndexSize(), 2u);
    EXPECT_EQ(hull->GetVertexSize(), 32u);
    EXPECT_EQ(hull->GetFVF(), gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfTex1);
    gfx::BufferDesc vd;
    hull->GetVertexBuffer()->GetDesc(&vd);
    EXPECT_EQ(vd.pool, gfx::Pool::Managed);
    EXPECT_EQ(vd.usage, 0u);

    const std::vector<uint8_t> after = BufferBytes(hull->GetVertexBuffer());
    const std::vector<uint32_t> newIndices = Indices(hull->GetIndexBuffer());
    ASSERT_EQ(newIndices.size(), 9u);
    // Index i now names vertex i, and vertex i must be a byte copy of the one that old index i
    // named. Together these mean that every triangle keeps its corners, normals and texture
    // coordinates.
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(newIndices[i], i);
        EXPECT_EQ(0, std::memcmp(&after[i * 32], &before[oldIndices[i] * 32], 32)) << "vertex " << i;
    }
    // The vertex range of a subset is widened to the whole mesh, since the old ranges no longer
    // describe where its vertices are. Subset 1 used vertices 3 to 6 and now uses 3 to 8.
    for (const CMeshSubset& s : hull->GetSubsets()) {
        EXPECT_EQ(s.vertexStart, 0u);
        EXPECT_EQ(s.vertexCount, 9u);
    }
    EXPECT_EQ(hull->GetSubsets()[1].faceStart, 1u) << "faces keep their places";

    Rec()->ClearCalls();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    hull->Draw(identity, D3DXCOLOR(1, 1, 1, 1));
    const auto draws = Rec()->CallsOf(gfx::CallKind::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].result, gfx::Result::Ok);
    // Subset 1 starts at face 1 and has two faces, so it draws indices 3 to 8, each equal to its
    // own position.
    EXPECT_EQ(draws[1].indices, (std::vector<uint32_t>{3, 4, 5, 6, 7, 8}));
}

TEST_F(ModelTest, UnshareOfACloneLeavesTheOriginalAsItWas) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    // These raw pointers take no reference. They stay good because the original mesh holds its
    // buffers through the whole test.
    gfx::VertexBuffer* vb = hull->GetVertexBuffer();
    gfx::IndexBuffer* ib = hull->GetIndexBuffer();
    const std::vector<uint8_t> vertices = BufferBytes(vb);
    const std::vector<uint32_t> indices = Indices(ib);

    IModel* copy = ship->Clone();
    CMesh* copyHull = GetModelMesh(copy->Find("Body"));
    ASSERT_EQ(copyHull->Unshare(), 1);
    EXPECT_NE(copyHull->GetVertexBuffer(), vb);
    EXPECT_NE(copyHull->GetIndexBuffer(), ib);
    // The copy gave up its share of both buffers when it moved to new ones, so the original is the
    // single holder again.
    EXPECT_EQ(Refs(vb), 1u);
    EXPECT_EQ(Refs(ib), 1u);
    EXPECT_EQ(BufferBytes(vb), vertices);
    EXPECT_EQ(Indices(ib), indices) << "the shared indices were not rewritten";
    EXPECT_EQ(hull->GetVertexCount(), 7u);
    // The ranges of the original's subsets are its own too; widening those of the copy must not
    // reach them.
    EXPECT_EQ(hull->GetSubsets()[1].vertexStart, 3u);

    Rec()->ClearCalls();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    hull->Draw(identity, D3DXCOLOR(1, 1, 1, 1));
    for (const auto& d : Rec()->CallsOf(gfx::CallKind::DrawIndexedPrimitive)) EXPECT_EQ(d.result, gfx::Result::Ok);
    manager_.Release(copy);
}

TEST_F(ModelTest, UnshareWidensIndicesThatNoLongerFitSixteenBits) {
    struct Case {
        int triangles;
        uint32_t indexSize;
    };
    // 21845 triangles give indices 0 .. 65534; 21846 give up to 65537.
    for (const Case c : {Case{21845, 2u}, Case{21846, 4u}}) {
        SCOPED_TRACE(c.triangles);
        dir_.Write("many.x", ManyTriangles(c.triangles));
        IModel* model = manager_.Load("many.x");
        ASSERT_NE(model, nullptr);
        CMesh* mesh = GetModelMesh(model);
        ASSERT_NE(mesh, nullptr);
        // Before unsharing, the mesh has just three vertices however many triangles there are, so
        // 16-bit indices are enough in both cases.
        EXPECT_EQ(mesh->GetIndexSize(), 2u);
        const std::vector<uint8_t> before = BufferBytes(mesh->GetVertexBuffer());
        const std::vector<uint32_t> oldIndices = Indices(mesh->GetIndexBuffer());

        ASSERT_EQ(mesh->Unshare(), 1);
        // 21845 * 3 = 65535 and 21846 * 3 = 65538, so the two cases lie on either side of what
        // 16-bit indices can name.
        const uint32_t n = static_cast<uint32_t>(c.triangles) * 3;
        EXPECT_EQ(mesh->GetIndexSize(), c.indexSize);
        EXPECT_EQ(mesh->GetIndexCount(), n);
        EXPECT_EQ(mesh->GetVertexCount(), n);
        gfx::BufferDesc id;
        mesh->GetIndexBuffer()->GetDesc(&id);
        EXPECT_EQ(id.format, c.indexSize == 2 ? gfx::Format::Index16 : gfx::Format::Index32);

        const std::vector<uint32_t> indices = Indices(mesh->GetIndexBuffer());
        const std::vector<uint8_t> after = BufferBytes(mesh->GetVertexBuffer());
        ASSERT_EQ(indices.size(), n);
        // Mismatches are counted and checked once, so a broken copy gives one failure instead of
        // tens of thousands.
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (indices[i] != i) ++wrong;
            if (std::memcmp(&after[i * 12], &before[oldIndices[i] * 12], 12) != 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);

        // The whole mesh draws from the new buffers.
        Rec()->ClearCalls();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        mesh->Draw(identity, D3DXCOLOR(1, 1, 1, 1));
        const auto draws = Rec()->CallsOf(gfx::CallKind::DrawIndexedPrimitive);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].result, gfx::Result::Ok);
        ASSERT_EQ(draws[0].indices.size(), n);
        // The last index is the largest one. Cut to 16 bits it would come back as 1 instead of
        // 65537 in the second case.
        EXPECT_EQ(draws[0].indices.back(), n - 1);
        // Needed within the loop: both rounds use the same file name, and if the first model were
        // still loaded, the next Load would return it by name instead of reading the new file.
        manager_.Release(model);
    }
}

TEST_F(ModelTest, UnshareFailsCleanlyWhenTheVerticesCannotBeLocked) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    gfx::VertexBuffer* vb = hull->GetVertexBuffer();
    gfx::IndexBuffer* ib = hull->GetIndexBuffer();

    void* data = nullptr;
    uint32_t fvf = 0, size = 0, count = 0;
    // Holds the lock on purpose. Everything up to UnlockVertices runs with the vertex buffer
    // locked.
    ASSERT_EQ(hull->LockVertices(&data, &fvf, &size, &count), 1);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(fvf, hull->GetFVF());
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(count, 7u);

    // A second lock fails and hands out nothing; so does Unshare, which changes nothing.
    void* again = &data;
    EXPECT_EQ(hull->LockVertices(&again, &fvf, &size, &count), 0);
    // The pointer was not null before the call, so this shows that a refused lock clears the
    // outputs and does not leave old values for the caller to use.
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(count, 0u);
    // Unshare has to lock the same buffer to read the vertices, and the lock held here makes that
    // fail before anything is replaced.
    EXPECT_EQ(hull->Unshare(), 0);
    EXPECT_EQ(hull->GetVertexBuffer(), vb);
    EXPECT_EQ(hull->GetIndexBuffer(), ib);
    EXPECT_EQ(hull->GetVertexCount(), 7u);
    EXPECT_EQ(hull->GetSubsets()[1].vertexStart, 3u);
    EXPECT_EQ(hull->UnlockVertices(), 1);
    // The earlier call released the lock, so a second unlock reports 0 instead of pretending to
    // succeed.
    EXPECT_EQ(hull->UnlockVertices(), 0) << "not locked any more";

    // The index buffer locked instead: the vertex lock taken first is given back.
    void* indices = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &indices, 0), gfx::Result::Ok);
    // Here the vertices can be locked but the indices cannot, so Unshare fails halfway and must
    // undo the step it has already taken.
    EXPECT_EQ(hull->Unshare(), 0);
    ib->Unlock();
    EXPECT_EQ(hull->LockVertices(&data, &fvf, &size, &count), 1) << "Unshare left no lock behind";
    hull->UnlockVertices();
    EXPECT_EQ(hull->Unshare(), 1);
}

TEST_F(ModelTest, UnshareRefusesAnIndexPastTheVertices) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    gfx::VertexBuffer* vb = hull->GetVertexBuffer();
    gfx::IndexBuffer* ib = hull->GetIndexBuffer();
    const std::vector<uint8_t> vertices = BufferBytes(vb);
    // The byte offsets below assume two bytes for an index, so the test stops here if the mesh was
    // built with wider ones.
    ASSERT_EQ(hull->GetIndexSize(), 2u);

    // Someone wrote an index far past the seven vertices into the buffer.
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), gfx::Result::Ok);
    uint16_t saved = 0;
    // Entry 4 is the middle corner of the second triangle, at byte 4 * 2 = 8. Its value is kept so
    // that it can be put back at the end.
    std::memcpy(&saved, static_cast<uint8_t*>(p) + 4 * 2, 2);
    const uint16_t far = 0xFFFF;
    std::memcpy(static_cast<uint8_t*>(p) + 4 * 2, &far, 2);
    ib->Unlock();

    Rec()->ClearCalls();
    // Vertex 65535 would begin at byte 65535 * 32, far beyond the 224 bytes of the buffer, so the
    // index has to be checked against the vertex count before the copy.
    EXPECT_EQ(hull->Unshare(), 0) << "no vertex is read from outside the buffer";
    EXPECT_EQ(hull->GetVertexBuffer(), vb);
    EXPECT_EQ(hull->GetIndexBuffer(), ib);
    // Still one reference each: the failed attempt neither dropped the mesh's buffers nor kept an
    // extra hold on them.
    EXPECT_EQ(Refs(vb), 1u);
    EXPECT_EQ(Refs(ib), 1u);
    EXPECT_EQ(BufferBytes(vb), vertices);
    EXPECT_EQ(hull->GetVertexCount(), 7u);
    EXPECT_EQ(hull->GetIndexCount(), 9u);
    EXPECT_EQ(hull->GetSubsets()[1].vertexStart, 3u);
    EXPECT_EQ(hull->GetSubsets()[1].vertexCount, 4u);
    EXPECT_EQ(Indices(ib)[4], 0xFFFFu) << "the old indices are left as they were";
    void* data = nullptr;
    // The format, size and count outputs are optional; passing null for them still gives the lock.
    EXPECT_EQ(hull->LockVertices(&data, nullptr, nullptr, nullptr), 1) << "no lock left behind";
    hull->UnlockVertices();

    // Mended, the same mesh unshares.
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), gfx::Result::Ok);
    std::memcpy(static_cast<uint8_t*>(p) + 4 * 2, &saved, 2);
    ib->Unlock();
    EXPECT_EQ(hull->Unshare(), 1);
    EXPECT_EQ(hull->GetVertexCount(), 9u);
}

TEST_F(ModelTest, AnEmptyMeshHasNothingToLockOrUnshare) {
    // A mesh that was never loaded has no buffers. Locking, unlocking, unsharing and both effects
    // must report 0 for it, and the effects must do the same for a null mesh.
    CMesh empty;
    void* data = nullptr;
    EXPECT_EQ(empty.LockVertices(&data, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(empty.UnlockVertices(), 0);
    EXPECT_EQ(empty.Unshare(), 0);
    EXPECT_EQ(InflateMesh(&empty, 1.0f), 0);
    EXPECT_EQ(ShatterMesh(&empty, 1.0f, 1.0f, 1), 0);
    EXPECT_EQ(InflateMesh(nullptr, 1.0f), 0);
    EXPECT_EQ(ShatterMesh(nullptr, 1.0f, 1.0f, 1), 0);
    Rec()->ClearCalls();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Drawing has no result to report, so the recorded calls are checked instead: nothing may
    // reach the device.
    empty.Draw(identity, D3DXCOLOR(1, 1, 1, 1));
    EXPECT_EQ(Rec()->Count(gfx::CallKind::DrawIndexedPrimitive), 0);
}

// --- Mesh effects ---------------------------------------------------------------------------

TEST_F(ModelTest, InflateMovesEveryVertexAlongItsNormal) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    const std::vector<uint8_t> before = BufferBytes(hull->GetVertexBuffer());
    // With an amount of 0.5, the tip at (2, 0.5, 0), whose normal is (0, 1, 0), goes to (2, 1, 0).
    ASSERT_EQ(InflateMesh(hull, 0.5f), 1);
    const std::vector<uint8_t> after = BufferBytes(hull->GetVertexBuffer());
    ASSERT_EQ(after.size(), before.size());
    for (uint32_t i = 0; i < 7; ++i) {
        const D3DXVECTOR3 p = Position(before.data(), 32, i);
        D3DXVECTOR3 n;
        // The normal follows the position, so it begins 12 bytes into the vertex.
        std::memcpy(&n.x, &before[i * 32 + 12], 12);
        EXPECT_EQ(Position(after.data(), 32, i), D3DXVECTOR3(p.x + 0.5f * n.x, p.y + 0.5f * n.y, p.z + 0.5f * n.z))
            << "vertex " << i;
        // The remaining 20 bytes are 12 of normal and 8 of texture coordinates. A vertex loop with
        // a wrong stride would damage them.
        EXPECT_EQ(0, std::memcmp(&after[i * 32 + 12], &before[i * 32 + 12], 20)) << "normal and texel kept";
    }
    // Both normals of the file are used.
    EXPECT_EQ(Position(after.data(), 32, 1), D3DXVECTOR3(2, 1.0f, 0)) << "the tip, normal +y";

    // A mesh without normals is left as it is.
    CMesh* gun = GetModelMesh(ship->Find("Turret"));
    const std::vector<uint8_t> gunBefore = BufferBytes(gun->GetVertexBuffer());
    // Having no normals counts as success with nothing to do, not as a failure. The gun's vertices
    // are 12 bytes long, so reading a normal at byte 12 would take the next vertex's position.
    EXPECT_EQ(InflateMesh(gun, 3.0f), 1);
    EXPECT_EQ(BufferBytes(gun->GetVertexBuffer()), gunBefore);
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d(a.x - b.x, a.y - b.y, a.z - b.z);
    return D3DXVec3Length(&d);
}

// The mean of three corners, which is the point a shattered triangle turns about.
D3DXVECTOR3 Centroid(const D3DXVECTOR3* p) {
    return D3DXVECTOR3((p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3, (p[0].z + p[1].z + p[2].z) / 3);
}

// Rodrigues' rotation of v about the unit axis k by angle a.
D3DXVECTOR3 Rotate(const D3DXVECTOR3& v, const D3DXVECTOR3& k, float a) {
    // k must have length 1, or the result is scaled. As a check: turning (1, 0, 0) a quarter turn
    // about (0, 0, 1) makes the cosine 0 and the sine 1, which leaves the cross product, (0, 1,
    // 0).
    D3DXVECTOR3 kxv;
    D3DXVec3Cross(&kxv, &k, &v);
    const float kv = D3DXVec3Dot(&k, &v), c = std::cos(a), s = std::sin(a);
    return D3DXVECTOR3(v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
                       v.z * c + kxv.z * s + k.z * kv * (1 - c));
}

TEST_F(ModelTest, ShatterMovesEachTriangleRigidlyAndLeavesAPartialOneAlone) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    // The hull is not unshared: 7 vertices, two whole triangles and one vertex left over, which
    // must be neither moved nor used to read past the buffer.
    CMesh* hull = Hull(ship);
    const std::vector<uint8_t> before = BufferBytes(hull->GetVertexBuffer());
    const float distance = 2.0f, angle = 0.75f;
    const int seed = 1234;
    ASSERT_EQ(ShatterMesh(hull, distance, angle, seed), 1);
    const std::vector<uint8_t> after = BufferBytes(hull->GetVertexBuffer());

    // Seeding again replays the numbers that ShatterMesh drew, so the test can work out each
    // triangle's axis and direction by itself. It is done once before the loop, because all
    // triangles draw from one sequence; no other call to rand may come in between.
    std::srand(seed);
    for (uint32_t t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        D3DXVECTOR3 p[3], q[3];
        for (uint32_t k = 0; k < 3; ++k) {
            // A piece is three vertices in a row in the buffer, not a face of the index buffer.
            // The two agree after Unshare; here the pieces are vertices 0 to 2 and 3 to 5, and
            // vertex 6 is left over.
            p[k] = Position(before.data(), 32, t * 3 + k);
            q[k] = Position(after.data(), 32, t * 3 + k);
        }
        // Rigid: the sides keep their lengths, and the centre moves by exactly the distance.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(Distance(q[k], q[(k + 1) % 3]), Distance(p[k], p[(k + 1) % 3]), 1e-4f);
        const D3DXVECTOR3 c = Centroid(p);
        // Turning a triangle about its own centroid leaves the centroid in place, so all of its
        // movement comes from the push, whose direction has length 1.
        EXPECT_NEAR(Distance(Centroid(q), c), distance, 1e-4f);

        // The axis is drawn before the direction, each x, y, z in turn.
        D3DXVECTOR3 axis, dir;
        // Each draw lies between -1000 and 999; a value of 2345, for example, gives 345 - 1000 =
        // -655. The six draws are separate statements because the order in which function
        // arguments are evaluated is not fixed, and another order would give another axis and
        // direction.
        axis.x = static_cast<float>(std::rand() % 2000 - 1000);
        axis.y = static_cast<float>(std::rand() % 2000 - 1000);
        axis.z = static_cast<float>(std::rand() % 2000 - 1000);
        dir.x = static_cast<float>(std::rand() % 2000 - 1000);
        dir.y = static_cast<float>(std::rand() % 2000 - 1000);
        dir.z = static_cast<float>(std::rand() % 2000 - 1000);
        // Both vectors are brought to length 1: the axis because the rotation formula needs it,
        // the direction so that the push is exactly the given distance.
        D3DXVec3Normalize(&axis, &axis);
        D3DXVec3Normalize(&dir, &dir);
        for (int k = 0; k < 3; ++k) {
            // The corner is taken relative to the centroid and rotated, then below moved back to
            // the centroid and pushed along the direction.
            const D3DXVECTOR3 r = Rotate(D3DXVECTOR3(p[k].x - c.x, p[k].y - c.y, p[k].z - c.z), axis, angle);
            const D3DXVECTOR3 e(c.x + r.x + distance * dir.x, c.y + r.y + distance * dir.y,
                                c.z + r.z + distance * dir.z);
            EXPECT_NEAR(Distance(q[k], e), 0.0f, 1e-4f) << "corner " << k;
        }
        // Only positions change.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(0, std::memcmp(&after[(t * 3 + k) * 32 + 12], &before[(t * 3 + k) * 32 + 12], 20));
    }
    EXPECT_EQ(0, std::memcmp(&after[6 * 32], &before[6 * 32], 32)) << "the vertex after the last triangle";

    // The same seed repeats the same pieces.
    IModel* copy = manager_.Load("models/ship.x");
    // The other spelling of the path gives a separately loaded model with its own, still intact
    // vertices. A clone would share the vertex buffer that has just been shattered.
    CMesh* other = GetModelMesh(copy->Find("Body"));
    ASSERT_EQ(ShatterMesh(other, distance, angle, seed), 1);
    EXPECT_EQ(BufferBytes(other->GetVertexBuffer()), after);
    manager_.Release(copy);
}

TEST_F(ModelTest, ShatterOfAnUnsharedMeshWithoutMovementKeepsItsShape) {
    CModel* ship = LoadShip();
    ASSERT_NE(ship, nullptr);
    CMesh* hull = Hull(ship);
    // Unsharing gives nine vertices, which is three whole triangles, so here no vertex is left
    // over.
    ASSERT_EQ(hull->Unshare(), 1);
    const std::vector<uint8_t> before = BufferBytes(hull->GetVertexBuffer());
    ASSERT_EQ(ShatterMesh(hull, 0.0f, 0.0f, 7), 1);
    const std::vector<uint8_t> after = BufferBytes(hull->GetVertexBuffer());
    // A tolerance and not a byte comparison: even with no angle and no distance, each corner may
    // pass through the subtraction and addition of the centroid, which can round.
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_NEAR(Distance(Position(after.data(), 32, i), Position(before.data(), 32, i)), 0.0f, 1e-5f);
}

// --- Damaged files --------------------------------------------------------------------------

const char kTriangle[] = "Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";

struct DamagedCase {
    const char* what;
    std::string bytes;
};

TEST_F(ModelTest, DamagedAndBinaryFilesAreRefused) {
    std::string deep;
    // The eighty frames are all closed again and are otherwise correct, so the depth of nesting is
    // the one reason left to refuse the file.
    for (int i = 0; i < 80; ++i) deep += "Frame F" + std::to_string(i) + " {\n";
    for (int i = 0; i < 80; ++i) deep += "}\n";
    const std::string ship(kShip, sizeof kShip - 1);
    std::string binary = "xof 0303bin 0032";
    // A fixed pattern of bytes after a binary header. The product is cut to eight bits, so zeros
    // and control characters occur, and each run gets the same bytes.
    for (int i = 0; i < 64; ++i) binary.push_back(static_cast<char>(i * 37));

    // Each entry departs from a good file in one respect, and its text names that fault if the
    // case fails. The bad counts go both ways: more announced than written, and a vertex count of
    // 4294967295, the largest 32-bit value, which must not be believed when memory is reserved or
    // sizes are multiplied.
    const DamagedCase cases[] = {
        {"empty file", ""},
        {"header cut short", "xof 0303tx"},
        {"binary file", binary},
        {"compressed file", std::string("xof 0303tzip0032") + std::string("\x01\x02\x03\x04\x05\x06", 6)},
        {"not a model file", "MZ this is something else entirely"},
        {"unknown version", "xof 0999txt 0032\nFrame A { }\n"},
        {"matrix of 12 numbers at the top", File("FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0;; }\n")},
        {"matrix of 12 numbers in a frame",
         File("Frame A { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0;; } }\n")},
        {"empty matrix in a nested frame", File("Frame A { Frame B { FrameTransformMatrix { } } }\n")},
        {"index past the vertices", File("Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }\n")},
        {"more faces announced than written", File("Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;; }\n")},
        {"more vertices announced than written", File("Mesh T { 4; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n")},
        {"face with two corners", File("Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }\n")},
        {"mesh with no faces", File("Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }\n")},
        {"huge vertex count", File("Mesh T { 4294967295; 0;0;0;; 1; 3;0,0,0;; }\n")},
        {"material index past the list",
         File("Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 5;; Material { "
              "1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n")},
        {"damaged mesh deep in the tree after a good one",
         File(std::string("Frame A { ") + kTriangle + " Frame B { Frame C { Mesh U { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; } } } }\n")},
        {"unclosed frame", File("Frame A { Frame B { }\n")},
        {"stray closing brace", File("Frame A { } }\n")},
        {"nesting too deep", File(deep)},
        {"ship cut in the middle of the hull", ship.substr(0, ship.find("MeshNormals") + 20)},
        {"ship with a NUL byte in a number", [&] {
             std::string s = ship;
             // The first "10.0" in the text is the x offset in Body's matrix. Its leading digit
             // becomes a zero byte in the middle of the file, which a parser working on
             // zero-terminated text would take for the end.
             s[s.find("10.0")] = '\0';
             return s;
         }()},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Written as raw bytes, so zeros and control characters reach the file unchanged. Every
        // case uses the same name, so a failed load must leave no entry that would answer the next
        // one.
        dir_.Write("bad.x", std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(manager_.Load("bad.x"), nullptr);
        EXPECT_EQ(manager_.GetModelCount(), 0);
        EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
        // The file has to be closed however early the load gave up.
        EXPECT_EQ(GetFileManager()->GetOpenCount(), 0);
    }
    EXPECT_EQ(manager_.Load("no such file.x"), nullptr);
    // A file that does not exist and an empty name are refused in the same way and leave no model
    // behind.
    EXPECT_EQ(manager_.Load(""), nullptr);
    EXPECT_EQ(manager_.GetModelCount(), 0);
}

TEST_F(ModelTest, AFailedLoadAfterTexturesWereTakenGivesThemBack) {
    // The textured mesh is built before the damaged frame that ends the load.
    const std::string ship(kShip, sizeof kShip - 1);
    // The damaged frame is added after the complete ship, so Hull and its material have been read
    // by then. The file lies in the root, where a hull.bmp exists; without one, the missing
    // texture would be tolerated and there would be nothing to give back.
    dir_.Write("broken.x", ship + "Frame Last { FrameTransformMatrix { 1,0,0;; } }\n");
    EXPECT_EQ(manager_.Load("broken.x"), nullptr);
    EXPECT_EQ(GetTextureManager()->GetTextureCount(), 0);
    // The manager's count could be zero while a device texture was still alive, so the backend is
    // asked as well.
    EXPECT_EQ(Rec()->LiveTextures(), 0);
}

TEST_F(ModelTest, EveryCutOfAGoodFileLoadsOrFailsCleanly) {
    const std::string ship(kShip, sizeof kShip - 1);
    int loaded = 0;
    // Every length from the empty file to the complete one is tried, so the text breaks off inside
    // each number, name, string and block at least once.
    for (size_t n = 0; n <= ship.size(); ++n) {
        dir_.Write("cut.x", std::vector<unsigned char>(ship.begin(), ship.begin() + static_cast<long>(n)));
        IModel* m = manager_.Load("cut.x");
        // Either outcome is accepted for a given length. A model that does load must be valid, and
        // it is released so that the next round reads the new file and does not get this one back
        // by name.
        if (m) {
            ++loaded;
            EXPECT_EQ(m->IsValid(), 1) << n;
            EXPECT_EQ(m->GetName(), "cut.x");
            manager_.Release(m);
        }
        // A fatal check, so the test stops at the first length that leaves something behind and
        // does not repeat the same failure for all the longer ones.
        ASSERT_EQ(manager_.GetModelCount(), 0) << n;
        ASSERT_EQ(GetTextureManager()->GetTextureCount(), 0) << n;
    }
    // A cut between top-level objects is a whole file of fewer objects; the full file is one too.
    EXPECT_GE(loaded, 1);
    dir_.Write("cut.x", ship);
    IModel* whole = manager_.Load("cut.x");
    ASSERT_NE(whole, nullptr);
    // Tail is the last object in the file, so finding it shows that the whole text was read.
    EXPECT_NE(whole->Find("Tail"), nullptr);
}

} // namespace
