// The character page, a pop-up of the level map: the boy stands for the forest world, the
// girl for the city world, which is bought once with coins.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class characterSelection : public engine::Component {
 public:
  static inline engine::Ref<characterSelection> mee;

  std::vector<engine::Ref<engine::SceneObject>> animated;
  float initalpha = 0.8f;
  engine::Ref<engine::SceneObject> board;
  engine::Ref<engine::ui::Image> blackbg;
  engine::Ref<engine::SceneObject> girlBuyObj;
  engine::Ref<engine::SceneObject> girlSelectObj;
  engine::Ref<engine::ui::Text> totalCoins;
  int girlCost = 5000;

  void Open();
  void boySelectClick();
  void girlSelectClick();
  void buyGirlCharacter();
  void Close();
  void hidePage();
  void FadeAlp(float val);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
};
