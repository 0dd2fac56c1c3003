// The mesh builder: from a Mesh data object to interleaved vertices, a triangle index list sorted
// by material, and the attribute table and materials that go with them.
#include "platform/xfile/xfile.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace plat::xfile {

namespace {

// Bounds-checked reads from an object's record.
class Reader {
public:
    // Holds a pointer into the object's own bytes and copies nothing, so the object must outlive
    // the reader.
    explicit Reader(const Object& obj) : p_(obj.Data()), left_(obj.Size()) {}

    bool U32(std::uint32_t* v) { return Take(v, 4); }
    bool F32(float* v) { return Take(v, 4); }
    bool Floats(float* v, int n) {
        for (int i = 0; i < n; ++i) {
            if (!F32(v + i)) return false;
        }
        return true;
    }
    // Whether `count` items of `bytesEach` can still be read.
    bool Holds(std::uint64_t count, std::uint64_t bytesEach) const { return count <= left_ / bytesEach; }

private:
    // The length is checked before anything moves, so a failed read leaves both the destination
    // and the position as they were. Copying with memcpy lets a value start at any byte offset.
    bool Take(void* v, std::size_t n) {
        if (left_ < n) return false;
        std::memcpy(v, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }

    const std::uint8_t* p_;
    std::size_t left_;
};

// A list of polygons: the corner indices of polygon f are corners[start[f] .. start[f + 1]).
struct Faces {
    // Has one more entry than there are polygons: a triangle followed by a quad gives {0, 3, 7},
    // so the quad's corners are 3 to 6.
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> corners;

