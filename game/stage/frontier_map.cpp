/*
 * Keeps one scroll counter, which Update advances and Draw turns into the x of each layer's tiles.
 * A phase table, compared with the stage frame set from outside, decides whether layers are drawn
 * and clouds sent, and entering a phase restarts the scroll. Counter, phases and cloud timer all
 * stand still while scrolling is off.
 */
#include "game/stage/frontier_map.h"

#include <string>

#include "engine/render/device.h"
#include "engine/render/prim_sprite.h"
#include "engine/render/scene.h"
#include "engine/render/texture.h"
#include "game/actors/sheet_effects.h"
#include "game/stage/camera.h"

namespace {

struct MapPhase {
    int stageFrame;
    int value; // 0: background drawn and clouds sent
};
// Entries must stay in rising stageFrame order, since Update stops at the first one not yet
// reached.
constexpr MapPhase kPhases[] = {{0, 0}};
constexpr int kPhaseCount = static_cast<int>(sizeof(kPhases) / sizeof(kPhases[0]));

struct Layer {
    int speed;   // pixels per frame
    float depth; // queue depth and vertex z
};
constexpr Layer kLayers[2] = {{6, 0.9f}, {12, 0.7f}};
constexpr int kTile = 512;

const std::string& LayerName(int layer) {
    static const std::string names[2] = {"stage\\map00.bmp", "stage\\map01.bmp"};
    return names[layer];
}

} // namespace

CFrontierMap::CFrontierMap() { Clear(); }

CFrontierMap::~CFrontierMap() { Stop(); }

void CFrontierMap::Clear() {
    started_ = 0;
    scrolling_ = 0;
    stageFrame_ = 0;
    phaseIndex_ = 0;
    phaseValue_ = 0;
    scrollCounter_ = 0;
    cloudTimer_ = 0;
    for (ITexture*& t : textures_) t = nullptr;
}

int CFrontierMap::Start() {
    if (started_) return 1;
    started_ = 1;
    rand_.Seed(193);
    textures_[0] = GetTextureManager()->Load(LayerName(0));
    textures_[1] = GetTextureManager()->Load(LayerName(1));
    GetTaskManager()->Register(this, 90);
    return 1;
}

void CFrontierMap::Stop() {
    if (!started_) return;
    GetTaskManager()->Unregister(this);
    for (ITexture* t : textures_) {
        if (t) GetTextureManager()->Release(t);
    }
    Clear();
}

void CFrontierMap::Seek(int frame) {
    stageFrame_ = frame;
    phaseIndex_ = 0;
}

void CFrontierMap::Update() {
    if (!scrolling_) return;
    ++scrollCounter_;
    while (phaseIndex_ < kPhaseCount && stageFrame_ >= kPhases[phaseIndex_].stageFrame) {
        phaseValue_ = kPhases[phaseIndex_].value;
        // Comes after the increment, so the update that enters a phase leaves the counter at 0.
        scrollCounter_ = 0;
        ++phaseIndex_;
    }
    if (phaseValue_ != 0) return;
    // The timer starts at 0, so the first scrolling update sends a cloud at once; a timer of 10
    // sends the next one ten updates later.
    if (--cloudTimer_ > 0) return;
    // One draw ties the speed to the last argument: r = 0.5 gives -12 and 0.5. Adding or
    // reordering draws from rand_ changes the clouds of every play.
    const float r = static_cast<float>(rand_.Real(1.0f));
    const int kind = static_cast<int>(rand_.Int(3));
    const int height = GetDevice()->GetHeight() - 160;
    // A negative height would wrap to a huge unsigned range, so 0 is passed instead.
    const int y = static_cast<int>(rand_.Int(height > 0 ? static_cast<uint32_t>(height) : 0u));
    const D3DXVECTOR2 position(static_cast<float>(GetDevice()->GetWidth() + 320), static_cast<float>(y));
    const D3DXVECTOR2 velocity(-6.0f - (1.0f - r) * 12.0f, 0.0f);
    new CCloud(kind, position, velocity, 0.6f * r + 0.2f); // registers itself
    cloudTimer_ = static_cast<int>(rand_.Int(20)) + 10;
}

// At counter 100 layer 0 gives -600 % 512 = -88 and layer 1 gives -1200 % 512 = -176.
int CFrontierMap::GetTileOffset(int layer) const {
    // The remainder takes the dividend's sign, so the offset is 0 or negative.
    return (-kLayers[layer].speed * scrollCounter_) % kTile;
}

void CFrontierMap::Draw() {
    if (phaseValue_ != 0) return;
    const CRect source(0, 0, kTile, kTile);
    const CColor white(255, 255, 255, 255);
    for (int layer = 0; layer < 2; ++layer) {
        IPrimitiveSprite* sprite = GetScene()->CreateSprite2D(kLayers[layer].depth);
        if (!sprite) continue; // no primitive left this frame
        const int offset = GetTileOffset(layer);
        // Three tiles fill a screen up to 1026 pixels wide: at layer 0's lowest offset, -510, the
        // last one ends at 1026.
        for (int i = 0; i < 3; ++i) {
            const CRect world(offset + kTile * i, 0, offset + kTile * i + kTile, kTile);
            CRect screen;
            GetStageCamera()->RectToScreen(&world, &screen);
            sprite->AddRectInt(&screen, kLayers[layer].depth, &white, &source);
        }
        sprite->SetTexture(textures_[layer]);
    }
}
