// What the renderer's passes share: the GPU-side records and the renderer's state, whose
// setup and drawing are split by pass across Renderer, Shaders, ScenePass, TextAtlases, UiPass
// and Readback (.cpp). Only those files include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include "engine/render/FrameData.h"
#include "engine/render/MeshDesc.h"
#include "engine/render/MeshGeometry.h"
#include "engine/render/MeshLibrary.h"
#include "platform/render/Font.h"
#include "platform/render/GlObjects.h"
#include "platform/render/Quality.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextureCache.h"

namespace platform::rendering {

struct Instance {
  float model[16];
  float normal[9];
  float color[4];
};
static_assert(sizeof(Instance) == 29 * sizeof(float));

// Skinned shapes carry their signed-distance parameters on every corner, so shapes of any
// kind share a batch with plain images.
struct UiVertex {
  float x, y, u, v;
  std::uint8_t r, g, b, a;
  std::uint8_t br, bg, bb, ba;  // border colour
  float localX, localY;         // from the shape's centre, pixels
  float halfX, halfY;           // the shape's half size, pixels
  float radius, border, shadow, gradient;
  float kind;  // engine::render::UiShapeKind
};
static_assert(sizeof(UiVertex) == 60);

struct GpuMesh {
  engine::render::MeshDesc desc;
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
  const engine::render::MeshDraw* draw;
  GpuMesh* mesh;
  GLuint texture;
  bool mirrored;
};

struct AtlasEntry {
  const text::Font* font = nullptr;  // regular, bold or icons
  int size = 0;
  std::optional<text::GlyphAtlas> atlas;  // empty when baking failed (warned once)
  gl::Name texture;
  std::uint64_t lastUsed = 0;
};

struct UiBatch {
  GLuint texture;
  bool coverage;
  bool shaped;  // drawn by the signed-distance program
  bool blended;
  int firstQuad;
  int quads;
};

// A run of draw items with one key, drawn in one instanced call.
struct SceneBatch {
  std::uint32_t begin, end;
  float depth;  // the nearest item's; opaque batches go front to back
};

struct MeshProgram {
  gl::Name program;
  GLint uViewProjection = -1, uTexture = -1, uToLight = -1, uLightColor = -1, uAmbient = -1,
        uCameraPosition = -1, uForward = -1, uFogColor = -1, uFog = -1, uVeil = -1;
};

struct UiProgram {
  gl::Name program;
  GLint uViewport = -1, uTexture = -1, uCoverage = -1;
};

// Where the 3D view is drawn when it is not drawn straight into the window: at the render
// scale, multisampled or into a texture for the edge filter, then brought to the window.
struct SceneTarget {
  gl::Name fbo, colour, depth, texture;  // colour (a renderbuffer) or texture, not both
  gl::Name resolveFbo, resolveColour;    // multisampled and scaled: resolved here first
  glm::ivec2 size{0};
  Quality quality;
  bool windowHasAlpha = false;
  std::uint64_t lastUsed = 0;  // the frame that last drew into it
  bool exact = false;          // at the window's size: its texture is read texel for texel
};

// A target that frames have stopped drawing into (a page's veil is up, its figure is gone) is
// kept this many frames in case they come back within a moment, then freed: a level's complete
// page, which bakes its text and decodes its sounds as it opens, is the game's highest point in
// memory, and kept longer the 3D view's target stands on top of it (city 4: 5 MB of its peak).
constexpr std::uint64_t kKeepUnusedTarget = 10;

// Colour and depth bytes of a target of this size, samples and resolve buffer.
std::size_t targetBytes(glm::ivec2 size, int samples, bool resolved);

// A UI view's own target, so a figure on a page is smoothed like the level around it:
// multisampled then resolved into a texture, or a texture the edge filter reads. Its pixels are
// premultiplied, coverage in alpha, and laid over the page by blending.
struct ViewTarget {
  gl::Name fbo, colour, depth, texture;  // colour: the multisampled renderbuffer, if any
  gl::Name resolveFbo;                   // multisampled: the texture is attached here
  glm::ivec2 size{0};
  Quality quality;
  bool refused = false;  // the driver would not make it at this quality: views go direct
  std::uint64_t lastUsed = 0;
};

// Where a page's dark veil lies in the frame's UI (see Renderer.cpp), its size if there is none.
std::size_t veilAt(const engine::render::FrameData& frame, glm::ivec2 size);

// A UI colour channel as the vertex carries it.
inline std::uint8_t toByte(float v) {
  return std::isfinite(v) ? std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)) : 0;
}

