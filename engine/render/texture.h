#pragma once
// Textures and the texture manager.
//
// Every image the program draws is an ITexture: a device texture with its name, its image size
// and the size of the surface that holds it (which may be larger: surfaces are powers of two).
// Three kinds exist: CTexture (an image file read through the file manager, pure green keyed
// out), the glyph atlas of a font, and CTextureTarget (a snapshot of the last presented frame).
// The manager owns them all, shares image textures by exact name and counts references.
#include <map>
#include <string>

#include "engine/core/types.h"
#include "platform/gfx/gfx.h"

class ITexture {
public:
    virtual ~ITexture() = default;
    // The created flag.
    virtual int IsValid() = 0;
    virtual const std::string& GetName() = 0;
    // The image size (for a font atlas, its surface size).
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Texture coordinate of the centre of pixel column x / row y: (x + 0.5) / surface size.
    virtual float GetU(int x) = 0;
    virtual float GetV(int y) = 0;
};

// A texture that also gives the atlas cell of a character code.
class IFont : public ITexture {
public:
    // The cell of the character, 1; a character not in the atlas gives (0, 0, 0, 0) and 0.
    virtual int GetGlyphRect(int code, CRect& out) = 0;
};

// The record the three texture kinds share: created flag, name, device texture (owned) and the
// surface size of level 0. SetDeviceTexture binds the device texture of any ITexture that holds
// one of these.
class CTextureRecord {
public:
    virtual ~CTextureRecord() = default;
    plat::gfx::Texture* GetD3DTexture() const { return texture; }
    const CSize& GetSurfaceSize() const { return surfaceSize; }

protected:
    // GetU / GetV of every kind.
    float SurfaceU(int x) const { return (static_cast<float>(x) + 0.5f) / static_cast<float>(surfaceSize.x); }
    float SurfaceV(int y) const { return (static_cast<float>(y) + 0.5f) / static_cast<float>(surfaceSize.y); }
    // Reads the surface size from level 0's description.
    void ReadSurfaceSize();

    int created = 0;
    std::string name;
    plat::gfx::Texture* texture = nullptr;
    CSize surfaceSize;
};

// An image file made into a texture.
class CTexture final : public ITexture, public CTextureRecord {
public:
    CTexture() = default;
    ~CTexture() override;
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Loads the named file; 1 on success, else 0 (and the object is cleared).
    int Create(const std::string& name);
    void Term();
    void Clear();

    int IsValid() override { return created; }
    const std::string& GetName() override { return name; }
    int GetWidth() override { return imageSize.x; }
    int GetHeight() override { return imageSize.y; }
    float GetU(int x) override { return SurfaceU(x); }
    float GetV(int y) override { return SurfaceV(y); }

private:
    CSize imageSize;
};

// A copy of the last presented frame.
class CTextureTarget final : public ITexture, public CTextureRecord {
public:
    CTextureTarget() = default;
    ~CTextureTarget() override;
    CTextureTarget(const CTextureTarget&) = delete;
    CTextureTarget& operator=(const CTextureTarget&) = delete;

    // Named from the object's address; 1 on success, else 0 (and the object is cleared).
    int Create();
    void Term();
    void Clear();

    int IsValid() override { return created; }
    const std::string& GetName() override { return name; }
    int GetWidth() override { return imageSize.x; }
    int GetHeight() override { return imageSize.y; }
    float GetU(int x) override { return SurfaceU(x); }
    float GetV(int y) override { return SurfaceV(y); }

private:
    CSize imageSize;
};

class CTextureManager {
public:
    CTextureManager() = default;
    virtual ~CTextureManager();
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    void Clear();
    int Init();
    // Deletes every texture whatever its count.
    void Term();

    // The shared image texture of that exact name (one more reference), or null.
    ITexture* Load(const std::string& name);
    // A new glyph atlas of exactly that text (count 1, never shared), or null. Defined with the
    // fonts.
    IFont* CreateFont(const char* text, int face, int height);
    // A new snapshot of the last presented frame (count 1), or null.
    ITexture* CreateTextureTarget();
    // Gives one reference back; at a count below 1 the texture is deleted. Pointers the manager
    // does not hold (null included) are ignored.
    void Release(ITexture* texture);
    // One more reference; the new count, or 0 for a texture the manager does not hold.
    int AddRef(ITexture* texture);
    IFont* GetDefaultFont() { return defaultFont; }

    // The reference count of a held texture, 0 for any other pointer; the number held.
    int GetCount(ITexture* texture) const;
    int GetTextureCount() const { return static_cast<int>(textures.size()); }

private:
    // Takes a texture made elsewhere with count 1.
    void Insert(ITexture* texture) { textures[texture] = 1; }

    int initialised = 0;
    std::map<ITexture*, int> textures;
    IFont* defaultFont = nullptr;
};

CTextureManager* GetTextureManager();

// Reads a whole file through the file manager and makes it a texture. Both outputs are zeroed
// first; 1 on success. Fails for a missing, empty, short-read or undecodable file.
int LoadTextureFile(const std::string& name, CSize* imageSize, plat::gfx::Texture** texture);
// Makes a texture of the device's colour-key format from a file in memory, pure green
// (0xFF00FF00) keyed to transparent black, the image unscaled at the top left; 1 on success.
int CreateTextureFromMemory(const void* data, int size, CSize* imageSize, plat::gfx::Texture** texture);
// Copies the last completed (presented) frame into a new texture of the back buffer's format;
// the image size is the back buffer's. 1 on success; on failure the texture, if one was made, is
// still handed out for the caller to release.
int CopyRenderTarget(CSize* imageSize, plat::gfx::Texture** texture);
