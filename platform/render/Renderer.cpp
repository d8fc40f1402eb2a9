// The frame: clear to the sky, instanced mesh batches (opaque sorted by mesh and texture,
// see-through ones far to near), then the UI quads in order, batched by texture.
#include "platform/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <variant>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/log/Log.h"
#include "engine/render/CameraMath.h"
#include "engine/render/CanvasMapping.h"
#include "platform/render/Font.h"
#include "platform/render/GlObjects.h"
#include "platform/render/Png.h"
#include "platform/render/TextureCache.h"

namespace platform {
namespace {

using namespace engine::render;

const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
layout(location = 10) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on (0 or 1)
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = vColor * texture(uTexture, vUv);
  vec3 lit = base.rgb * (uAmbient + uLightColor * max(dot(n, uToLight), 0.0));
  float d = distance(vWorld, uCameraPosition);
  float clear = clamp((uFog.y - d) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, (1.0 - clear) * uFog.z), base.a);
}
)";

const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uCoverage;  // 1: a glyph atlas, whose red channel is the coverage
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  fragColor = vColor * (uCoverage == 1 ? vec4(1.0, 1.0, 1.0, t.r) : t);
}
)";

struct Instance {
  float model[16];
  float normal[9];
  float color[4];
};
static_assert(sizeof(Instance) == 29 * sizeof(float));

struct UiVertex {
  float x, y, u, v;
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(UiVertex) == 20);

// 16-bit indices into one batch buffer; longer UI lists are drawn in several flushes.
constexpr int kMaxUiQuads = 16383;
constexpr int kMaxAtlases = 12;
constexpr int kMinBakedText = 6;
constexpr int kMaxBakedText = 128;

struct GpuMesh {
  MeshDesc desc;
  glm::vec3 centre{0.0f};  // bounding sphere in mesh space, for view culling
  float radius = 0.0f;
  gl::Name vao, vbo, ibo;
  GLsizei indexCount = 0;
  bool closed = true;
  bool ready = false;
  bool failed = false;
  std::uint64_t checkedFrame = 0;
};

struct DrawItem {
  std::uint64_t key;
  float depth;
  const MeshDraw* draw;
  GpuMesh* mesh;
  GLuint texture;
  bool mirrored;
};

struct AtlasEntry {
  bool bold = false;
  int size = 0;
  std::optional<text::GlyphAtlas> atlas;  // empty when baking failed (warned once)
  gl::Name texture;
  std::uint64_t lastUsed = 0;
};

struct UiBatch {
  GLuint texture;
  bool coverage;
  int firstQuad;
  int quads;
};

using Planes = std::array<glm::vec4, 6>;

// The six clip planes of a view-projection (-w..w depth), normalised, facing inwards.
Planes frustumPlanes(const glm::mat4& m) {
  glm::vec4 row[4];
  for (int i = 0; i < 4; ++i) row[i] = {m[0][i], m[1][i], m[2][i], m[3][i]};
  Planes p = {row[3] + row[0], row[3] - row[0], row[3] + row[1],
              row[3] - row[1], row[3] + row[2], row[3] - row[2]};
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  return p;
}

bool outside(const Planes& planes, glm::vec3 centre, float radius) {
  for (const auto& p : planes) {
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
  }
  return false;
}

std::uint8_t toByte(float v) {
  return std::isfinite(v) ? std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)) : 0;
}

}  // namespace

struct Renderer::State {
  Window* window = nullptr;  // not owned; outlives the renderer
  RendererOptions options;
  int maxTextureSize = 2048;

  gl::Name meshProgram;
  GLint uViewProjection = -1, uTexture = -1, uToLight = -1, uLightColor = -1, uAmbient = -1,
        uCameraPosition = -1, uFogColor = -1, uFog = -1;
  gl::Name uiProgram;
  GLint uViewport = -1, uUiTexture = -1, uCoverage = -1;

