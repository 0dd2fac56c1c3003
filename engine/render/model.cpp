/*
 * Loads X files into a tree of models, draws that tree, shares loaded files by reference count and
 * deforms mesh vertices. Loading runs from the file bytes through the parsed document to one
 * recursive dispatcher, which sets a node's matrix, builds its mesh or adds a child node. Drawing
 * walks the same tree, multiplying matrices on the way down. Nodes own their children and mesh,
 * while meshes hold counted references to buffers and textures, so clones share the vertex data.
 * To break a mesh apart triangle by triangle, first unshare its vertices, then shatter it.
 */
#include "engine/render/model.h"

#include "engine/core/text.h"
#include "engine/io/file.h"
#include "engine/render/device.h"
#include "engine/render/texture.h"
#include "platform/xfile/xfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace gfx = plat::gfx;
namespace xfile = plat::xfile;

namespace {

gfx::ColorValue ToColorValue(const xfile::Color& c) { return gfx::ColorValue{c.r, c.g, c.b, c.a}; }

gfx::ColorValue Modulate(const gfx::ColorValue& c, const D3DXCOLOR& by) {
    return gfx::ColorValue{c.r * by.r, c.g * by.g, c.b * by.b, c.a * by.a};
}

gfx::Format IndexFormat(uint32_t indexSize) { return indexSize == 2 ? gfx::Format::Index16 : gfx::Format::Index32; }

// The copy through memcpy lets the index be read from plain bytes at any alignment. Any size other
// than 2 is read as 32 bits, matching IndexFormat.
uint32_t ReadIndex(const uint8_t* indices, uint32_t indexSize, uint32_t i) {
    if (indexSize == 2) {
        uint16_t v;
        std::memcpy(&v, indices + static_cast<size_t>(i) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, indices + static_cast<size_t>(i) * 4, 4);
    return v;
}

void WriteIndex(uint8_t* indices, uint32_t indexSize, uint32_t i, uint32_t value) {
    if (indexSize == 2) {
        // The value must fit in 16 bits, as 65536 would be stored as 0. Unshare picks its new
        // index size so that this cannot happen.
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(indices + static_cast<size_t>(i) * 2, &v, 2);
    } else {
        std::memcpy(indices + static_cast<size_t>(i) * 4, &value, 4);
    }
}

// Needs 12 readable bytes at p, in the order x, y, z. The address may have any alignment, so it
// works at any offset inside a vertex.
D3DXVECTOR3 ReadVector(const uint8_t* p) {
    D3DXVECTOR3 v;
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    std::memcpy(&v.z, p + 8, 4);
    return v;
}

// Writes just these 12 bytes, so the normal, colour and texture coordinates of the same vertex
// stay as they were.
void WriteVector(uint8_t* p, const D3DXVECTOR3& v) {
    std::memcpy(p, &v.x, 4);
    std::memcpy(p + 4, &v.y, 4);
    std::memcpy(p + 8, &v.z, 4);
}

// One component of a random vector: -1000 .. 999.
float RandomComponent() { return static_cast<float>(std::rand() % 2000 - 1000); }

} // namespace

// --- CMesh ----------------------------------------------------------------------------------

CMesh::CMesh() { Clear(); }

CMesh::~CMesh() { Term(); }

// Forgets the pointers without releasing anything. The references must be given back first, as
// Term does, or handed on elsewhere.
void CMesh::Clear() {
    created = 0;
    name.clear();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    subsets.clear();
    fvf = 0;
    vertexSize = 0;
    vertexCount = 0;
    indexSize = 0;
    indexCount = 0;
}

// Derives the layout from the buffers themselves, so it must run again whenever they are replaced.
// A 96-byte vertex buffer with 32-byte vertices gives 3 vertices, and 12 bytes of 16-bit indices
// give 6 indices. On failure the fields keep their old values.
int CMesh::ReadFormat() {
    gfx::BufferDesc vd, id;
    if (!vertexBuffer || !indexBuffer || !gfx::Succeeded(vertexBuffer->GetDesc(&vd)) ||
        !gfx::Succeeded(indexBuffer->GetDesc(&id)))
        return 0;
    const uint32_t size = gfx::FvfVertexSize(vd.fvf);
    // An unknown vertex format has size 0 and would divide by zero below.
    if (size == 0) return 0;
    fvf = vd.fvf;
    vertexSize = size;
    vertexCount = vd.size / size;
    indexSize = id.format == gfx::Format::Index16 ? 2 : 4;
    indexCount = id.size / indexSize;
    return 1;
}

// Expects a cleared mesh, since the buffer pointers are overwritten and the subsets appended. On
// failure it releases what it had acquired and leaves the mesh cleared.
int CMesh::Load(const xfile::Object& object, const std::string& folder) {
    // Set before anything can fail, because Term does nothing while this is 0 and the error paths
    // below rely on it to release partial work.
    created = 1;
    name = object.Name();

    xfile::MeshData data;
    gfx::Device* device = GetDevice()->GetD3DDevice();
    if (!device || !xfile::BuildMesh(object, &data) || data.vertices.empty() || data.indices.empty()) {
        Term();
        return 0;
    }
    // Buffer sizes are 32-bit: a mesh larger than that is refused, never copied into a buffer
    // made from a cut-down size.
    if (data.vertices.size() > UINT32_MAX || data.indices.size() > UINT32_MAX) {
        Term();
        return 0;
    }

    void* bytes = nullptr;
    if (!gfx::Succeeded(device->CreateVertexBuffer(static_cast<uint32_t>(data.vertices.size()), 0, data.fvf,
                                                   gfx::Pool::Managed, &vertexBuffer)) ||
        !gfx::Succeeded(vertexBuffer->Lock(0, 0, &bytes, 0))) {
        Term();
        return 0;
    }
    std::memcpy(bytes, data.vertices.data(), data.vertices.size());
    vertexBuffer->Unlock();

    if (!gfx::Succeeded(device->CreateIndexBuffer(static_cast<uint32_t>(data.indices.size()), 0,
                                                  IndexFormat(data.indexSize), gfx::Pool::Managed, &indexBuffer)) ||
        !gfx::Succeeded(indexBuffer->Lock(0, 0, &bytes, 0))) {
        Term();
        return 0;
    }
    std::memcpy(bytes, data.indices.data(), data.indices.size());
    indexBuffer->Unlock();

    // Each range becomes one subset, a run of faces drawn with one material. A range naming a
    // material outside the list fails the whole mesh, and Term then releases the textures of the
    // subsets already stored.
    for (const xfile::AttributeRange& range : data.attributeTable) {
        if (range.attribId >= data.materials.size()) {
            Term();
            return 0;
        }
        const xfile::MeshMaterial& m = data.materials[range.attribId];
        CMeshSubset subset;
        subset.vertexStart = range.vertexStart;
        subset.vertexCount = range.vertexCount;
        subset.faceStart = range.faceStart;
        subset.faceCount = range.faceCount;
        subset.material.diffuse = ToColorValue(m.diffuse);
        // Materials in X files carry no ambient colour, so the diffuse colour serves for both.
        subset.material.ambient = subset.material.diffuse;
        subset.material.specular = ToColorValue(m.specular);
        subset.material.emissive = ToColorValue(m.emissive);
        subset.material.power = m.power;
        // A texture that cannot be loaded leaves the subset untextured.
        if (!m.texture.empty()) subset.texture = GetTextureManager()->Load(folder + m.texture);
        // The stored subset now holds the texture reference obtained above, and Term gives it
        // back.
        subsets.push_back(subset);
    }

    if (!ReadFormat()) {
        Term();
        return 0;
    }
    return 1;
}

// A second call has no effect, since Clear resets the created flag. That lets the error paths call
// it and the destructor call it again.
void CMesh::Term() {
    if (!created) return;
    for (CMeshSubset& subset : subsets)
        if (subset.texture) GetTextureManager()->Release(subset.texture);
    if (indexBuffer) indexBuffer->Release();
    if (vertexBuffer) vertexBuffer->Release();
    Clear();
}

// The copy gets its own subset list but shares the buffers and textures, taking one more reference
// on each so that either mesh can be terminated first. Vertices changed through one mesh show in
// the other until one of them is unshared.
CMesh* CMesh::Clone() {
    auto* copy = new CMesh();
    copy->created = created;
    copy->name = name;
    copy->vertexBuffer = vertexBuffer;
    copy->indexBuffer = indexBuffer;
    if (vertexBuffer) vertexBuffer->AddRef();
    if (indexBuffer) indexBuffer->AddRef();
    copy->subsets = subsets;
    for (CMeshSubset& subset : copy->subsets)
        if (subset.texture) GetTextureManager()->AddRef(subset.texture);
    copy->fvf = fvf;
    copy->vertexSize = vertexSize;
    copy->vertexCount = vertexCount;
    copy->indexSize = indexSize;
    copy->indexCount = indexCount;
    return copy;
}

void CMesh::Draw(const D3DXMATRIX& world, const D3DXCOLOR& colour) {
    gfx::Device* device = GetDevice()->GetD3DDevice();
    if (!created || !device) return;
    for (const CMeshSubset& subset : subsets) {
        device->SetVertexFormat(fvf);
        device->SetStreamSource(0, vertexBuffer, vertexSize);
        device->SetIndices(indexBuffer, 0);
        device->SetTransform(gfx::TransformType::World, world);
        // A copy is tinted, so the stored material keeps its colours and the next draw does not
        // multiply them again.
        gfx::Material material = subset.material;
        material.diffuse = Modulate(material.diffuse, colour);
        material.ambient = Modulate(material.ambient, colour);
        material.specular = Modulate(material.specular, colour);
        material.emissive = Modulate(material.emissive, colour);
        device->SetMaterial(material);
        SetDeviceTexture(subset.texture);
        // Three indices make a face, so a subset starting at face 10 begins at index 30.
        device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, subset.vertexStart, subset.vertexCount,
                                     subset.faceStart * 3, subset.faceCount);
    }
}