    // A list that was never read has no leading 0 in `start`; the test keeps the subtraction from
    // wrapping.
    std::size_t Count() const { return start.empty() ? 0 : start.size() - 1; }
    std::uint32_t Corners(std::size_t f) const { return start[f + 1] - start[f]; }
};

bool ReadVectors(Reader& r, std::vector<float>* out, std::uint32_t* count) {
    // The count is checked against the bytes left before it sizes the vector, so a damaged count
    // fails here instead of causing a huge allocation. With 100 bytes left, at most 8 vectors of
    // 12 bytes pass.
    if (!r.U32(count) || !r.Holds(*count, 12)) return false;
    out->resize(static_cast<std::size_t>(*count) * 3);
    for (float& v : *out) {
        if (!r.F32(&v)) return false;
    }
    return true;
}

// Reads a face count and the faces; every corner must be below `limit`.
bool ReadFaces(Reader& r, std::uint32_t limit, Faces* out) {
    std::uint32_t n = 0;
    // Even a polygon without corners takes 4 bytes for its corner count, which bounds `n` before
    // the reserve below.
    if (!r.U32(&n) || !r.Holds(n, 4)) return false;
    out->start.assign(1, 0);
    out->start.reserve(static_cast<std::size_t>(n) + 1);
    out->corners.clear();
    for (std::uint32_t f = 0; f < n; ++f) {
        std::uint32_t k = 0;
        if (!r.U32(&k) || !r.Holds(k, 4)) return false;
        for (std::uint32_t i = 0; i < k; ++i) {
            std::uint32_t v = 0;
            // This range check is what lets `Build` index positions and normals by corner later
            // without testing again.
            if (!r.U32(&v) || v >= limit) return false;
            out->corners.push_back(v);
        }
        // Offsets in `start` are 32-bit, so the running total must fit before it is narrowed.
        if (out->corners.size() > 0xFFFFFFFFu) return false;
        out->start.push_back(static_cast<std::uint32_t>(out->corners.size()));
    }
    return true;
}

// The data object a child stands for: itself, or the target of a reference (null if unresolved).
const Object* Resolve(const Object* child) {
    if (!child) return nullptr;
    return child->IsReference() ? child->Target() : child;
}

// Searches in file order and takes the first match; later objects of the same kind are ignored. An
// unresolved reference is passed over here, whereas the material loop in `Build` treats one as an
// error.
const Object* FirstChildOf(const Object& parent, Template type) {
    for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
        const Object* c = Resolve(parent.Child(i));
        if (c && c->Type() == type) return c;
    }
    return nullptr;
}

bool ReadMaterial(const Object& obj, MeshMaterial* out) {
    Reader r(obj);
    float v[11];
    // The record is 44 bytes: four floats of diffuse, the power, three of specular and three of
    // emissive. A shorter one fails the whole mesh.
    if (!r.Floats(v, 11)) return false;
    out->diffuse = {v[0], v[1], v[2], v[3]};
    out->power = v[4];
    out->specular = {v[5], v[6], v[7], 1.0f};
    out->emissive = {v[8], v[9], v[10], 1.0f};
    out->texture.clear();
    if (const Object* tex = FirstChildOf(obj, Template::TextureFilename)) {
        // A texture object without its string is an error, unlike a material with no texture
        // object, which just keeps an empty name.
        if (tex->StringCount() < 1) return false;
        out->texture = tex->String(0);
    }
    return true;
}

// Clamps each channel to 0..1, so none can spill into its neighbour's bits, then rounds to the
// nearest step: 0.5 becomes 127.5 + 0.5 = 128. The colour (1, 0.5, 0, 1) gives 0xFFFF8000.
std::uint32_t ColorWord(const float* rgba) {
    auto channel = [](float c) {
        c = std::clamp(c, 0.0f, 1.0f);
        return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
    };
    return (channel(rgba[3]) << 24) | (channel(rgba[0]) << 16) | (channel(rgba[1]) << 8) | channel(rgba[2]);
}

// Reads and checks all the input first, then sorts triangles by material, numbers the vertices and
// writes the arrays. `out` is filled along the way, so a false return can leave it half written;
// `BuildMesh` clears it in that case.
bool Build(const Object& mesh, MeshData* out, std::uint32_t options) {
    if (!mesh.IsData() || mesh.Type() != Template::Mesh) return false;
    out->name = mesh.Name();

    // Positions and polygons.
    Reader r(mesh);
    std::vector<float> positions;
    std::uint32_t nVertices = 0;
    if (!ReadVectors(r, &positions, &nVertices)) return false;
    Faces faces;
    if (!ReadFaces(r, nVertices, &faces)) return false;
    const std::size_t nFaces = faces.Count();
    if (nVertices == 0 || nFaces == 0) return false;
    for (std::size_t f = 0; f < nFaces; ++f) {
        // Besides rejecting points and lines, this keeps `Corners(f) - 2` from wrapping when
        // triangles are counted.
        if (faces.Corners(f) < 3) return false;
    }

    // Normals: their own vectors and, per polygon, one normal index per corner.
    const Object* normalsObj = FirstChildOf(mesh, Template::MeshNormals);
    std::vector<float> normals;
    Faces normalFaces;
    if (normalsObj) {
        Reader nr(*normalsObj);
        std::uint32_t nNormals = 0;
        if (!ReadVectors(nr, &normals, &nNormals)) return false;
        if (!ReadFaces(nr, nNormals, &normalFaces)) return false;
        // Surplus normal polygons are tolerated, missing ones are not. Corner counts must agree
        // because the fan loop uses one corner number for both lists.
        if (normalFaces.Count() < nFaces) return false;
        for (std::size_t f = 0; f < nFaces; ++f) {
            if (normalFaces.Corners(f) != faces.Corners(f)) return false;
        }
    }

    // Texture coordinates, one pair per file vertex.
    const Object* texObj = FirstChildOf(mesh, Template::MeshTextureCoords);
    std::vector<float> texcoords;
    if (texObj) {
        Reader tr(*texObj);
        std::uint32_t n = 0;
        // There may be more pairs than vertices; only the first `nVertices` are read.
        if (!tr.U32(&n) || n < nVertices || !tr.Holds(n, 8)) return false;
        texcoords.resize(static_cast<std::size_t>(nVertices) * 2);
        for (float& t : texcoords) {
            if (!tr.F32(&t)) return false;
        }
    }

    // Vertex colours: indexed entries; vertices without one are opaque white.
    const Object* colorObj = FirstChildOf(mesh, Template::MeshVertexColors);
    std::vector<std::uint32_t> colors;
    if (colorObj) {
        Reader cr(*colorObj);
        std::uint32_t n = 0;
        if (!cr.U32(&n) || !cr.Holds(n, 20)) return false;
        colors.assign(nVertices, 0xFFFFFFFFu);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t index = 0;
            float rgba[4];
            if (!cr.U32(&index) || !cr.Floats(rgba, 4) || index >= nVertices) return false;
            // When an index is listed twice, the later entry wins.
            colors[index] = ColorWord(rgba);
        }
    }