// A veil as an affine map of the colour under it: c * a + rgb (rgb the veil's colour times its
// alpha, a what it lets through). No veil: {0, 0, 0, 1}.
constexpr glm::vec4 kNoVeil{0.0f, 0.0f, 0.0f, 1.0f};

// A page's UI drawn once over nothing and kept while it stays the same: its colours are
// premultiplied, what it covers in alpha. It holds the UI up to its first figure, whose scene
// moves on its own: the figure and what follows it are drawn each frame. The page's veil is
// then laid on by the 3D view's own shading, and the layer only where the rest of it lies.
struct UiLayer {
  gl::Name fbo, texture;
  glm::ivec2 size{0};
  std::vector<engine::render::UiDraw> ui;  // the items it holds, or is waiting to hold
  glm::ivec2 uiSize{0};                    // the window size `ui` was seen at
  int steadyFrames = 0;                    // frames since `ui` last changed
  bool drawn = false;                      // the texture holds `ui`
  glm::vec4 veil = kNoVeil;                // the veil the 3D view is shaded through
  // Window tiles something besides the veil was drawn on, while the layer is drawn (kSeen), and
  // those an opaque quad covered whole (kOpaque), which hide the 3D view; then the same as
  // rectangles (x, y, width, height) for the scissor.
  enum Tile : std::uint8_t { kVeilOnly, kSeen, kOpaque };
  std::vector<std::uint8_t> tiles;
  glm::ivec2 tileCount{0};
  bool marking = false;
  std::vector<glm::ivec4> seenParts, opaqueParts;
};

}  // namespace platform::rendering

namespace platform {

struct Renderer::State {
  using GpuMesh = rendering::GpuMesh;
  using DrawItem = rendering::DrawItem;
  using AtlasEntry = rendering::AtlasEntry;
  using UiBatch = rendering::UiBatch;
  using Instance = rendering::Instance;
  using UiVertex = rendering::UiVertex;

  Window* window = nullptr;  // not owned; outlives the renderer
  RendererOptions options;
  int maxTextureSize = 2048;

  using MeshProgram = rendering::MeshProgram;
  using UiProgram = rendering::UiProgram;
  MeshProgram meshPlain, meshTextured, meshOverdraw;
  UiProgram uiPlain, uiColor, uiShape;
  struct EdgeProgram {
    gl::Name program;
    GLint uScene = -1, uTexel = -1, uOrigin = -1;
  };
  EdgeProgram edgeFilter;  // the 3D view, exact at the window's size or scaled up from smaller
  // A UI view's own target over the page: filtered, or resolved and laid on as it is.
  EdgeProgram viewEdge, viewCopy;
  gl::Name screenVao;  // no attributes: the full-window triangle comes from gl_VertexID
  struct LayerProgram {
    gl::Name program;
    GLint uLayer = -1, uVeil = -1;
  };
  LayerProgram uiLayerProgram;
  glm::vec4 sceneVeil = rendering::kNoVeil;  // what drawScene shades the 3D view through

  Quality quality;
  rendering::SceneTarget sceneTarget;
  bool sceneTargetBound = false;                   // this frame's 3D view is drawn into sceneTarget
  std::vector<rendering::ViewTarget> viewTargets;  // one per UI view of a frame, in order
  std::vector<bool> viewsReady;  // this frame's: drawn into its target by prepareViews
  rendering::UiLayer uiLayer;

  gl::Name whiteTexture;
  gl::Name instanceBuffer;
  gl::Name uiVao, uiVbo, uiIbo;

  std::vector<GpuMesh> meshes;  // by MeshId - 1
  std::unordered_set<std::uint32_t> warnedMeshes;
  std::unique_ptr<gl::TextureCache> textures;

  std::unique_ptr<text::Font> regular, bold, icons;
  std::vector<AtlasEntry> atlases;

  std::vector<DrawItem> items;
  std::vector<rendering::SceneBatch> batches;
  std::vector<Instance> instances;
  std::vector<UiVertex> uiVertices;
  std::vector<UiBatch> uiBatches;
  // Text is laid out again each frame into these, kept so that it allocates nothing.
  text::TextLayout textLayout;
  text::TextScratch textScratch;

  std::uint64_t frame = 0;
  const engine::render::MeshLibrary* library = nullptr;  // the frame's, while it is drawn
  // The previous frame's end: the next frame waits on it, so at most one frame is ever queued.
  GLsync lastFrameDone = nullptr;
  bool warnedGlError = false;
  RenderStats stats;

