// The push service's banner on desktop: a notification that arrives while the game is in front
// shows at the top of the screen for a few seconds, over every scene. A tap on it opens the
// notification, a tap on one of its action buttons opens it through that button.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "platform/push/PushService.h"

class PushManagerBanner : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> banner;  // shown while a notification is up
  engine::Ref<engine::ui::Text> titleText;
  engine::Ref<engine::ui::Text> bodyText;
  // The action buttons, each with a "Label" text; those the notification does not use hide.
  std::vector<engine::Ref<engine::SceneObject>> buttons;
  float showSeconds = 6.0f;  // real time, so a paused level does not keep it up

  static inline engine::Ref<PushManagerBanner> instance;

  // The newest notification replaces the one showing. Without a banner in the run, a log line.
  static void show(const platform::PushNotification& notification);

  void OpenBanner();
  void PressButton(int index);
  void Dismiss();
  // The notification showing, empty when none.
  const std::string& showingId() const { return id_; }

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void present(const platform::PushNotification& notification);

  std::string id_;
  std::vector<std::string> buttonIds_;
  double shownUntil_ = -1.0;
};
