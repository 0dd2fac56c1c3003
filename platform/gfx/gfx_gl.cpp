// The OpenGL 3.3 core backend of the graphics device.
//
// The back buffer is an off-screen framebuffer (RGBA8 colour, 24-bit depth with stencil) of the
// presentation's size; Present scales it onto the window with the aspect ratio kept, then keeps
// it as the last presented frame and draws on in a second colour buffer (the two take turns). One shader program carries the fixed-function state;
// every draw streams its vertices (and indices) through one streaming buffer each.
#include "platform/gfx/gfx_common.h"

#include <SDL2/SDL.h>
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace plat::gfx {

namespace {

// The GL entry points the backend uses, loaded from the context.
#define TARVOST_GL_FUNCTIONS(X)                                                                                     \
    X(PFNGLGETSTRINGPROC, GetString)                                                                                \
    X(PFNGLGETERRORPROC, GetError)                                                                                  \
    X(PFNGLENABLEPROC, Enable)                                                                                      \
    X(PFNGLDISABLEPROC, Disable)                                                                                    \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                                  \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                              \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                                              \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                                                                          \
    X(PFNGLCLEARPROC, Clear)                                                                                        \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                                                \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                                \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                                \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                                \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                                                        \
    X(PFNGLCULLFACEPROC, CullFace)                                                                                  \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                                \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                            \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                              \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                            \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                                      \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                            \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                        \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                              \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                        \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                                    \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                              \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                                    \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                          \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                                    \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                                      \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                                    \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                                  \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                            \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                                  \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                            \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                              \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                        \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                              \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                              \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                        \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                                                      \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                                                            \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                                    \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                              \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                                    \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                                    \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                                  \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                                      \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                              \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                                                      \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                          \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                          \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                        \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                            \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                          \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                        \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                          \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                              \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                            \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                          \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                        \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                              \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                              \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                                \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                                \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                                \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                                                              \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                                                              \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                                              \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)

struct Gl {
#define TARVOST_GL_DECLARE(type, name) type name = nullptr;
    TARVOST_GL_FUNCTIONS(TARVOST_GL_DECLARE)
#undef TARVOST_GL_DECLARE

    bool Load() {
        bool ok = true;
#define TARVOST_GL_LOAD(type, name)                                                                                 \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                              \
    ok = ok && name != nullptr;
        TARVOST_GL_FUNCTIONS(TARVOST_GL_LOAD)
#undef TARVOST_GL_LOAD
        return ok;
    }
};

// The shader sources. The names of the fixed-function switches (uPretransformed, uLighting,
// uHasNormal, uDiffuseFromVertex, uHasTexture, uColorOp and its arguments, uAlphaOp and its
// arguments, uAlphaTest, uAlphaFunc, uFogMode) are not uniforms: each program is compiled with
// them defined as constants, so that the compiler drops every path the state does not take.
const char* const kVertexShader = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aTexCoord;

uniform vec2 uTargetSize;
uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform vec4 uAmbient;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatEmissive;
uniform int uLightCount;
uniform int uLightType[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAmbient[8];
uniform vec3 uLightPosition[8];
uniform vec3 uLightDirection[8];
uniform vec4 uLightAttenuation[8];

out vec4 vColor;
out vec2 vTexCoord;
out float vFogDistance;

// Half a pixel to the GL pixel centre, less 1/64 pixel for the edge ties.
const float kTieBias = 0.5 - 1.0 / 64.0;

void main() {
    // Colour words are stored B, G, R, A.
    vec4 diffuse = aDiffuse.zyxw;
    vTexCoord = aTexCoord;
    if (uPretransformed != 0) {
        // Pixel centres lie on integer coordinates: pixel x covers [x - 0.5, x + 0.5).
        float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
        // A corner on a whole pixel lies on that pixel's centre; moving every corner up and left
        // by a small fraction of a pixel settles such ties the same way in both axes (top and
        // left edges inside, bottom and right outside), whatever way up the target is stored.
        vec2 ndc = vec2((aPosition.x + kTieBias) / uTargetSize.x * 2.0 - 1.0,
                        1.0 - (aPosition.y + kTieBias) / uTargetSize.y * 2.0);
        gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0) * w;
        vFogDistance = aPosition.z;
        vColor = diffuse;
        return;
    }
    vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);
    vec4 clip = uProjection * eye;
    // Depth runs 0..w here and -w..w in GL.
    clip.z = clip.z * 2.0 - clip.w;
    gl_Position = clip;
    vFogDistance = abs(eye.z);
    if (uLighting == 0) {
        vColor = diffuse;
        return;
    }
    vec4 source = uDiffuseFromVertex != 0 ? diffuse : uMatDiffuse;
    vec3 n = uHasNormal != 0 ? normalize(mat3(uWorldView) * aNormal) : vec3(0.0);
    vec3 c = uMatEmissive.rgb + uAmbient.rgb * uMatAmbient.rgb;
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float attenuation = 1.0;
        if (uLightType[i] == 3) {
            l = -normalize(uLightDirection[i]);
        } else {
            vec3 d = uLightPosition[i] - eye.xyz;
            float dist = length(d);
            if (uLightAttenuation[i].w > 0.0 && dist > uLightAttenuation[i].w) continue;
            l = dist > 0.0 ? d / dist : vec3(0.0);
            float k = uLightAttenuation[i].x + uLightAttenuation[i].y * dist + uLightAttenuation[i].z * dist * dist;
            attenuation = k > 0.0 ? 1.0 / k : 1.0;
        }
        c += attenuation * (uLightAmbient[i].rgb * uMatAmbient.rgb +
                            max(dot(n, l), 0.0) * uLightDiffuse[i].rgb * source.rgb);
    }
    vColor = vec4(clamp(c, 0.0, 1.0), source.a);
}
)";