// Gives each index its own vertex, so triangles can move apart, and gives this mesh buffers that
// no clone shares. Two triangles indexed 0,1,2 and 2,1,3 over 4 vertices become 6 vertices indexed
// 0 to 5. The mesh keeps its old buffers until the new ones are completely filled.
int CMesh::Unshare() {
    gfx::Device* device = GetDevice()->GetD3DDevice();
    if (!created || !device || !vertexBuffer || !indexBuffer || indexCount == 0) return 0;
    gfx::BufferDesc vd, id;
    if (!gfx::Succeeded(vertexBuffer->GetDesc(&vd)) || !gfx::Succeeded(indexBuffer->GetDesc(&id))) return 0;

    // Index i becomes i, so the largest new index is indexCount - 1: past 0xFFFF it needs 32 bits.
    const uint32_t newIndexSize = indexSize == 4 || indexCount - 1 > 0xFFFFu ? 4 : 2;
    // The products are taken in 64 bits because 134217728 indices of 32-byte vertices need exactly
    // 4294967296 bytes, which would wrap to 0 in 32 bits and slip past the check below.
    const uint64_t vertexBytes = static_cast<uint64_t>(indexCount) * vertexSize;
    const uint64_t indexBytes = static_cast<uint64_t>(indexCount) * newIndexSize;
    if (vertexBytes > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu) return 0;

    gfx::VertexBuffer* newVertices = nullptr;
    gfx::IndexBuffer* newIndices = nullptr;
    if (!gfx::Succeeded(device->CreateVertexBuffer(static_cast<uint32_t>(vertexBytes), 0, vd.fvf, vd.pool,
                                                   &newVertices)))
        return 0;
    if (!gfx::Succeeded(device->CreateIndexBuffer(static_cast<uint32_t>(indexBytes), 0, IndexFormat(newIndexSize),
                                                  id.pool, &newIndices))) {
        newVertices->Release();
        return 0;
    }

    void *oldV = nullptr, *oldI = nullptr, *newV = nullptr, *newI = nullptr;
    // Each lock is tried only if the previous one succeeded, so a flag being true implies all
    // those before it. The unlocking below undoes exactly the locks that were taken, on success
    // and failure alike.
    const bool lockedOldV = gfx::Succeeded(vertexBuffer->Lock(0, 0, &oldV, 0));
    const bool lockedOldI = lockedOldV && gfx::Succeeded(indexBuffer->Lock(0, 0, &oldI, 0));
    const bool lockedNewV = lockedOldI && gfx::Succeeded(newVertices->Lock(0, 0, &newV, 0));
    const bool lockedNewI = lockedNewV && gfx::Succeeded(newIndices->Lock(0, 0, &newI, 0));

    bool ok = lockedNewI;
    if (ok) {
        const auto* src = static_cast<const uint8_t*>(oldV);
        const auto* srcIndices = static_cast<const uint8_t*>(oldI);
        auto* dst = static_cast<uint8_t*>(newV);
        auto* dstIndices = static_cast<uint8_t*>(newI);
        for (uint32_t i = 0; i < indexCount; ++i) {
            const uint32_t v = ReadIndex(srcIndices, indexSize, i);
            if (v >= vertexCount) {
                ok = false; // an index past the vertices: nothing is read from outside them
                break;
            }
            // Copies the whole vertex, not just its position, so triangles that shared a corner
            // still look the same after the split.
            std::memcpy(dst + static_cast<size_t>(i) * vertexSize, src + static_cast<size_t>(v) * vertexSize,
                        vertexSize);
            WriteIndex(dstIndices, newIndexSize, i, i);
        }
    }

    if (lockedNewI) newIndices->Unlock();
    if (lockedNewV) newVertices->Unlock();
    if (lockedOldI) indexBuffer->Unlock();
    if (lockedOldV) vertexBuffer->Unlock();
    if (!ok) {
        newIndices->Release();
        newVertices->Release();
        return 0;
    }

    // Drops only this mesh's references; a clone holding the old buffers keeps drawing from them.
    vertexBuffer->Release();
    indexBuffer->Release();
    vertexBuffer = newVertices;
    indexBuffer = newIndices;
    // A subset's indices can now lie anywhere in the new vertex buffer, so its vertex range is
    // widened to all of it. The face ranges stay valid because the indices kept their order.
    for (CMeshSubset& subset : subsets) {
        subset.vertexStart = 0;
        subset.vertexCount = indexCount;
    }
    return ReadFormat();
}

