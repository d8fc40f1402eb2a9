// The loading scene: the music stops as it wakes, its bar fills over 3 s, then the scene named
// in `sceneName` opens. Also the one way other pages go "through loading" to a target.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Image.h"

namespace engine {
class World;
}

class loading : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> loadFillBar;  // the bar; its fill goes from 0 to 1

  // The scene the loading scene opens next; kept across scene loads until the next writer.
  static inline std::string sceneName = "Menu";

  static constexpr float kSeconds = 3.0f;

  void loadNextScene();
  void tweenOnUpdateCallBack(float newValue);

  // Sets the target and loads "loading". When that is refused the target goes back to what it
  // was and `undo` runs, so a refused change leaves no trace.
  static void open(engine::World& world, const std::string& target, std::string_view caller,
                   std::function<void()> undo = {});

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void start() override;
};
