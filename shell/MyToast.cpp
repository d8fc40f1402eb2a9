// Toast queue and overlay.
#include "shell/MyToast.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "platform/settings/Settings.h"
#include "shell/SceneChange.h"

// Shows queued messages one at a time, with shownUntil_ as the state: negative means idle,
// otherwise it is the time the toast ends. A request is logged and queued, and starts at once when
// idle. update hides a toast whose time is over and takes the next from the queue. The static show
// reaches the overlay through mee, which is set in start.
void MyToast::describe(engine::ClassBuilder& c) {
  c.field("toastBox", &MyToast::toastBox);
  c.field("toastText", &MyToast::toastText);
  c.field("toastString", &MyToast::toastString);
  c.method("MyShowToastMethod", &MyToast::MyShowToastMethod);
  c.method("showToastOnUiThread", &MyToast::showToastOnUiThread);
  c.method("showToast", &MyToast::showToast);
  c.method("OpenScene", &MyToast::OpenScene);
}

void MyToast::show(const std::string& message) {
  if (MyToast* t = mee.get()) {
    t->MyShowToastMethod(message);
    return;
  }
  engine::log::info("toast (no overlay in this scene): " + message);
}

void MyToast::start() {
  mee = this;
  // A toast requested before start has already opened the box, so it stays visible.
  if (toastBox && shownUntil_ < 0) toastBox->setActive(false);
}

void MyToast::MyShowToastMethod(std::string _msg) {
  // The desktop is this game's device, so toasts show here too.
  showToastOnUiThread(std::move(_msg));
}

void MyToast::showToastOnUiThread(std::string text) {
  engine::log::info("toast: " + text);
  queue_.push_back(std::move(text));
  if (shownUntil_ < 0) showToast();
}

void MyToast::showToast() {
  if (queue_.empty()) return;
  toastString = std::move(queue_.front());
  queue_.pop_front();
  // A zero, negative or absurd setting would show nothing or hold the queue for ever.
  double seconds = platform::settings().number("device.toastSeconds", kToastSeconds);
  if (!(seconds >= 0.5 && seconds <= 60)) {
    engine::log::warning("device.toastSeconds must be between 0.5 and 60; using " +
                         std::to_string(static_cast<int>(kToastSeconds)) + " s");
    seconds = kToastSeconds;
  }
  shownUntil_ = world().time().unscaledTime + seconds;
  if (toastText) toastText->text = toastString;
  if (toastBox) toastBox->setActive(true);
}

void MyToast::update() {
  if (shownUntil_ < 0 || world().time().unscaledTime < shownUntil_) return;
  // Back to idle first: with an empty queue showToast returns without touching this, and the next
  // request must find it negative to start at once.
  shownUntil_ = -1.0;
  if (toastBox) toastBox->setActive(false);
  showToast();
}

void MyToast::OpenScene(std::string _scn) {
  shell::loadScene(world(), _scn, "MyToast");
}