  gl::Name whiteTexture;
  gl::Name instanceBuffer;
  gl::Name uiVao, uiVbo, uiIbo;

  std::vector<GpuMesh> meshes;  // by MeshId - 1
  std::unordered_set<std::uint32_t> warnedMeshes;
  std::unique_ptr<gl::TextureCache> textures;

  std::unique_ptr<text::Font> regular, bold;
  std::vector<AtlasEntry> atlases;

  std::vector<DrawItem> items;
  std::vector<Instance> instances;
  std::vector<UiVertex> uiVertices;
  std::vector<UiBatch> uiBatches;

  std::uint64_t frame = 0;
  bool warnedGlError = false;
  RenderStats stats;

  bool init(std::string* error);
  GpuMesh* meshFor(MeshId id, const MeshLibrary& library);
  void upload(GpuMesh& mesh, const MeshDesc& desc);
  void drawScene(const FrameData& frame, const MeshLibrary& library, glm::ivec2 size);
  void drawUi(const FrameData& frame, glm::ivec2 size);
  void addQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
               GLuint texture, bool coverage, glm::ivec2 size);
  void flushUi(glm::ivec2 size);
  const AtlasEntry* atlasFor(bool wantBold, int pixels);
};

std::unique_ptr<Renderer> Renderer::create(Window& window, const RendererOptions& options,
                                           std::string* error) {
  window.makeCurrent();
  std::unique_ptr<Renderer> r(new Renderer());
  r->s_ = std::make_unique<State>();
  r->s_->window = &window;
  r->s_->options = options;
  if (!r->s_->init(error)) return nullptr;
  return r;
}

Renderer::~Renderer() {
  if (s_) s_->window->makeCurrent();  // GL objects go with the right context
}

bool Renderer::State::init(std::string* error) {
  std::string why;
  meshProgram = gl::makeProgram(kMeshVertex, kMeshFragment, &why);
  if (!meshProgram) {
    if (error) *error = "renderer: " + why;
    return false;
  }
  uiProgram = gl::makeProgram(kUiVertex, kUiFragment, &why);
  if (!uiProgram) {
    if (error) *error = "renderer: " + why;
    return false;
  }
  GLuint mp = meshProgram.get();
  uViewProjection = glGetUniformLocation(mp, "uViewProjection");
  uTexture = glGetUniformLocation(mp, "uTexture");
  uToLight = glGetUniformLocation(mp, "uToLight");
  uLightColor = glGetUniformLocation(mp, "uLightColor");
  uAmbient = glGetUniformLocation(mp, "uAmbient");
  uCameraPosition = glGetUniformLocation(mp, "uCameraPosition");
  uFogColor = glGetUniformLocation(mp, "uFogColor");
  uFog = glGetUniformLocation(mp, "uFog");
  GLuint up = uiProgram.get();
  uViewport = glGetUniformLocation(up, "uViewport");
  uUiTexture = glGetUniformLocation(up, "uTexture");
  uCoverage = glGetUniformLocation(up, "uCoverage");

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

  uiVao = gl::makeVertexArray();
  uiVbo = gl::makeBuffer();
  uiIbo = gl::makeBuffer();
  glBindVertexArray(uiVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo.get());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, r)));
  std::vector<std::uint16_t> quadIndices;
  quadIndices.reserve(std::size_t(kMaxUiQuads) * 6);
  for (int q = 0; q < kMaxUiQuads; ++q) {
    auto b = std::uint16_t(q * 4);
    quadIndices.insert(quadIndices.end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2), b,
                                           std::uint16_t(b + 2), std::uint16_t(b + 3)});
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quadIndices.size() * 2), quadIndices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);

  if (std::string e = gl::takeError(); !e.empty()) {
    if (error) *error = "renderer: GL setup failed (" + e + ")";
    return false;
  }

  // Text is optional: a missing font costs the words, not the game.
  std::string fontError;
  regular = text::Font::load(options.fontPath, &fontError);
  if (!regular) engine::log::error("text: " + fontError);
  std::string boldError;
  bold = text::Font::load(options.boldFontPath, &boldError);
  if (!bold && regular)
    engine::log::warning("text: " + boldError + "; bold text uses the regular face");
  if (!regular && !bold) engine::log::error("text: no font could be loaded, so text is not drawn");
  return true;
}

