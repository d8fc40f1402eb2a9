// Fitting a canvas's transform to the screen.
#include "engine/ui/Canvas.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void Canvas::fit(glm::vec2 screen) {
  const float scale = screen.y / kReferenceHeight;
  Transform& t = transform();
  t.setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Normally a root; under another object it still covers the screen, whatever its parent is.
  glm::vec3 parentScale(1.0f);
  if (const SceneObject* p = object().parent()) parentScale = p->transform().lossyScale();
  const glm::vec3 want(scale, scale, 1.0f);
  glm::vec3 local;
  for (int i = 0; i < 3; ++i) local[i] = parentScale[i] != 0.0f ? want[i] / parentScale[i] : 0.0f;
  t.setLocalScale(local);
  t.setPosition(glm::vec3(screen * 0.5f, 0.0f));
}

void Canvas::awake() {
  fit(world().system<UiSystem>().screenSize());
}

void Canvas::onEnable() {
  world().system<UiSystem>().addCanvas(*this);
}

void Canvas::onDisable() {
  if (UiSystem* ui = world().findSystem<UiSystem>()) ui->removeCanvas(*this);
}

}  // namespace engine::ui