// Clears the outputs first, so a failed call leaves null and zeros. Only data is required; the
// other pointers may be null. After a return of 1 the caller must call UnlockVertices.
int CMesh::LockVertices(void** data, uint32_t* outFvf, uint32_t* outVertexSize, uint32_t* outVertexCount) {
    if (data) *data = nullptr;
    if (outFvf) *outFvf = 0;
    if (outVertexSize) *outVertexSize = 0;
    if (outVertexCount) *outVertexCount = 0;
    void* bytes = nullptr;
    if (!data || !vertexBuffer || !gfx::Succeeded(vertexBuffer->Lock(0, 0, &bytes, 0))) return 0;
    *data = bytes;
    if (outFvf) *outFvf = fvf;
    if (outVertexSize) *outVertexSize = vertexSize;
    if (outVertexCount) *outVertexCount = vertexCount;
    return 1;
}

int CMesh::UnlockVertices() { return vertexBuffer && gfx::Succeeded(vertexBuffer->Unlock()) ? 1 : 0; }

// --- CModel ---------------------------------------------------------------------------------

CModel::CModel() { Clear(); }

CModel::~CModel() { Term(); }

// The identity matrix matters: a frame without a transform of its own then simply follows its
// parent. Like the mesh version, this frees nothing.
void CModel::Clear() {
    created = 0;
    name.clear();
    D3DXMatrixIdentity(&matrix);
    mesh = nullptr;
    children.clear();
}

