// Frame gathering. Mesh descriptions are parsed once per renderer and again only if changed.
#include "engine/view/FrameCollector.h"

#include <atomic>

#include "engine/log/Log.h"
#include "engine/ui/Focus.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"

namespace engine {

std::uint64_t MeshSpec::nextStamp() {
  // Atomic, so that a description set off the main thread still gets a stamp of its own.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

render::MeshId FrameCollector::meshFor(MeshRenderer& r) {
  if (r.resolvedMesh_ == r.mesh.stamp()) return r.meshId_;
  r.resolvedMesh_ = r.mesh.stamp();
  r.meshId_ = render::MeshId::None;
  if (r.mesh.is_null()) return r.meshId_;
  std::string error;
  auto desc = render::MeshDesc::fromJson(r.mesh.json(), &error);
  if (!desc) {
    log::warning("\"" + r.object().path() + "\": mesh not drawn: " + error);
    return r.meshId_;
  }
  r.meshId_ = meshes_.add(*desc);
  return r.meshId_;
}

namespace {
// Back to a fresh frame's values, keeping the lists' storage (and the UI texts' with them).
void resetKeepingStorage(render::FrameData& f) {
  f.camera = {};
  f.light = {};
  f.fog = {};
  f.meshes.clear();
  // Views are frames themselves, so the reset recurses and their mesh lists keep their storage
  // too.
  for (render::FrameData& view : f.views) resetKeepingStorage(view);
}
}  // namespace

void FrameCollector::collect(World& world, render::FrameData& out) {
  resetKeepingStorage(out);
  ++pass_;
  auto* ui = world.findSystem<ui::UiSystem>();
  if (ui) {
    ui->appendDraws(out.ui, 0);
    if (auto* focus = world.findSystem<ui::FocusRing>()) focus->appendDraw(out.ui);
    collectViews(world, out);
  } else {
    out.ui.clear();
  }
  if (!ui || ui->viewports().empty()) out.views.clear();
  if (auto* look = world.findComponent<RenderSettings>()) {
    out.fog.enabled = look->fog;
    out.fog.color = glm::vec3(look->fogColor);
    out.fog.start = look->fogStart;
    out.fog.end = look->fogEnd;
    out.light.direction = look->lightDirection;
    out.light.color = glm::vec3(look->lightColor);
    out.light.ambient = glm::vec3(look->ambient);
  }
  if (Camera* cam = activeCamera(world)) {
    out.camera = cam->frameCamera();
    world.findComponents(renderers_);
    for (MeshRenderer* r : renderers_) {
      if (!r->isActiveAndEnabled() || r->viewPass_ == pass_) continue;
      const render::MeshId id = meshFor(*r);
      if (id == render::MeshId::None) continue;
      out.meshes.push_back({id, r->object().transform().worldMatrix(), r->color, nullptr});
    }
  }
}

}  // namespace engine