GpuMesh* Renderer::State::meshFor(MeshId id, const MeshLibrary& library) {
  const MeshDesc* desc = library.desc(id);
  auto index = static_cast<std::uint32_t>(id);
  if (!desc) {
    if (warnedMeshes.insert(index).second) {
      engine::log::warning("mesh draw skipped: mesh id " + std::to_string(index) +
                           " is not in the mesh library");
    }
    return nullptr;
  }
  GpuMesh& mesh = meshes[index - 1];  // sized to the library before the draw list is built
  // Ids are only stable within one library; a changed description means a new one.
  if (mesh.checkedFrame != frame) {
    mesh.checkedFrame = frame;
    if ((!mesh.ready && !mesh.failed) || !(mesh.desc == *desc)) upload(mesh, *desc);
  }
  return mesh.ready ? &mesh : nullptr;
}

void Renderer::State::upload(GpuMesh& mesh, const MeshDesc& desc) {
  mesh.desc = desc;
  mesh.ready = false;
  mesh.failed = true;
  MeshData data = generate(desc);
  if (data.indices.empty()) {
    engine::log::warning("mesh " + std::string(shapeName(desc.shape)) +
                         " has no triangles; skipped");
    return;
  }
  if (!mesh.vao) {
    mesh.vao = gl::makeVertexArray();
    mesh.vbo = gl::makeBuffer();
    mesh.ibo = gl::makeBuffer();
  }
  glBindVertexArray(mesh.vao.get());
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo.get());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
  for (GLuint loc = 3; loc <= 10; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  Bounds bounds = boundsOf(data);
  mesh.centre = bounds.centre();
  mesh.radius = glm::length(bounds.size()) * 0.5f;
  mesh.indexCount = GLsizei(data.indices.size());
  mesh.closed = data.closed;
  mesh.ready = true;
  mesh.failed = false;
}

void Renderer::draw(const FrameData& frame, const MeshLibrary& meshes) {
  State& s = *s_;
  s.window->makeCurrent();
  ++s.frame;
  s.stats.drawCalls = 0;
  s.stats.meshInstances = 0;
  s.stats.uiQuads = 0;
  s.stats.culled = 0;
  glm::ivec2 size = s.window->drawableSize();
  if (size.x <= 0 || size.y <= 0) return;  // minimised

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  const glm::vec4& sky = frame.camera.clearColor;
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  s.drawScene(frame, meshes, size);
  s.drawUi(frame, size);
  if (std::string e = gl::takeError(); !e.empty() && !s.warnedGlError) {
    s.warnedGlError = true;  // once: a broken driver would otherwise flood the log
    engine::log::warning("renderer: " + e + " while drawing a frame");
  }
  s.textures->collect();
  s.stats.textures = s.textures->size();
  s.stats.textureUploads = s.textures->uploads();
}

