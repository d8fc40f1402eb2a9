// The class names scene files use for the UI components.
#include "engine/ui/Register.h"

#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CountUp.h"
#include "engine/ui/IconSwitch.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectBox.h"
#include "engine/ui/RowLayout.h"
#include "engine/ui/Text.h"
#include "engine/ui/Viewport.h"

namespace engine::ui {

// Adds each UI component class to the shared class registry under the name scene files use.
// Clickable has no entry of its own; its fields come in through the describe functions of Button
// and InputField, which call its describe first.
void registerUiClasses() {
  auto& r = ClassRegistry::instance();
  r.add<Canvas>("Canvas");
  r.add<RectBox>("RectBox");
  r.add<Text>("Text");
  r.add<Image>("Image");
  r.add<Button>("Button");
  r.add<InputField>("InputField");
  r.add<Viewport>("Viewport");
  r.add<IconSwitch>("IconSwitch");
  r.add<CountUp>("CountUp");
  r.add<RowLayout>("RowLayout");
}

}  // namespace engine::ui