const char* const kFragmentShader = R"(
in vec4 vColor;
in vec2 vTexCoord;
in float vFogDistance;

uniform sampler2D uTexture;
uniform float uAlphaRef;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
uniform float uFogDensity;

out vec4 fragColor;

vec4 Arg(int a, vec4 tex) { return a == 2 ? tex : vColor; }

vec4 Combine(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;                       // select argument 1
    if (op == 3) return a2;                       // select argument 2
    if (op == 4) return a1 * a2;                  // modulate
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0); // add
    if (op == 10) return clamp(a1 - a2, 0.0, 1.0);// subtract
    return vColor;                                // disabled: the diffuse colour
}

bool Passes(int func, float value, float reference) {
    if (func == 1) return false;
    if (func == 2) return value < reference;
    if (func == 3) return value == reference;
    if (func == 4) return value <= reference;
    if (func == 5) return value > reference;
    if (func == 6) return value != reference;
    if (func == 7) return value >= reference;
    return true;
}

void main() {
    vec4 tex = uHasTexture != 0 ? texture(uTexture, vTexCoord) : vec4(1.0);
    vec3 rgb = Combine(uColorOp, Arg(uColorArg1, tex), Arg(uColorArg2, tex)).rgb;
    float a = Combine(uAlphaOp, Arg(uAlphaArg1, tex), Arg(uAlphaArg2, tex)).a;
    if (uAlphaTest != 0 && !Passes(uAlphaFunc, floor(a * 255.0 + 0.5), uAlphaRef)) discard;
    if (uFogMode != 0) {
        float f;
        if (uFogMode == 1) f = exp(-uFogDensity * vFogDistance);
        else if (uFogMode == 2) f = exp(-pow(uFogDensity * vFogDistance, 2.0));
        else f = uFogEnd != uFogStart ? (uFogEnd - vFogDistance) / (uFogEnd - uFogStart) : 1.0;
        rgb = mix(uFogColor, rgb, clamp(f, 0.0, 1.0));
    }
    fragColor = vec4(rgb, a);
}
)";

// Present copies the back buffer onto the window, texel for pixel, with one quad when the two
// sizes match. The driver's blit does the same copy with far more state saved and restored around
// it, and that work lies on the path of every frame.
const char* const kPresentVertexShader = R"(#version 330 core
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kPresentFragmentShader = R"(#version 330 core
uniform sampler2D uImage;
uniform vec2 uOrigin;
out vec4 fragColor;
void main() { fragColor = texelFetch(uImage, ivec2(gl_FragCoord.xy - uOrigin), 0); }
)";

constexpr GLsizeiptr kStreamBytes = 4 << 20;

