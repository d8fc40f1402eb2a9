// The small components of the test scenes: a shortcut to the menu, scene openers, and ad
// buttons that only log or take one step of the ad scheduler.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

// Straight through loading to the menu on its first frame, with no wait of its own.
class mainSceneTest : public engine::Component {
 public:
  static void describe(engine::ClassBuilder&) {}

 protected:
  void start() override;
};

class Starter : public engine::Component {
 public:
  void AdScene();
  void OpenScen(std::string Scenname);

  static void describe(engine::ClassBuilder& c);
};

class InGameTest : public engine::Component {
 public:
  void menuClick();
  void ShowLC();
  void showNormalAd();
  void showRewardAd();

  static void describe(engine::ClassBuilder& c);
};

class MenuTest : public engine::Component {
 public:
  void CallAdd();
  void CallRewardAd() {}

  static void describe(engine::ClassBuilder& c);
};