// Expects a cleared model. The root takes the file name as its name, which is what the manager
// compares to find a file already loaded. One object that fails to load fails the whole model.
int CModel::Load(const std::string& fileName) {
    created = 1;
    name = fileName;

    CFileManager* files = GetFileManager();
    const int size = files->GetSize(fileName);
    if (size <= 0) {
        Term();
        return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A short read is treated as a failure, so the parser never sees a partly filled buffer.
    if (files->Read(fileName, bytes.data(), 0, size) != size) {
        Term();
        return 0;
    }
    xfile::Document document;
    if (!document.Parse(bytes.data(), bytes.size())) {
        Term();
        return 0;
    }

    // CMesh::Load joins the folder and the texture name directly, hence the separator at the end.
    // Textures are thus looked up relative to the model's folder.
    std::string folder;
    GetFolderName(fileName, folder);
    AddPathSeparator(folder);

    for (size_t i = 0; i < document.ObjectCount(); ++i) {
        if (!LoadDataObject(*document.GetObject(i), folder)) {
            Term();
            return 0;
        }
    }
    return 1;
}

// Handles top-level objects and frame children alike. A nested frame goes through LoadFrame, which
// calls back here for its contents, so the tree of models follows the nesting of the file. Objects
// of other types are skipped and count as success.
int CModel::LoadDataObject(const xfile::Object& object, const std::string& folder) {
    switch (object.Type()) {
    case xfile::Template::FrameTransformMatrix:
        // A matrix written with fewer than 16 numbers is refused, not read past its data.
        if (object.Size() < sizeof(float) * 16) return 0;
        std::memcpy(&matrix._11, object.Data(), sizeof(float) * 16);
        return 1;
    case xfile::Template::Mesh: {
        // A node holds one mesh: the first is kept, and later ones in the same frame are skipped
        // without an error.
        if (mesh) return 1;
        auto* loaded = new CMesh();
        if (!loaded->Load(object, folder)) {
            delete loaded;
            return 0;
        }
        // Stored only after a successful load, so the node never points to a partly built mesh.
        mesh = loaded;
        return 1;
    }
    case xfile::Template::Frame: {
        auto* frame = new CModel();
        if (!frame->LoadFrame(object, folder)) {
            delete frame;
            return 0;
        }
        children.push_back(frame);
        return 1;
    }
    default:
        return 1;
    }
}

int CModel::LoadFrame(const xfile::Object& frame, const std::string& folder) {
    created = 1;
    name = frame.Name();
    for (size_t i = 0; i < frame.ChildCount(); ++i) {
        const xfile::Object* child = frame.Child(i);
        // Reading stops at the first child that is not a data object; the children before it stay
        // loaded.
        if (!child || !child->IsData()) break;
        if (!LoadDataObject(*child, folder)) {
            Term();
            return 0;
        }
    }
    return 1;
}

// Deleting a child runs its own Term, so the whole subtree goes with its node.
void CModel::Term() {
    if (!created) return;
    for (IModel* child : children) delete child;
    children.clear();
    delete mesh;
    Clear();
}

// Copies every node of the subtree, so the clone can be moved or rearranged separately, while its
// meshes still share their buffers. The manager does not list the clone.
IModel* CModel::Clone() {
    auto* copy = new CModel();
    copy->created = created;
    copy->name = name;
    copy->matrix = matrix;
    if (mesh) copy->mesh = mesh->Clone();
    for (IModel* child : children) copy->children.push_back(child->Clone());
    return copy;
}

// Searches depth first, testing a node before its children. When names repeat, the first match in
// that order is returned.
IModel* CModel::Find(const std::string& target) {
    if (name == target) return this;
    for (IModel* child : children)
        if (IModel* found = child->Find(target)) return found;
    return nullptr;
}

// Takes ownership: Term deletes the child, so it must come from new and sit under one parent only.
int CModel::AddChild(IModel* child) {
    children.push_back(child);
    return 1;
}

// Detaches without deleting, so the caller owns the child afterwards. Direct children are checked
// first, then each subtree in turn; 0 means it was not found.
int CModel::RemoveChild(IModel* child) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (*it == child) {
            children.erase(it);
            return 1;
        }
    }
    for (IModel* c : children)
        if (c->RemoveChild(child)) return 1;
    return 0;
}

