// Short messages over the game. Each request gets its own turn on screen, for the short toast
// time, in the order asked; none is dropped. Every toast is also logged (headless runs see it
// there). Lives on the device overlay object that survives scene loads.
#pragma once

#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

class MyToast : public engine::Component {
 public:
  // The overlay's toast box (shown while a toast is up) and its label.
  engine::Ref<engine::SceneObject> toastBox;
  engine::Ref<engine::ui::Text> toastText;
  std::string toastString;  // text of the toast on screen, or the last one asked for

  static inline engine::Ref<MyToast> mee;
  // A phone's short toast, unless the settings say otherwise.
  static constexpr double kToastSeconds = 2.0;

  void MyShowToastMethod(std::string _msg);
  void showToastOnUiThread(std::string toastString);
  void showToast();
  void OpenScene(std::string _scn);

  // Toasts waiting behind the one on screen.
  std::size_t waiting() const { return queue_.size(); }
  // A toast with or without an overlay: logged either way.
  static void show(const std::string& message);

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
  void update() override;

 private:
  std::deque<std::string> queue_;
  double shownUntil_ = -1.0;  // unscaled time; toasts keep real time while the game is paused
};
