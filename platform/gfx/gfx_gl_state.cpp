/*
 * Turns the fixed-function state of a draw into a compact record, and later plays such records
 * back to GL with few calls. Record comes first: it picks a program, leaves at zero what the draw
 * does not use, and stores the record and its uniform blocks in the frame's lists, returning an
 * index. Apply then compares a record with the cached GL values and sends only the differences,
 * while Layout does the same for the vertex attributes. Records name their blocks by index, so the
 * frame may be cleared only after its draws are applied. The cache holds only while GL is changed
 * through it; after other GL work, Invalidate must run.
 */
#include "platform/gfx/gfx_gl_state.h"

#include <cstring>

namespace plat::gfx::gl {

namespace {

// Folds every operation outside these five into kTopDisable, so Terms and CombineOf treat it as a
// disabled stage instead of each needing a list of their own.
uint32_t OpSwitch(uint32_t op) {
    return (op == kTopSelectArg1 || op == kTopSelectArg2 || op == kTopModulate || op == kTopAdd || op == kTopSubtract)
               ? op
               : static_cast<uint32_t>(kTopDisable);
}

// At stage 0 the diffuse colour and the current colour are the same: the vertex colour.
bool IsTexture(uint32_t arg) { return arg == kTaTexture; }

// Stage 0's operation as the sum k[0] t t + k[1] t d + k[2] d d + k[3] t + k[4] d (t the texel, d
// the vertex colour). A disabled stage passes the vertex colour on.
void Terms(uint32_t op, uint32_t arg1, uint32_t arg2, float* k) {
    // The caller passes k zeroed, since entries are added to or set one at a time and the rest are
    // left alone. Texture times vertex colour gives k[1] = 1, texture minus vertex colour gives
    // k[3] = 1 and k[4] = -1, and adding the texture to itself gives k[3] = 2.
    const bool t1 = IsTexture(arg1), t2 = IsTexture(arg2);
    auto single = [&](bool texture, float weight) { k[texture ? 3 : 4] += weight; };
    switch (OpSwitch(op)) {
    case kTopSelectArg1: single(t1, 1.0f); break;
    case kTopSelectArg2: single(t2, 1.0f); break;
    // Two texture arguments select the t t term, one of either order the t d term, and none the d
    // d term.
    case kTopModulate: k[t1 && t2 ? 0 : (t1 || t2 ? 1 : 2)] = 1.0f; break;
    case kTopAdd:
        single(t1, 1.0f);
        single(t2, 1.0f);
        break;
    case kTopSubtract:
        single(t1, 1.0f);
        single(t2, -1.0f);
        break;
    default: k[4] = 1.0f; break;
    }
}

// The alpha test's comparison; Always when the test is off.
uint32_t AlphaFuncOf(const StateSnapshot& s) {
    const uint32_t func = s.Rs(RenderState::AlphaFunc);
    // A comparison outside the known range counts as a test that is off, so later code sees only
    // valid values.
    if (!s.Rs(RenderState::AlphaTestEnable) || func < kCmpNever || func > kCmpAlways) return kCmpAlways;
    return func;
}

// The program of the blend modes' own combinations: the texture first, the vertex colour second,
// alpha modulated, the alpha test off or "greater"; General for anything else.
Combine CombineOf(const StateSnapshot& s) {
    const uint32_t alphaFunc = AlphaFuncOf(s);
    // Always can share the programs made for "greater" because AlphaTestOf gives it the reference
    // -1, which every alpha exceeds. The argument order matters for Subtract: vertex colour minus
    // texture is not the same sum and has to go to General.
    const bool standard = (alphaFunc == kCmpAlways || alphaFunc == kCmpGreater) &&
                          IsTexture(s.Tss(TextureStageState::ColorArg1)) &&
                          !IsTexture(s.Tss(TextureStageState::ColorArg2)) &&
                          OpSwitch(s.Tss(TextureStageState::AlphaOp)) == kTopModulate &&
                          IsTexture(s.Tss(TextureStageState::AlphaArg1)) &&
                          !IsTexture(s.Tss(TextureStageState::AlphaArg2));
    if (!standard) return Combine::General;
    switch (OpSwitch(s.Tss(TextureStageState::ColorOp))) {
    case kTopModulate: return Combine::Modulate;
    case kTopSelectArg2: return Combine::SelectDiffuse;
    case kTopAdd: return Combine::Add;
    case kTopSubtract: return Combine::Subtract;
    // Showing the texture alone (SelectArg1) ends here too, as does a disabled colour stage,
    // because neither has a program of its own.
    default: return Combine::General;
    }
}

// The alpha test as a reference (-1 when every alpha passes) and the three outcomes that pass.
void AlphaTestOf(const StateSnapshot& s, float* out) {
    // The three flags say whether an alpha below, equal to or above the reference passes, so one
    // uniform covers all eight comparisons. GreaterEqual with an AlphaRef of 0x180 keeps the low
    // byte, 128, and gives {128, 0, 1, 1}.
    const uint32_t func = AlphaFuncOf(s);
    const bool below = func == kCmpLess || func == kCmpLessEqual || func == kCmpNotEqual || func == kCmpAlways;
    const bool equal = func == kCmpEqual || func == kCmpLessEqual || func == kCmpGreaterEqual || func == kCmpAlways;
    const bool above = func == kCmpGreater || func == kCmpGreaterEqual || func == kCmpNotEqual || func == kCmpAlways;
    out[0] = func == kCmpAlways ? -1.0f : static_cast<float>(s.Rs(RenderState::AlphaRef) & 0xff);
    out[1] = below ? 1.0f : 0.0f;
    out[2] = equal ? 1.0f : 0.0f;
    out[3] = above ? 1.0f : 0.0f;
}

// Expects g zeroed by the caller: light slots past the last enabled light are not written here,
// and they must hold equal bytes for equal states to compare equal.
void LightingOf(const StateSnapshot& s, const detail::FvfLayout& layout, const float* view, GeneralBlock* g) {
    g->lighting = 1;
    g->hasNormal = layout.normal >= 0 ? 1 : 0;
    // The vertex colour replaces the material's diffuse only when the vertices carry one and
    // ColorVertex allows it; a negative offset in the layout means the element is absent.
    g->diffuseFromVertex = (layout.diffuse >= 0 && s.Rs(RenderState::ColorVertex) != 0) ? 1 : 0;
    ColorOf(s.Rs(RenderState::Ambient), g->ambient);
    // Copies four floats starting at r, which relies on the colour's components lying next to each
    // other in memory.
    std::memcpy(g->matDiffuse, &s.material.diffuse.r, sizeof g->matDiffuse);
    std::memcpy(g->matAmbient, &s.material.ambient.r, sizeof g->matAmbient);
    std::memcpy(g->matEmissive, &s.material.emissive.r, sizeof g->matEmissive);
    int n = 0;
    for (int i = 0; i < kMaxLights; ++i) {
        // Enabled lights are packed to the front, so n is a slot and not the device's light
        // number. With lights 0 and 3 enabled, slots 0 and 1 are filled and lightCount is 2.
        if (!s.lightEnabled[i]) continue;
        const Light& l = s.lights[i];
        g->lightType[n] = static_cast<int32_t>(l.type);
        std::memcpy(g->lightDiffuse[n], &l.diffuse.r, sizeof g->lightDiffuse[n]);
        std::memcpy(g->lightAmbient[n], &l.ambient.r, sizeof g->lightAmbient[n]);
        g->lightAttenuation[n][0] = l.attenuation0;
        g->lightAttenuation[n][1] = l.attenuation1;
        g->lightAttenuation[n][2] = l.attenuation2;
        g->lightAttenuation[n][3] = l.range;
        // Into eye space (row vectors: p * View).
        for (int c = 0; c < 3; ++c) {
            // Only the position takes the view's translation row. Under a view that just moves by
            // (0, 0, 5), a position (1, 2, 3) becomes (1, 2, 8) while a direction stays as it was.
            g->lightPosition[n][c] = l.position[0] * view[c] + l.position[1] * view[4 + c] +
                                     l.position[2] * view[8 + c] + view[12 + c];
            g->lightDirection[n][c] =
                l.direction[0] * view[c] + l.direction[1] * view[4 + c] + l.direction[2] * view[8 + c];
        }
        ++n;
    }
    g->lightCount = n;
}

// Appends a block unless it equals the last one; returns its index.
template <class Block>
uint32_t Add(std::vector<Block>& blocks, const Block& block) {
    // Only the last block is looked at, so the sequence A, B, A stores three entries. Comparing
    // bytes needs every byte of the block to be set, padding included, or equal states would look
    // different.
    if (!blocks.empty() && std::memcmp(&blocks.back(), &block, sizeof block) == 0)
        return static_cast<uint32_t>(blocks.size() - 1);
    blocks.push_back(block);
    return static_cast<uint32_t>(blocks.size() - 1);
}

} // namespace

// Settings that a switched-off feature would ignore, such as blend factors without blending or a
// depth function without the depth test, stay zero in the record. Draws that differ only in those
// settings therefore get the same index.
uint32_t FrameStates::Record(const StateSnapshot& s, detail::TextureImpl* texture, bool depthBuffer, bool writeAlpha) {
    DrawState d;
    std::memset(&d, 0, sizeof d);
    const detail::FvfLayout layout = detail::LayoutOf(s.fvf);
    const bool pretransformed = (s.fvf & kFvfPositionMask) == kFvfXyzRhw;
    const bool lighting = !pretransformed && s.Rs(RenderState::Lighting) != 0;
    // Fog uses the table mode alone, and a mode past kFogLinear counts as none. Unlike lighting,
    // it also applies to pretransformed vertices.
    uint32_t fogMode = s.Rs(RenderState::FogEnable) ? s.Rs(RenderState::FogTableMode) : kFogNone;
    if (fogMode > kFogLinear) fogMode = kFogNone;
    const Combine combine = (lighting || fogMode != kFogNone) ? Combine::General : CombineOf(s);

    d.texture = texture;
    // For example, world vertices with a texture and Add give (1 * 2 + 1) * 5 + 2 = 17.
    d.program = ProgramIndex(pretransformed ? VertexPath::Pretransformed : VertexPath::World, texture != nullptr,
                             combine);
    d.depthTest = depthBuffer && s.Rs(RenderState::ZEnable) ? 1 : 0;
    d.depthFunc = d.depthTest ? Compare(s.Rs(RenderState::ZFunc)) : 0;
    d.depthWrite = s.Rs(RenderState::ZWriteEnable) ? 1 : 0;
    d.blend = s.Rs(RenderState::AlphaBlendEnable) ? 1 : 0;
    if (d.blend) {
        d.blendSrc = BlendFactor(s.Rs(RenderState::SrcBlend));
        d.blendDst = BlendFactor(s.Rs(RenderState::DestBlend));
        d.blendEquation = BlendEquation(s.Rs(RenderState::BlendOp));
    }
    // A back buffer without alpha keeps alpha at full (destination alpha reads as 1).
    d.writeAlpha = writeAlpha ? 1 : 0;
    // Culling: the picture is not mirrored on its way to GL's window coordinates, so a triangle
    // that runs clockwise on the screen is clockwise for GL too.
    const uint32_t cull = s.Rs(RenderState::CullMode);
    if (cull == kCullCW || cull == kCullCCW) {
        d.cull = 1;
        // Apply declares clockwise triangles to be the front, so culling the counterclockwise ones
        // means culling GL's back faces.
        d.cullFace = cull == kCullCCW ? GL_BACK : GL_FRONT;
    }
    AlphaTestOf(s, d.alphaTest);

    // Pretransformed vertices have no matrices, so a change of transform between two such draws
    // does not keep them from merging.
    d.transform = kNoBlock;
    const float* view = s.transforms[static_cast<int>(TransformType::View)];
    if (!pretransformed) {
        TransformBlock t;
        Multiply(s.transforms[static_cast<int>(TransformType::World)], view, t.worldView);
        std::memcpy(t.projection, s.transforms[static_cast<int>(TransformType::Projection)], sizeof t.projection);
        d.transform = Add(transforms_, t);
    }
    d.general = kNoBlock;
    if (combine == Combine::General) {
        GeneralBlock g;
        // Fog and lighting fields are filled only when in use. Without this, leftover stack bytes
        // would make equal blocks compare as different.
        std::memset(&g, 0, sizeof g);
        float k[5] = {};
        Terms(s.Tss(TextureStageState::ColorOp), s.Tss(TextureStageState::ColorArg1),
              s.Tss(TextureStageState::ColorArg2), k);
        // Terms yields five weights; the first four travel as one vector and the fifth, the plain
        // vertex colour, as a separate float.
        std::memcpy(g.colorTerms, k, sizeof g.colorTerms);
        g.colorDiffuse = k[4];
        float a[5] = {};
        Terms(s.Tss(TextureStageState::AlphaOp), s.Tss(TextureStageState::AlphaArg1),
              s.Tss(TextureStageState::AlphaArg2), a);
        std::memcpy(g.alphaTerms, a, sizeof g.alphaTerms);
        g.alphaDiffuse = a[4];
        g.fogMode = static_cast<int32_t>(fogMode);
        if (fogMode != kFogNone) {
            float fog[4];
            ColorOf(s.Rs(RenderState::FogColor), fog);
            std::memcpy(g.fogColor, fog, sizeof g.fogColor);
            g.fogStart = BitsFloat(s.Rs(RenderState::FogStart));
            g.fogEnd = BitsFloat(s.Rs(RenderState::FogEnd));
            g.fogDensity = BitsFloat(s.Rs(RenderState::FogDensity));
        }
        if (lighting) LightingOf(s, layout, view, &g);
        d.general = Add(generals_, g);
    }
    // The block indices are part of the comparison, so the blocks must be added first: equal
    // blocks in a row share an index, which lets the states match as well.
    return Add(states_, d);
}

void FrameStates::Clear() {
    // The three lists go together, since the states hold indices into the other two. Every index
    // Record has returned is void afterwards.
    states_.clear();
    transforms_.clear();
    generals_.clear();
}

void StateCache::Invalidate() {
    // kUnknown equals no program index and no 0 or 1 flag, so the next Apply sets these anew. The
    // uniform values are kept, because GL stores them in the program objects and other state
    // changes do not disturb them.
    program_ = kUnknown;
    depthTest_ = depthFunc_ = depthWrite_ = kUnknown;
    blend_ = blendSrc_ = blendDst_ = blendEquation_ = kUnknown;
    writeAlpha_ = cull_ = cullFace_ = kUnknown;
    texture_ = kUnknown;
    // A stride of 0 stands for no layout, so the next Layout call with real vertices points the
    // attributes again.
    attribFvf_ = attribStride_ = 0;
    attribBase_ = -1;
}

void StateCache::InvalidateTargetSize() {
    for (ProgramUniforms& u : uniforms_) u.targetValid = false;
}

void StateCache::BindTexture(Api& gl, detail::TextureImpl* t) {
    // The GL texture is made at first use. A new name has no storage, so it is marked dirty to
    // force an upload even if the texels have not changed.
    if (!t->handle) {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        t->handle = name;
        t->dirty = true;
    }
    // This has to come before the upload, which acts on whichever texture is bound.
    if (t->handle != texture_) {
        gl.BindTexture(GL_TEXTURE_2D, t->handle);
        texture_ = t->handle;
    }
    if (!t->dirty) return;
    const void* texels = t->bits.data();
    // Other formats are converted into scratch_, which is reused from upload to upload; GL has
    // taken its copy by the time TexImage2D returns.
    if (t->format != Format::A8R8G8B8) {
        t->ToArgb(&scratch_);
        texels = scratch_.data();
    }
    // This format and type pair reads each texel as a 32-bit value 0xAARRGGBB, whatever the byte
    // order of the machine.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), 0,
                  GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    t->dirty = false;
}

// p must be the program in use, since GL's uniform calls write to that one, and u must be the
// cache entry of the same program.
void StateCache::SetUniforms(Api& gl, const Program& p, ProgramUniforms& u, const FrameStates& frame,
                             const DrawState& s, float targetWidth, float targetHeight) {
    if (!u.targetValid || u.target[0] != targetWidth || u.target[1] != targetHeight) {
        gl.Uniform2f(p.uTargetSize, targetWidth, targetHeight);
        u.target[0] = targetWidth;
        u.target[1] = targetHeight;
        u.targetValid = true;
    }
    if (!u.alphaValid || std::memcmp(u.alphaTest, s.alphaTest, sizeof u.alphaTest) != 0) {
        gl.Uniform4fv(p.uAlphaTest, 1, s.alphaTest);
        std::memcpy(u.alphaTest, s.alphaTest, sizeof u.alphaTest);
        u.alphaValid = true;
    }
    if (p.world && s.transform != kNoBlock) {
        const TransformBlock& t = frame.Transform(s.transform);
        // Values are compared, not indices: an index means something else once the frame's lists
        // are cleared, while the program keeps its values across frames.
        if (!u.transformValid || std::memcmp(&u.transform, &t, sizeof t) != 0) {
            // A row-major matrix read as column-major is its transpose, which is what column
            // vectors need.
            gl.UniformMatrix4fv(p.uWorldView, 1, GL_FALSE, t.worldView);
            gl.UniformMatrix4fv(p.uProjection, 1, GL_FALSE, t.projection);
            u.transform = t;
            u.transformValid = true;
        }
    }
    if (p.general && s.general != kNoBlock) {
        const GeneralBlock& g = frame.General(s.general);
        if (!u.generalValid || std::memcmp(&u.general, &g, sizeof g) != 0) {
            gl.Uniform4fv(p.uColorTerms, 1, g.colorTerms);
            gl.Uniform1f(p.uColorDiffuse, g.colorDiffuse);
            gl.Uniform4fv(p.uAlphaTerms, 1, g.alphaTerms);
            gl.Uniform1f(p.uAlphaDiffuse, g.alphaDiffuse);
            gl.Uniform1i(p.uFogMode, g.fogMode);
            gl.Uniform3fv(p.uFogColor, 1, g.fogColor);
            gl.Uniform1f(p.uFogStart, g.fogStart);
            gl.Uniform1f(p.uFogEnd, g.fogEnd);
            gl.Uniform1f(p.uFogDensity, g.fogDensity);
            gl.Uniform1i(p.uLighting, g.lighting);
            // Unlit blocks skip the lighting uniforms, yet the whole block is cached. That works
            // because a later lit block differs in its lighting field and so sends everything.
            if (g.lighting) {
                gl.Uniform1i(p.uHasNormal, g.hasNormal);
                gl.Uniform1i(p.uDiffuseFromVertex, g.diffuseFromVertex);
                gl.Uniform4fv(p.uAmbient, 1, g.ambient);
                gl.Uniform4fv(p.uMatDiffuse, 1, g.matDiffuse);
                gl.Uniform4fv(p.uMatAmbient, 1, g.matAmbient);
                gl.Uniform4fv(p.uMatEmissive, 1, g.matEmissive);
                gl.Uniform1i(p.uLightCount, g.lightCount);
                if (g.lightCount > 0) {
                    gl.Uniform1iv(p.uLightType, g.lightCount, g.lightType);
                    gl.Uniform4fv(p.uLightDiffuse, g.lightCount, &g.lightDiffuse[0][0]);
                    gl.Uniform4fv(p.uLightAmbient, g.lightCount, &g.lightAmbient[0][0]);
                    gl.Uniform4fv(p.uLightAttenuation, g.lightCount, &g.lightAttenuation[0][0]);
                    gl.Uniform3fv(p.uLightPosition, g.lightCount, &g.lightPosition[0][0]);
                    gl.Uniform3fv(p.uLightDirection, g.lightCount, &g.lightDirection[0][0]);
                }
            }
            u.general = g;
            u.generalValid = true;
        }
    }
}

void StateCache::Apply(Api& gl, const ProgramSet& programs, const FrameStates& frame, const DrawState& s,
                       float targetWidth, float targetHeight) {
    // The program is switched before its uniforms are set, as SetUniforms depends on it.
    const Program& p = programs[s.program];
    if (s.program != program_) {
        gl.UseProgram(p.id);
        program_ = s.program;
    }
    SetUniforms(gl, p, uniforms_[s.program], frame, s, targetWidth, targetHeight);
    if (s.depthTest != depthTest_) {
        if (s.depthTest) gl.Enable(GL_DEPTH_TEST);
        else gl.Disable(GL_DEPTH_TEST);
        depthTest_ = s.depthTest;
    }
    // With the test off the record's function is 0, which is no GL value, so neither GL nor the
    // cache is touched. Testing, not testing and testing again with one function costs a single
    // DepthFunc call.
    if (s.depthTest && s.depthFunc != depthFunc_) {
        gl.DepthFunc(s.depthFunc);
        depthFunc_ = s.depthFunc;
    }
    if (s.depthWrite != depthWrite_) {
        gl.DepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        depthWrite_ = s.depthWrite;
    }
    if (s.blend != blend_) {
        if (s.blend) gl.Enable(GL_BLEND);
        else gl.Disable(GL_BLEND);
        blend_ = s.blend;
    }
    if (s.blend && (s.blendSrc != blendSrc_ || s.blendDst != blendDst_)) {
        gl.BlendFunc(s.blendSrc, s.blendDst);
        blendSrc_ = s.blendSrc;
        blendDst_ = s.blendDst;
    }
    if (s.blend && s.blendEquation != blendEquation_) {
        gl.BlendEquation(s.blendEquation);
        blendEquation_ = s.blendEquation;
    }
    // GL applies the colour and depth masks to clears too, so code that changes them for a clear
    // has to call Invalidate afterwards.
    if (s.writeAlpha != writeAlpha_) {
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, s.writeAlpha ? GL_TRUE : GL_FALSE);
        writeAlpha_ = s.writeAlpha;
    }
    if (s.cull != cull_) {
        if (s.cull) gl.Enable(GL_CULL_FACE);
        else gl.Disable(GL_CULL_FACE);
        cull_ = s.cull;
    }
    // The winding is set along with the face. As cullFace_ starts unknown, the first culled draw
    // is certain to set both.
    if (s.cull && s.cullFace != cullFace_) {
        gl.FrontFace(GL_CW);
        gl.CullFace(s.cullFace);
        cullFace_ = s.cullFace;
    }
    // Runs even when the same texture is already bound, because its texels may have changed since.
    // A draw without a texture leaves the old one bound.
    if (s.texture) BindTexture(gl, s.texture);
}

