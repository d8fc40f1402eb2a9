// The bar at the top of a level: arrows left, score, targets hit and the crosshair.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

class Header : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> arrowcount;  // carries a scaleAnim, disabled at first
  engine::Ref<engine::SceneObject> aimer;    // the crosshair
  engine::Ref<engine::ui::Text> scoretext;   // inside the score group (its parent)
  engine::Ref<engine::ui::Text> targettext;  // inside the targets group (its parent)

  static engine::Ref<Header> obj;

  void ShowAimer();
  void HideAimer();
  void ShowScore();
  void HideScore();
  void UpdateScore(const std::string& st);
  void ShowTargets();
  void HideTargets();
  void UpdateTargets(const std::string& txt);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void start() override;
};

inline engine::Ref<Header> Header::obj;
