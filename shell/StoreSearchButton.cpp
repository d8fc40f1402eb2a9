// Hides its button when the store search has nowhere to go.
#include "shell/StoreSearchButton.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "shell/Links.h"

void StoreSearchButton::awake() {
  if (shell::storeSearchWorks()) return;
  engine::log::info(
      "\"" + object().name() +
      "\" is not shown: the settings name no maker store (game.makerStoreName) or no store "
      "search page (store.searchUrl)");
  object().setActive(false);
}
