// A coloured rectangle or picture: colour with alpha, optional sprite, horizontal fill amount.
#pragma once

#include <glm/vec4.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Picture.h"

namespace engine::ui {

class Image : public Component {
 public:
  glm::vec4 color{1.0f};
  // A picture set by code (a download); when null, `spriteName` is looked up by the UI
  // system's sprite loader. With neither, the rectangle is a plain colour.
  PicturePtr sprite;
  std::string spriteName;
  // How much of the width shows, from the left (a loading bar); kept within 0..1 when drawn.
  float fillAmount = 1.0f;
  // A style of the UI skin by name ("panel", "button-primary"...): the shape, border, shadow
  // and gradient it draws with, its fill multiplied by `color`. Empty: a plain rectangle.
  std::string style;
  // Images stop taps from reaching what is below them (a pop-up's backdrop covers the menu).
  bool hitTarget = true;

  static void describe(ClassBuilder& c);

  // Keeps red, green and blue; what a fade tween calls with each value.
  void setAlpha(float alpha) { color.a = alpha; }

 protected:
  void awake() override;
};

}  // namespace engine::ui
