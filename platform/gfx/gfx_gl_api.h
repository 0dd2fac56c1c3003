/*
 * Declares a table of GL function pointers and a few stateless helpers that turn device values
 * into GL ones. One macro list drives both the members of Api and the lookups in Api::Load, so the
 * two cannot drift apart. An Api starts out with null pointers, and Load has to succeed with a GL
 * context current before code calls through it. The helpers can be called at any time, since they
 * only compute: the enum translations return a value, while ColorOf and Multiply write to an array
 * of the caller's.
 */
#pragma once
// The OpenGL 3.3 core entry points the OpenGL backend uses, loaded from the current context, and
// the translations of the device's state values into GL's.
#include "platform/gfx/gfx.h"

#include <GL/glcorearb.h>

namespace plat::gfx::gl {

// The list applies X to a pointer type and a function name without its gl prefix. Api expands
// X(PFNGLENABLEPROC, Enable) to a null member called Enable, and Load expands it to a lookup of
// "glEnable" that is stored in that member. To use another GL function, add one entry here. The
// type must belong to the name: Load converts the looked-up address with reinterpret_cast, so the
// compiler cannot notice a mismatch, and the call would go out with the wrong signature. Each
// entry except the last needs its trailing backslash.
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

// Plain data that owns no GL object: dropping an Api releases nothing, and a copy holds the same
// pointers. Members have no gl prefix, so a call reads gl.Clear(mask). When Load returns false,
// the entries that were found are filled in and the missing ones are null, so the table as a whole
// is not usable. Some platforms tie entry points to the context they were looked up in, so a new
// context calls for a new Load.
struct Api {
// Expands to one member for each entry, such as PFNGLCLEARPROC Clear = nullptr. The null start
// makes a call before Load hit a null pointer instead of an indeterminate address.
#define TARVOST_GL_DECLARE(type, name) type name = nullptr;
    TARVOST_GL_FUNCTIONS(TARVOST_GL_DECLARE)
#undef TARVOST_GL_DECLARE

    // Loads every entry point from the current context; false when one is missing.
    bool Load();
};

// Maps a device comparison to the GL enum that functions such as glDepthFunc take. A value without
// a case of its own becomes GL_ALWAYS, so an unknown comparison lets everything pass instead of
// causing a GL error.
GLenum Compare(uint32_t cmp);
// Maps one blend factor, so source and destination take a call each. With kBlendSrcAlpha for the
// source, kBlendInvSrcAlpha for the destination and a source alpha of 0.25, an additive blend
// gives 0.25 * source + 0.75 * destination. A value without a case becomes GL_ONE, which leaves
// that side of the blend unscaled.
GLenum BlendFactor(uint32_t blend);
// The free function only translates; the Api member of the same name is the GL call that takes the
// result. The order of the operands matters for the two subtractions: with factors of one, source
// 0.2 and destination 0.7, kBlendOpRevSubtract gives 0.5, while kBlendOpSubtract gives -0.5, which
// a normalised target stores as 0. GL ignores the blend factors for GL_MIN and GL_MAX. A value
// without a case adds.
GLenum BlendEquation(uint32_t op);
// Picks only the draw mode; the vertex count stays the caller's business and depends on the type.
// Two triangles take 6 vertices as a list but 4 as a strip or a fan. A value outside the
// enumerators is drawn as a triangle list.
GLenum Primitive(PrimitiveType type);

// 0xAARRGGBB as four floats r, g, b, a in 0..1.
void ColorOf(uint32_t argb, float* out);
// Row-vector product a x b of row-major 4x4 matrices (out may be a or b).
void Multiply(const float* a, const float* b, float* out);

} // namespace plat::gfx::gl
