// Closing up a row of buttons around its middle.
#include "engine/ui/RowLayout.h"

#include "engine/core/SceneObject.h"

namespace engine::ui {

// Spaces the active members evenly around `centre` along x, on enabling and every lateUpdate, so
// hiding one closes the gap.
void RowLayout::describe(ClassBuilder& c) {
  c.field("members", &RowLayout::members);
  c.field("spacing", &RowLayout::spacing);
  c.field("centre", &RowLayout::centre);
}

void RowLayout::onEnable() {
  arrange();
}

void RowLayout::lateUpdate() {
  arrange();
}

void RowLayout::arrange() {
  std::vector<SceneObject*> shown;
  for (const Ref<SceneObject>& m : members)
    if (SceneObject* o = m.get(); o && o->activeSelf()) shown.push_back(o);
  // With centre 0 and spacing 100, three members sit at -100, 0 and 100, two at -50 and 50. With
  // none, the loop never uses this value.
  const float first = centre - spacing * float(shown.size() - 1) * 0.5f;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    Transform& t = shown[i]->transform();
    glm::vec3 p = t.localPosition();
    p.x = first + spacing * float(i);
    t.setLocalPosition(p);
  }
}

}  // namespace engine::ui
