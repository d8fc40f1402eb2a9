// The rating prompt: one to five stars; four or five open the store page, fewer ask for a
// written review. Every outcome with stars is mailed; "rated" keeps it from coming back.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"

class RateManager : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ui::Image>> starImage;  // first to fifth star
  engine::Ref<engine::ui::Button> submitBtns;
  engine::Ref<engine::ui::Button> submitReviewBtns;
  engine::Ref<engine::SceneObject> ReviewHolder;
  engine::Ref<engine::SceneObject> RateHolder;
  engine::Ref<engine::SceneObject> Rateobjj;
  std::vector<engine::Ref<engine::SceneObject>> InsideRateObj;
  engine::Ref<engine::ui::InputField> Txtcontent;

  static inline int RateCountt = 0;
  static inline engine::Ref<RateManager> mee;

  void RateCount(int num);
  void OnSubmitRate();
  void SubmittReview();
  void CloseRate();
  // Shows the prompt on its first panel; false when the prompt has nothing to show.
  bool openPrompt();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
  void update() override;
};
