/*
 * Builds the backend's shader programs from one vertex and one fragment source, specialised by
 * preprocessor defines, plus a small program for presenting. ProgramSet::Build walks the
 * combinations of vertex path, texturing and combine; BuildOne writes the defines, has Link
 * compile and link them, and records the uniform locations in the slot that ProgramIndex names. A
 * failed variant undoes the whole set, while a failed present program is tolerated. Building and
 * destroying both need the GL context current, and Build changes the current program as it goes.
 */
#include "platform/gfx/gfx_gl_program.h"

#include <string>

namespace plat::gfx::gl {

namespace {

// The sources are compiled with WORLD (0 or 1), TEXTURE (0 or 1), COMBINE (a Combine value) and
// GENERAL (COMBINE is General) defined, so that the compiler keeps only the path the program is
// for.
const char* const kVertexShader = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aTexCoord;

uniform vec2 uTargetSize;

out vec4 vColor;
out vec2 vTexCoord;
#if GENERAL
out float vFogDistance;
#endif

// Half a pixel to the GL pixel centre, less 1/64 pixel for the edge ties.
const float kTieBias = 0.5 - 1.0 / 64.0;

#if WORLD
uniform mat4 uWorldView;
uniform mat4 uProjection;
#endif

#if WORLD && GENERAL
uniform int uLighting;
uniform int uHasNormal;
uniform int uDiffuseFromVertex;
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

vec4 Lit(vec4 eye, vec4 diffuse) {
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
    return vec4(clamp(c, 0.0, 1.0), source.a);
}
#endif

void main() {
    // Colour words are stored B, G, R, A.
    vec4 diffuse = aDiffuse.zyxw;
    vTexCoord = aTexCoord;
#if !WORLD
    // Pixel centres lie on integer coordinates: pixel x covers [x - 0.5, x + 0.5).
    float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
    // A corner on a whole pixel lies on that pixel's centre; moving every corner up and left by a
    // small fraction of a pixel settles such ties the same way in both axes (top and left edges
    // inside, bottom and right outside), whatever way up the target is stored.
    vec2 ndc = vec2((aPosition.x + kTieBias) / uTargetSize.x * 2.0 - 1.0,
                    1.0 - (aPosition.y + kTieBias) / uTargetSize.y * 2.0);
    gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0) * w;
    vColor = diffuse;
#if GENERAL
    vFogDistance = aPosition.z;
#endif
#else
    vec4 eye = uWorldView * vec4(aPosition.xyz, 1.0);
    vec4 clip = uProjection * eye;
    // Depth runs 0..w here and -w..w in GL.
    clip.z = clip.z * 2.0 - clip.w;
    // Normalised x -1 is the centre of the first pixel column and y 1 that of the top row, as for
    // pretransformed vertices, with the same tie rule: the shift is the pretransformed one, in
    // normalised units and scaled by w.
    clip.xy += vec2(2.0, -2.0) * kTieBias / uTargetSize * clip.w;
    gl_Position = clip;
#if GENERAL
    vFogDistance = abs(eye.z);
    vColor = uLighting != 0 ? Lit(eye, diffuse) : diffuse;
#else
    vColor = diffuse;
#endif
#endif
}
)";

const char* const kFragmentShader = R"(
in vec4 vColor;
in vec2 vTexCoord;
#if GENERAL
in float vFogDistance;
// Stage 0 as sums of terms: result = clamp(k.x t t + k.y t d + k.z d d + k.w t + kd d), with t
// the texel and d the vertex colour; every operation on any two of them is one such sum.
uniform vec4 uColorTerms;
uniform float uColorDiffuse;
uniform vec4 uAlphaTerms;
uniform float uAlphaDiffuse;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
uniform float uFogDensity;
#endif

uniform sampler2D uTexture;
// x: the reference (-1 when every alpha passes); the general programs also read y, z and w:
// non-zero where an alpha below, equal to or above the reference passes.
uniform vec4 uAlphaTest;

out vec4 fragColor;

