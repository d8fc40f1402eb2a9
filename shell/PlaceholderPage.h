// A page for a scene whose real content comes in a later update (the level map, the city
// world): it says so and leads back. Where it leads on into a world, it offers the furthest
// level the player has opened there, so the unlock counter stays the gate.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

class PlaceholderPage : public engine::Component {
 public:
  std::string backScene = "Menu";
  // The level scene the play button opens through loading; empty for none.
  std::string playScene;
  int selectedWorld = 1;  // the world the play button opens
  // The progress key counting the world's opened levels, and its last level.
  std::string unlockKey = "lvlsUnlocked";
  int lastLevel = 13;
  engine::Ref<engine::ui::Text> playLabel;  // "Play level N"

  // The furthest opened level of the world, within 1..lastLevel.
  int levelToPlay() const;

  void OnBackClick();
  void OnPlayClick();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};