GLenum GlCompare(uint32_t cmp) {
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

GLenum GlBlend(uint32_t b) {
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

GLenum GlBlendOp(uint32_t op) {
    switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;         // source - destination
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT; // destination - source
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum GlPrimitive(PrimitiveType t) {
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

// Row-vector product a x b of row-major 4x4 matrices.
void Multiply(const float* a, const float* b, float* out) {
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

void ColorOf(uint32_t argb, float* out) {
    out[0] = static_cast<float>((argb >> 16) & 255) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 255) / 255.0f;
    out[2] = static_cast<float>(argb & 255) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

class GlDevice final : public detail::CommonDevice {
public:
    GlDevice(const Capabilities& caps, const PresentParams& params, SDL_Window* window)
        : CommonDevice(caps, params), window_(window) {}

    ~GlDevice() override {
        if (!context_) return;
        SDL_GL_MakeCurrent(window_, context_);
        ForgetAllTextures();
        DestroyTargets();
        for (auto& [key, program] : programs_) gl_.DeleteProgram(program.id);
        if (vertexStream_) gl_.DeleteBuffers(1, &vertexStream_);
        if (indexStream_) gl_.DeleteBuffers(1, &indexStream_);
        if (vao_) gl_.DeleteVertexArrays(1, &vao_);
        if (presentVao_) gl_.DeleteVertexArrays(1, &presentVao_);
        if (presentProgram_) gl_.DeleteProgram(presentProgram_);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }

    bool Start() {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return false;
        if (SDL_GL_MakeCurrent(window_, context_) != 0 || !gl_.Load()) return false;
        SDL_GL_SetSwapInterval(1); // vsync where the driver offers it
        if (!SelectProgram(0)) return false;
        BuildPresentProgram();
        gl_.GenVertexArrays(1, &vao_);
        gl_.BindVertexArray(vao_);
        gl_.GenBuffers(1, &vertexStream_);
        gl_.BindBuffer(GL_ARRAY_BUFFER, vertexStream_);
        gl_.BufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
        gl_.GenBuffers(1, &indexStream_);
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexStream_);
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
        if (!CreateTargets(Width(), Height())) return false;
        return gl_.GetError() == GL_NO_ERROR;
    }

protected:
    bool CompleteParams(PresentParams* p) override {
        if (p->windowed && (p->backBufferWidth == 0 || p->backBufferHeight == 0)) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            if (w <= 0 || h <= 0) return false;
            if (p->backBufferWidth == 0) p->backBufferWidth = static_cast<uint32_t>(w);
            if (p->backBufferHeight == 0) p->backBufferHeight = static_cast<uint32_t>(h);
        }
        return true;
    }

    bool DoReset(const PresentParams& p) override {
        const bool wasWindowed = CurrentParams().windowed;
        if (p.windowed != wasWindowed) {
            const Uint32 flags = p.windowed ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP);
            if (SDL_SetWindowFullscreen(window_, flags) != 0) return false;
        }
        if (p.backBufferWidth != Width() || p.backBufferHeight != Height()) {
            MakeCurrent();
            DestroyTargets();
            if (!CreateTargets(p.backBufferWidth, p.backBufferHeight)) {
                // Put the old size back so the device stays usable.
                DestroyTargets();
                CreateTargets(Width(), Height());
                if (p.windowed != wasWindowed)
                    SDL_SetWindowFullscreen(window_, wasWindowed ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
                return false;
            }
        }
        return true;
    }

    void DoClear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override {
        MakeCurrent();
        gl_.BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        gl_.Viewport(0, 0, static_cast<GLsizei>(Width()), static_cast<GLsizei>(Height()));
        GLbitfield mask = 0;
        if (flags & kClearTarget) {
            float c[4];
            ColorOf(color, c);
            if (!HasAlpha()) c[3] = 1.0f;
            gl_.ClearColor(c[0], c[1], c[2], c[3]);
            gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & kClearZBuffer) {
            gl_.ClearDepth(z);
            gl_.DepthMask(GL_TRUE);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        // No draw writes the stencil (the device has no stencil test), so it holds the value it
        // was last cleared to. Depth and stencil share one buffer: clearing both is a plain fill,
        // where clearing the depth alone has to keep the stencil bits of every texel.
        if (flags & kClearStencil) stencil_ = static_cast<GLint>(stencil & 0xff);
        if (flags & (kClearZBuffer | kClearStencil)) {
            gl_.ClearStencil(stencil_);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        gl_.Clear(mask);
    }

    bool DoDraw(const detail::DrawCall& call) override {
        MakeCurrent();
        gl_.BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        gl_.Viewport(0, 0, static_cast<GLsizei>(Width()), static_cast<GLsizei>(Height()));
        gl_.BindVertexArray(vao_);
        if (!ApplyState()) return false;

        const size_t vertexBytes = static_cast<size_t>(call.vertexCount) * call.stride;
        const size_t indexBytes = static_cast<size_t>(call.indexCount) * call.indexSize;
        // One draw must fit the streaming buffers (a primitive of the program holds 256 vertices).
        if (vertexBytes > static_cast<size_t>(kStreamBytes) || indexBytes > static_cast<size_t>(kStreamBytes))
            return false;
        const GLintptr vOffset = Stream(GL_ARRAY_BUFFER, vertexStream_, &vertexUsed_, call.vertices, vertexBytes,
                                        call.stride);
        // Attributes point at the start of the stream and the draw starts at the vertex where its
        // data lies, so they are specified again only when the layout changes.
        if (state_.fvf != attribFvf_ || call.stride != attribStride_) {
            const detail::FvfLayout layout = detail::LayoutOf(state_.fvf);
            auto attrib = [&](GLuint index, int offset, GLint size, GLenum type, GLboolean normalized) {
                if (offset < 0) {
                    gl_.DisableVertexAttribArray(index);
                    return false;
                }
                gl_.EnableVertexAttribArray(index);
                gl_.VertexAttribPointer(index, size, type, normalized, static_cast<GLsizei>(call.stride),
                                        reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
                return true;
            };
            const bool rhw = (state_.fvf & kFvfPositionMask) == kFvfXyzRhw;
            attrib(0, layout.position, rhw ? 4 : 3, GL_FLOAT, GL_FALSE);
            attrib(1, layout.normal, 3, GL_FLOAT, GL_FALSE);
            if (!attrib(2, layout.diffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE)) gl_.VertexAttrib4f(2, 1, 1, 1, 1);
            if (!attrib(3, layout.tex0, 2, GL_FLOAT, GL_FALSE)) gl_.VertexAttrib4f(3, 0, 0, 0, 1);
            attribFvf_ = state_.fvf;
            attribStride_ = call.stride;
        }
        const GLint first = static_cast<GLint>(vOffset / static_cast<GLintptr>(call.stride));

        const GLenum mode = GlPrimitive(call.type);
        if (call.indexCount == 0) {
            gl_.DrawArrays(mode, first, static_cast<GLsizei>(call.vertexCount));
            return true;
        }
        const GLintptr iOffset =
            Stream(GL_ELEMENT_ARRAY_BUFFER, indexStream_, &indexUsed_, call.indices, indexBytes, call.indexSize);
        gl_.DrawElementsBaseVertex(mode, static_cast<GLsizei>(call.indexCount),
                                   call.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void*>(iOffset), first);
        return true;
    }

    void DoPresent() override {
        MakeCurrent();
        const GLint w = static_cast<GLint>(Width()), h = static_cast<GLint>(Height());
        int ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(window_, &ww, &wh);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl_.Viewport(0, 0, ww, wh);
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_.Disable(GL_SCISSOR_TEST);
        if (ww > 0 && wh > 0) {
            // Largest rectangle of the back buffer's aspect that fits, centred (black bars).
            GLint dw = ww, dh = static_cast<GLint>(static_cast<int64_t>(ww) * h / w);
            if (dh > wh) {
                dh = wh;
                dw = static_cast<GLint>(static_cast<int64_t>(wh) * w / h);
            }
            const GLint x = (ww - dw) / 2, y = (wh - dh) / 2;
            if (dw != ww || dh != wh) {
                gl_.ClearColor(0, 0, 0, 1);
                gl_.Clear(GL_COLOR_BUFFER_BIT);
            }
            if (dw == w && dh == h && presentProgram_) {
                CopyBackBuffer(x, y);
            } else {
                gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
                gl_.BlitFramebuffer(0, 0, w, h, x, y, x + dw, y + dh, GL_COLOR_BUFFER_BIT,
                                    (dw == w && dh == h) ? GL_NEAREST : GL_LINEAR);
            }
        }
        SDL_GL_SwapWindow(window_);
        // The frame just shown is kept as the last presented frame, and the other colour buffer
        // becomes the back buffer (its contents are the frame before, as after any present).
        std::swap(backFbo_, frontFbo_);
        std::swap(backColor_, frontColor_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    }

    void DoRead(bool front, std::vector<uint32_t>* pixels) override {
        MakeCurrent();
        const uint32_t w = Width(), h = Height();
        std::vector<uint32_t> raw(static_cast<size_t>(w) * h);
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, front ? frontFbo_ : backFbo_);
        gl_.ReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                       raw.data());
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
        // GL rows run bottom-up.
        pixels->resize(raw.size());
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(pixels->data() + static_cast<size_t>(y) * w, raw.data() + static_cast<size_t>(h - 1 - y) * w,
                        static_cast<size_t>(w) * 4);
    }

    void DoForgetTexture(detail::TextureImpl* t) override {
        if (t->handle && context_) {
            MakeCurrent();
            GLuint name = t->handle;
            gl_.DeleteTextures(1, &name);
        }
        t->handle = 0;
    }

private:
    // A compiled program and the places of its uniforms.
    struct Program {
        GLuint id = 0;
        GLint uTargetSize = -1, uWorldView = -1, uProjection = -1, uAmbient = -1, uMatDiffuse = -1,
              uMatAmbient = -1, uMatEmissive = -1, uLightCount = -1, uLightType = -1, uLightDiffuse = -1,
              uLightAmbient = -1, uLightPosition = -1, uLightDirection = -1, uLightAttenuation = -1, uAlphaRef = -1,
              uFogColor = -1, uFogStart = -1, uFogEnd = -1, uFogDensity = -1;
    };

    bool HasAlpha() const {
        const Format f = BackBufferFormat();
        return f == Format::A8R8G8B8 || f == Format::A1R5G5B5 || f == Format::A4R4G4B4 || f == Format::A8R3G3B2;
    }

    void MakeCurrent() {
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    }

    // The switches of a program, packed into one key.
    struct Switches {
        uint32_t pretransformed, lighting, hasNormal, diffuseFromVertex, hasTexture;
        uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        uint32_t alphaTest, alphaFunc, fogMode;
    };

    static uint64_t Pack(const Switches& w) {
        const uint32_t fields[] = {w.pretransformed, w.lighting, w.hasNormal, w.diffuseFromVertex, w.hasTexture,
                                   w.colorOp, w.colorArg1, w.colorArg2, w.alphaOp, w.alphaArg1, w.alphaArg2,
                                   w.alphaTest, w.alphaFunc, w.fogMode};
        const int bits[] = {1, 1, 1, 1, 1, 4, 2, 2, 4, 2, 2, 1, 4, 2};
        uint64_t key = 0;
        for (size_t i = 0; i < std::size(fields); ++i) key = (key << bits[i]) | (fields[i] & ((1u << bits[i]) - 1));
        return key;
    }

    static Switches Unpack(uint64_t key) {
        const int bits[] = {1, 1, 1, 1, 1, 4, 2, 2, 4, 2, 2, 1, 4, 2};
        uint32_t fields[std::size(bits)];
        for (size_t i = std::size(bits); i-- > 0;) {
            fields[i] = static_cast<uint32_t>(key & ((1u << bits[i]) - 1));
            key >>= bits[i];
        }
        return Switches{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6],
                        fields[7], fields[8], fields[9], fields[10], fields[11], fields[12], fields[13]};
    }

    // Makes the program of these switches current, compiling it the first time; false when it
    // cannot be built.
    bool SelectProgram(uint64_t key) {
        auto found = programs_.find(key);
        if (found == programs_.end()) {
            Program program;
            if (!BuildProgram(Unpack(key), &program)) return false;
            found = programs_.emplace(key, program).first;
        }
        if (program_ != &found->second) {
            program_ = &found->second;
            gl_.UseProgram(program_->id);
        }
        return true;
    }

    // Compiles both stages (each source preceded by `prefix`) and links them; 0 on any failure,
    // with nothing left behind.
    GLuint LinkProgram(const char* prefix, const char* vertexBody, const char* fragmentBody) {
        auto compile = [&](GLenum kind, const char* body) -> GLuint {
            const GLuint shader = gl_.CreateShader(kind);
            const char* parts[] = {prefix, body};
            gl_.ShaderSource(shader, 2, parts, nullptr);
            gl_.CompileShader(shader);
            GLint ok = 0;
            gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok) {
                gl_.DeleteShader(shader);
                return 0;
            }
            return shader;
        };
        const GLuint vs = compile(GL_VERTEX_SHADER, vertexBody);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody);
        if (!vs || !fs) {
            if (vs) gl_.DeleteShader(vs);
            if (fs) gl_.DeleteShader(fs);
            return 0;
        }
        const GLuint id = gl_.CreateProgram();
        gl_.AttachShader(id, vs);
        gl_.AttachShader(id, fs);
        gl_.LinkProgram(id);
        gl_.DeleteShader(vs);
        gl_.DeleteShader(fs);
        GLint ok = 0;
        gl_.GetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            gl_.DeleteProgram(id);
            return 0;
        }
        return id;
    }

    bool BuildProgram(const Switches& w, Program* out) {
        std::string defines = "#version 330 core\n";
        auto define = [&](const char* name, uint32_t value) {
            defines += "#define ";
            defines += name;
            defines += ' ';
            defines += std::to_string(value);
            defines += '\n';
        };
        define("uPretransformed", w.pretransformed);
        define("uLighting", w.lighting);
        define("uHasNormal", w.hasNormal);
        define("uDiffuseFromVertex", w.diffuseFromVertex);
        define("uHasTexture", w.hasTexture);
        define("uColorOp", w.colorOp);
        define("uColorArg1", w.colorArg1);
        define("uColorArg2", w.colorArg2);
        define("uAlphaOp", w.alphaOp);
        define("uAlphaArg1", w.alphaArg1);
        define("uAlphaArg2", w.alphaArg2);
        define("uAlphaTest", w.alphaTest);
        define("uAlphaFunc", w.alphaFunc);
        define("uFogMode", w.fogMode);
        const GLuint id = LinkProgram(defines.c_str(), kVertexShader, kFragmentShader);
        if (!id) return false;
        Program& p = *out;
        p.id = id;
        auto u = [&](const char* name) { return gl_.GetUniformLocation(id, name); };
        p.uTargetSize = u("uTargetSize");
        p.uWorldView = u("uWorldView");
        p.uProjection = u("uProjection");
        p.uAmbient = u("uAmbient");
        p.uMatDiffuse = u("uMatDiffuse");
        p.uMatAmbient = u("uMatAmbient");
        p.uMatEmissive = u("uMatEmissive");
        p.uLightCount = u("uLightCount");
        p.uLightType = u("uLightType");
        p.uLightDiffuse = u("uLightDiffuse");
        p.uLightAmbient = u("uLightAmbient");
        p.uLightPosition = u("uLightPosition");
        p.uLightDirection = u("uLightDirection");
        p.uLightAttenuation = u("uLightAttenuation");
        p.uAlphaRef = u("uAlphaRef");
        p.uFogColor = u("uFogColor");
        p.uFogStart = u("uFogStart");
        p.uFogEnd = u("uFogEnd");
        p.uFogDensity = u("uFogDensity");
        gl_.UseProgram(id);
        gl_.Uniform1i(u("uTexture"), 0);
        program_ = nullptr; // the current program changed
        return true;
    }

    // Builds the program Present copies with; without it Present blits.
    void BuildPresentProgram() {
        const GLuint id = LinkProgram("", kPresentVertexShader, kPresentFragmentShader);
        if (!id) return;
        gl_.UseProgram(id);
        gl_.Uniform1i(gl_.GetUniformLocation(id, "uImage"), 0);
        presentOrigin_ = gl_.GetUniformLocation(id, "uOrigin");
        gl_.GenVertexArrays(1, &presentVao_); // the quad's corners come from the vertex index
        presentProgram_ = id;
        program_ = nullptr; // the current program changed
    }

    // Copies the back buffer, texel for pixel, to (x, y) of the framebuffer bound for drawing.
    // Every draw applies its own state again, so only the program, the vertex array and the
    // texture need putting back.
    void CopyBackBuffer(GLint x, GLint y) {
        gl_.Disable(GL_BLEND);
        gl_.Disable(GL_DEPTH_TEST);
        gl_.Disable(GL_CULL_FACE);
        gl_.Viewport(x, y, static_cast<GLsizei>(Width()), static_cast<GLsizei>(Height()));
        gl_.UseProgram(presentProgram_);
        program_ = nullptr;
        gl_.Uniform2f(presentOrigin_, static_cast<float>(x), static_cast<float>(y));
        gl_.ActiveTexture(GL_TEXTURE0);
        gl_.BindTexture(GL_TEXTURE_2D, backColor_);
        gl_.BindVertexArray(presentVao_);
        gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl_.BindVertexArray(vao_);
        // No colour buffer stays bound for sampling while it may be drawn into.
        gl_.BindTexture(GL_TEXTURE_2D, 0);
    }

    bool CreateTargets(uint32_t w, uint32_t h) {
        auto colour = [&](GLuint* tex) {
            gl_.GenTextures(1, tex);
            gl_.BindTexture(GL_TEXTURE_2D, *tex);
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
                           GL_UNSIGNED_BYTE, nullptr);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        };
        colour(&backColor_);
        colour(&frontColor_);
        gl_.GenRenderbuffers(1, &depth_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, depth_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        gl_.GenFramebuffers(1, &backFbo_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColor_, 0);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        bool ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl_.GenFramebuffers(1, &frontFbo_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, frontFbo_);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frontColor_, 0);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        ok = ok && gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Both start black; the depth buffer starts at the far plane.
        gl_.Viewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        gl_.DepthMask(GL_TRUE);
        gl_.ClearDepth(1.0);
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl_.BindTexture(GL_TEXTURE_2D, 0);
        return ok;
    }

    void DestroyTargets() {
        if (backFbo_) gl_.DeleteFramebuffers(1, &backFbo_);
        if (frontFbo_) gl_.DeleteFramebuffers(1, &frontFbo_);
        if (backColor_) gl_.DeleteTextures(1, &backColor_);
        if (frontColor_) gl_.DeleteTextures(1, &frontColor_);
        if (depth_) gl_.DeleteRenderbuffers(1, &depth_);
        backFbo_ = frontFbo_ = backColor_ = frontColor_ = depth_ = 0;
    }

    // Appends bytes to a streaming buffer, starting over on a fresh store when it is full, and
    // returns their offset (aligned to `align` so attribute offsets stay whole vertices).
    GLintptr Stream(GLenum target, GLuint buffer, GLintptr* used, const void* data, size_t bytes, uint32_t align) {
        gl_.BindBuffer(target, buffer);
        GLintptr offset = *used;
        if (align > 1) offset = (offset + align - 1) / align * align;
        if (offset + static_cast<GLintptr>(bytes) > kStreamBytes) {
            gl_.BufferData(target, kStreamBytes, nullptr, GL_STREAM_DRAW); // orphan the old store
            offset = 0;
        }
        // The range written was never handed to a draw since the store was last renewed, so the
        // write need not wait for the draws in flight.
        void* dst = gl_.MapBufferRange(target, offset, static_cast<GLsizeiptr>(bytes),
                                       GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (dst) {
            std::memcpy(dst, data, bytes);
            gl_.UnmapBuffer(target);
        } else {
            gl_.BufferSubData(target, offset, static_cast<GLsizeiptr>(bytes), data);
        }
        *used = offset + static_cast<GLintptr>(bytes);
        return offset;
    }

    void Upload(detail::TextureImpl* t) {
        GLuint name = t->handle;
        if (!name) {
            gl_.GenTextures(1, &name);
            t->handle = name;
            t->dirty = true;
        }
        gl_.ActiveTexture(GL_TEXTURE0);
        gl_.BindTexture(GL_TEXTURE_2D, name);
        if (!t->dirty) return;
        if (t->format == Format::A8R8G8B8) {
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height),
                           0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, t->bits.data());
        } else {
            std::vector<uint32_t> argb;
            t->ToArgb(&argb);
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height),
                           0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
        }
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        t->dirty = false;
    }

    static uint32_t OpSwitch(uint32_t op) {
        return (op == kTopSelectArg1 || op == kTopSelectArg2 || op == kTopModulate || op == kTopAdd ||
                op == kTopSubtract)
                   ? op
                   : static_cast<uint32_t>(kTopDisable);
    }
    static uint32_t ArgSwitch(uint32_t arg) { return arg <= kTaTexture ? arg : static_cast<uint32_t>(kTaCurrent); }

    // Applies the fixed-function state for the next draw; false when its program cannot be made.
    bool ApplyState() {
        const StateSnapshot& s = state_;
        const detail::FvfLayout layout = detail::LayoutOf(s.fvf);
        auto* tex = dynamic_cast<detail::TextureImpl*>(s.texture);
        const bool pretransformed = (s.fvf & kFvfPositionMask) == kFvfXyzRhw;
        const bool lighting = !pretransformed && s.Rs(RenderState::Lighting) != 0;
        const uint32_t fogMode = s.Rs(RenderState::FogEnable) ? s.Rs(RenderState::FogTableMode) : kFogNone;
        const uint32_t alphaFunc = s.Rs(RenderState::AlphaFunc);
        Switches w{};
        w.pretransformed = pretransformed ? 1 : 0;
        w.lighting = lighting ? 1 : 0;
        w.hasNormal = layout.normal >= 0 ? 1 : 0;
        w.diffuseFromVertex = (layout.diffuse >= 0 && s.Rs(RenderState::ColorVertex) != 0) ? 1 : 0;
        w.hasTexture = tex ? 1 : 0;
        w.colorOp = OpSwitch(s.Tss(TextureStageState::ColorOp));
        w.colorArg1 = ArgSwitch(s.Tss(TextureStageState::ColorArg1));
        w.colorArg2 = ArgSwitch(s.Tss(TextureStageState::ColorArg2));
        w.alphaOp = OpSwitch(s.Tss(TextureStageState::AlphaOp));
        w.alphaArg1 = ArgSwitch(s.Tss(TextureStageState::AlphaArg1));
        w.alphaArg2 = ArgSwitch(s.Tss(TextureStageState::AlphaArg2));
        w.alphaTest = s.Rs(RenderState::AlphaTestEnable) ? 1 : 0;
        w.alphaFunc = (alphaFunc >= kCmpNever && alphaFunc <= kCmpAlways) ? alphaFunc : static_cast<uint32_t>(kCmpAlways);
        w.fogMode = fogMode <= kFogLinear ? fogMode : kFogNone;
        if (!SelectProgram(Pack(w))) return false;
        const Program& p = *program_;

        // Depth.
        if (CurrentParams().enableAutoDepthStencil && s.Rs(RenderState::ZEnable)) {
            gl_.Enable(GL_DEPTH_TEST);
            gl_.DepthFunc(GlCompare(s.Rs(RenderState::ZFunc)));
        } else {
            gl_.Disable(GL_DEPTH_TEST);
        }
        gl_.DepthMask(s.Rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
        // Blending.
        if (s.Rs(RenderState::AlphaBlendEnable)) {
            gl_.Enable(GL_BLEND);
            gl_.BlendFunc(GlBlend(s.Rs(RenderState::SrcBlend)), GlBlend(s.Rs(RenderState::DestBlend)));
            gl_.BlendEquation(GlBlendOp(s.Rs(RenderState::BlendOp)));
        } else {
            gl_.Disable(GL_BLEND);
        }
        // A back buffer without alpha keeps alpha at full (destination alpha reads as 1).
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, HasAlpha() ? GL_TRUE : GL_FALSE);
        // Culling: the picture is not mirrored on its way to GL's window coordinates, so a
        // triangle that runs clockwise on the screen is clockwise for GL too.
        const uint32_t cull = s.Rs(RenderState::CullMode);
        if (cull == kCullCW || cull == kCullCCW) {
            gl_.Enable(GL_CULL_FACE);
            gl_.FrontFace(GL_CW);
            gl_.CullFace(cull == kCullCCW ? GL_BACK : GL_FRONT);
        } else {
            gl_.Disable(GL_CULL_FACE);
        }
        if (tex) Upload(tex);
        gl_.Uniform1f(p.uAlphaRef, static_cast<float>(s.Rs(RenderState::AlphaRef) & 0xff));
        if (w.fogMode != kFogNone) {
            float fog[4];
            ColorOf(s.Rs(RenderState::FogColor), fog);
            gl_.Uniform3fv(p.uFogColor, 1, fog);
            gl_.Uniform1f(p.uFogStart, BitsFloat(s.Rs(RenderState::FogStart)));
            gl_.Uniform1f(p.uFogEnd, BitsFloat(s.Rs(RenderState::FogEnd)));
            gl_.Uniform1f(p.uFogDensity, BitsFloat(s.Rs(RenderState::FogDensity)));
        }
        if (pretransformed) {
            gl_.Uniform2f(p.uTargetSize, static_cast<float>(Width()), static_cast<float>(Height()));
            return true;
        }
        // Transforms.
        const float* world = s.transforms[static_cast<int>(TransformType::World)];
        const float* view = s.transforms[static_cast<int>(TransformType::View)];
        float worldView[16];
        Multiply(world, view, worldView);
        // A row-major matrix read as column-major is its transpose, which is what column vectors need.
        gl_.UniformMatrix4fv(p.uWorldView, 1, GL_FALSE, worldView);
        gl_.UniformMatrix4fv(p.uProjection, 1, GL_FALSE, s.transforms[static_cast<int>(TransformType::Projection)]);
        // Lighting (world-space vertices only).
        if (!lighting) return true;
        float amb[4];
        ColorOf(s.Rs(RenderState::Ambient), amb);
        gl_.Uniform4fv(p.uAmbient, 1, amb);
        gl_.Uniform4fv(p.uMatDiffuse, 1, &s.material.diffuse.r);
        gl_.Uniform4fv(p.uMatAmbient, 1, &s.material.ambient.r);
        gl_.Uniform4fv(p.uMatEmissive, 1, &s.material.emissive.r);
        GLint types[kMaxLights] = {};
        float diffuse[kMaxLights][4] = {}, ambient[kMaxLights][4] = {}, att[kMaxLights][4] = {};
        float pos[kMaxLights][3] = {}, dir[kMaxLights][3] = {};
        int n = 0;
        for (int i = 0; i < kMaxLights; ++i) {
            if (!s.lightEnabled[i]) continue;
            const Light& l = s.lights[i];
            types[n] = static_cast<GLint>(l.type);
            std::memcpy(diffuse[n], &l.diffuse.r, sizeof diffuse[n]);
            std::memcpy(ambient[n], &l.ambient.r, sizeof ambient[n]);
            att[n][0] = l.attenuation0;
            att[n][1] = l.attenuation1;
            att[n][2] = l.attenuation2;
            att[n][3] = l.range;
            // Into eye space (row vectors: p * View).
            for (int c = 0; c < 3; ++c) {
                pos[n][c] = l.position[0] * view[c] + l.position[1] * view[4 + c] + l.position[2] * view[8 + c] +
                            view[12 + c];
                dir[n][c] = l.direction[0] * view[c] + l.direction[1] * view[4 + c] + l.direction[2] * view[8 + c];
            }
            ++n;
        }
        gl_.Uniform1i(p.uLightCount, n);
        if (n == 0) return true;
        gl_.Uniform1iv(p.uLightType, n, types);
        gl_.Uniform4fv(p.uLightDiffuse, n, &diffuse[0][0]);
        gl_.Uniform4fv(p.uLightAmbient, n, &ambient[0][0]);
        gl_.Uniform4fv(p.uLightAttenuation, n, &att[0][0]);
        gl_.Uniform3fv(p.uLightPosition, n, &pos[0][0]);
        gl_.Uniform3fv(p.uLightDirection, n, &dir[0][0]);
        return true;
    }

    SDL_Window* window_;
    SDL_GLContext context_ = nullptr;
    Gl gl_;
    // One program per combination of switches, made when first needed.
    std::map<uint64_t, Program> programs_;
    const Program* program_ = nullptr;
    GLuint vao_ = 0, vertexStream_ = 0, indexStream_ = 0;
    uint32_t attribFvf_ = 0, attribStride_ = 0; // the layout the attributes were last given
    GLintptr vertexUsed_ = 0, indexUsed_ = 0;
    GLuint backFbo_ = 0, frontFbo_ = 0, backColor_ = 0, frontColor_ = 0, depth_ = 0;
    GLuint presentProgram_ = 0, presentVao_ = 0;
    GLint presentOrigin_ = -1;
    GLint stencil_ = 0; // the value the stencil was last cleared to (and the current clear value)
};

