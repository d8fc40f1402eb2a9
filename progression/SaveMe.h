// The continue offer: when a level runs out of arrows (or time), it offers stored arrows or a
// rewarded video for three more; declining it opens the failed page.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class SaveMe : public engine::Component {
 public:
  static engine::Ref<SaveMe> mee;

  // ---- set in the layout ----
  std::vector<engine::Ref<engine::SceneObject>> animated;  // pop in one after the other
  float initalpha = 0.8f;                                  // end value of the opening fade
  engine::Ref<engine::SceneObject> board;
  engine::Ref<engine::ui::Image> blackbg;
  engine::Ref<engine::ui::Text> desc;
  engine::Ref<engine::ui::Text> arrowCountTxt;
  engine::Ref<engine::SceneObject> watchBtn;
  // The use buttons the layout has; each shows only when the stored arrows cover it.
  engine::Ref<engine::SceneObject> use3Btn;
  engine::Ref<engine::SceneObject> use5Btn;
  engine::Ref<engine::SceneObject> use10Btn;
  engine::Ref<engine::ui::Text> titletxt;  // says what ran out: arrows or time

  // Times the offer opened since this component woke.
  int openCount = 0;

  void Open();
  void use3Click() { useArrows(3); }
  void use5Click() { useArrows(5); }
  void use10Click() { useArrows(10); }
  void wathcClick();
  void giveReward();
  void Close();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;

 private:
  void useArrows(int k);
  void addArrows(int k);
};

inline engine::Ref<SaveMe> SaveMe::mee;

// Answers the offer's opening fade (`FadeAlp`) by setting the alpha of its object's image, the
// backdrop behind the panel.
class SaveMeBackdrop : public engine::Component {
 public:
  void FadeAlp(float alpha);

  static void describe(engine::ClassBuilder& c);
};
