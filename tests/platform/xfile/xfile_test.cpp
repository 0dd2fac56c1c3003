/*
 * Tests a reader for the text form of X files and the builder that turns a parsed mesh into vertex
 * and index data. Text goes into a Document, which keeps the known objects as a tree with binary
 * records, names and references. BuildMesh takes one mesh object from that tree, gathers its
 * normals, texture coordinates, colours and materials, and fills a MeshData sorted by material.
 * The first tests share one parsed scene, the later ones use short texts of their own. Failure is
 * tested as closely as success: a refused file leaves an empty document and a refused mesh an
 * empty result.
 */
#include "platform/xfile/xfile.h"

#include "platform/gfx/gfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using plat::xfile::AttributeRange;
using plat::xfile::BuildMesh;
using plat::xfile::Document;
using plat::xfile::MeshData;
using plat::xfile::Object;
using plat::xfile::Template;

// A frame hierarchy with a two-material mesh, a top-level material used by reference, a template
// declaration, an unknown object, comments of both kinds and a reference child between frames.
const char kFixture[] = R"(xof 0303txt 0032
// A small scene.
# Comments run to the end of the line.
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}

Header {
 1;
 0;
 1;
}

Material RedMat {
 1.000000;0.000000;0.000000;1.000000;;
 10.0;
 0.5;0.5;0.5;;
 0.0;0.0;0.0;;
}

Frame Root {
  FrameTransformMatrix {
    1.0,0.0,0.0,0.0,
    0.0,1.0,0.0,0.0,
    0.0,0.0,1.0,0.0,
    1.5,-2.0,3.25,1.0;;
  }
  Frame Child {
    FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }  // uniform scale
    Mesh Quads {
      6;
      0.0;0.0;0.0;,
      1.0;0.0;0.0;,
      1.0;1.0;0.0;,
      0.0;1.0;0.0;,
      2.0;0.0;0.0;,
      2.0;1.0;0.0;;
      2;
      4;0,1,2,3;,
      4;1,4,5,2;;
      MeshNormals {
        2;
        0.0;0.0;-1.0;,
        0.0;0.0;1.0;;
        2;
        4;0,0,0,0;,
        4;0,1,0,0;;
      }
      MeshTextureCoords {
        6;
        0.0;1.0;,
        0.5;1.0;,
        0.5;0.0;,
        0.0;0.0;,
        1.0;1.0;,
        1.0;0.0;;
      }
      MeshVertexColors {
        2;
        1;1.0;0.0;0.0;1.0;;,
        4;0.0;0.0;1.0;0.5;;;
      }
      MeshMaterialList {
        2;
        2;
        1,
        0;;
        { RedMat }
        Material Textured {
          1.0;1.0;1.0;0.5;;
          0.0;
          0.0;0.0;0.0;;
          0.25;0.25;0.25;;
          TextureFilename {
            "tex\wood.bmp";
          }
        }
      }
      VertexDuplicationIndices { 6; 6; 0,1,2,3,4,5;; }
    }
  }
  { Elsewhere }
  Frame AfterRef {
  }
}

Frame Elsewhere {
}
)";

// The array's closing NUL is left out, since the parser refuses a NUL byte in the text.
std::string FixtureText() { return std::string(kFixture, sizeof kFixture - 1); }

// Parses a copy of exactly `text.size()` bytes on the heap, so that a read past the end is caught.
int ParseExact(Document* doc, const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    return doc->Parse(bytes.data(), bytes.size());
}

std::vector<float> Floats(const Object& obj) {
    // A size that is not a multiple of 4 is rounded down, so the copy stays inside the object's
    // data. An object without data gives an empty vector and its pointer is not used.
    std::vector<float> v(obj.Size() / 4);
    if (!v.empty()) std::memcpy(v.data(), obj.Data(), v.size() * 4);
    return v;
}

class XFileFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, ParseExact(&doc_, FixtureText())); }

    // Indexes follow file order. At the top level RedMat is 0, Root 1 and Elsewhere 2; the skipped
    // template and Header take no index. In Root the matrix is 0, Child 1, the reference 2 and
    // AfterRef 3, and in Child the matrix comes before the mesh.
    const Object& Root() const { return *doc_.GetObject(1); }
    const Object& ChildFrame() const { return *Root().Child(1); }
    const Object& Mesh() const { return *ChildFrame().Child(1); }

    // Owns the objects that the accessors above return references to.
    Document doc_;
};

