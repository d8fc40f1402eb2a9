// Draws a FrameData with OpenGL ES 3.0: instanced flat-coloured meshes under one directional
// light with ambient and linear fog, at the quality's scale and anti-aliasing, then the UI
// canvas (images and text) over the 3D view at the window's full resolution.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/FrameData.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/Picture.h"
#include "platform/render/Quality.h"
#include "platform/render/Window.h"

namespace platform {

struct RendererOptions {
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  std::string iconFontPath = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
  int maxTextureSize = 0;  // 0: the GPU's own limit; a lower value caps texture memory
  Quality quality;         // anti-aliasing and render scale of the 3D view
  // A debug view of the 3D view's pixel work: each shaded fragment adds 1 to red (exact, for
  // counting from a read-back) and a visible step to green; the UI is not drawn.
  bool overdrawView = false;
};

struct RenderStats {
  int drawCalls = 0;         // last frame, 3D and UI
  int meshInstances = 0;     // last frame, drawn
  int culled = 0;            // last frame, outside the view and skipped
  int uiQuads = 0;           // last frame, images and glyphs
  bool uiFromLayer = false;  // last frame's page was laid on as kept, not drawn again
  long uiLayerDraws = 0;     // since the renderer was made: pages drawn to be kept
  std::size_t textures = 0;  // images held on the GPU now
  long textureUploads = 0;   // since the renderer was made
  // The colour and depth bytes of the 3D view's and the page figures' own targets, now (the
  // window's buffers not counted).
  std::size_t targetBytes = 0;
};

class Renderer {
 public:
  // Needs the window's GL context; null with the reason in `error` when shaders or buffers
  // cannot be made. A missing font is not fatal: it is logged and text is skipped.
  static std::unique_ptr<Renderer> create(Window& window, const RendererOptions& options,
                                          std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into the back buffer at the window's current drawable size; the caller then calls
  // readPixels/savePng if it wants the picture, and Window::present() to show it.
  void draw(const engine::render::FrameData& frame, const engine::render::MeshLibrary& meshes);

  // The frame last drawn, rows top to bottom, alpha 255.
  engine::Picture readPixels() const;
  bool savePng(const std::string& path, std::string* error) const;

  // Takes effect from the next frame; values out of range are brought into it.
  void setQuality(const Quality& quality);
  const Quality& quality() const;

  const RenderStats& stats() const;
  bool textAvailable() const;

  struct State;

 private:
  Renderer() = default;
  std::unique_ptr<State> s_;
};

}  // namespace platform
