// Bow look and arrow seat by the chosen bow. A bow is built of several pieces, so showing or
// hiding it means every renderer under it.
#include "gameplay/bowSelection.h"

#include <array>
#include <glm/vec3.hpp>
#include <string>

#include "engine/log/Log.h"
#include "engine/view/MeshRenderer.h"
#include "gameplay/GameManager.h"

namespace {

// Where the held arrow sits on each bow, by bow number 1 to 5.
constexpr std::array<glm::vec3, 5> kArrowSeat{{
    {-0.013f, -0.003f, -0.002f},
    {0.0f, 0.0f, 0.0f},
    {0.001f, 0.0f, -0.006f},
    {0.001f, 0.0f, -0.001f},
    {-0.015f, 0.0f, -0.004f},
}};

void showBow(engine::SceneObject& bow, bool on) {
  for (engine::MeshRenderer* r : bow.getComponentsInChildren<engine::MeshRenderer>(true))
    r->setEnabled(on);
}

}  // namespace

void bowSelection::describe(engine::ClassBuilder& c) {
  c.field("bows", &bowSelection::bows);
  c.field("arrowObj", &bowSelection::arrowObj);
}

void bowSelection::awake() {
  for (const auto& bow : bows) {
    if (!bow) continue;
    bow->setActive(true);
    showBow(*bow, false);
  }

  const int chosen = GameManager::selectedBow;
  const bool known = chosen >= 1 && chosen <= static_cast<int>(bows.size()) &&
                     bows[static_cast<std::size_t>(chosen - 1)];
  if (known) {
    showBow(*bows[static_cast<std::size_t>(chosen - 1)], true);
  } else {
    engine::log::error("bowSelection: there is no bow number " + std::to_string(chosen) +
                       " (this archer has " + std::to_string(bows.size()) +
                       "); showing the first bow");
    // An archer without a bow cannot be aimed with; the first bow is the one every player owns.
    if (!bows.empty() && bows.front()) showBow(*bows.front(), true);
  }

  if (chosen >= 1 && chosen <= static_cast<int>(kArrowSeat.size())) {
    if (arrowObj)
      arrowObj->transform().setLocalPosition(kArrowSeat[static_cast<std::size_t>(chosen - 1)]);
    else
      engine::log::warning("bowSelection: no held arrow (arrowObj) to seat");
  }
}