TEST_F(XFileFixture, EnumeratesKnownObjectsInFileOrderWithNamesAndSizes) {
    // The template declaration and the unknown Header are skipped.
    ASSERT_EQ(3u, doc_.ObjectCount());
    EXPECT_EQ(nullptr, doc_.GetObject(3));

    struct Expect {
        const Object* obj;
        Template type;
        const char* name;
        std::size_t size;
        std::size_t children;
    };
    // Normals, texture coordinates and colours are children 0 to 2, which makes the material list
    // number 3.
    const Object& list = *Mesh().Child(3);
    // The sizes are those of the binary records. A material is 11 floats, so 44 bytes; a matrix is
    // 16 floats, so 64; an indexed colour is a 4-byte index and four floats, so 20. The mesh has 4
    // + 72 + 4 + 40 = 120 bytes. A string takes the size of a pointer, which differs between
    // 32-bit and 64-bit builds.
    const Expect cases[] = {
        {doc_.GetObject(0), Template::Material, "RedMat", 44, 0},
        {&Root(), Template::Frame, "Root", 0, 4},
        {Root().Child(0), Template::FrameTransformMatrix, "", 64, 0},
        {&ChildFrame(), Template::Frame, "Child", 0, 2},
        {ChildFrame().Child(0), Template::FrameTransformMatrix, "", 64, 0},
        // The unknown VertexDuplicationIndices child is dropped.
        {&Mesh(), Template::Mesh, "Quads", 4 + 6 * 12 + 4 + 2 * (4 + 4 * 4), 4},
        {Mesh().Child(0), Template::MeshNormals, "", 4 + 2 * 12 + 4 + 2 * (4 + 4 * 4), 0},
        {Mesh().Child(1), Template::MeshTextureCoords, "", 4 + 6 * 8, 0},
        {Mesh().Child(2), Template::MeshVertexColors, "", 4 + 2 * 20, 0},
        {&list, Template::MeshMaterialList, "", 4 + 4 + 2 * 4, 2},
        {list.Child(1), Template::Material, "Textured", 44, 1},
        {list.Child(1)->Child(0), Template::TextureFilename, "", sizeof(const char*), 0},
        {Root().Child(3), Template::Frame, "AfterRef", 0, 0},
        {doc_.GetObject(2), Template::Frame, "Elsewhere", 0, 0},
    };
    for (const Expect& e : cases) {
        ASSERT_NE(nullptr, e.obj) << e.name;
        SCOPED_TRACE(std::string(plat::xfile::TemplateName(e.type)) + " " + e.name);
        EXPECT_TRUE(e.obj->IsData());
        EXPECT_EQ(e.type, e.obj->Type());
        EXPECT_EQ(e.name, e.obj->Name());
        EXPECT_EQ(e.size, e.obj->Size());
        EXPECT_EQ(e.children, e.obj->ChildCount());
    }
    EXPECT_STREQ("MeshMaterialList", list.TypeName());
}

TEST_F(XFileFixture, DataHoldsTheBinaryRecords) {
    const std::vector<float> m = Floats(*Root().Child(0));
    // The matrix is kept row by row as in the file, so the offsets 1.5, -2 and 3.25 stand in the
    // last row.
    const std::vector<float> expect = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2.0f, 3.25f, 1};
    EXPECT_EQ(expect, m);
    // Element 10 is row 2, column 2, the z scale.
    EXPECT_EQ(2.0f, Floats(*ChildFrame().Child(0))[10]);

    // Mesh: vertex count, vectors, face count, then each face as its corner count and corners.
    std::vector<std::uint32_t> words(Mesh().Size() / 4);
    std::memcpy(words.data(), Mesh().Data(), Mesh().Size());
    EXPECT_EQ(6u, words[0]);
    float x = 0;
    // Word 0 is the vertex count and each vertex takes three words, so the x of vertex 4 is at 1 +
    // 4 * 3 = 13.
    std::memcpy(&x, &words[1 + 4 * 3], 4);
    EXPECT_EQ(2.0f, x);
    // One count and 6 * 3 vertex words come first, so the face part starts at word 19. It holds
    // the face count 2 and then twice a corner count of 4 with its four indexes.
    const std::vector<std::uint32_t> faces(words.begin() + 19, words.end());
    EXPECT_EQ((std::vector<std::uint32_t>{2, 4, 0, 1, 2, 3, 4, 1, 4, 5, 2}), faces);

    // Material: face colour, power, specular, emissive.
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1, 10, 0.5f, 0.5f, 0.5f, 0, 0, 0}), Floats(*doc_.GetObject(0)));

    // A STRING member is a pointer to the text, which is also reachable directly.
    const Object& tex = *Mesh().Child(3)->Child(1)->Child(0);
    const char* p = nullptr;
    // The record holds the pointer's own bytes, so it is copied out with memcpy and not read
    // through a cast, which would depend on the alignment of the data.
    std::memcpy(&p, tex.Data(), sizeof p);
    EXPECT_STREQ("tex\\wood.bmp", p);
    ASSERT_EQ(1u, tex.StringCount());
    // Compares addresses, not text: the record and String(0) must lead to the same characters.
    EXPECT_EQ(p, tex.String(0));
    EXPECT_EQ(nullptr, tex.String(1));
}

TEST_F(XFileFixture, ReferencesAreChildrenThatResolveByName) {
    // The reference keeps its place among the real children, so its position in the file is not
    // lost.
    const Object& ref = *Root().Child(2);
    EXPECT_TRUE(ref.IsReference());
    EXPECT_FALSE(ref.IsData());
    EXPECT_EQ("Elsewhere", ref.Name());
    // Resolved even though the object comes later in the file.
    EXPECT_EQ(doc_.GetObject(2), ref.Target());
    // A resolved reference reports its target's type but has no data of its own. Code that needs
    // the data must go through Target().
    EXPECT_EQ(Template::Frame, ref.Type());
    EXPECT_EQ(0u, ref.Size());

    const Object& matRef = *Mesh().Child(3)->Child(0);
    EXPECT_TRUE(matRef.IsReference());
    EXPECT_EQ(doc_.GetObject(0), matRef.Target());
    EXPECT_EQ(Template::Material, matRef.Type());

    // The search also finds nested objects: Quads lies two frames down.
    EXPECT_EQ(&Mesh(), doc_.Find("Quads"));
    EXPECT_EQ(doc_.GetObject(2), doc_.Find("Elsewhere"));
    EXPECT_EQ(nullptr, doc_.Find("Nowhere"));
    // Many objects have no name, and an empty search text must not match one of them.
    EXPECT_EQ(nullptr, doc_.Find(""));
}

