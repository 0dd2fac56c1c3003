// Fuzz target: the ".x" model reader, fed any text: the document parser and, for every Mesh data
// object it keeps, the mesh builder with 16-bit and with 32-bit indices.
//
// A refused document is empty. In a kept one every reference is a leaf whose target, when it has
// one, is a data object of the same document; every named data object is found by its name (the
// first of that name); a string record points at the object's own copies. A built mesh is a
// consistent triangle list: its vertex and index arrays have the sizes their counts and formats
// give, every index names a vertex, the attribute table splits the triangles and the vertices into
// consecutive ranges, one per material that has triangles, with each triangle's corners inside its
// range, and the positions are finite. Both index sizes give the same indices; a refused mesh
// leaves its output empty.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/xfile/xfile.h"

namespace {

namespace px = plat::xfile;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Every object of the tree, depth-first; data objects also into `data`.
void Walk(const px::Object& obj, std::vector<const px::Object*>* all, std::set<const px::Object*>* data) {
    all->push_back(&obj);
    if (obj.IsData()) data->insert(&obj);
    for (std::size_t i = 0; i < obj.ChildCount(); ++i) Walk(*obj.Child(i), all, data);
}

void CheckEmpty(const px::MeshData& m) {
    Check(m.vertexCount == 0 && m.indexCount == 0 && m.vertices.empty() && m.indices.empty() &&
          m.attributes.empty() && m.attributeTable.empty() && m.materials.empty());
}

void CheckMesh(const px::MeshData& m) {
    std::uint32_t size = 12;
    if (m.fvf & px::kFvfNormal) size += 12;
    if (m.fvf & px::kFvfDiffuse) size += 4;
    if (m.fvf & px::kFvfTex1) size += 8;
    Check((m.fvf & px::kFvfXyz) && m.vertexSize == size);
    Check(m.vertexCount > 0 && m.vertices.size() == static_cast<std::size_t>(m.vertexCount) * m.vertexSize);
    Check(m.indexSize == 2 || m.indexSize == 4);
    Check(m.indexCount > 0 && m.indexCount % 3 == 0 && m.indices.size() == static_cast<std::size_t>(m.indexCount) * m.indexSize);
    Check(m.attributes.size() * 3 == m.indexCount);
    Check(!m.materials.empty());

    for (std::uint32_t v = 0; v < m.vertexCount; ++v) {
        float p[3];
        std::memcpy(p, &m.vertices[static_cast<std::size_t>(v) * m.vertexSize], sizeof p);
        Check(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    }

    std::uint32_t face = 0;
    std::uint32_t vertex = 0;
    std::uint32_t lastId = 0;
    for (std::size_t r = 0; r < m.attributeTable.size(); ++r) {
        const px::AttributeRange& range = m.attributeTable[r];
        Check(range.attribId < m.materials.size() && (r == 0 || range.attribId > lastId));
        Check(range.faceStart == face && range.faceCount > 0 && range.vertexStart == vertex && range.vertexCount > 0);
        lastId = range.attribId;
        face += range.faceCount;
        vertex += range.vertexCount;
        Check(face <= m.attributes.size() && vertex <= m.vertexCount);
        for (std::uint32_t f = range.faceStart; f < face; ++f) {
            Check(m.attributes[f] == range.attribId);
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t index = m.Index(static_cast<std::size_t>(f) * 3 + k);
                Check(index >= range.vertexStart && index < vertex);
            }
        }
    }
    Check(face == m.attributes.size() && vertex == m.vertexCount);
}

void CheckBuilt(const px::Object& obj) {
    px::MeshData narrow;
    px::MeshData wide;
    const int a = px::BuildMesh(obj, &narrow);
    const int b = px::BuildMesh(obj, &wide, px::kBuild32BitIndices);
    Check(a == b);
    if (!a) {
        CheckEmpty(narrow);
        CheckEmpty(wide);
        return;
    }
    CheckMesh(narrow);
    CheckMesh(wide);
    Check(wide.indexSize == 4 && narrow.indexSize == (narrow.vertexCount <= 0x10000u ? 2u : 4u));
    Check(narrow.vertices == wide.vertices && narrow.indexCount == wide.indexCount);
    for (std::uint32_t i = 0; i < narrow.indexCount; ++i) Check(narrow.Index(i) == wide.Index(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    px::Document doc;
    if (!doc.Parse(data, size)) {
        Check(doc.ObjectCount() == 0 && doc.GetObject(0) == nullptr);
        return 0;
    }

    std::vector<const px::Object*> all;
    std::set<const px::Object*> dataObjects;
    for (std::size_t i = 0; i < doc.ObjectCount(); ++i) {
        const px::Object* top = doc.GetObject(i);
        Check(top != nullptr && top->IsData());
        Walk(*top, &all, &dataObjects);
    }
    for (const px::Object* obj : all) {
        if (obj->IsReference()) {
            Check(obj->ChildCount() == 0 && obj->Size() == 0 && (!obj->Name().empty() || !obj->Guid().empty()));
            Check(!obj->Target() || dataObjects.count(obj->Target()) == 1);
            continue;
        }
        if (!obj->Name().empty()) {
            const px::Object* found = doc.Find(obj->Name());
            Check(found && found->IsData() && found->Name() == obj->Name());
        }
        if (obj->Type() == px::Template::TextureFilename) {
            Check(obj->Size() == obj->StringCount() * sizeof(const char*));
            for (std::size_t i = 0; i < obj->StringCount(); ++i) {
                const char* s = nullptr;
                std::memcpy(&s, obj->Data() + i * sizeof s, sizeof s);
                Check(s == obj->String(i));
            }
        } else {
            Check(obj->Size() % 4 == 0 && obj->StringCount() == 0);
        }
        if (obj->Type() == px::Template::Mesh) CheckBuilt(*obj);
    }
    Check(doc.Find("") == nullptr);
    return 0;
}