class GlSystem final : public System {
public:
    explicit GlSystem(const Capabilities& caps) : System(caps) {}

    std::unique_ptr<Device> CreateDevice(SDL_Window* window, VertexProcessing processing,
                                         PresentParams* params) override {
        if (!window || !params) return nullptr;
        if (processing == VertexProcessing::Hardware && !caps_.hardwareVertexProcessing) return nullptr;
        if (processing == VertexProcessing::Software && !caps_.softwareVertexProcessing) return nullptr;
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return nullptr;
        PresentParams p = *params;
        if (p.windowed && (p.backBufferWidth == 0 || p.backBufferHeight == 0)) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (p.backBufferWidth == 0) p.backBufferWidth = static_cast<uint32_t>(std::max(w, 0));
            if (p.backBufferHeight == 0) p.backBufferHeight = static_cast<uint32_t>(std::max(h, 0));
        }
        if (p.backBufferWidth == 0 || p.backBufferHeight == 0 || p.backBufferWidth > 8192 || p.backBufferHeight > 8192)
            return nullptr;
        if (!p.windowed && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return nullptr;
        auto device = std::make_unique<GlDevice>(caps_, p, window);
        if (!device->Start()) return nullptr;
        *params = p;
        return device;
    }
};

} // namespace

std::unique_ptr<System> CreateGlSystem(const Capabilities& caps) { return std::make_unique<GlSystem>(caps); }

} // namespace plat::gfx