TEST_F(XFileFixture, BuildsTheMeshSortedByMaterialWithFans) {
    MeshData mesh;
    ASSERT_EQ(1, BuildMesh(Mesh(), &mesh));
    EXPECT_EQ("Quads", mesh.name);
    using namespace plat::xfile;
    EXPECT_EQ(kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfTex1, mesh.fvf);
    // 12 bytes of position, 12 of normal, 4 of colour and 8 of texture coordinates.
    EXPECT_EQ(36u, mesh.vertexSize);

    // The second quad (material 0) comes first. The two file vertices the quads share become one
    // vertex in each material, so there are eight.
    ASSERT_EQ(8u, mesh.vertexCount);
    ASSERT_EQ(8u * 36u, mesh.vertices.size());
    EXPECT_EQ(2u, mesh.indexSize);
    // Each quad is split into two triangles, so there are 2 * 2 * 3 indexes.
    ASSERT_EQ(12u, mesh.indexCount);
    std::vector<std::uint32_t> idx;
    for (std::size_t i = 0; i < mesh.indexCount; ++i) idx.push_back(mesh.Index(i));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), idx);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 1, 1}), mesh.attributes);

    ASSERT_EQ(2u, mesh.attributeTable.size());
    const AttributeRange& a = mesh.attributeTable[0];
    const AttributeRange& b = mesh.attributeTable[1];
    // The values are material, first triangle, triangle count, first vertex and vertex count.
    // Material 0 has triangles 0 and 1 on vertices 0 to 3, and material 1 follows with triangles 2
    // and 3 on vertices 4 to 7.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 2, 0, 4}),
              (std::vector<std::uint32_t>{a.attribId, a.faceStart, a.faceCount, a.vertexStart, a.vertexCount}));
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 2, 4, 4}),
              (std::vector<std::uint32_t>{b.attribId, b.faceStart, b.faceCount, b.vertexStart, b.vertexCount}));

    // Vertex 1 is file vertex 4: position, its own normal, blue at half alpha, texture (1, 1).
    struct Vertex {
        float pos[3], normal[3];
        std::uint32_t color;
        float uv[2];
    };
    // The struct is laid over the raw vertex bytes, so padding between its fields would shift what
    // the checks read.
    static_assert(sizeof(Vertex) == 36);
    std::vector<Vertex> v(8);
    std::memcpy(v.data(), mesh.vertices.data(), mesh.vertices.size());
    EXPECT_EQ((std::vector<float>{2, 0, 0, 0, 0, 1, 1, 1}),
              (std::vector<float>{v[1].pos[0], v[1].pos[1], v[1].pos[2], v[1].normal[0], v[1].normal[1],
                                  v[1].normal[2], v[1].uv[0], v[1].uv[1]}));
    // The colour is packed as alpha, red, green, blue from the top byte down. An alpha of 0.5
    // gives 127.5 of 255, which is rounded up to 0x80.
    EXPECT_EQ(0x800000FFu, v[1].color);
    // Vertex 0 is file vertex 1 (red); vertex 3 is file vertex 2, which has no colour: white.
    EXPECT_EQ(0xFFFF0000u, v[0].color);
    EXPECT_EQ(0.5f, v[0].uv[0]);
    // The second quad's normal indexes are 0, 1, 0, 0. Its first corner takes normal 0, which
    // points to -1, and its second corner takes normal 1, which is why the vertex checked before
    // has +1.
    EXPECT_EQ(-1.0f, v[0].normal[2]);
    EXPECT_EQ(0xFFFFFFFFu, v[3].color);
    EXPECT_EQ(1.0f, v[3].pos[1]);
    // Vertex 5 is file vertex 1 again, now in material 1.
    EXPECT_EQ(1.0f, v[5].pos[0]);
    EXPECT_EQ(0xFFFF0000u, v[5].color);

    ASSERT_EQ(2u, mesh.materials.size());
    // Material 0 comes through the reference to RedMat and material 1 from the object written
    // inside the list; the builder treats both alike.
    EXPECT_EQ(1.0f, mesh.materials[0].diffuse.r);
    EXPECT_EQ(0.0f, mesh.materials[0].diffuse.g);
    EXPECT_EQ(10.0f, mesh.materials[0].power);
    EXPECT_EQ(0.5f, mesh.materials[0].specular.b);
    // The file gives specular colours as three numbers, so the alpha of 1 is filled in by the
    // builder.
    EXPECT_EQ(1.0f, mesh.materials[0].specular.a);
    EXPECT_EQ("", mesh.materials[0].texture);
    EXPECT_EQ(0.5f, mesh.materials[1].diffuse.a);
    EXPECT_EQ(0.25f, mesh.materials[1].emissive.g);
    EXPECT_EQ("tex\\wood.bmp", mesh.materials[1].texture);
}

