// Opening goes back through the push service, which runs the game's opened handler with the
// notification's data and the button pressed.
#include "services/PushManagerBanner.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "services/PushManager.h"

// Shows one notification at a time on a panel from the scene and turns a tap into an open request.
// show() finds the live banner through instance, present() copies in the texts and ids and sets a
// deadline, and update() calls Dismiss() once it has passed. OpenBanner() and PressButton() hand
// the stored ids to the push service.
void PushManagerBanner::describe(engine::ClassBuilder& c) {
  c.field("banner", &PushManagerBanner::banner);
  c.field("titleText", &PushManagerBanner::titleText);
  c.field("bodyText", &PushManagerBanner::bodyText);
  c.field("buttons", &PushManagerBanner::buttons);
  c.field("showSeconds", &PushManagerBanner::showSeconds);
  c.method("OpenBanner", &PushManagerBanner::OpenBanner);
  c.method("PressButton", &PushManagerBanner::PressButton);
  c.method("Dismiss", &PushManagerBanner::Dismiss);
}

void PushManagerBanner::awake() {
  instance = this;
  if (banner) banner->setActive(false);
}

void PushManagerBanner::onDestroy() {
  // A newer banner may have registered itself before this one goes; its entry must stay.
  if (instance.get() == this) instance = nullptr;
}

void PushManagerBanner::show(const platform::PushNotification& notification) {
  if (PushManagerBanner* b = instance.get()) {
    b->present(notification);
    return;
  }
  engine::log::info("push: no banner in this scene for \"" + notification.body + "\"");
}

void PushManagerBanner::present(const platform::PushNotification& n) {
  id_ = n.id;
  buttonIds_.clear();
  if (titleText) titleText->text = n.title;
  if (bodyText) bodyText->text = n.body;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    engine::SceneObject* button = buttons[i].get();
    if (!button) continue;
    // With three button objects and a notification that has two buttons, i = 2 gives false and the
    // third object hides.
    const bool used = i < n.buttons.size();
    button->setActive(used);
    if (!used) continue;
    buttonIds_.push_back(n.buttons[i].id);
    engine::SceneObject* label = button->find("Label");
    if (auto* text = label ? label->getComponent<engine::ui::Text>() : nullptr)
      text->text = n.buttons[i].text;
  }
  if (n.buttons.size() > buttons.size())
    engine::log::warning("push: the banner shows only the first " + std::to_string(buttons.size()) +
                         " buttons");
  if (banner) banner->setActive(true);
  // A banner shown at 20.0 with showSeconds 6 closes on the first update at or after 26.0. A
  // replacement starts the time again.
  shownUntil_ = world().time().unscaledTime + showSeconds;
}

void PushManagerBanner::update() {
  // A negative deadline means nothing is up, so Dismiss() does not run on every frame.
  if (shownUntil_ >= 0 && world().time().unscaledTime >= shownUntil_) Dismiss();
}

void PushManagerBanner::Dismiss() {
  if (banner) banner->setActive(false);
  id_.clear();
  buttonIds_.clear();
  shownUntil_ = -1.0;
}

void PushManagerBanner::OpenBanner() {
  // Copied first, because Dismiss() clears id_. A second tap then finds it empty and opens
  // nothing.
  const std::string id = id_;
  Dismiss();
  if (!id.empty()) services::pushService().openNotification(id, "");
}

void PushManagerBanner::PressButton(int index) {
  // Dismiss() empties the list, so a late press on a closed banner ends here whatever its index.
  if (index < 0 || static_cast<std::size_t>(index) >= buttonIds_.size()) return;
  const std::string id = id_;
  const std::string button = buttonIds_[static_cast<std::size_t>(index)];
  Dismiss();
  services::pushService().openNotification(id, button);
}