  // Setup, one step per pass; init runs them all and fails when GL does.
  bool init(std::string* error);
  bool overdrawMode() const { return options.overdrawView; }
  void waitForLastFrame();
  bool makePrograms(std::string* error);  // Shaders.cpp
  // Builds the programs this quality draws with that are missing and drops the ones it does not.
  bool programsFor(const Quality& quality, std::string* error);
  bool makeMeshProgram(MeshProgram& program, const char* fragmentBody, std::string* error);
  void makeUiBuffers();  // UiPass.cpp
  void loadFonts();      // TextAtlases.cpp

  // The 3D view's own target and its way to the window (SceneTarget.cpp). Binds the target
  // (or the window) and answers the size to draw the 3D view at.
  // `plain`: this frame's 3D view needs no smoothing, so a full-size view goes straight into
  // the window (its target is kept for the next frame that does).
  glm::ivec2 bindSceneTarget(glm::ivec2 windowSize, bool plain = false);
  void finishSceneTarget(glm::ivec2 windowSize);
  std::size_t targetBytesNow() const;  // the 3D view's target, the figures' and a kept page's

  // The scene pass (ScenePass.cpp).
  GpuMesh* meshFor(engine::render::MeshId id, const engine::render::MeshLibrary& library);
  void upload(GpuMesh& mesh, const engine::render::MeshDesc& desc);
  void drawScene(const engine::render::FrameData& frame, const engine::render::MeshLibrary& library,
                 glm::ivec2 size);
  // The UI pass (UiPass.cpp) and the text atlases it draws from (TextAtlases.cpp).
  // The UI's items from `from` up to `to` (past the end: all the rest); with `skip`, that one
  // is not marked on the kept layer's tiles.
  void drawUiItems(const engine::render::FrameData& frame, glm::ivec2 size, std::size_t from = 0,
                   std::size_t to = std::size_t(-1), std::size_t skip = std::size_t(-1));
  // A page's kept layer (UiLayer.cpp), before the 3D view: drawn again if the page has held
  // still since it changed. `veil` is where the UI lays its dark veil over the whole window,
  // past its end if nowhere. Answers how many of the UI's first items the layer holds this
  // frame, 0 when the UI is to be drawn as it is (no page, just changed, no layer to be had).
  std::size_t prepareUiLayer(const engine::render::FrameData& frame, glm::ivec2 size,
                             std::size_t veil);
  // Where the kept layer is opaque, before the 3D view when it is drawn into the window: those
  // pixels then hold the nearest depth, so the view is not shaded behind them.
  void layOpaqueUiLayer(glm::ivec2 size);
  // The rest of it over the 3D view; with `opaqueToo`, its opaque part as well.
  void layUiLayer(glm::ivec2 size, bool opaqueToo);
  bool bindUiLayer(glm::ivec2 size);
  void markLayerTiles(glm::vec2 min, glm::vec2 max, bool opaque);
  void drawLayerParts(const std::vector<glm::ivec4>& parts);
  void addQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
               GLuint texture, bool coverage, bool opaque, glm::ivec2 size,
               const engine::render::UiShape& shape = {});
  void flushUi(glm::ivec2 size);
  // The batch the next quad joins (a new one when its kind differs from the last's).
  void startBatch(GLuint texture, bool coverage, bool shaped, bool blended, glm::ivec2 size);
  // One quad's four vertices from `v`, its shape coordinates taken about `centre`; with
  // `bottomTop`, the colours of its lower and upper edge.
  void pushQuad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, UiVertex v,
                glm::vec2 centre, glm::ivec2 size, const glm::vec4* bottomTop = nullptr);
  // The face a label draws with: null when none could be loaded.
  const text::Font* fontFor(const engine::render::UiText& label) const;
  const AtlasEntry* atlasFor(const text::Font& font, int pixels);
  void beginUi(glm::ivec2 size);  // the UI pass's GL state, set again after a view
  // UI views (ViewportPass.cpp): each view's scene into its own target before the level, where
  // the quality smooths it, then in the UI's order laid over the page, or drawn there directly.
  void prepareViews(const engine::render::FrameData& frame, glm::ivec2 size);
  void drawView(const engine::render::FrameData& frame, const engine::render::UiView& view,
                std::size_t slot, glm::ivec2 size);
  // Binds the target of the slot-th view at this size (made or remade as needed); false when
  // this quality needs none or the driver refuses it.
  bool bindViewTarget(std::size_t slot, glm::ivec2 size);
};

}  // namespace platform
