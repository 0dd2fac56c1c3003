/*
 * Looks up the GL entry points through SDL and turns device state values into GL enums, packed
 * colours into floats and matrix pairs into products. Api::Load expands the header's function
 * list, so a context has to be current when it runs. The other functions keep no state and make no
 * GL calls, so they do not depend on a load.
 */
#include "platform/gfx/gfx_gl_api.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace plat::gfx::gl {

bool Api::Load() {
    bool ok = true;
// The assignment comes before the test, so one missing entry point does not stop the later
// lookups; ok just stays false from then on.
#define TARVOST_GL_LOAD(type, name)                                                                                 \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                              \
    ok = ok && name != nullptr;
    TARVOST_GL_FUNCTIONS(TARVOST_GL_LOAD)
#undef TARVOST_GL_LOAD
    return ok;
}

GLenum Compare(uint32_t cmp) {
    switch (cmp) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum BlendFactor(uint32_t b) {
    switch (b) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(uint32_t op) {
    switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;            // source - destination
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT; // destination - source
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum Primitive(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// 0x80FF4000 gives r 1.0, g 64/255 = 0.251, b 0.0 and a 128/255 = 0.502.
void ColorOf(uint32_t argb, float* out) {
    out[0] = static_cast<float>((argb >> 16) & 255) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 255) / 255.0f;
    out[2] = static_cast<float>(argb & 255) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// The same sixteen floats, read as a column-major GL mat4, act on column vectors, so a product
// needs no transpose for the shaders' matrix * vector form.
void Multiply(const float* a, const float* b, float* out) {
    // Built in a local array because out may alias an input that later rows still read.
    float r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    }
    std::memcpy(out, r, sizeof r);
}

} // namespace plat::gfx::gl
