/*
 * Builds device textures from image files or from the last presented frame, and shares them by
 * reference count. A load runs from the manager's name search through a texture object to the file
 * read and the decode in memory; a snapshot copies the front buffer instead. A texture object
 * releases its device texture in Term, and the manager deletes the objects at count zero or in its
 * own Term. Init has to come first, because the manager's Term does nothing until its flag is set.
 */
#include "engine/render/texture.h"

#include "engine/core/text.h"
#include "engine/io/file.h"
#include "engine/render/device.h"

#include <vector>

namespace gfx = plat::gfx;

// The colour that image files use for transparent pixels: opaque pure green.
static constexpr uint32_t kColorKey = 0xFF00FF00;

// Needs the device texture in place, so both Create methods call it last. The surface can exceed
// the image: for a 100 by 60 image on a 128 by 64 surface, GetU(99) is 99.5 / 128, about 0.777.
void CTextureRecord::ReadSurfaceSize() {
    gfx::SurfaceDesc desc;
    if (texture && gfx::Succeeded(texture->GetLevelDesc(0, &desc)))
        surfaceSize.Set(static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height));
    else
        surfaceSize.Set(0, 0);
}

// --- CTexture -------------------------------------------------------------------------------

CTexture::~CTexture() { Term(); }

// Drops the pointer without releasing it, so a live device texture has to go through Term.
void CTexture::Clear() {
    created = 0;
    name.clear();
    texture = nullptr;
    surfaceSize.Set(0, 0);
    imageSize.Set(0, 0);
}

int CTexture::Create(const std::string& fileName) {
    // Set before the load, since Term returns early on a zero flag and would leave the name behind
    // after a failure.
    created = 1;
    name = fileName;
    if (!LoadTextureFile(fileName, &imageSize, &texture)) {
        Term();
        return 0;
    }
    ReadSurfaceSize();
    return 1;
}

void CTexture::Term() {
    if (!created) return;
    if (texture) texture->Release();
    Clear();
}

// --- CTextureTarget -------------------------------------------------------------------------

CTextureTarget::~CTextureTarget() { Term(); }

void CTextureTarget::Clear() {
    created = 0;
    name.clear();
    texture = nullptr;
    surfaceSize.Set(0, 0);
    imageSize.Set(0, 0);
}

int CTextureTarget::Create() {
    created = 1;
    FormatAddress(name, this);
    // A failed copy can still hand out a texture; the flag set above lets Term release it.
    if (!CopyRenderTarget(&imageSize, &texture)) {
        Term();
        return 0;
    }
    ReadSurfaceSize();
    return 1;
}

void CTextureTarget::Term() {
    if (!created) return;
    if (texture) texture->Release();
    Clear();
}

// --- CTextureManager ------------------------------------------------------------------------

CTextureManager::~CTextureManager() { Term(); }

void CTextureManager::Clear() {
    initialised = 0;
    textures.clear();
    defaultFont = nullptr;
}

int CTextureManager::Init() {
    initialised = 1;
    return 1;
}

void CTextureManager::Term() {
    if (!initialised) return;
    // At count zero Release erases the font from the map, so the loop cannot delete it twice; with
    // references left it stays there and the loop deletes it.
    Release(defaultFont);
    for (auto& [texture, count] : textures) delete texture;
    Clear();
}

ITexture* CTextureManager::Load(const std::string& name) {
    for (auto& [texture, count] : textures) {
        if (texture->GetName() == name) {
            ++count;
            return texture;
        }
    }
    auto* texture = new CTexture();
    // A failed load is never inserted, so the next Load of that name tries the file again.
    if (!texture->Create(name)) {
        delete texture;
        return nullptr;
    }
    Insert(texture);
    return texture;
}

ITexture* CTextureManager::CreateTextureTarget() {
    auto* target = new CTextureTarget();
    if (!target->Create()) {
        delete target;
        return nullptr;
    }
    Insert(target);
    return target;
}

void CTextureManager::Release(ITexture* texture) {
    auto it = textures.find(texture);
    if (it == textures.end()) return;
    if (--it->second < 1) {
        // Erased before the delete, so the map never holds a dangling key. After two loads of one
        // name the first Release leaves a count of 1 and the second deletes.
        textures.erase(it);
        delete texture;
    }
}

int CTextureManager::AddRef(ITexture* texture) {
    auto it = textures.find(texture);
    if (it == textures.end()) return 0;
    return ++it->second;
}

int CTextureManager::GetCount(ITexture* texture) const {
    auto it = textures.find(texture);
    return it == textures.end() ? 0 : it->second;
}

CTextureManager* GetTextureManager() {
    static CTextureManager manager;
    return &manager;
}

// --- Free functions -------------------------------------------------------------------------

int LoadTextureFile(const std::string& name, CSize* imageSize, gfx::Texture** texture) {
    if (!imageSize || !texture) return 0;
    imageSize->Set(0, 0);
    *texture = nullptr;
    CFileManager* files = GetFileManager();
    const int size = files->GetSize(name);
    if (size <= 0) return 0;
    std::vector<unsigned char> buffer(static_cast<size_t>(size));
    if (files->Read(name, buffer.data(), 0, size) != size) return 0;
    return CreateTextureFromMemory(buffer.data(), size, imageSize, texture);
}

int CreateTextureFromMemory(const void* data, int size, CSize* imageSize, gfx::Texture** texture) {
    if (!imageSize || !texture) return 0;
    imageSize->Set(0, 0);
    *texture = nullptr;
    if (!data || size <= 0) return 0;
    CDevice* device = GetDevice();
    gfx::ImageInfo info;
    if (!gfx::Succeeded(gfx::CreateTextureFromFileInMemory(device->GetD3DDevice(), data, static_cast<size_t>(size),
                                                           device->GetColorKeyFormat(), gfx::Pool::Managed, kColorKey,
                                                           &info, texture)))
        return 0;
    imageSize->Set(static_cast<int32_t>(info.width), static_cast<int32_t>(info.height));
    return 1;
}

int CopyRenderTarget(CSize* imageSize, gfx::Texture** texture) {
    if (!imageSize || !texture) return 0;
    imageSize->Set(0, 0);
    *texture = nullptr;
    gfx::Device* device = GetDevice()->GetD3DDevice();
    if (!device) return 0;
    gfx::Surface* target = nullptr;
    if (!gfx::Succeeded(device->GetRenderTarget(&target))) return 0;
    gfx::SurfaceDesc desc;
    // The render target supplies just the size and format; the pixels come from the front buffer.
    if (!gfx::Succeeded(target->GetDesc(&desc)) ||
        !gfx::Succeeded(gfx::CreateTexture(device, desc.width, desc.height, 0, desc.format, gfx::Pool::Managed, texture))) {
        target->Release();
        return 0;
    }
    // The back buffer's contents are undefined once a frame has been presented; the frame the
    // player last saw is the one kept by the present.
    gfx::Surface* level = nullptr;
    bool copied = false;
    if (gfx::Succeeded((*texture)->GetSurfaceLevel(0, &level))) {
        copied = gfx::Succeeded(device->GetFrontBuffer(level));
        level->Release();
    }
    target->Release();
    // Set even when the copy failed, so success is told by the return value and not by the size.
    imageSize->Set(static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height));
    return copied ? 1 : 0;
}
