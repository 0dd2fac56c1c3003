// The OpenGL 3.3 core backend of the graphics device.
//
// The back buffer is an off-screen framebuffer (RGBA8 colour, 24-bit depth with stencil) of the
// presentation's size; Present scales it onto the window with the aspect ratio kept, then keeps it
// as the last presented frame and draws on in a second colour buffer (the two take turns).
//
// Draws are kept until the frame's work is handed to the driver (at EndScene, Present, Clear, a
// read, a reset, or before a texture that a kept draw may use changes): then every kept vertex
// goes up in one streamed upload, a run of neighbouring list draws in the same state becomes one
// draw call, and each draw call sets only the GL state that differs from the one before.
#include "platform/gfx/gfx_common.h"
#include "platform/gfx/gfx_gl_api.h"
#include "platform/gfx/gfx_gl_program.h"
#include "platform/gfx/gfx_gl_state.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat::gfx {

namespace {

// The streaming buffers: a frame's vertices (and indices) must fit one of them.
constexpr GLsizeiptr kStreamBytes = 4 << 20;

class GlDevice final : public detail::CommonDevice {
public:
    GlDevice(const Capabilities& caps, const PresentParams& params, SDL_Window* window)
        : CommonDevice(caps, params), window_(window) {}

    ~GlDevice() override {
        if (!context_) return;
        SDL_GL_MakeCurrent(window_, context_);
        DropPending();
        ForgetAllTextures();
        DestroyTargets();
        programs_.Destroy(gl_);
        if (vertexStream_) gl_.DeleteBuffers(1, &vertexStream_);
        if (indexStream_) gl_.DeleteBuffers(1, &indexStream_);
        if (vao_) gl_.DeleteVertexArrays(1, &vao_);
        if (presentVao_) gl_.DeleteVertexArrays(1, &presentVao_);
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
        // Every program is built now: no state seen later compiles one in the middle of a frame.
        if (!programs_.Build(gl_)) return false;
        counters_.programsBuilt = programs_.BuiltCount();
        gl_.GenVertexArrays(1, &vao_);
        gl_.GenVertexArrays(1, &presentVao_); // the present quad's corners come from the vertex index
        gl_.BindVertexArray(vao_);
        gl_.GenBuffers(1, &vertexStream_);
        gl_.BindBuffer(GL_ARRAY_BUFFER, vertexStream_);
        gl_.BufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
        gl_.GenBuffers(1, &indexStream_);
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexStream_);
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_.ActiveTexture(GL_TEXTURE0); // the only unit the backend uses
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
        Flush();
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
        Flush();
        MakeCurrent();
        BindTarget();
        GLbitfield mask = 0;
        if (flags & kClearTarget) {
            float c[4];
            gl::ColorOf(color, c);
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
        cache_.Invalidate(); // the masks changed behind the cache
    }

    bool DoDraw(const detail::DrawCall& call) override {
        const size_t vertexBytes = static_cast<size_t>(call.vertexCount) * call.stride;
        const size_t indexBytes = static_cast<size_t>(call.indexCount) * call.indexSize;
        // One draw must fit the streaming buffers (a primitive of the program holds 256 vertices).
        if (vertexBytes > static_cast<size_t>(kStreamBytes) || indexBytes > static_cast<size_t>(kStreamBytes))
            return false;
        // The kept draws go up in one upload, so they must fit one buffer together.
        const size_t pad = (call.stride - vertices_.size() % call.stride) % call.stride;
        if (vertices_.size() + pad + vertexBytes > static_cast<size_t>(kStreamBytes) ||
            indices_.size() + 4 + indexBytes > static_cast<size_t>(kStreamBytes))
            Flush();
        if (recordedVersion_ != stateVersion_ || current_ == gl::kNoBlock) {
            current_ = frame_.Record(state_, BoundTexture(), CurrentParams().enableAutoDepthStencil, HasAlpha());
            recordedVersion_ = stateVersion_;
        }
        const GLenum mode = gl::Primitive(call.type);
        if (call.indexCount == 0 && CanExtendLast(mode, call.stride)) {
            Append(call.vertices, vertexBytes);
            batches_.back().count += call.vertexCount;
            return true;
        }
        // A new draw call starts on a whole vertex of its own stride, so that the calls of one
        // vertex format share their attribute pointers.
        vertices_.insert(vertices_.end(), (call.stride - vertices_.size() % call.stride) % call.stride, uint8_t{0});
        Batch b;
        b.state = current_;
        b.mode = mode;
        b.fvf = state_.fvf;
        b.stride = call.stride;
        b.offset = vertices_.size();
        b.count = call.vertexCount;
        Append(call.vertices, vertexBytes);
        if (call.indexCount) {
            indices_.insert(indices_.end(), (call.indexSize - indices_.size() % call.indexSize) % call.indexSize,
                            uint8_t{0});
            b.indexOffset = indices_.size();
            b.indexCount = call.indexCount;
            b.indexType = call.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            const auto* first = static_cast<const uint8_t*>(call.indices);
            indices_.insert(indices_.end(), first, first + indexBytes);
        }
        batches_.push_back(b);
        return true;
    }