void main() {
#if TEXTURE
    vec4 t = texture(uTexture, vTexCoord);
#else
    vec4 t = vec4(1.0);
#endif
    vec4 d = vColor;
#if COMBINE == 0
    vec4 c = t * d;
#elif COMBINE == 1
    vec4 c = vec4(d.rgb, t.a * d.a);
#elif COMBINE == 2
    vec4 c = vec4(clamp(t.rgb + d.rgb, 0.0, 1.0), t.a * d.a);
#elif COMBINE == 3
    vec4 c = vec4(clamp(t.rgb - d.rgb, 0.0, 1.0), t.a * d.a);
#else
    vec3 rgb = clamp(uColorTerms.x * t.rgb * t.rgb + uColorTerms.y * t.rgb * d.rgb + uColorTerms.z * d.rgb * d.rgb +
                     uColorTerms.w * t.rgb + uColorDiffuse * d.rgb, 0.0, 1.0);
    float alpha = clamp(uAlphaTerms.x * t.a * t.a + uAlphaTerms.y * t.a * d.a + uAlphaTerms.z * d.a * d.a +
                        uAlphaTerms.w * t.a + uAlphaDiffuse * d.a, 0.0, 1.0);
    vec4 c = vec4(rgb, alpha);
#endif
    float a8 = floor(c.a * 255.0 + 0.5);
#if GENERAL
    bool passes = (a8 < uAlphaTest.x && uAlphaTest.y != 0.0) || (a8 == uAlphaTest.x && uAlphaTest.z != 0.0) ||
                  (a8 > uAlphaTest.x && uAlphaTest.w != 0.0);
    if (!passes) discard;
#else
    // The test the device sets by default, alpha greater than the reference; with the test off
    // the reference is -1 and every alpha passes.
    if (a8 <= uAlphaTest.x) discard;
#endif
#if GENERAL
    if (uFogMode != 0) {
        float f;
        if (uFogMode == 1) f = exp(-uFogDensity * vFogDistance);
        else if (uFogMode == 2) f = exp(-pow(uFogDensity * vFogDistance, 2.0));
        else f = uFogEnd != uFogStart ? (uFogEnd - vFogDistance) / (uFogEnd - uFogStart) : 1.0;
        c.rgb = mix(uFogColor, c.rgb, clamp(f, 0.0, 1.0));
    }
#endif
    fragColor = c;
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

// uOrigin is the image's lower left corner in window pixels. Fragment centres lie at halves, so
// with origin 10 the fragment at 10.5 gives 0.5, which truncates to texel 0.
const char* const kPresentFragmentShader = R"(#version 330 core
uniform sampler2D uImage;
uniform vec2 uOrigin;
out vec4 fragColor;
void main() { fragColor = texelFetch(uImage, ivec2(gl_FragCoord.xy - uOrigin), 0); }
)";

// Compiles both stages (each source preceded by `prefix`) and links them; 0 on any failure, with
// nothing left behind.
GLuint Link(Api& gl, const char* prefix, const char* vertexBody, const char* fragmentBody) {
    auto compile = [&](GLenum kind, const char* body) -> GLuint {
        const GLuint shader = gl.CreateShader(kind);
        // The prefix goes first because #version must precede all other code in a shader. The
        // present shaders carry their own #version line and are linked with an empty prefix.
        const char* parts[] = {prefix, body};
        gl.ShaderSource(shader, 2, parts, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            gl.DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexBody);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody);
    // Both stages are compiled before this test, so one may have succeeded and needs deleting when
    // the other failed.
    if (!vs || !fs) {
        if (vs) gl.DeleteShader(vs);
        if (fs) gl.DeleteShader(fs);
        return 0;
    }
    const GLuint id = gl.CreateProgram();
    gl.AttachShader(id, vs);
    gl.AttachShader(id, fs);
    gl.LinkProgram(id);
    // Attached shaders are only marked for deletion here; GL frees them along with the program, so
    // the failure path below has just the program to delete.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        gl.DeleteProgram(id);
        return 0;
    }
    return id;
}