TEST_F(XFileFixture, BuilderRefusesWhatIsNotAMesh) {
    MeshData mesh;
    // A leftover value from earlier use. It must be gone after the refused build, so that a caller
    // cannot take old counts for a result.
    mesh.vertexCount = 99;
    EXPECT_EQ(0, BuildMesh(Root(), &mesh));
    EXPECT_EQ(0u, mesh.vertexCount);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_EQ(0, BuildMesh(*Root().Child(2), &mesh));  // a reference
    EXPECT_EQ(0, BuildMesh(Mesh(), nullptr));
}

// ---------------------------------------------------------------------------------------------

std::string File(const std::string& body) { return "xof 0302txt 0032\n" + body; }

TEST(XFileParse, AcceptsBothTextVersionsAndAnEmptyFile) {
    Document doc;
    // The text is the 16-byte header and nothing else, not even a line end. That is a valid file
    // without objects.
    EXPECT_EQ(1, ParseExact(&doc, "xof 0302txt 0032"));
    EXPECT_EQ(0u, doc.ObjectCount());
    EXPECT_EQ(1, ParseExact(&doc, "xof 0303txt 0032\r\nFrame A {}\r\n"));
    EXPECT_EQ(1u, doc.ObjectCount());
}

TEST(XFileParse, SeparatorsAndNumberFormsAreLoose) {
    // Values separated by commas, semicolons, both or only blanks; signs and exponents.
    Document doc;
    // The first line holds eight values: .5 reads as 0.5, -.25 as -0.25, 1e2 as 100 and 2.5E-1 as
    // 0.25. With the eight of the second line the matrix has its 16.
    ASSERT_EQ(1, ParseExact(&doc, File("FrameTransformMatrix M {\n"
                                       " 1 +2 -3, 4.5; .5;, -.25 1e2 2.5E-1\n"
                                       " 9,10,11,12,13,14,15,16;;\n}")));
    ASSERT_EQ(1u, doc.ObjectCount());
    EXPECT_EQ((std::vector<float>{1, 2, -3, 4.5f, 0.5f, -0.25f, 100, 0.25f, 9, 10, 11, 12, 13, 14, 15, 16}),
              Floats(*doc.GetObject(0)));
}

TEST(XFileParse, ShortMatrixKeepsItsTrueSize) {
    // Twelve numbers: the caller sees 48 bytes and can refuse to take a 64-byte matrix from it.
    Document doc;
    ASSERT_EQ(1, ParseExact(&doc, File("Frame F { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0;; } }")));
    const Object& m = *doc.GetObject(0)->Child(0);
    EXPECT_EQ(Template::FrameTransformMatrix, m.Type());
    EXPECT_EQ(48u, m.Size());
    // Parsing again with the same document replaces what it held, so object 0 is now the empty
    // matrix.
    ASSERT_EQ(1, ParseExact(&doc, File("FrameTransformMatrix {}")));
    EXPECT_EQ(0u, doc.GetObject(0)->Size());
}

TEST(XFileParse, ReferencesByIdentifierAndUnresolvedReferences) {
    Document doc;
    // Frame A carries an identifier, and B refers to it once by that identifier and once by name.
    // In the third reference the name decides, so the text in angle brackets beside it does not
    // have to match.
    ASSERT_EQ(1, ParseExact(&doc, File("Frame A { <11111111-2222-3333-4444-555555555555> }\n"
                                       "Frame B { { <11111111-2222-3333-4444-555555555555> } { Missing } "
                                       "{ A <ignored> } }")));
    const Object& a = *doc.GetObject(0);
    const Object& b = *doc.GetObject(1);
    EXPECT_EQ("11111111-2222-3333-4444-555555555555", a.Guid());
    ASSERT_EQ(3u, b.ChildCount());
    EXPECT_EQ(&a, b.Child(0)->Target());
    EXPECT_TRUE(b.Child(1)->IsReference());
    // A reference to a missing name does not make the parse fail. The target is null, so callers
    // have to check it before use.
    EXPECT_EQ(nullptr, b.Child(1)->Target());
    EXPECT_EQ(&a, b.Child(2)->Target());
}

TEST(XFileParse, UnknownObjectsAreSkippedWhateverTheyHold) {
    // Braces inside strings and comments do not count; nesting of skipped blocks has no limit.
    std::string deep;
    // A skipper that called itself for each level would use stack in step with the file's nesting.
    // At 20000 levels it has to count braces instead.
    for (int i = 0; i < 20000; ++i) deep += "Inner {";
    for (int i = 0; i < 20000; ++i) deep += "}";
    Document doc;
    ASSERT_EQ(1, ParseExact(&doc, File("Unknown U { \"}\" 1; 2 // }\n { Ref } " + deep + " }\n"
                                       "Frame Kept { Unknown2 { } Frame Inner { } }")));
    // Unknown objects disappear at the top level and inside a known frame, while the known ones
    // around them stay and keep their order.
    ASSERT_EQ(1u, doc.ObjectCount());
    EXPECT_EQ("Kept", doc.GetObject(0)->Name());
    ASSERT_EQ(1u, doc.GetObject(0)->ChildCount());
    EXPECT_EQ("Inner", doc.GetObject(0)->Child(0)->Name());
}

