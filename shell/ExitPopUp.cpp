// Exit page. Quitting needs no saving first: every progress write is already durable.
#include "shell/ExitPopUp.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"

// Hides the page at awake and switches the whole object on and off: Open activates it before
// animating, while Close animates first and leaves the hiding to a timed hidePage.
void ExitPopUp::describe(engine::ClassBuilder& c) {
  PopupPage::describe(c);
  c.method("Open", &ExitPopUp::Open);
  c.method("Close", &ExitPopUp::Close);
  c.method("hidePage", &ExitPopUp::hidePage);
  c.method("yesClick", &ExitPopUp::yesClick);
}

void ExitPopUp::awake() {
  instance = this;
  object().setActive(false);
}

void ExitPopUp::Open() {
  // A close still under way would otherwise hide the page that was just reopened.
  cancelInvoke("hidePage");
  object().setActive(true);
  openAnimation();
}

void ExitPopUp::Close() {
  closeAnimation();
  invoke("hidePage", kCloseSeconds);
}

void ExitPopUp::hidePage() {
  object().setActive(false);
}

void ExitPopUp::yesClick() {
  engine::log::info("ExitPopUp: quitting");
  world().requestQuit();
}
