// An icon that follows a label: a sound button shows "sound-off" while its label says
// "Sound off", whatever code changed the label.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"

namespace engine::ui {

struct IconCase {
  std::string text;
  Icon icon = Icon::None;
  static void describe(StructBuilder<IconCase>& s);
};

// Sets the icon of `target` (the Text beside it when unset) by the text of `source`. Texts are
// matched exactly; a text no case names leaves the icon as it is.
class IconSwitch : public Component {
 public:
  Ref<Text> source;
  Ref<Text> target;
  std::vector<IconCase> cases;

  static void describe(ClassBuilder& c);

 protected:
  void onEnable() override;
  // Late, so a label changed by a tap this frame shows its icon in the same frame.
  void lateUpdate() override;

 private:
  void apply();
};

}  // namespace engine::ui