TEST(XFileParse, NestingUpToTheLimitIsRead) {
    std::string text;
    for (int i = 0; i < plat::xfile::kMaxDepth; ++i) text += "Frame {";
    for (int i = 0; i < plat::xfile::kMaxDepth; ++i) text += "}";
    Document doc;
    ASSERT_EQ(1, ParseExact(&doc, File(text)));
    const Object* o = doc.GetObject(0);
    int depth = 0;
    // Walks down the first children and counts the levels, so a parser that dropped the innermost
    // frames without an error would be noticed.
    while (o) {
        ++depth;
        o = o->Child(0);
    }
    EXPECT_EQ(plat::xfile::kMaxDepth, depth);
    // One frame more around the same text goes over the limit, and the whole file is refused
    // rather than cut off at that depth.
    EXPECT_EQ(0, ParseExact(&doc, File("Frame {" + text + "}")));
}

// Every one of these is refused, and leaves the document empty.
TEST(XFileParse, RefusesDamagedBinaryAndCompressedFiles) {
    // The lambda is called on the spot to fill the constant. A parser that recursed without a
    // limit could run out of stack on this text before it could return 0.
    const std::string deepFrames = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "Frame{";
        return s;
    }();
    // The s suffix keeps the NUL bytes in the literal; as a plain C string it would end after its
    // first byte.
    const std::string binary = std::string("xof 0302bin 0032") + "\x1f\x00\x01\x00"s + "Frame" + std::string(2, '\0');
    struct Case {
        const char* what;
        std::string text;
    };
    // Rows with a count beyond the text want the count weighed against what is left before memory
    // is reserved: 4000000000 vertices of 12 bytes would be 48 billion bytes. The count 4294967296
    // is 2 to the power 32, one more than 32 bits can hold. The two NUL rows use the s suffix so
    // that the text goes on behind the NUL.
    const Case cases[] = {
        {"empty", ""},
        {"short header", "xof 0302txt"},
        {"wrong magic", "xog 0302txt 0032"},
        {"binary", binary},
        {"tzip", "xof 0303tzip0032 compressed"},
        {"bzip", "xof 0303bzip0032 compressed"},
        {"64-bit floats", "xof 0302txt 0064\nFrame A {}"},
        {"old version", "xof 0201txt 0032\nFrame A {}"},
        {"missing closing brace", File("Frame A { Frame B { }")},
        {"missing opening brace", File("Frame A }")},
        {"extra closing brace", File("Frame A { } }")},
        {"name without object", File("Frame")},
        {"two names", File("Frame A B { }")},
        {"top-level reference", File("{ A }")},
        {"top-level number", File("12")},
        {"empty reference", File("Frame A { { } }")},
        {"unterminated reference", File("Frame A { { B ")},
        {"reference with two names", File("Frame A { { B C } }")},
        {"unterminated template", File("template T { <1234> DWORD x;")},
        {"template without name", File("template { }")},
        {"unterminated unknown block", File("Unknown { { }")},
        {"unterminated guid", File("Frame A { <1234 }")},
        {"unterminated string", File("TextureFilename { \"abc; }")},
        {"line break in string", File("TextureFilename { \"ab\nc\"; }")},
        {"NUL in string", File("TextureFilename { \"a\0b\"; }"s)},
        {"NUL in text", File("Frame A {\0}"s)},
        {"control character", File("Frame A {\x01}")},
        {"vertex count beyond the text", File("Mesh { 4000000000; 0;0;0;; 1; 3;0,0,0;; }")},
        {"corner count beyond the text", File("Mesh { 1; 0;0;0;; 1; 99999999; 0,0,0;; }")},
        {"face count beyond the text", File("Mesh { 1; 0;0;0;; 3000000000; 3;0,0,0;; }")},
        {"material indexes beyond the text", File("MeshMaterialList { 1; 500; 0;; }")},
        {"count above 32 bits", File("Mesh { 4294967296; }")},
        {"negative count", File("Mesh { -3; }")},
        {"fraction as count", File("Mesh { 3.5; }")},
        {"number with two points", File("FrameTransformMatrix { 1.0.0; }")},
        {"number with letters", File("FrameTransformMatrix { 1x; }")},
        {"bare sign", File("FrameTransformMatrix { -; }")},
        {"bare exponent", File("FrameTransformMatrix { 1e; }")},
        {"infinity", File("FrameTransformMatrix { -inf; }")},
        {"overflowing float", File("FrameTransformMatrix { 1e999; }")},
        {"not a number", File("FrameTransformMatrix { nan, 1; }")},
        {"number for a string", File("TextureFilename { 12; }")},
        {"string for a number", File("FrameTransformMatrix { \"1\"; }")},
        {"seventeen matrix values", File("FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,5;; }")},
        {"number in a frame", File("Frame A { 1; }")},
        {"number after a child", File("Mesh { 1; Frame B { } 2; }")},
        {"child of a closed template", File("TextureFilename { \"a\"; Frame B { } }")},
        {"reference in a closed template", File("MeshNormals { 0; 0; { A } }")},
        {"stray bracket", File("Frame A { [ }")},
        {"deep nesting", File(deepFrames)},
        {"string in a frame", File("Frame A { \"x\" }")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        // The document is filled first, so the zero count below shows that the failed parse
        // removed the old content.
        ASSERT_EQ(1, ParseExact(&doc, File("Frame Before {}")));
        EXPECT_EQ(0, ParseExact(&doc, c.text));
        EXPECT_EQ(0u, doc.ObjectCount());
    }
    Document doc;
    EXPECT_EQ(0, doc.Parse(nullptr, 100));
}

