// Registration of the UI components for scene files.
#include "engine/ui/UiClasses.h"

#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectBox.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {
// Registering twice would replace a table that live components still point at.
template <class T>
void addOnce(const char* name) {
  auto& registry = ClassRegistry::instance();
  if (!registry.find(typeid(T))) registry.add<T>(name);
}
}  // namespace

void registerUiClasses() {
  addOnce<Canvas>("Canvas");
  addOnce<RectBox>("RectBox");
  addOnce<Text>("Text");
  addOnce<Image>("Image");
  addOnce<Button>("Button");
  addOnce<InputField>("InputField");
}

}  // namespace engine::ui
