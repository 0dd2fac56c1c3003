#pragma once
// Three-dimensional models read from text ".x" files.
//
// A model is a tree of frames (CModel): each frame has a local matrix, at most one mesh and its
// child frames. A mesh (CMesh) holds a vertex buffer and an index buffer on the graphics device,
// cut into material subsets, each with its material and its texture. The model manager shares
// loaded models by file name and counts references, as the texture manager does for textures.
// Two mesh effects work on the vertices in place: InflateMesh pushes every vertex along its
// normal, ShatterMesh moves and turns every triangle of an unshared mesh on its own.
// Failures are return values (0 or null); a damaged or binary file loads nothing.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "engine/core/vecmath.h"
#include "platform/gfx/gfx.h"

namespace plat::xfile {
class Object;
}

class ITexture;

class IModel {
public:
    virtual ~IModel() = default;
    // A deep copy, owned by the caller (give it back with CModelManager::Release).
    virtual IModel* Clone() = 0;
    // This model when its name matches, else the first match depth-first among the children,
    // else null.
    virtual IModel* Find(const std::string& name) = 0;
    // Appends a child, which the model then owns; 1.
    virtual int AddChild(IModel* child) = 0;
    // Takes the child out of this model or, depth-first, out of a descendant, without deleting
    // it; 1 when found, else 0.
    virtual int RemoveChild(IModel* child) = 0;
    // Draws the tree with this model's world matrix = local matrix x parent.
    virtual void Draw(const D3DXMATRIX& parent, const D3DXCOLOR& colour) = 0;
    // The created flag.
    virtual int IsValid() = 0;
    virtual const std::string& GetName() = 0;
};

// The faces of one material: triangles [faceStart, faceStart + faceCount) of the index buffer,
// using the vertices [vertexStart, vertexStart + vertexCount).
struct CMeshSubset {
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    uint32_t faceStart = 0;
    uint32_t faceCount = 0;
    plat::gfx::Material material; // ambient equal to diffuse
    ITexture* texture = nullptr;  // one reference from the texture manager, or null
};

class CMesh {
public:
    CMesh();
    virtual ~CMesh();
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    void Clear();
    // Builds the buffers and subsets from a Mesh data object; textures are loaded from `folder`
    // followed by the file name the material gives. 1 on success, else 0 (and the mesh cleared).
    int Load(const plat::xfile::Object& mesh, const std::string& folder);
    // Gives back the textures and the buffers; does nothing unless created.
    void Term();

    // A new mesh sharing this one's buffers (one more reference each) with copies of the subsets
    // (one more reference on each texture).
    CMesh* Clone();
    // One indexed triangle-list draw per subset, with the subset's material times the colour.
    void Draw(const D3DXMATRIX& world, const D3DXCOLOR& colour);
    // Gives the mesh one vertex per index, so that no two triangles share a vertex: vertex i is
    // the vertex index i named, and index i is i. The mesh gets buffers of its own (the old ones,
    // which a clone may share, are left unchanged); indices become 32-bit when the new numbers do
    // not fit in 16 bits. 1 on success; on failure the mesh is unchanged and 0.
    int Unshare();
    // Locks the whole vertex buffer and hands out its memory and format; 0 when the lock fails
    // (the outputs are then zero).
    int LockVertices(void** data, uint32_t* fvf, uint32_t* vertexSize, uint32_t* vertexCount);
    // 1 when the vertex buffer was locked and is now unlocked.
    int UnlockVertices();

    int IsValid() const { return created; }
    const std::string& GetName() const { return name; }
    plat::gfx::VertexBuffer* GetVertexBuffer() const { return vertexBuffer; }
    plat::gfx::IndexBuffer* GetIndexBuffer() const { return indexBuffer; }
    const std::vector<CMeshSubset>& GetSubsets() const { return subsets; }
    uint32_t GetFVF() const { return fvf; }
    uint32_t GetVertexSize() const { return vertexSize; }
    uint32_t GetVertexCount() const { return vertexCount; }
    uint32_t GetIndexSize() const { return indexSize; }
    uint32_t GetIndexCount() const { return indexCount; }

private:
    // Reads the five format and count members from the buffers' descriptions; 0 when a buffer is
    // missing or its format gives no vertex size.
    int ReadFormat();

