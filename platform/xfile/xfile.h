#pragma once
// Reading of text ".x" model files held in memory, and the mesh builder that turns one of their
// Mesh objects into plain vertex, index and material arrays.
//
// A `Document` parses the whole text once. It keeps the top-level data objects in file order; each
// object gives its template, its name, its data laid out as the template's binary record (members
// packed in order, WORD 2 bytes, DWORD and FLOAT 4, STRING a `const char*` to a NUL-terminated copy
// owned by the document) and its children, which are data objects or references ("{ Name }").
// Template declarations are skipped, and so are data objects of templates this reader does not know
// (with everything inside them). Binary and compressed files, and damaged text of any kind, make
// `Parse` return 0 and leave the document empty.
//
// The data of an object whose text ends before all the template's members (a matrix with 12
// numbers, say) is kept as far as it goes: `Size` is the true byte count, and a reader must check it
// before taking a record from `Data`.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::xfile {

// The templates whose data this reader lays out; everything else is skipped while parsing.
enum class Template {
    Frame,
    FrameTransformMatrix,
    Mesh,
    MeshNormals,
    MeshTextureCoords,
    MeshVertexColors,
    MeshMaterialList,
    Material,
    TextureFilename,
};

// The template's name as written in files ("Frame", "Mesh", ...).
const char* TemplateName(Template type);

// Nesting of data objects deeper than this makes a file damaged.
inline constexpr int kMaxDepth = 64;

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A reference child ("{ Name }") has no data and no children of its own; `Target` is the data
    // object it names (null when the file holds none of that name).
    bool IsReference() const { return reference_; }
    bool IsData() const { return !reference_; }
    const Object* Target() const { return target_; }

    // For a reference: the template of its target (meaningless when the target is null).
    Template Type() const { return reference_ && target_ ? target_->type_ : type_; }
    const char* TypeName() const { return TemplateName(Type()); }

    // The object's name (may be empty); for a reference, the name it refers to.
    const std::string& Name() const { return name_; }
    // The identifier written between angle brackets after the opening brace, without the brackets
    // (empty when there is none).
    const std::string& Guid() const { return guid_; }

    const std::uint8_t* Data() const { return data_.data(); }
    std::size_t Size() const { return data_.size(); }

    std::size_t ChildCount() const { return children_.size(); }
    const Object* Child(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }

    // The STRING members of the data in order (the same text the pointers inside `Data` point at).
    std::size_t StringCount() const { return strings_.size(); }
    const char* String(std::size_t index) const {
        return index < strings_.size() ? strings_[index]->c_str() : nullptr;
    }

private:
    friend class Parser;
    friend class Document;

    bool reference_ = false;
    Template type_ = Template::Frame;
    std::string name_;
    std::string guid_;
    const Object* target_ = nullptr;
    std::vector<std::uint8_t> data_;
    std::vector<std::unique_ptr<std::string>> strings_;
    std::vector<std::unique_ptr<Object>> children_;
};

class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses `size` bytes of a text ".x" file ("xof 0302txt 0032" or "xof 0303txt 0032").
    // Returns 1 on success; 0 for anything else, with the document left empty.
    int Parse(const void* bytes, std::size_t size);
    void Clear();

    // The top-level data objects in file order.
    std::size_t ObjectCount() const { return objects_.size(); }
    const Object* GetObject(std::size_t index) const {
        return index < objects_.size() ? objects_[index].get() : nullptr;
    }

    // The first data object of that name, depth-first in file order (null when there is none, or for
    // an empty name).
    const Object* Find(const std::string& name) const;

private:
    std::vector<std::unique_ptr<Object>> objects_;
};

// ---------------------------------------------------------------------------------------------
// Mesh builder.

// Vertex format bits, with the values the graphics device uses for its flexible vertex formats.
inline constexpr std::uint32_t kFvfXyz = 0x002;
inline constexpr std::uint32_t kFvfNormal = 0x010;
inline constexpr std::uint32_t kFvfDiffuse = 0x040;
inline constexpr std::uint32_t kFvfTex1 = 0x100;

// Options of `BuildMesh`.
inline constexpr std::uint32_t kBuild32BitIndices = 1;  // 32-bit indices even when 16 would do

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

struct MeshMaterial {
    Color diffuse;        // the material's face colour
    float power = 0;
    Color specular;       // alpha 1
    Color emissive;       // alpha 1
    std::string texture;  // texture file name as written in the file; empty when there is none
};

// The faces of one material: triangles [faceStart, faceStart + faceCount) use only the vertices
// [vertexStart, vertexStart + vertexCount), and every vertex belongs to exactly one range.
struct AttributeRange {
    std::uint32_t attribId = 0;  // index into `MeshData::materials`
    std::uint32_t faceStart = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t vertexStart = 0;
    std::uint32_t vertexCount = 0;
};

struct MeshData {
    std::string name;

    // Interleaved vertices in vertex-format order: position (3 floats), then the normal (3 floats)
    // when the mesh has normals, the diffuse colour (a 0xAARRGGBB word) when it has vertex colours,
    // and one pair of texture coordinates when it has them.
    std::uint32_t fvf = 0;
    std::uint32_t vertexSize = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint8_t> vertices;

    // A triangle list, three indices per face, `indexSize` bytes each (2 or 4, native byte order).
    std::uint32_t indexSize = 0;
    std::uint32_t indexCount = 0;
    std::vector<std::uint8_t> indices;

    std::vector<std::uint32_t> attributes;  // material index of each triangle
    std::vector<AttributeRange> attributeTable;  // one range per material that has faces, in order
    std::vector<MeshMaterial> materials;

    std::uint32_t Index(std::size_t i) const;  // index i whatever its size (0 out of range)
    void Clear();
};

// Builds the triangle mesh of a Mesh data object and its MeshNormals, MeshTextureCoords,
// MeshVertexColors and MeshMaterialList children (the first of each kind; references to such
// objects and to materials are followed). Polygons are split into fans from their first corner;
// triangles are sorted by material, keeping file order within a material; each material's vertices
// are numbered in order of first use, and a file vertex used by two materials, or with two
// different normals, becomes two vertices. Indices are 16-bit when every index fits, else 32-bit.
// A mesh without a material list gets one white material with no texture.
// Returns 1 and fills `out`; 0 (with `out` cleared) when the object is not a Mesh, has no faces,
// or holds a count, index or corner that does not match the data.
int BuildMesh(const Object& mesh, MeshData* out, std::uint32_t options = 0);

} // namespace plat::xfile
