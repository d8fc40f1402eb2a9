// A number written in 3D: each digit is drawn with up to seven bar segments, so the map's
// level numbers are solid shapes seen from any angle, not a flat overlay.
#pragma once

#include <glm/vec4.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class DigitMesh : public engine::Component {
 public:
  std::string text;
  float height = 1.0f;  // of one digit
  float depth = 0.2f;
  glm::vec4 color{1, 1, 1, 1};
  // From one digit's centre to the next, in digit heights: wide enough that two digits never
  // run together when seen a little from the side.
  float spacing = 0.72f;
  // A board behind the digits, in this colour; none while its alpha is 0.
  glm::vec4 plate{0, 0, 0, 0};

  // Rebuilds the segments when the text changes; characters other than digits leave a gap.
  void setText(const std::string& value);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;

 private:
  void build();
  std::string built_;
  bool hasBuilt_ = false;
};