    int created;
    std::string name;
    plat::gfx::VertexBuffer* vertexBuffer;
    plat::gfx::IndexBuffer* indexBuffer;
    std::vector<CMeshSubset> subsets;
    uint32_t fvf;
    uint32_t vertexSize;
    uint32_t vertexCount;
    uint32_t indexSize;
    uint32_t indexCount;
};

class CModel : public IModel {
public:
    CModel();
    ~CModel() override;
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    void Clear();
    // Reads the named file whole through the file manager and builds the tree: the model is
    // named after the file, top-level frames become its children, the first top-level mesh its
    // mesh, a top-level matrix its local matrix. 1 on success, else 0 (and the model cleared).
    int Load(const std::string& fileName);
    // Deletes the children and the mesh; does nothing unless created.
    void Term();

    // One data object of a frame (or of the file's top level): a matrix, a mesh or a child
    // frame; anything else is ignored. 0 on failure.
    int LoadDataObject(const plat::xfile::Object& object, const std::string& folder);
    // Makes this model the frame `frame` names, with its children; the walk stops at the first
    // reference among them. 0 on failure (and the model cleared).
    int LoadFrame(const plat::xfile::Object& frame, const std::string& folder);

    IModel* Clone() override;
    IModel* Find(const std::string& name) override;
    int AddChild(IModel* child) override;
    int RemoveChild(IModel* child) override;
    void Draw(const D3DXMATRIX& parent, const D3DXCOLOR& colour) override;
    int IsValid() override { return created; }
    const std::string& GetName() override { return name; }

    const D3DXMATRIX& GetMatrix() const { return matrix; }
    CMesh* GetMesh() const { return mesh; }
    const std::list<IModel*>& GetChildren() const { return children; }

private:
    int created;
    std::string name;
    D3DXMATRIX matrix;
    CMesh* mesh;
    std::list<IModel*> children;
};

class CModelManager {
public:
    CModelManager() = default;
    virtual ~CModelManager();
    CModelManager(const CModelManager&) = delete;
    CModelManager& operator=(const CModelManager&) = delete;

    void Clear();
    int Init();
    // Deletes every model whatever its count.
    void Term();

    // The shared model of that exact file name (one more reference), else a newly loaded one
    // with count 1; null when the file cannot be loaded.
    IModel* Load(const std::string& fileName);
    // One reference back; at 0 the model is deleted. A model the manager does not hold (a
    // clone) is deleted at once; null is ignored.
    void Release(IModel* model);
    // One more reference; the new count, or 0 for a model the manager does not hold.
    int AddRef(IModel* model);

    // The reference count of a held model, 0 for any other pointer; the number held.
    int GetCount(IModel* model) const;
    int GetModelCount() const { return static_cast<int>(models.size()); }

private:
    int initialised = 0;
    std::map<IModel*, int> models;
};

CModelManager* GetModelManager();

// The mesh of a CModel; null for any other model or a model without a mesh.
CMesh* GetModelMesh(IModel* model);
// Moves every vertex by distance along its normal (meshes without normals are left as they are).
// 0 when the vertices cannot be locked, else the unlock's result.
int InflateMesh(CMesh* mesh, float distance);
// Takes every three consecutive vertices as one triangle (the mesh should be unshared first) and
// turns it by `angle` about a random axis through its centre, then moves it by distance along a
// random direction; the C library generator is seeded with `seed`. Vertices after the last whole
// triangle are left as they are. 0 when the vertices cannot be locked, else the unlock's result.
int ShatterMesh(CMesh* mesh, float distance, float angle, int seed);