void Renderer::State::drawScene(const FrameData& frame, const MeshLibrary& library,
                                glm::ivec2 size) {
  if (frame.meshes.empty()) return;
  const CameraView& camera = frame.camera;
  const glm::vec3 forward = forwardOf(camera);

  const float aspect = float(size.x) / float(size.y);
  const glm::mat4 viewProjection = projectionMatrix(camera, aspect) * viewMatrix(camera);
  const auto planes = frustumPlanes(viewProjection);

  // Grown once, here: the draw list keeps pointers into it.
  if (meshes.size() < library.size()) meshes.resize(library.size());
  items.clear();
  for (const MeshDraw& draw : frame.meshes) {
    if (!(draw.color.a > 0.0f)) continue;  // invisible, or NaN
    GpuMesh* mesh = meshFor(draw.mesh, library);
    if (!mesh) continue;
    glm::mat3 axes(draw.world);
    float det = glm::determinant(axes);
    if (!std::isfinite(det)) continue;
    // Off-screen objects cost a software rasteriser (and a phone's battery) the most.
    float scale = std::max({glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])});
    glm::vec3 centre(draw.world * glm::vec4(mesh->centre, 1.0f));
    if (outside(planes, centre, mesh->radius * scale)) {
      ++stats.culled;
      continue;
    }
    const gl::Texture* texture = textures->get(draw.texture);
    GLuint tex = texture ? texture->id : 0;
    bool mirrored = det < 0.0f;
    bool seeThrough = draw.color.a < 1.0f || (texture && texture->translucent);
    // Opaque first (bit 63 clear), grouped by texture, mesh and winding.
    std::uint64_t key = (std::uint64_t(seeThrough) << 63) | (std::uint64_t(tex) << 32) |
                        (std::uint64_t(&*mesh - meshes.data()) << 1) | std::uint64_t(mirrored);
    float depth = glm::dot(glm::vec3(draw.world[3]) - camera.position, forward);
    items.push_back({key, depth, &draw, mesh, tex, mirrored});
  }
  if (items.empty()) return;
  auto firstSeeThrough = std::stable_partition(
      items.begin(), items.end(), [](const DrawItem& i) { return (i.key >> 63) == 0; });
  std::sort(items.begin(), firstSeeThrough,
            [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
  std::stable_sort(firstSeeThrough, items.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

  instances.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MeshDraw& d = *items[i].draw;
    Instance& inst = instances[i];
    std::memcpy(inst.model, glm::value_ptr(d.world), sizeof inst.model);
    glm::mat3 m(d.world);
    // A flattened object (scale 0 on an axis) keeps its own axes for lighting.
    glm::mat3 n = std::abs(glm::determinant(m)) > 1e-12f ? glm::inverseTranspose(m) : m;
    std::memcpy(inst.normal, glm::value_ptr(n), sizeof inst.normal);
    std::memcpy(inst.color, glm::value_ptr(d.color), sizeof inst.color);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.get());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(),
               GL_STREAM_DRAW);

  glUseProgram(meshProgram.get());
  glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glm::vec3 toLight = -frame.light.direction;
  float len = glm::length(toLight);
  toLight = std::isfinite(len) && len > 1e-6f ? toLight / len : glm::vec3(0, 1, 0);
  glUniform3fv(uToLight, 1, glm::value_ptr(toLight));
  glUniform3fv(uLightColor, 1, glm::value_ptr(frame.light.color));
  glUniform3fv(uAmbient, 1, glm::value_ptr(frame.light.ambient));
  glUniform3fv(uCameraPosition, 1, glm::value_ptr(camera.position));
  glUniform3fv(uFogColor, 1, glm::value_ptr(frame.fog.color));
  glUniform3f(uFog, frame.fog.start, frame.fog.end, frame.fog.enabled ? 1.0f : 0.0f);
  glUniform1i(uTexture, 0);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  bool blending = false;

  std::size_t begin = 0;
  while (begin < items.size()) {
    std::size_t end = begin + 1;
    while (end < items.size() && items[end].key == items[begin].key) ++end;
    const DrawItem& first = items[begin];
    bool seeThrough = (first.key >> 63) != 0;
    if (seeThrough && !blending) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      blending = true;
    }
    GpuMesh& mesh = *first.mesh;
    if (mesh.closed)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles are wound for a left-handed view, where front faces turn clockwise on screen;
    // a mirroring matrix turns them the other way.
    glFrontFace(first.mirrored ? GL_CCW : GL_CW);
    glBindTexture(GL_TEXTURE_2D, first.texture ? first.texture : whiteTexture.get());
    glBindVertexArray(mesh.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.get());
    std::size_t base = begin * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c) {
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
    }
    for (GLuint c = 0; c < 3; ++c) {
      glVertexAttribPointer(
          7 + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
          reinterpret_cast<const void*>(base + offsetof(Instance, normal) + c * 3 * sizeof(float)));
    }
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            GLsizei(end - begin));
    ++stats.drawCalls;
    stats.meshInstances += int(end - begin);
    begin = end;
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