void CModel::Draw(const D3DXMATRIX& parent, const D3DXCOLOR& colour) {
    D3DXMATRIX world;
    // Own matrix first, then the parent's, as D3DX uses row vectors. Under a parent that scales by
    // 2, a child shifted by 1 ends up at 2.
    D3DXMatrixMultiply(&world, &matrix, &parent);
    if (mesh) mesh->Draw(world, colour);
    for (IModel* child : children) child->Draw(world, colour);
}

// --- CModelManager --------------------------------------------------------------------------

CModelManager::~CModelManager() { Term(); }

void CModelManager::Clear() {
    initialised = 0;
    models.clear();
}

int CModelManager::Init() {
    initialised = 1;
    return 1;
}

void CModelManager::Term() {
    if (!initialised) return;
    // Deletes the models whatever their counts, so pointers still held by callers become invalid.
    // This happens only once Init has set the flag.
    for (auto& [model, count] : models) delete model;
    Clear();
}

// The map is keyed by pointer, so a name is found by walking it, and the match must be exact.
// Loading one file twice returns the same model with a count of 2, and it then takes two releases
// to delete it.
IModel* CModelManager::Load(const std::string& fileName) {
    for (auto& [model, count] : models) {
        if (model->GetName() == fileName) {
            ++count;
            return model;
        }
    }
    auto* model = new CModel();
    if (!model->Load(fileName)) {
        delete model;
        return nullptr;
    }
    models[model] = 1;
    return model;
}