    void DoEndScene() override { Flush(); }

    void DoPresent() override {
        Flush();
        MakeCurrent();
        const GLint w = static_cast<GLint>(Width()), h = static_cast<GLint>(Height());
        int ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(window_, &ww, &wh);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        targetBound_ = false;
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
            if (dw == w && dh == h && programs_.Present()) {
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
        cache_.Invalidate();
    }

    void DoRead(bool front, std::vector<uint32_t>* pixels) override {
        Flush();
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

    void DoTextureChanging(detail::TextureImpl*) override {
        // A kept draw samples the texture when it reaches GL: it must see the texels it was
        // drawn with.
        Flush();
    }

    void DoForgetTexture(detail::TextureImpl* t) override {
        Flush();
        if (t->handle && context_) {
            MakeCurrent();
            GLuint name = t->handle;
            gl_.DeleteTextures(1, &name);
            cache_.Invalidate(); // its name may come back for another texture
        }
        t->handle = 0;
    }

private:
    // One draw call to come: `count` vertices from byte `offset` of the kept vertices, drawn in
    // the kept state `state`; indexed when indexCount is not 0.
    struct Batch {
        uint32_t state = gl::kNoBlock;
        GLenum mode = GL_TRIANGLES;
        uint32_t fvf = 0, stride = 0;
        size_t offset = 0;
        uint32_t count = 0;
        size_t indexOffset = 0;
        uint32_t indexCount = 0;
        GLenum indexType = GL_UNSIGNED_SHORT;
    };

    bool HasAlpha() const {
        const Format f = BackBufferFormat();
        return f == Format::A8R8G8B8 || f == Format::A1R5G5B5 || f == Format::A4R4G4B4 || f == Format::A8R3G3B2;
    }

    void MakeCurrent() {
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    }

    void BindTarget() {
        if (targetBound_) return;
        gl_.BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
        gl_.Viewport(0, 0, static_cast<GLsizei>(Width()), static_cast<GLsizei>(Height()));
        targetBound_ = true;
    }

    // Whether a list draw can join the last kept draw call: the same state and vertex format,
    // the same kind of list, its vertices right after the call's, and merging on.
    bool CanExtendLast(GLenum mode, uint32_t stride) const {
        if (!mergeDraws_ || batches_.empty()) return false;
        if (mode != GL_TRIANGLES && mode != GL_LINES && mode != GL_POINTS) return false;
        const Batch& last = batches_.back();
        return last.indexCount == 0 && last.state == current_ && last.mode == mode && last.fvf == state_.fvf &&
               last.stride == stride && last.offset + static_cast<size_t>(last.count) * stride == vertices_.size();
    }

    void Append(const uint8_t* bytes, size_t n) { vertices_.insert(vertices_.end(), bytes, bytes + n); }

    // Forgets the kept draws (their storage stays for the next frame).
    void DropPending() {
        batches_.clear();
        vertices_.clear();
        indices_.clear();
        frame_.Clear();
        current_ = gl::kNoBlock;
    }

    // Hands the kept draws to GL.
    void Flush() {
        if (batches_.empty()) {
            DropPending();
            return;
        }
        MakeCurrent();
        BindTarget();
        gl_.BindVertexArray(vao_);
        const GLintptr vertexBase = Upload(GL_ARRAY_BUFFER, vertexStream_, &vertexUsed_, vertices_);
        const GLintptr indexBase =
            indices_.empty() ? 0 : Upload(GL_ELEMENT_ARRAY_BUFFER, indexStream_, &indexUsed_, indices_);
        const auto width = static_cast<float>(Width()), height = static_cast<float>(Height());
        uint32_t applied = gl::kNoBlock;
        for (const Batch& b : batches_) {
            if (b.state != applied) {
                cache_.Apply(gl_, programs_, frame_, frame_.State(b.state), width, height);
                applied = b.state;
            }
            const GLint first = cache_.Layout(gl_, b.fvf, b.stride, vertexBase + static_cast<GLintptr>(b.offset));
            if (b.indexCount == 0) {
                gl_.DrawArrays(b.mode, first, static_cast<GLsizei>(b.count));
            } else {
                gl_.DrawElementsBaseVertex(
                    b.mode, static_cast<GLsizei>(b.indexCount), b.indexType,
                    reinterpret_cast<const void*>(indexBase + static_cast<GLintptr>(b.indexOffset)), first);
            }
            ++counters_.drawCalls;
        }
        DropPending();
    }

    // Writes `bytes` after what the streaming buffer already holds, starting over on a fresh
    // store when they do not fit, and returns their offset.
    GLintptr Upload(GLenum target, GLuint buffer, GLintptr* used, const std::vector<uint8_t>& bytes) {
        gl_.BindBuffer(target, buffer);
        GLintptr offset = (*used + 63) / 64 * 64;
        const auto size = static_cast<GLsizeiptr>(bytes.size());
        if (offset + size > kStreamBytes) {
            gl_.BufferData(target, kStreamBytes, nullptr, GL_STREAM_DRAW); // orphan the old store
            offset = 0;
        }
        // The range written was never handed to a draw since the store was last renewed, so the
        // write need not wait for the draws in flight.
        void* dst = gl_.MapBufferRange(target, offset, size,
                                       GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (dst) {
            std::memcpy(dst, bytes.data(), bytes.size());
            gl_.UnmapBuffer(target);
        } else {
            gl_.BufferSubData(target, offset, size, bytes.data());
        }
        *used = offset + size;
        ++counters_.uploads;
        return offset;
    }

    // Copies the back buffer, texel for pixel, to (x, y) of the framebuffer bound for drawing.
    // The cache is invalidated afterwards, so nothing needs putting back but the vertex array and
    // the texture binding.
    void CopyBackBuffer(GLint x, GLint y) {
        gl_.Disable(GL_BLEND);
        gl_.Disable(GL_DEPTH_TEST);
        gl_.Disable(GL_CULL_FACE);
        gl_.Viewport(x, y, static_cast<GLsizei>(Width()), static_cast<GLsizei>(Height()));
        gl_.UseProgram(programs_.Present());
        gl_.Uniform2f(programs_.PresentOrigin(), static_cast<float>(x), static_cast<float>(y));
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
        targetBound_ = false;
        cache_.Invalidate();
        cache_.InvalidateTargetSize();
        return ok;
    }

    void DestroyTargets() {
        if (backFbo_) gl_.DeleteFramebuffers(1, &backFbo_);
        if (frontFbo_) gl_.DeleteFramebuffers(1, &frontFbo_);
        if (backColor_) gl_.DeleteTextures(1, &backColor_);
        if (frontColor_) gl_.DeleteTextures(1, &frontColor_);
        if (depth_) gl_.DeleteRenderbuffers(1, &depth_);
        backFbo_ = frontFbo_ = backColor_ = frontColor_ = depth_ = 0;
        targetBound_ = false;
    }

    SDL_Window* window_;
    SDL_GLContext context_ = nullptr;
    gl::Api gl_;
    gl::ProgramSet programs_;
    gl::StateCache cache_;
    // The kept draws: their states, their vertices and indices, and the draw calls they make.
    gl::FrameStates frame_;
    std::vector<uint8_t> vertices_, indices_;
    std::vector<Batch> batches_;
    uint32_t current_ = gl::kNoBlock;  // the kept state of the device's current state
    uint64_t recordedVersion_ = 0;     // the state version current_ was recorded at
    GLuint vao_ = 0, vertexStream_ = 0, indexStream_ = 0, presentVao_ = 0;
    GLintptr vertexUsed_ = 0, indexUsed_ = 0;
    GLuint backFbo_ = 0, frontFbo_ = 0, backColor_ = 0, frontColor_ = 0, depth_ = 0;
    bool targetBound_ = false; // the back buffer is bound for drawing, with its viewport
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