bool BuildOne(Api& gl, VertexPath vertex, bool texture, Combine combine, Program* out) {
    const bool world = vertex == VertexPath::World;
    const bool general = combine == Combine::General;
    std::string defines = "#version 330 core\n";
    auto define = [&](const char* name, uint32_t value) {
        defines += "#define ";
        defines += name;
        defines += ' ';
        defines += std::to_string(value);
        defines += '\n';
    };
    // All four names are defined even when 0, since GLSL treats an undefined name in #if as an
    // error.
    define("WORLD", world ? 1 : 0);
    define("TEXTURE", texture ? 1 : 0);
    // The fragment shader compares this number with 0 to 3 and takes the general sum for anything
    // else, so the order of the Combine enumerators is part of the shader's contract.
    define("COMBINE", static_cast<uint32_t>(combine));
    define("GENERAL", general ? 1 : 0);
    const GLuint id = Link(gl, defines.c_str(), kVertexShader, kFragmentShader);
    if (!id) return false;
    Program& p = *out;
    // Reached only after a successful link, so a failure leaves *out untouched.
    p = Program{};
    p.id = id;
    // Without the world path, positions arrive already projected. The shader multiplies them by 1
    // / aPosition.w, which GL's own division cancels, so that colour and texture coordinates are
    // still interpolated in perspective.
    p.world = world;
    p.general = general;
    // A uniform the variant does not use yields -1, which the glUniform calls ignore, so every
    // variant can run through the same list.
    auto u = [&](const char* name) { return gl.GetUniformLocation(id, name); };
    // Both vertex paths need the size for the pixel shift of 0.5 - 1/64 = 0.484375. On a target
    // 640 wide, pretransformed x 0 lands at 0.484375 / 640 * 2 - 1 = -0.9985.
    p.uTargetSize = u("uTargetSize");
    p.uAlphaTest = u("uAlphaTest");
    p.uWorldView = u("uWorldView");
    p.uProjection = u("uProjection");
    // Terms (0, 1, 0, 0) with uColorDiffuse 0 give texel * diffuse; (0, 0, 0, 1) with
    // uColorDiffuse 1 give texel + diffuse.
    p.uColorTerms = u("uColorTerms");
    p.uColorDiffuse = u("uColorDiffuse");
    p.uAlphaTerms = u("uAlphaTerms");
    p.uAlphaDiffuse = u("uAlphaDiffuse");
    p.uFogMode = u("uFogMode");
    p.uFogColor = u("uFogColor");
    p.uFogStart = u("uFogStart");
    p.uFogEnd = u("uFogEnd");
    p.uFogDensity = u("uFogDensity");
    p.uLighting = u("uLighting");
    // At 0 the shader uses a zero normal, so lights add only their ambient part.
    p.uHasNormal = u("uHasNormal");
    p.uDiffuseFromVertex = u("uDiffuseFromVertex");
    p.uAmbient = u("uAmbient");
    p.uMatDiffuse = u("uMatDiffuse");
    p.uMatAmbient = u("uMatAmbient");
    p.uMatEmissive = u("uMatEmissive");
    // Must not exceed 8, the size of the light arrays in the shader. Each array's location is that
    // of its first element.
    p.uLightCount = u("uLightCount");
    p.uLightType = u("uLightType");
    p.uLightDiffuse = u("uLightDiffuse");
    p.uLightAmbient = u("uLightAmbient");
    p.uLightPosition = u("uLightPosition");
    p.uLightDirection = u("uLightDirection");
    // x, y and z weigh 1, distance and distance squared; w is the range, with no limit at 0 or
    // below. With (1, 0, 0.25) at distance 2 the divisor is 2, so the light counts half. Type 3
    // lights skip all of this.
    p.uLightAttenuation = u("uLightAttenuation");
    // glUniform1i writes to the current program, so this one has to be bound first. The sampler
    // then stays on texture unit 0.
    gl.UseProgram(id);
    gl.Uniform1i(u("uTexture"), 0);
    return true;
}

} // namespace

bool ProgramSet::Build(Api& gl) {
    for (uint32_t v = 0; v < kVertexPaths; ++v) {
        for (int texture = 0; texture < 2; ++texture) {
            for (uint32_t c = 0; c < kCombines; ++c) {
                const auto vertex = static_cast<VertexPath>(v);
                const auto combine = static_cast<Combine>(c);
                if (!BuildOne(gl, vertex, texture != 0, combine, &programs_[ProgramIndex(vertex, texture != 0, combine)])) {
                    // Also deletes the variants that were already built, so a failed Build leaves
                    // no programs behind.
                    Destroy(gl);
                    return false;
                }
                ++built_;
            }
        }
    }
    // Without the present program, Present blits.
    if (const GLuint id = Link(gl, "", kPresentVertexShader, kPresentFragmentShader)) {
        gl.UseProgram(id);
        gl.Uniform1i(gl.GetUniformLocation(id, "uImage"), 0);
        presentOrigin_ = gl.GetUniformLocation(id, "uOrigin");
        present_ = id;
        ++built_;
    }
    // Leaves no program current, rather than whichever was built last.
    gl.UseProgram(0);
    return true;
}

void ProgramSet::Destroy(Api& gl) {
    for (Program& p : programs_) {
        if (p.id) gl.DeleteProgram(p.id);
        // Drops the old id and uniform locations along with the program they belonged to.
        p = Program{};
    }
    if (present_) gl.DeleteProgram(present_);
    // A zero id marks the present program as absent, so a repeated Destroy skips it.
    present_ = 0;
    presentOrigin_ = -1;
}

} // namespace plat::gfx::gl