void CModelManager::Release(IModel* model) {
    if (!model) return;
    auto it = models.find(model);
    if (it == models.end()) {
        // A model that is not listed, such as a clone, has no count and is deleted at once.
        delete model;
        return;
    }
    if (--it->second <= 0) {
        models.erase(it);
        delete model;
    }
}

// Returns the new count, or 0 for an unlisted model, which stays uncounted.
int CModelManager::AddRef(IModel* model) {
    auto it = models.find(model);
    if (it == models.end()) return 0;
    return ++it->second;
}

int CModelManager::GetCount(IModel* model) const {
    auto it = models.find(model);
    return it == models.end() ? 0 : it->second;
}

CModelManager* GetModelManager() {
    static CModelManager manager;
    return &manager;
}

// --- Free functions -------------------------------------------------------------------------

CMesh* GetModelMesh(IModel* model) {
    // Gives null for a null model and for an IModel of another class. The mesh still belongs to
    // the model and goes when the model does.
    auto* m = dynamic_cast<CModel*>(model);
    return m ? m->GetMesh() : nullptr;
}

// Moves each vertex along its normal by distance times the normal's length, so a unit normal gives
// exactly that distance and a negative one shrinks the mesh. Clones sharing the buffer change too.
// A format without a usable normal leaves the vertices alone, and the result is then that of the
// unlock.
int InflateMesh(CMesh* mesh, float distance) {
    void* data = nullptr;
    uint32_t fvf = 0, size = 0, count = 0;
    if (!mesh || !mesh->LockVertices(&data, &fvf, &size, &count)) return 0;
    if (fvf & gfx::kFvfNormal) {
        uint32_t normalOffset = 0;
        // The normal follows the position, which takes 12 bytes plus 4 for each blend value: with
        // two of them it starts at 12 + 2 x 4 = 20. Other position formats leave the offset at 0,
        // which skips the loop.
        switch (fvf & gfx::kFvfPositionMask) {
        case gfx::kFvfXyz: normalOffset = 12; break;
        case gfx::kFvfXyzB1: normalOffset = 16; break;
        case gfx::kFvfXyzB2: normalOffset = 20; break;
        case gfx::kFvfXyzB3: normalOffset = 24; break;
        case gfx::kFvfXyzB4: normalOffset = 28; break;
        case gfx::kFvfXyzB5: normalOffset = 32; break;
        default: break;
        }
        if (normalOffset != 0 && normalOffset + 12 <= size) {
            auto* v = static_cast<uint8_t*>(data);
            for (uint32_t i = 0; i < count; ++i, v += size) {
                const D3DXVECTOR3 p = ReadVector(v);
                const D3DXVECTOR3 n = ReadVector(v + normalOffset);
                WriteVector(v, D3DXVECTOR3(p.x + distance * n.x, p.y + distance * n.y, p.z + distance * n.z));
            }
        }
    }
    return mesh->UnlockVertices();
}

