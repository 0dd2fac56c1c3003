#pragma once
// The shader programs of the OpenGL backend. Every program any fixed-function state can select is
// built when the device starts, so that no state seen for the first time compiles in the middle of
// a frame.
//
// A program is chosen by three things: the vertex path (pretransformed or world), whether a
// texture is bound, and how stage 0 combines texture and vertex colour. The four combinations the
// blend modes use (modulate, the vertex colour alone, add, subtract, each with the texture as the
// first argument and the vertex colour as the second, alpha modulated) have programs of their own
// with nothing else to decide per pixel; every other state (other arguments or operations,
// lighting, fog, an alpha test other than "greater than the reference") takes the general program
// of its vertex path and texture, which reads all of it from uniforms. The alpha test's reference
// is a uniform in every program.
#include "platform/gfx/gfx_gl_api.h"

#include <cstdint>

namespace plat::gfx::gl {

enum class VertexPath : uint32_t { Pretransformed, World };
enum class Combine : uint32_t { Modulate, SelectDiffuse, Add, Subtract, General };

inline constexpr int kVertexPaths = 2;
inline constexpr int kCombines = 5;
inline constexpr int kProgramCount = kVertexPaths * 2 * kCombines;

inline uint32_t ProgramIndex(VertexPath vertex, bool texture, Combine combine) {
    return (static_cast<uint32_t>(vertex) * 2u + (texture ? 1u : 0u)) * kCombines + static_cast<uint32_t>(combine);
}

// A built program and the places of its uniforms (-1 where the program has none).
struct Program {
    GLuint id = 0;
    bool world = false;
    bool general = false;
    GLint uTargetSize = -1, uAlphaTest = -1, uWorldView = -1, uProjection = -1;
    GLint uColorTerms = -1, uColorDiffuse = -1, uAlphaTerms = -1, uAlphaDiffuse = -1;
    GLint uFogMode = -1, uFogColor = -1, uFogStart = -1, uFogEnd = -1, uFogDensity = -1;
    GLint uLighting = -1, uHasNormal = -1, uDiffuseFromVertex = -1, uAmbient = -1, uMatDiffuse = -1,
          uMatAmbient = -1, uMatEmissive = -1, uLightCount = -1, uLightType = -1, uLightDiffuse = -1,
          uLightAmbient = -1, uLightPosition = -1, uLightDirection = -1, uLightAttenuation = -1;
};

class ProgramSet {
public:
    // Builds every drawing program and the present program; false (with nothing left behind)
    // when one cannot be built.
    bool Build(Api& gl);
    void Destroy(Api& gl);

    const Program& operator[](uint32_t index) const { return programs_[index]; }
    // The program Present copies the back buffer with, and its origin uniform.
    GLuint Present() const { return present_; }
    GLint PresentOrigin() const { return presentOrigin_; }
    // Programs built since the device started.
    uint64_t BuiltCount() const { return built_; }

private:
    Program programs_[kProgramCount];
    GLuint present_ = 0;
    GLint presentOrigin_ = -1;
    uint64_t built_ = 0;
};

} // namespace plat::gfx::gl