GLint StateCache::Layout(Api& gl, uint32_t fvf, uint32_t stride, GLintptr base) {
    // With a stride of 24 and attributes pointing at byte 240, a base of 312 is 72 bytes on and
    // returns vertex 3. An earlier base, or one not a whole number of strides away, points them
    // anew. The buffer itself is not compared, so binding another one calls for Invalidate first,
    // and stride must not be 0.
    if (fvf == attribFvf_ && stride == attribStride_ && base >= attribBase_ && (base - attribBase_) % stride == 0)
        return static_cast<GLint>((base - attribBase_) / stride);
    const detail::FvfLayout layout = detail::LayoutOf(fvf);
    // Turns the array off when the format lacks the element and returns false, so that the caller
    // can give a constant instead.
    auto attrib = [&](GLuint index, int offset, GLint size, GLenum type, GLboolean normalized) {
        if (offset < 0) {
            gl.DisableVertexAttribArray(index);
            return false;
        }
        gl.EnableVertexAttribArray(index);
        gl.VertexAttribPointer(index, size, type, normalized, static_cast<GLsizei>(stride),
                               reinterpret_cast<const void*>(base + offset));
        return true;
    };
    const bool rhw = (fvf & kFvfPositionMask) == kFvfXyzRhw;
    attrib(0, layout.position, rhw ? 4 : 3, GL_FLOAT, GL_FALSE);
    attrib(1, layout.normal, 3, GL_FLOAT, GL_FALSE);
    // Vertices without a colour count as opaque white, which leaves a modulated texture unchanged.
    // GL keeps using this constant while the array is off.
    if (!attrib(2, layout.diffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE)) gl.VertexAttrib4f(2, 1, 1, 1, 1);
    if (!attrib(3, layout.tex0, 2, GL_FLOAT, GL_FALSE)) gl.VertexAttrib4f(3, 0, 0, 0, 1);
    attribFvf_ = fvf;
    attribStride_ = stride;
    attribBase_ = base;
    return 0;
}

} // namespace plat::gfx::gl