// Takes every three consecutive vertices as one triangle, which holds after Unshare if the indices
// were a triangle list. Each triangle turns about its centre by the angle and flies off by the
// distance. Seeding makes the result repeat for the same seed, but also restarts the program-wide
// rand sequence, even when the mesh is null.
int ShatterMesh(CMesh* mesh, float distance, float angle, int seed) {
    std::srand(static_cast<unsigned>(seed));
    void* data = nullptr;
    uint32_t fvf = 0, size = 0, count = 0;
    if (!mesh || !mesh->LockVertices(&data, &fvf, &size, &count)) return 0;
    if ((fvf & gfx::kFvfPositionMask) != 0 && size >= 12) {
        auto* v = static_cast<uint8_t*>(data);
        // Whole triangles only: one or two vertices left over at the end are not touched.
        const uint32_t triangles = count / 3;
        for (uint32_t t = 0; t < triangles; ++t, v += 3 * static_cast<size_t>(size)) {
            D3DXVECTOR3 p[3] = {ReadVector(v), ReadVector(v + size), ReadVector(v + 2 * size)};
            const D3DXVECTOR3 c((p[0].x + p[1].x + p[2].x) / 3.0f, (p[0].y + p[1].y + p[2].y) / 3.0f,
                                (p[0].z + p[1].z + p[2].z) / 3.0f);
            D3DXVECTOR3 axis;
            // One statement per component fixes the order of the random draws; as arguments of a
            // single call their order would be unspecified, and a seed could give different
            // results.
            axis.x = RandomComponent();
            axis.y = RandomComponent();
            axis.z = RandomComponent();
            D3DXVECTOR3 direction;
            direction.x = RandomComponent();
            direction.y = RandomComponent();
            direction.z = RandomComponent();
            // Normalised so that each triangle travels the given distance whatever the size of the
            // random vector. The axis needs no such step, because D3DXMatrixRotationAxis
            // normalises it itself.
            D3DXVec3Normalize(&direction, &direction);

            D3DXMATRIX toOrigin, rotation, back, m;
            // The centre goes to the origin first, otherwise the triangle would swing around the
            // mesh's origin. The last matrix returns it with the offset added: centre (1,0,0),
            // distance 2 and direction (0,1,0) put the centre at (1,2,0).
            D3DXMatrixTranslation(&toOrigin, -c.x, -c.y, -c.z);
            D3DXMatrixRotationAxis(&rotation, &axis, angle);
            D3DXMatrixTranslation(&back, c.x + distance * direction.x, c.y + distance * direction.y,
                                  c.z + distance * direction.z);
            D3DXMatrixMultiply(&m, &toOrigin, &rotation);
            D3DXMatrixMultiply(&m, &m, &back);
            for (int k = 0; k < 3; ++k) {
                D3DXVECTOR3 q;
                D3DXVec3TransformCoord(&q, &p[k], &m);
                WriteVector(v + static_cast<size_t>(k) * size, q);
            }
        }
    }
    return mesh->UnlockVertices();
}
