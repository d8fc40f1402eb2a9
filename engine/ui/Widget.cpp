// Helpers shared by the widget components.
#include "engine/ui/Widget.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

// Looks up the hierarchy for a Canvas and, finding none, logs the kind and the object's path; the
// widget itself is left as it is.
void warnIfNoCanvas(const Component& widget, std::string_view kind) {
  if (widget.object().getComponentInParent<Canvas>()) return;
  log::warning(std::string(kind) + " on \"" + widget.object().path() +
               "\" is not under a Canvas; it will not be drawn or tapped");
}

}  // namespace engine::ui
