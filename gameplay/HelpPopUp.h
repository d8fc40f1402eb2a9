// The help page shown at the start of the first level; any tap closes it and brings up the
// objective board.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

class HelpPopUp : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> board;  // the panel that drops in
  engine::Ref<engine::ui::Image> blackbg;  // full-screen backdrop; only its alpha changes
  std::vector<engine::Ref<engine::SceneObject>> animated;  // items that pop open, in order
  float initalpha = 0.8f;

  static engine::Ref<HelpPopUp> instance;

  void Open();
  void Close();
  void FadeAlp(float val);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void update() override;
};

inline engine::Ref<HelpPopUp> HelpPopUp::instance;