// Truncating the fixture at any byte gives a clean result: it parses only when the cut falls
// between top-level objects, and whatever parses can be walked and built.
TEST(XFileParse, EveryPrefixOfTheFixtureFailsOrSucceedsCleanly) {
    const std::string full = FixtureText();
    std::size_t succeeded = 0;
    // The upper bound is included, so the complete text is tried as well as the empty one.
    for (std::size_t len = 0; len <= full.size(); ++len) {
        // What a prefix should give: complete header, all braces closed, nothing but blanks and
        // comments after the last closed object. The fixture has no braces in strings or comments.
        bool expect = len >= 16;
        int depth = 0;
        // pending means that something other than a blank or a comment has been seen at the top
        // level since the last closed object. A cut after "Frame Ro" leaves it set, and such a
        // text must be refused.
        bool pending = false, comment = false;
        // Starts behind the 16 header bytes, whose letters would otherwise count as an unfinished
        // object.
        for (std::size_t i = 16; i < len; ++i) {
            const char c = full[i];
            if (comment) {
                // A comment ends at its line end. One that is cut off by the end of the prefix
                // does no harm and leaves the result valid.
                comment = c != '\n';
            } else if (c == '#' || (c == '/' && i + 1 < len && full[i + 1] == '/')) {
                comment = true;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                // Only the brace that returns to depth 0 completes a top-level object; inner ones
                // leave pending as it was.
                if (--depth == 0) pending = false;
            } else if (depth == 0 && c != ' ' && c != '\n') {
                // A single slash at the very end of a prefix also lands here, because the second
                // slash that would make it a comment is beyond the cut.
                pending = true;
            }
        }
        if (depth != 0 || pending) expect = false;

        Document doc;
        const int ok = ParseExact(&doc, full.substr(0, len));
        ASSERT_EQ(expect ? 1 : 0, ok) << "prefix of " << len << " bytes";
        if (!ok) continue;
        ++succeeded;
        for (std::size_t i = 0; i < doc.ObjectCount(); ++i) {
            MeshData mesh;
            // The return value is not looked at. The call has to come back in good order for each
            // object of a shortened file.
            BuildMesh(*doc.GetObject(i), &mesh);
        }
    }
    // Makes sure the loop did not pass merely by refusing nearly everything. Cuts at blanks or
    // inside comments between top-level objects are all valid.
    EXPECT_GT(succeeded, 10u);
}

// ---------------------------------------------------------------------------------------------
// Mesh builder on small meshes.

struct Built {
    // Keeps the parsed document beside the mesh, so the source objects stay alive as long as the
    // result is being checked.
    Document doc;
    MeshData mesh;
    int ok = 0;
};

// Parses a file whose first object is the mesh and builds it.
void BuildFrom(const std::string& body, Built* b, std::uint32_t options = 0) {
    // A failed ASSERT in a helper leaves only the helper. ok then stays 0, so callers that expect
    // success still stop at their own check.
    ASSERT_EQ(1, ParseExact(&b->doc, File(body)));
    // The mesh is taken from the last top-level object, which lets a body put materials ahead of
    // it that the mesh refers to by name.
    const Object* mesh = b->doc.GetObject(b->doc.ObjectCount() - 1);
    ASSERT_NE(nullptr, mesh);
    b->ok = BuildMesh(*mesh, &b->mesh, options);
}

std::vector<std::uint32_t> Indices(const MeshData& m) {
    std::vector<std::uint32_t> v;
    // Reads through Index, so the same comparison works for 2-byte and 4-byte indexes.
    for (std::size_t i = 0; i < m.indexCount; ++i) v.push_back(m.Index(i));
    return v;
}

// The mesh is left open on purpose. Tests append child objects, or nothing, and then the closing
// brace.
const char kSquare[] = "Mesh Square { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4; 0,1,2,3;; ";

TEST(XFileMesh, PositionsOnlyGetOneWhiteMaterial) {
    Built b;
    BuildFrom(std::string(kSquare) + "}", &b);
    ASSERT_EQ(1, b.ok);
    EXPECT_EQ(plat::xfile::kFvfXyz, b.mesh.fvf);
    EXPECT_EQ(12u, b.mesh.vertexSize);
    EXPECT_EQ(4u, b.mesh.vertexCount);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}), Indices(b.mesh));
    ASSERT_EQ(1u, b.mesh.materials.size());
    const auto& m = b.mesh.materials[0];
    // Without a material list the builder supplies one: opaque white diffuse, with power, specular
    // and emissive at zero.
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1, 0, 0, 0, 0}),
              (std::vector<float>{m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a, m.power, m.specular.r,
                                  m.emissive.r, m.emissive.b}));
    EXPECT_EQ("", m.texture);
    ASSERT_EQ(1u, b.mesh.attributeTable.size());
    EXPECT_EQ(2u, b.mesh.attributeTable[0].faceCount);
    EXPECT_EQ(4u, b.mesh.attributeTable[0].vertexCount);
}

