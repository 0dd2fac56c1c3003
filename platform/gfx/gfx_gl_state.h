#pragma once
// The draw state of the OpenGL backend: the device's fixed-function state turned into what GL
// needs for one draw (program, depth, blend, masks, cull, texture and uniform values), the frame's
// record of those states, and the cache that sets on GL only what differs from the last draw.
#include "platform/gfx/gfx_common.h"
#include "platform/gfx/gfx_gl_program.h"

#include <cstdint>
#include <vector>

namespace plat::gfx::gl {

inline constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

// The world-space uniforms: World x View and the projection (row-major, as the device keeps them).
struct TransformBlock {
    float worldView[16];
    float projection[16];
};

// The uniforms only the general programs read. Every field is 4 bytes, so blocks compare by bytes.
struct GeneralBlock {
    float colorTerms[4];
    float colorDiffuse;
    float alphaTerms[4];
    float alphaDiffuse;
    int32_t fogMode;
    float fogColor[3];
    float fogStart, fogEnd, fogDensity;
    int32_t lighting, hasNormal, diffuseFromVertex;
    float ambient[4], matDiffuse[4], matAmbient[4], matEmissive[4];
    int32_t lightCount;
    int32_t lightType[kMaxLights];
    float lightDiffuse[kMaxLights][4];
    float lightAmbient[kMaxLights][4];
    float lightAttenuation[kMaxLights][4];
    float lightPosition[kMaxLights][3];
    float lightDirection[kMaxLights][3];
};

// Everything one draw needs set. Made zero-filled, so that two states compare by their bytes.
struct DrawState {
    detail::TextureImpl* texture;
    uint32_t program;
    uint32_t depthTest, depthFunc, depthWrite;
    uint32_t blend, blendSrc, blendDst, blendEquation;
    uint32_t writeAlpha, cull, cullFace;
    float alphaTest[4];
    uint32_t transform; // a TransformBlock of the frame, or kNoBlock
    uint32_t general;   // a GeneralBlock of the frame, or kNoBlock
    uint32_t reserved;
};

// The states of the draws waiting to be handed to GL. A state equal to the last one recorded
// takes its index, so that neighbouring draws in the same state can merge.
class FrameStates {
public:
    // Turns the device state into a draw state and records it; returns its index. depthBuffer:
    // whether the presentation has a depth buffer; writeAlpha: whether the back buffer keeps alpha.
    uint32_t Record(const StateSnapshot& s, detail::TextureImpl* texture, bool depthBuffer, bool writeAlpha);

    const DrawState& State(uint32_t i) const { return states_[i]; }
    const TransformBlock& Transform(uint32_t i) const { return transforms_[i]; }
    const GeneralBlock& General(uint32_t i) const { return generals_[i]; }
    // Forgets every state (the storage is kept for the next frame).
    void Clear();

private:
    std::vector<DrawState> states_;
    std::vector<TransformBlock> transforms_;
    std::vector<GeneralBlock> generals_;
};

// The GL state as last set by the backend, and the uniform values each program was last given.
class StateCache {
public:
    // Forgets what GL holds (after work that sets GL state behind the cache's back).
    void Invalidate();
    // Forgets the target size each program was given (after the back buffer changes size).
    void InvalidateTargetSize();
    // Sets what `s` needs and differs from the last state set. Binding a texture uploads it first
    // when its copy is out of date.
    void Apply(Api& gl, const ProgramSet& programs, const FrameStates& frame, const DrawState& s, float targetWidth,
               float targetHeight);
    // Points the vertex attributes at `fvf` vertices of `stride` bytes from `base` in the bound
    // vertex buffer, unless they already point there or at a whole number of vertices before it;
    // returns the index of the vertex at `base`.
    GLint Layout(Api& gl, uint32_t fvf, uint32_t stride, GLintptr base);
    // Binds a texture to unit 0, uploading its texels when they changed.
    void BindTexture(Api& gl, detail::TextureImpl* texture);

private:
    struct ProgramUniforms {
        bool targetValid = false, alphaValid = false, transformValid = false, generalValid = false;
        float target[2] = {};
        float alphaTest[4] = {};
        TransformBlock transform{};
        GeneralBlock general{};
    };

    void SetUniforms(Api& gl, const Program& p, ProgramUniforms& u, const FrameStates& frame, const DrawState& s,
                     float targetWidth, float targetHeight);

    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    uint32_t program_ = kUnknown;
    uint32_t depthTest_ = kUnknown, depthFunc_ = kUnknown, depthWrite_ = kUnknown;
    uint32_t blend_ = kUnknown, blendSrc_ = kUnknown, blendDst_ = kUnknown, blendEquation_ = kUnknown;
    uint32_t writeAlpha_ = kUnknown, cull_ = kUnknown, cullFace_ = kUnknown;
    GLuint texture_ = kUnknown;
    uint32_t attribFvf_ = 0, attribStride_ = 0;
    GLintptr attribBase_ = -1;
    ProgramUniforms uniforms_[kProgramCount];
    std::vector<uint32_t> scratch_; // texels converted for an upload
};

} // namespace plat::gfx::gl
