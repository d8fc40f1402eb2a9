// The bow shop, a pop-up of the level map: browse the five bows, buy one with coins, select the
// bow to shoot with, then play the chosen level of the current world.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class Upgrade : public engine::Component {
 public:
  static inline engine::Ref<Upgrade> mee;
  static inline int currentbow = 1;  // kept for the run: the shop reopens on the last bow seen

  engine::Ref<engine::ui::Text> text1, text2, text3, coins, statustext, bowcost;
  engine::Ref<engine::SceneObject> buybtn;
  engine::Ref<engine::SceneObject> statusdisp;
  std::vector<int> bowcosts{0, 1500, 3500, 7500, 10000};
  std::vector<engine::Ref<engine::SceneObject>> animated;
  std::vector<engine::Ref<engine::SceneObject>> bows;
  engine::Ref<engine::SceneObject> board;
  engine::Ref<engine::ui::Image> blackbg;
  float initalpha = 0.8f;
  // Says why a buy was refused ("1500 more coins needed"); cleared by the next bow or buy.
  engine::Ref<engine::ui::Text> message;

  void Open();
  void ShowBow(int no);
  void CheckBuyStatuss(int cbow);
  void OnNextBowClick();
  void OnPrevBowClick();
  void OnSelectClick();
  void OnBuyClick();
  void unlockBowWithShare();
  void shareClick() {}
  void playClick();
  void homeClick();
  void CloseAnim();
  void hidePage();
  void FadeAlp(float val);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void start() override;

 private:
  int price(int bow) const;
  void own(int price);
  void say(const std::string& text);
  void showCoins();
  // Each bow's scale as laid out, so a bow shown again mid-growth still grows to full size.
  std::vector<glm::vec3> bowScales_;
};
