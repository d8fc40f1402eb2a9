// Everything one frame draws: camera, light, fog, the 3D mesh draws and the 2D UI draws.
// The engine fills it each frame; the renderer only reads it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/MeshLibrary.h"
#include "engine/render/Picture.h"

namespace engine::render {

// Looks along rotation*(0,0,1) with rotation*(0,1,0) up; x is right on screen.
struct CameraView {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fovY = 60.0f;  // vertical, degrees
  float nearPlane = 0.1f;
  float farPlane = 1000.0f;
  glm::vec4 clearColor{0.55f, 0.75f, 0.95f, 1.0f};  // the sky
};

struct Light {
  glm::vec3 direction{0.35f, -1.0f, 0.45f};  // the way the light travels (sun to ground)
  glm::vec3 color{0.8f, 0.78f, 0.72f};
  glm::vec3 ambient{0.38f, 0.4f, 0.45f};
};

// Linear in distance from the camera: none before `start`, all fog colour from `end` on.
struct Fog {
  bool enabled = false;
  glm::vec3 color{0.7f, 0.8f, 0.9f};
  float start = 40.0f;
  float end = 200.0f;
};

struct MeshDraw {
  MeshId mesh = MeshId::None;
  glm::mat4 world{1.0f};
  glm::vec4 color{1.0f};  // alpha below 1 draws see-through, alpha 0 not at all
  PicturePtr texture;     // multiplied with the colour; null for a plain colour
};

// Canvas pixels on the 1280x720 reference, origin at the bottom-left.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A skinned shape, drawn from its signed distance in a single quad so it stays crisp at any
// scale. Plain is the bare rectangle; a rounded box whose radius reaches half its short side
// is a disc; a ribbon is a strip with a notch cut into its lower end.
enum class UiShapeKind : std::uint8_t { Plain, RoundedBox, Star, Ribbon };

struct UiShape {
  UiShapeKind kind = UiShapeKind::Plain;
  float radius = 0.0f;  // canvas pixels (a ribbon: the depth of its notch)
  float border = 0.0f;  // canvas pixels, drawn inside the edge
  glm::vec4 borderColor{0.0f, 0.0f, 0.0f, 1.0f};
  float shadow = 0.0f;    // soft drop shadow below the shape, canvas pixels
  float gradient = 0.0f;  // 0..1: how much lighter the top is than the bottom
  friend bool operator==(const UiShape&, const UiShape&) = default;
};

struct UiImage {
  Rect rect;
  glm::vec4 color{1.0f};
  PicturePtr sprite;  // null: a plain colour rectangle
  float fill = 1.0f;  // 0..1 of the width shown from the left (a loading bar)
  UiShape shape;
  // The same picture object: pictures are never changed once shared.
  friend bool operator==(const UiImage&, const UiImage&) = default;
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct UiText {
  Rect rect;
  std::string text;        // UTF-8; '\n' breaks lines
  float fontSize = 24.0f;  // canvas pixels per em
  glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Middle;
  bool bold = false;
  bool wrap = true;   // break long lines at spaces to fit the rect's width
  bool icon = false;  // drawn from the icon font (the text is an icon's code point)
  // Text too big for its rect shrinks, down to this size (0: it never shrinks).
  float minFontSize = 0.0f;
  friend bool operator==(const UiText&, const UiText&) = default;
};

// A small 3D scene drawn into a rectangle of the UI, in its place in the UI's order: a figure
// on a page. `view` indexes FrameData::views; the rectangle's depth is cleared for it.
struct UiView {
  Rect rect;
  int view = -1;
  friend bool operator==(const UiView&, const UiView&) = default;
};

using UiDraw = std::variant<UiImage, UiText, UiView>;

struct FrameData {
  CameraView camera;
  Light light;
  Fog fog;
  std::vector<MeshDraw> meshes;
  std::vector<UiDraw> ui;  // drawn in order, over the 3D view
  // The scenes of the UI's views: camera (its clear colour fills the rectangle unless its alpha
  // is 0), light, fog and meshes. Their own ui and views are not drawn.
  std::vector<FrameData> views;
};

}  // namespace engine::render