    // Materials and the material of each polygon. A list shorter than the faces gives its last
    // entry to the rest.
    std::vector<std::uint32_t> faceMaterial(nFaces, 0);
    out->materials.clear();
    if (const Object* list = FirstChildOf(mesh, Template::MeshMaterialList)) {
        Reader lr(*list);
        std::uint32_t nMaterials = 0, nIndexes = 0;
        if (!lr.U32(&nMaterials) || !lr.U32(&nIndexes) || !lr.Holds(nIndexes, 4)) return false;
        if (nMaterials == 0) return false;
        for (std::size_t i = 0; i < list->ChildCount() && out->materials.size() < nMaterials; ++i) {
            const Object* m = Resolve(list->Child(i));
            if (!m) return false;  // a reference to a material the file does not hold
            // Other kinds of children do not count towards `nMaterials`, so material indices
            // number the Material objects alone.
            if (m->Type() != Template::Material) continue;
            MeshMaterial mat;
            if (!ReadMaterial(*m, &mat)) return false;
            out->materials.push_back(std::move(mat));
        }
        if (out->materials.size() < nMaterials) return false;
        std::uint32_t last = 0;
        for (std::uint32_t i = 0; i < nIndexes; ++i) {
            std::uint32_t m = 0;
            if (!lr.U32(&m) || m >= nMaterials) return false;
            // Indices beyond the last polygon are still range-checked, but not stored.
            if (i < nFaces) faceMaterial[i] = m;
            last = m;
        }
        // With 5 polygons and the indices 2, 1 the result is 2, 1, 1, 1, 1. An empty index list
        // puts every polygon in material 0.
        for (std::size_t f = nIndexes; f < nFaces; ++f) faceMaterial[f] = last;
    } else {
        MeshMaterial white;
        white.diffuse = {1, 1, 1, 1};
        white.specular = {0, 0, 0, 1};
        white.emissive = {0, 0, 0, 1};
        out->materials.push_back(white);
    }
    const std::size_t nMaterials = out->materials.size();

    // Triangles of each material in file order: fans from each polygon's first corner. A corner
    // is kept as (file vertex, normal index).
    struct Corner {
        std::uint32_t vertex, normal;
    };
    std::vector<std::size_t> triCount(nMaterials, 0);
    std::size_t nTriangles = 0;
    for (std::size_t f = 0; f < nFaces; ++f) {
        // A polygon of k corners makes k - 2 triangles, so a quad adds 2.
        triCount[faceMaterial[f]] += faces.Corners(f) - 2;
        nTriangles += faces.Corners(f) - 2;
    }
    // Keeps three indices per triangle within the 32-bit `indexCount`.
    if (nTriangles > 0xFFFFFFFFu / 3) return false;
    std::vector<std::size_t> triStart(nMaterials + 1, 0);
    // Running totals: triangle counts {2, 0, 3} give {0, 2, 2, 5}, and material m owns triangles
    // triStart[m] up to triStart[m + 1].
    for (std::size_t m = 0; m < nMaterials; ++m) triStart[m + 1] = triStart[m] + triCount[m];
    std::vector<Corner> tri(nTriangles * 3);
    // The next free triangle slot of each material. Since polygons are visited in file order, each
    // material's triangles stay in that order.
    std::vector<std::size_t> fill(triStart.begin(), triStart.end() - 1);
    for (std::size_t f = 0; f < nFaces; ++f) {
        const std::uint32_t m = faceMaterial[f];
        const std::uint32_t* v = &faces.corners[faces.start[f]];
        const std::uint32_t* nv = normalsObj ? &normalFaces.corners[normalFaces.start[f]] : nullptr;
        for (std::uint32_t k = 1; k + 1 < faces.Corners(f); ++k) {
            Corner* c = &tri[fill[m]++ * 3];
            // A quad gives corners 0 1 2 and then 0 2 3, which keeps the polygon's winding.
            const std::uint32_t pick[3] = {0, k, k + 1};
            // Without normals the index is always 0, so vertices are then told apart by file
            // vertex alone.
            for (int j = 0; j < 3; ++j) c[j] = {v[pick[j]], nv ? nv[pick[j]] : 0};
        }
    }

    // Vertex format.
    out->fvf = kFvfXyz;
    std::uint32_t size = 12;
    if (normalsObj) {
        out->fvf |= kFvfNormal;
        size += 12;
    }
    if (colorObj) {
        out->fvf |= kFvfDiffuse;
        size += 4;
    }
    if (texObj) {
        out->fvf |= kFvfTex1;
        size += 8;
    }
    out->vertexSize = size;

