// The small 3D scenes of UI viewports: each viewport's objects, placed relative to the
// viewport, seen by its own camera under its own light.
#include "engine/core/SceneObject.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Viewport.h"
#include "engine/view/FrameCollector.h"
#include "engine/view/MeshRenderer.h"

namespace engine {

void FrameCollector::collectViews(World& world, render::FrameData& out) {
  const auto* ui = world.findSystem<ui::UiSystem>();
  if (!ui || ui->viewports().empty()) return;
  const std::vector<ui::Viewport*>& drawn = ui->drawnViewports();
  out.views.resize(drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    out.views[i].camera = drawn[i]->camera();
    out.views[i].light = drawn[i]->light();
  }
  for (const Ref<ui::Viewport>& ref : ui->viewports()) {
    ui::Viewport* viewport = ref.get();
    if (!viewport || !viewport->object().activeInHierarchy()) continue;
    render::FrameData* view = nullptr;
    for (std::size_t i = 0; i < drawn.size(); ++i)
      if (drawn[i] == viewport) view = &out.views[i];
    SceneObject& root = viewport->object();
    // The viewport's own transform places the rectangle on the page; the scene below it is
    // laid out from the viewport's origin, whatever the page does to the rectangle.
    for (std::size_t c = 0; c < root.childCount(); ++c)
      collectView(*root.child(c), glm::mat4(1.0f), view);
  }
}

void FrameCollector::collectView(SceneObject& object, const glm::mat4& parent,
                                 render::FrameData* view) {
  if (!object.activeSelf()) return;
  const glm::mat4 world = parent * object.transform().localMatrix();
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    auto* r = dynamic_cast<MeshRenderer*>(object.component(i));
    if (!r) continue;
    r->viewPass_ = pass_;
    if (!view || !r->enabled()) continue;
    const render::MeshId id = meshFor(*r);
    if (id != render::MeshId::None) view->meshes.push_back({id, world, r->color, nullptr});
  }
  for (std::size_t c = 0; c < object.childCount(); ++c) collectView(*object.child(c), world, view);
}

}  // namespace engine
