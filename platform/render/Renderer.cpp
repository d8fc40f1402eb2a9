// The frame: the UI views' own scenes, the sky's clear, the scene pass into the 3D view's target,
// that target brought to the window, then the UI pass; and the setup of every pass's GL objects.
#include "platform/render/Renderer.h"

#include <algorithm>
#include <variant>

#include "engine/log/Log.h"
#include "engine/render/CanvasMapping.h"
#include "platform/render/RendererState.h"

namespace platform {

using namespace engine::render;

std::unique_ptr<Renderer> Renderer::create(Window& window, const RendererOptions& options,
                                           std::string* error) {
  window.makeCurrent();
  std::unique_ptr<Renderer> r(new Renderer());
  r->s_ = std::make_unique<State>();
  r->s_->window = &window;
  r->s_->options = options;
  r->s_->quality = sanitized(options.quality);
  if (!r->s_->init(error)) return nullptr;
  return r;
}

Renderer::~Renderer() {
  if (!s_) return;
  s_->window->makeCurrent();  // GL objects go with the right context
  if (s_->lastFrameDone) glDeleteSync(s_->lastFrameDone);
}

// Where nothing blocks on a swap (an offscreen pbuffer, some drivers), a loop could queue frames
// faster than the rasterizer finishes them, and every queued frame holds its commands and
// buffers. Waiting here for the frame before keeps memory flat and makes frame times honest.
void Renderer::State::waitForLastFrame() {
  if (!lastFrameDone) return;
  glClientWaitSync(lastFrameDone, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
  glDeleteSync(lastFrameDone);
  lastFrameDone = nullptr;
}

bool Renderer::State::init(std::string* error) {
  if (!makePrograms(error)) return false;

  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  maxTextureSize = limit > 0 ? limit : 2048;
  if (options.maxTextureSize > 0) maxTextureSize = std::min(maxTextureSize, options.maxTextureSize);
  textures = std::make_unique<gl::TextureCache>(maxTextureSize);

  whiteTexture = gl::makeTexture();
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, whiteTexture.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  instanceBuffer = gl::makeBuffer();
  screenVao = gl::makeVertexArray();

  makeUiBuffers();

  if (std::string e = gl::takeError(); !e.empty()) {
    if (error) *error = "renderer: GL setup failed (" + e + ")";
    return false;
  }

  loadFonts();
  return true;
}

namespace {

#if defined(__EMSCRIPTEN__)
constexpr bool kBrowser = true;
#else
constexpr bool kBrowser = false;
#endif

// A page over the level lays a dark veil over the whole window first. Under it the 3D view's
// stair-stepped edges are too dim to see, and smoothing them costs a software renderer a pass
// over every pixel, the dearest part of such a frame: the view is then drawn plainly.
constexpr float kVeilAlpha = 0.5f;

}  // namespace

std::size_t rendering::veilAt(const FrameData& frame, glm::ivec2 size) {
  const CanvasMapping canvas = CanvasMapping::forViewport(glm::vec2(size));
  for (std::size_t i = 0; i < frame.ui.size(); ++i) {
    const auto* image = std::get_if<UiImage>(&frame.ui[i]);
    if (!image || image->sprite || image->shape.kind != UiShapeKind::Plain ||
        !(image->color.a >= kVeilAlpha) || image->fill < 1.0f)
      continue;
    const glm::vec2 min = canvas.toPixels({image->rect.x, image->rect.y});
    const glm::vec2 max =
        canvas.toPixels({image->rect.x + image->rect.width, image->rect.y + image->rect.height});
    if (min.x <= 0.0f && min.y <= 0.0f && max.x >= float(size.x) && max.y >= float(size.y))
      return i;
  }
  return frame.ui.size();
}

void Renderer::draw(const FrameData& frame, const MeshLibrary& meshes) {
  State& s = *s_;
  s.window->makeCurrent();
  s.waitForLastFrame();
  ++s.frame;
  s.stats.drawCalls = 0;
  s.stats.meshInstances = 0;
  s.stats.uiQuads = 0;
  s.stats.uiFromLayer = false;
  s.stats.culled = 0;
  glm::ivec2 size = s.window->drawableSize();
  if (size.x <= 0 || size.y <= 0) return;  // minimised

  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  s.library = &meshes;
  if (!s.overdrawMode()) s.prepareViews(frame, size);
  const std::size_t veil = s.overdrawMode() ? frame.ui.size() : rendering::veilAt(frame, size);
  const std::size_t kept = s.overdrawMode() ? 0 : s.prepareUiLayer(frame, size, veil);
  const glm::ivec2 sceneSize = s.bindSceneTarget(size, veil < frame.ui.size());
  // A kept page's veil is laid on as the 3D view is shaded, with no pass of its own.
  s.sceneVeil = kept > 0 ? s.uiLayer.veil : rendering::kNoVeil;
  // The sky is the clear: one cheap pass, with nothing shaded behind the scene.
  const glm::vec3 sky = s.overdrawMode() ? glm::vec3(0.0f)
                                         : glm::vec3(frame.camera.clearColor) * s.sceneVeil.a +
                                               glm::vec3(s.sceneVeil);
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Where a kept page is opaque, it goes in first at the nearest depth: the 3D view behind it is
  // then not shaded. A view drawn into its own target is brought over the window afterwards.
  const bool opaqueFirst = kept > 0 && !s.sceneTargetBound;
  if (opaqueFirst) s.layOpaqueUiLayer(size);

  s.drawScene(frame, meshes, sceneSize);
  s.sceneVeil = rendering::kNoVeil;  // a page's figures are drawn as they are
  s.finishSceneTarget(size);
  if (!s.overdrawMode()) {
    if (kept > 0) s.layUiLayer(size, !opaqueFirst);
    s.drawUiItems(frame, size, kept);
  }
  s.library = nullptr;
  // In a browser, asking for GL errors waits until its GPU process has run every call before
  // it, which takes the whole frame's drawing off the page's thread; the browser reports each
  // WebGL error in the page's console itself, so it is asked only after the first frame there.
  if (std::string e = kBrowser && s.frame > 1 ? std::string() : gl::takeError();
      !e.empty() && !s.warnedGlError) {
    s.warnedGlError = true;  // once: a broken driver would otherwise flood the log
    engine::log::warning("renderer: " + e + " while drawing a frame");
  }
#if !defined(__EMSCRIPTEN__)  // a browser paces frames itself; WebGL refuses an unbounded wait
  s.lastFrameDone = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
#endif
  s.textures->collect();
  s.stats.textures = s.textures->size();
  s.stats.targetBytes = s.targetBytesNow();
  s.stats.textureUploads = s.textures->uploads();
}

void Renderer::setQuality(const Quality& quality) {
  State& s = *s_;
  const Quality wanted = sanitized(quality);
  if (wanted == s.quality) return;
  s.window->makeCurrent();
  std::string error;
  const bool built = s.programsFor(wanted, &error);
  glReleaseShaderCompiler();
  if (!built) {
    // Drawing on plainly beats a black screen.
    engine::log::warning("renderer: cannot draw at " + describeAntiAliasing(wanted) + " (" + error +
                         "); drawing the 3D view plainly");
    s.quality = {};
    s.programsFor(s.quality, nullptr);
    return;
  }
  s.quality = wanted;
}

const Quality& Renderer::quality() const {
  return s_->quality;
}

const RenderStats& Renderer::stats() const {
  return s_->stats;
}

bool Renderer::textAvailable() const {
  return s_->regular || s_->bold;
}

}  // namespace platform