    // Number each material's vertices in order of first use.
    std::vector<std::uint32_t> index(nTriangles * 3);
    // The source corner of each output vertex. It grows across all materials, which makes the
    // vertex ranges follow one another without gaps.
    std::vector<Corner> vertexOf;
    out->attributeTable.clear();
    for (std::size_t m = 0; m < nMaterials; ++m) {
        // Materials without triangles get no range, so a position in the table is not a material
        // index; `attribId` is.
        if (triCount[m] == 0) continue;
        AttributeRange range;
        range.attribId = static_cast<std::uint32_t>(m);
        range.faceStart = static_cast<std::uint32_t>(triStart[m]);
        range.faceCount = static_cast<std::uint32_t>(triCount[m]);
        range.vertexStart = static_cast<std::uint32_t>(vertexOf.size());
        // A fresh map for each material is what duplicates a vertex shared by two materials and
        // keeps their ranges apart.
        std::unordered_map<std::uint64_t, std::uint32_t> seen;
        for (std::size_t i = triStart[m] * 3; i < triStart[m + 1] * 3; ++i) {
            // File vertex in the high half, normal in the low: vertex 5 with normal 7 is
            // 0x0000000500000007.
            const std::uint64_t key = (static_cast<std::uint64_t>(tri[i].vertex) << 32) | tri[i].normal;
            // Offers the next free number; if the pair is already known, emplace changes nothing
            // and `it` gives the earlier number.
            auto [it, added] = seen.emplace(key, static_cast<std::uint32_t>(vertexOf.size()));
            if (added) {
                if (vertexOf.size() >= 0xFFFFFFFFu) return false;
                vertexOf.push_back(tri[i]);
            }
            index[i] = it->second;
        }
        range.vertexCount = static_cast<std::uint32_t>(vertexOf.size()) - range.vertexStart;
        out->attributeTable.push_back(range);
    }

    // Interleaved vertices.
    out->vertexCount = static_cast<std::uint32_t>(vertexOf.size());
    out->vertices.assign(static_cast<std::size_t>(out->vertexCount) * size, 0);
    std::uint8_t* dst = out->vertices.data();
    for (const Corner& c : vertexOf) {
        // The fields must be written in the same order and sizes as were added up for
        // `vertexSize`, at most 12 + 12 + 4 + 8 = 36 bytes.
        std::memcpy(dst, &positions[static_cast<std::size_t>(c.vertex) * 3], 12);
        dst += 12;
        if (normalsObj) {
            std::memcpy(dst, &normals[static_cast<std::size_t>(c.normal) * 3], 12);
            dst += 12;
        }
        if (colorObj) {
            std::memcpy(dst, &colors[c.vertex], 4);
            dst += 4;
        }
        if (texObj) {
            std::memcpy(dst, &texcoords[static_cast<std::size_t>(c.vertex) * 2], 8);
            dst += 8;
        }
    }

    // Indices, 16-bit while every index fits.
    const bool wide = (options & kBuild32BitIndices) || out->vertexCount > 0x10000u;
    // Exactly 65536 vertices still use 2 bytes, as the highest index is then 65535.
    out->indexSize = wide ? 4 : 2;
    out->indexCount = static_cast<std::uint32_t>(index.size());
    out->indices.resize(index.size() * out->indexSize);
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (wide) {
            std::memcpy(&out->indices[i * 4], &index[i], 4);
        } else {
            const std::uint16_t v = static_cast<std::uint16_t>(index[i]);
            std::memcpy(&out->indices[i * 2], &v, 2);
        }
    }

    out->attributes.resize(nTriangles);
    for (std::size_t m = 0; m < nMaterials; ++m) {
        // Triangles are already grouped by material, so each group is one run: counts {2, 0, 3}
        // give 0, 0, 2, 2, 2.
        std::fill(out->attributes.begin() + static_cast<std::ptrdiff_t>(triStart[m]),
                  out->attributes.begin() + static_cast<std::ptrdiff_t>(triStart[m + 1]),
                  static_cast<std::uint32_t>(m));
    }
    return true;
}

} // namespace

std::uint32_t MeshData::Index(std::size_t i) const {
    if (i >= indexCount) return 0;
    if (indexSize == 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, &indices[i * 4], 4);
        return v;
    }
    std::uint16_t v = 0;
    std::memcpy(&v, &indices[i * 2], 2);
    return v;
}

void MeshData::Clear() { *this = MeshData(); }

// Clears `out` before building, so nothing from an earlier mesh remains, and again on failure, so
// the caller never sees a partial result.
int BuildMesh(const Object& mesh, MeshData* out, std::uint32_t options) {
    if (!out) return 0;
    out->Clear();
    if (!Build(mesh, out, options)) {
        out->Clear();
        return 0;
    }
    return 1;
}

} // namespace plat::xfile