// The builder's vertex layout is the one the graphics device derives from the format bits.
TEST(XFileMesh, VertexLayoutAgreesWithTheDeviceFormat) {
    // Both headers define these bits on their own. A difference stops the build here instead of
    // showing up as wrongly read vertices.
    static_assert(plat::xfile::kFvfXyz == plat::gfx::kFvfXyz);
    static_assert(plat::xfile::kFvfNormal == plat::gfx::kFvfNormal);
    static_assert(plat::xfile::kFvfDiffuse == plat::gfx::kFvfDiffuse);
    static_assert(plat::xfile::kFvfTex1 == plat::gfx::kFvfTex1);
    const std::string normals = "MeshNormals { 1; 0;0;1;; 1; 4; 0,0,0,0;; }";
    const std::string uv = "MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }";
    const std::string colors = "MeshVertexColors { 1; 2; 0;1;0;1;;; }";
    // Each part adds its bytes to the 12 of the position: normal 12, colour 4, texture coordinates
    // 8. The last row lists the children in another order than the vertex does, and the colour
    // must still be at 24, behind position and normal.
    const struct {
        std::string children;
        std::uint32_t size;
        std::uint32_t colorOffset;  // 0: none
    } cases[] = {
        {"", 12, 0},
        {normals, 24, 0},
        {colors, 16, 12},
        {uv, 20, 0},
        {uv + colors + normals, 36, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children);
        Built b;
        BuildFrom(std::string(kSquare) + c.children + "}", &b);
        ASSERT_EQ(1, b.ok);
        EXPECT_EQ(c.size, b.mesh.vertexSize);
        EXPECT_EQ(plat::gfx::FvfVertexSize(b.mesh.fvf), b.mesh.vertexSize);
        if (c.colorOffset) {
            // File vertex 2 is the third vertex; its colour is opaque green.
            std::uint32_t color = 0;
            // For the full layout this reads at 2 * 36 + 24 = 96; with colour alone it is 2 * 16 +
            // 12 = 44.
            std::memcpy(&color, b.mesh.vertices.data() + 2 * c.size + c.colorOffset, 4);
            EXPECT_EQ(0xFF00FF00u, color);
        }
    }
}

TEST(XFileMesh, PentagonBecomesAFanFromItsFirstCorner) {
    Built b;
    // The corners run backwards through the file's vertices, so the builder's numbering cannot
    // agree with the file's by chance.
    BuildFrom("Mesh { 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;2;0;; 1; 5; 4,3,2,1,0;; }", &b);
    ASSERT_EQ(1, b.ok);
    // Vertices are numbered in order of first use: file 4, 3, 2, 1, 0.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}), Indices(b.mesh));
    float x = -1;
    std::memcpy(&x, b.mesh.vertices.data(), 4);
    EXPECT_EQ(0.0f, x);
    // Vertex 2 starts at byte 24 and is file vertex 2, whose x is 2.
    std::memcpy(&x, b.mesh.vertices.data() + 2 * 12, 4);
    EXPECT_EQ(2.0f, x);
}

TEST(XFileMesh, OneFileVertexWithTwoNormalsBecomesTwoVertices) {
    Built b;
    // Both triangles use file vertices 0 and 2, but the first has normal 0 and the second normal
    // 1. A vertex is shared only when its normal agrees too, so there are six vertices and not
    // four.
    BuildFrom("Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3; 0,1,2;, 3; 0,2,3;;\n"
              " MeshNormals { 2; 0;0;1;, 0;1;0;; 2; 3; 0,0,0;, 3; 1,1,1;; } }",
              &b);
    ASSERT_EQ(1, b.ok);
    EXPECT_EQ(24u, b.mesh.vertexSize);
    EXPECT_EQ(6u, b.mesh.vertexCount);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}), Indices(b.mesh));
    float n[3];
    // Vertex 3 starts at 3 * 24 = 72 and its normal 12 bytes later. It is the first corner of the
    // second triangle and has that triangle's normal.
    std::memcpy(n, b.mesh.vertices.data() + 3 * 24 + 12, 12);
    EXPECT_EQ((std::vector<float>{0, 1, 0}), std::vector<float>(n, n + 3));
}

TEST(XFileMesh, ShortMaterialListGivesItsLastEntryToTheRest) {
    Built b;
    // The list declares three materials but gives indexes for only two of the four faces: 2 for
    // face 0 and 0 for face 1. Faces 2 and 3 repeat the last index, 0.
    BuildFrom("Material M0 { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n"
              "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 4; 3;0,1,2;, 3;0,1,2;, 3;0,1,2;, 3;0,1,2;;\n"
              " MeshMaterialList { 3; 2; 2, 0;; { M0 } Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }"
              " { M0 } } }",
              &b);
    ASSERT_EQ(1, b.ok);
    EXPECT_EQ(3u, b.mesh.materials.size());
    EXPECT_EQ(1.0f, b.mesh.materials[1].diffuse.g);
    EXPECT_EQ(1.0f, b.mesh.materials[2].diffuse.r);
    // Faces 1, 2 and 3 have material 0; face 0 material 2. Material 1 has no faces and no range.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0, 2}), b.mesh.attributes);
    ASSERT_EQ(2u, b.mesh.attributeTable.size());
    EXPECT_EQ(0u, b.mesh.attributeTable[0].attribId);
    EXPECT_EQ(3u, b.mesh.attributeTable[0].faceCount);
    EXPECT_EQ(2u, b.mesh.attributeTable[1].attribId);
    EXPECT_EQ(3u, b.mesh.attributeTable[1].faceStart);
    // The four faces use the same three file vertices, but vertices are not shared across
    // materials. Material 0 has vertices 0 to 2, and material 2 gets its own copies from 3 on.
    EXPECT_EQ(3u, b.mesh.attributeTable[1].vertexStart);
    EXPECT_EQ(3u, b.mesh.attributeTable[1].vertexCount);
}

