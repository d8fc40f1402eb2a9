// Image widget fields.
#include "engine/ui/Image.h"

#include "engine/ui/Widget.h"

namespace engine::ui {

// Exposes an Image's fields and its alpha setter by name, and checks for a canvas on waking.
void Image::describe(ClassBuilder& c) {
  c.field("color", &Image::color);
  // The key "sprite" fills the name, not the picture set by code.
  c.field("sprite", &Image::spriteName);
  c.field("fillAmount", &Image::fillAmount);
  c.field("style", &Image::style);
  c.field("hitTarget", &Image::hitTarget);
  c.method("setAlpha", &Image::setAlpha);
}

void Image::awake() {
  warnIfNoCanvas(*this, "Image");
}

}  // namespace engine::ui
