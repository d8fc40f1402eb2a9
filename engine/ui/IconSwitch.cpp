// Icon switching by a label's text.
#include "engine/ui/IconSwitch.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace engine::ui {

// Keeps a label's icon in step with another label's text by comparing that text with a list of
// cases, on enabling and again in every lateUpdate. The first matching case wins, so a later
// duplicate has no effect.
void IconCase::describe(StructBuilder<IconCase>& s) {
  s.field("text", &IconCase::text);
  s.field("icon", &IconCase::icon);
}

void IconSwitch::describe(ClassBuilder& c) {
  c.field("source", &IconSwitch::source);
  c.field("target", &IconSwitch::target);
  c.field("cases", &IconSwitch::cases);
}

void IconSwitch::onEnable() {
  if (!target && !object().getComponent<Text>())
    log::warning("UI: IconSwitch on " + object().path() + " has no target and no Text beside it");
  apply();
}

void IconSwitch::lateUpdate() {
  apply();
}

void IconSwitch::apply() {
  const Text* label = source.get();
  // The neighbouring Text is used only while `target` resolves to nothing.
  Text* own = target ? target.get() : object().getComponent<Text>();
  if (!label || !own) return;
  for (const IconCase& c : cases) {
    if (c.text == label->text) {
      own->icon = c.icon;
      return;
    }
  }
}

}  // namespace engine::ui