TEST(XFileMesh, IndicesWidenOnlyWhenNeededOrAsked) {
    Built forced;
    BuildFrom(std::string(kSquare) + "}", &forced, plat::xfile::kBuild32BitIndices);
    ASSERT_EQ(1, forced.ok);
    EXPECT_EQ(4u, forced.mesh.indexSize);
    // Six indexes of 4 bytes, although four vertices would fit 16-bit indexes easily.
    EXPECT_EQ(24u, forced.mesh.indices.size());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}), Indices(forced.mesh));

    // A strip of triangles that uses `n` distinct vertices.
    auto strip = [](std::uint32_t n) {
        std::string s = "Mesh { " + std::to_string(n) + ";";
        for (std::uint32_t i = 0; i < n; ++i) s += std::to_string(i) + ";0;0;,";
        // A strip over n vertices has n - 2 triangles, triangle i using vertices i, i + 1 and i +
        // 2.
        s += "; " + std::to_string(n - 2) + ";";
        for (std::uint32_t i = 0; i + 2 < n; ++i)
            s += "3;" + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2) + ";,";
        return s + "; }";
    };
    const struct {
        std::uint32_t vertices, indexSize;
    } cases[] = {{65536, 2}, {65537, 4}};
    // With 65536 vertices the highest index is 65535, which still fits 16 bits. One vertex more
    // needs index 65536 and so 4 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        Built b;
        BuildFrom(strip(c.vertices), &b);
        ASSERT_EQ(1, b.ok);
        EXPECT_EQ(c.vertices, b.mesh.vertexCount);
        EXPECT_EQ(c.indexSize, b.mesh.indexSize);
        EXPECT_EQ(c.vertices - 1, b.mesh.Index(b.mesh.indexCount - 1));
        // An index position past the end gives 0 rather than reading outside the buffer.
        EXPECT_EQ(0u, b.mesh.Index(b.mesh.indexCount));
    }
}

// Meshes that parse but do not hold together: the builder refuses each and leaves nothing.
TEST(XFileMesh, RefusesInconsistentMeshes) {
    // A complete material, so the rows that use it can be refused only for what their names say.
    const std::string mat = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }";
    // These bodies are well-formed text, so parsing succeeds and the refusal has to come from the
    // builder. The parser lets an object end early between two values, which is why the rows with
    // data cut short get this far.
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"no faces", "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 0;; }"},
        {"no vertices", "Mesh { 0;; 1; 3; 0,0,0;; }"},
        {"data cut short", "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; }"},
        {"face cut short", "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3; 0,1; }"},
        {"vertex index out of range", "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3; 0,1,3;; }"},
        {"face of two corners", "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 2; 0,1;; }"},
        {"fewer normal faces", std::string(kSquare) + "MeshNormals { 1; 0;0;1;; 0;; } }"},
        {"normal face of other size", std::string(kSquare) + "MeshNormals { 1; 0;0;1;; 1; 3; 0,0,0;; } }"},
        {"normal index out of range", std::string(kSquare) + "MeshNormals { 1; 0;0;1;; 1; 4; 0,0,1,0;; } }"},
        {"fewer texture coordinates", std::string(kSquare) + "MeshTextureCoords { 3; 0;0;, 0;0;, 0;0;; } }"},
        {"texture coordinates cut short", std::string(kSquare) + "MeshTextureCoords { 4; 0;0;, 0;0;; } }"},
        {"colour index out of range", std::string(kSquare) + "MeshVertexColors { 1; 4; 1;1;1;1;;; } }"},
        {"colour cut short", std::string(kSquare) + "MeshVertexColors { 1; 0; 1;1;; } }"},
        {"material index out of range", std::string(kSquare) + "MeshMaterialList { 1; 1; 1;; " + mat + " } }"},
        {"fewer materials than declared", std::string(kSquare) + "MeshMaterialList { 2; 1; 0;; " + mat + " } }"},
        {"no materials declared", std::string(kSquare) + "MeshMaterialList { 0; 0;; } }"},
        {"unresolved material", std::string(kSquare) + "MeshMaterialList { 1; 1; 0;; { Missing } } }"},
        {"material cut short", std::string(kSquare) + "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; } } }"},
        {"texture name missing",
         std::string(kSquare) + "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                                "TextureFilename { } } } }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Built b;
        BuildFrom(c.body, &b);
        EXPECT_EQ(0, b.ok);
        // A refused build leaves no partial data, whichever child caused it, even when positions
        // and faces were already usable.
        EXPECT_EQ(0u, b.mesh.vertexCount);
        EXPECT_TRUE(b.mesh.vertices.empty());
        EXPECT_TRUE(b.mesh.indices.empty());
        EXPECT_TRUE(b.mesh.materials.empty());
    }
}

} // namespace