const AtlasEntry* Renderer::State::atlasFor(bool wantBold, int pixels) {
  const text::Font* font = wantBold && bold ? bold.get() : regular ? regular.get() : bold.get();
  if (!font) return nullptr;
  bool isBold = font == bold.get();
  int size = std::clamp(pixels, kMinBakedText, kMaxBakedText);
  for (auto& a : atlases) {
    if (a.bold == isBold && a.size == size) {
      a.lastUsed = frame;
      return a.atlas ? &a : nullptr;
    }
  }
  if (int(atlases.size()) >= kMaxAtlases) {
    auto oldest =
        std::min_element(atlases.begin(), atlases.end(),
                         [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
    atlases.erase(oldest);
  }
  AtlasEntry entry;
  entry.bold = isBold;
  entry.size = size;
  entry.lastUsed = frame;
  std::string why;
  entry.atlas = text::GlyphAtlas::bake(*font, size, &why);
  if (!entry.atlas) {
    engine::log::warning("text: " + why);
  } else {
    entry.texture = gl::makeTexture();
    glBindTexture(GL_TEXTURE_2D, entry.texture.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, entry.atlas->width, entry.atlas->height, 0, GL_RED,
                 GL_UNSIGNED_BYTE, entry.atlas->coverage.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    entry.atlas->coverage = {};  // the GPU copy is the one used
  }
  atlases.push_back(std::move(entry));
  return atlases.back().atlas ? &atlases.back() : nullptr;
}

void Renderer::State::addQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                              glm::vec4 color, GLuint texture, bool coverage, glm::ivec2 size) {
  if (int(uiVertices.size() / 4) >= kMaxUiQuads) flushUi(size);
  int quad = int(uiVertices.size() / 4);
  if (uiBatches.empty() || uiBatches.back().texture != texture ||
      uiBatches.back().coverage != coverage) {
    uiBatches.push_back({texture, coverage, quad, 0});
  }
  ++uiBatches.back().quads;
  std::uint8_t r = toByte(color.r), g = toByte(color.g), b = toByte(color.b), a = toByte(color.a);
  // Counter-clockwise from the bottom-left; uv v=0 is the top of the image.
  uiVertices.push_back({min.x, min.y, uvMin.x, uvMax.y, r, g, b, a});
  uiVertices.push_back({max.x, min.y, uvMax.x, uvMax.y, r, g, b, a});
  uiVertices.push_back({max.x, max.y, uvMax.x, uvMin.y, r, g, b, a});
  uiVertices.push_back({min.x, max.y, uvMin.x, uvMin.y, r, g, b, a});
  ++stats.uiQuads;
}

void Renderer::State::flushUi(glm::ivec2 size) {
  (void)size;
  if (uiBatches.empty()) return;
  glBindVertexArray(uiVao.get());
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo.get());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVertices.size() * sizeof(UiVertex)), uiVertices.data(),
               GL_STREAM_DRAW);
  for (const UiBatch& b : uiBatches) {
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glUniform1i(uCoverage, b.coverage ? 1 : 0);
    glDrawElements(GL_TRIANGLES, b.quads * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(std::size_t(b.firstQuad) * 6 * 2));
    ++stats.drawCalls;
  }
  uiVertices.clear();
  uiBatches.clear();
}

