// A rectangle of the UI that shows a small 3D scene of its own: the objects below it, seen by
// its own camera under its own light, drawn in the UI's order (a figure or a bow on a page).
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/render/FrameData.h"

namespace engine::ui {

// The objects below a viewport are 3D, not UI: they are laid out in the viewport's own space
// (their transforms relative to the viewport's object, whose own place and scale on the page
// only move and size the rectangle), they take no taps and the level's camera never draws them.
// Animators and tweens work on them as on any object.
class Viewport : public Component {
 public:
  // The camera, in the viewport's own space: where it stands and the point it looks at.
  glm::vec3 eye{0.0f, 1.0f, 5.0f};
  glm::vec3 target{0.0f, 1.0f, 0.0f};
  float fieldOfView = 30.0f;  // vertical, degrees
  float nearClip = 0.05f;
  float farClip = 100.0f;
  // Fills the rectangle first; with alpha 0 the page behind shows through.
  glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 lightDirection{-0.35f, -0.6f, -0.7f};  // the way the light travels
  glm::vec4 lightColor{0.75f, 0.73f, 0.68f, 1.0f};
  glm::vec4 ambient{0.45f, 0.46f, 0.5f, 1.0f};

  static void describe(ClassBuilder& c);

  // The camera and light its scene is drawn with; the rectangle's shape is the renderer's.
  render::CameraView camera() const;
  render::Light light() const;

 protected:
  void awake() override;
  void onDestroy() override;
};

}  // namespace engine::ui
