// The opening and closing motion the map's pop-up pages share: the backdrop fade, the panel
// drop and the buttons popping in and out one after the other.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace popup_anim {

void open(engine::Component& page, engine::SceneObject* board,
          const std::vector<engine::Ref<engine::SceneObject>>& animated, float alpha);
void close(engine::Component& page, engine::SceneObject* board,
           const std::vector<engine::Ref<engine::SceneObject>>& animated, float alpha);

}  // namespace popup_anim