void Renderer::State::drawUi(const FrameData& frame, glm::ivec2 size) {
  if (frame.ui.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram.get());
  glUniform2f(uViewport, float(size.x), float(size.y));
  glUniform1i(uUiTexture, 0);
  glActiveTexture(GL_TEXTURE0);

  const CanvasMapping canvas = CanvasMapping::forViewport(glm::vec2(size));
  auto valid = [](const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height) && r.width >= 0.0f && r.height >= 0.0f;
  };
  uiVertices.clear();
  uiBatches.clear();
  for (const UiDraw& item : frame.ui) {
    if (const auto* image = std::get_if<UiImage>(&item)) {
      if (!valid(image->rect) || !(image->color.a > 0.0f)) continue;
      float fill = std::isfinite(image->fill) ? std::clamp(image->fill, 0.0f, 1.0f) : 0.0f;
      if (fill <= 0.0f || image->rect.width <= 0.0f || image->rect.height <= 0.0f) continue;
      const gl::Texture* texture = textures->get(image->sprite);
      glm::vec2 min = canvas.toPixels({image->rect.x, image->rect.y});
      glm::vec2 max = canvas.toPixels(
          {image->rect.x + image->rect.width * fill, image->rect.y + image->rect.height});
      addQuad(min, max, {0, 0}, {fill, 1}, image->color, texture ? texture->id : whiteTexture.get(),
              false, size);
    } else if (const auto* label = std::get_if<UiText>(&item)) {
      if (label->text.empty() || !valid(label->rect) || !(label->color.a > 0.0f)) continue;
      float pixels = label->fontSize * canvas.scale;
      if (!std::isfinite(pixels) || pixels < 1.0f) continue;
      const AtlasEntry* atlas = atlasFor(label->bold, int(std::lround(pixels)));
      if (!atlas) continue;
      const text::Font& font = atlas->bold ? *bold : *regular;
      glm::vec2 min = canvas.toPixels({label->rect.x, label->rect.y});
      Rect pixelRect{min.x, min.y, label->rect.width * canvas.scale,
                     label->rect.height * canvas.scale};
      text::TextLayout layout =
          text::layoutText(font, *atlas->atlas, label->text, pixels, pixelRect, label->align,
                           label->valign, label->wrap);
      for (const auto& q : layout.quads) {
        addQuad(q.min, q.max, q.uvMin, q.uvMax, label->color, atlas->texture.get(), true, size);
      }
    }
  }
  flushUi(size);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

engine::Picture Renderer::readPixels() const {
  State& s = *s_;
  s.window->makeCurrent();
  glm::ivec2 size = s.window->drawableSize();
  engine::Picture image;
  if (size.x <= 0 || size.y <= 0) return image;
  image.width = size.x;
  image.height = size.y;
  std::vector<std::uint8_t> rows(std::size_t(size.x) * size.y * 4);

  // A multisampled window cannot be read directly: resolve it into a plain buffer first.
  gl::Name fbo, colour;
  GLint sampleBuffers = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
  if (sampleBuffers > 0) {
    // The resolve target must match the window's format exactly, alpha channel included.
    GLint alphaBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_BACK,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    fbo = gl::makeFramebuffer();
    colour = gl::makeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, colour.get());
    glRenderbufferStorage(GL_RENDERBUFFER, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, size.x, size.y);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo.get());
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              colour.get());
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo.get());
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (std::string e = gl::takeError(); !e.empty()) {
    engine::log::warning("screenshot failed: " + e);
    return {};
  }

  // GL's rows start at the bottom; images start at the top.
  image.rgba.resize(rows.size());
  const std::size_t stride = std::size_t(size.x) * 4;
  for (int y = 0; y < size.y; ++y) {
    std::memcpy(&image.rgba[std::size_t(y) * stride], &rows[std::size_t(size.y - 1 - y) * stride],
                stride);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

bool Renderer::savePng(const std::string& path, std::string* error) const {
  return writePng(readPixels(), path, error);
}

const RenderStats& Renderer::stats() const {
  return s_->stats;
}

bool Renderer::textAvailable() const {
  return s_->regular || s_->bold;
}

}  // namespace platform
