// Logo, online start-up work with a timeout, then the intro.
#include "shell/StartupStep.h"

#include <cstdio>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "platform/settings/Settings.h"
#include "shell/SceneChange.h"
#include "shell/loading.h"

namespace shell {

namespace {

// Runs the start-up scene as a race between a logo timer, the service's `done` callback and a
// timeout. The scene is left when the logo and the service are both finished, whichever ends last,
// unless held_ blocks it; a direct goOn() skips those checks. left_ lets the leaving happen once.
// The service sits in a static slot that is filled on first use and never null.
class NoOnlineServices : public StartupService {
 public:
  std::string name() const override { return "none"; }
  void begin(engine::World&, std::function<void()> done) override {
    engine::log::info("start-up: no online services in this build; going on after the logo");
    done();
  }
};

std::unique_ptr<StartupService>& slot() {
  static std::unique_ptr<StartupService> service = std::make_unique<NoOnlineServices>();
  return service;
}

}  // namespace

StartupService& startupService() {
  return *slot();
}

// Null puts the default back, so startupService() can dereference the slot unchecked. A
// replacement destroys the previous service and ends references to it.
void setStartupService(std::unique_ptr<StartupService> service) {
  slot() = service ? std::move(service) : std::make_unique<NoOnlineServices>();
}

}  // namespace shell

void StartupStep::describe(engine::ClassBuilder& c) {
  c.field("logoSeconds", &StartupStep::logoSeconds);
  c.field("timeoutSeconds", &StartupStep::timeoutSeconds);
  c.method("goOn", &StartupStep::goOn);
  c.method("logoShown", &StartupStep::logoShown);
  c.method("serviceTimedOut", &StartupStep::serviceTimedOut);
  c.method("hold", &StartupStep::hold);
}

void StartupStep::start() {
  timeoutSeconds = static_cast<float>(
      platform::settings().number("startup.timeoutSeconds", static_cast<double>(timeoutSeconds)));
  // With 1.5 s and 8 s, a service done at 0.4 s leaves at 1.5 s, one done at 3 s leaves at once,
  // and a silent one leaves at 8 s.
  invoke("logoShown", logoSeconds);
  invoke("serviceTimedOut", timeoutSeconds);
  // `done` may come after the step is gone, or inside begin() as with the default service; hence
  // the checked Ref and the timers set beforehand.
  engine::Ref<StartupStep> self(this);
  shell::startupService().begin(world(), [self] {
    StartupStep* step = self.get();
    if (!step || step->serviceDone_) return;
    step->serviceDone_ = true;
    if (step->logoDone_ && !step->held_) step->goOn();
  });
}

void StartupStep::logoShown() {
  logoDone_ = true;
  if (serviceDone_ && !held_) goOn();
}

// A later `done` still sets serviceDone_, but neither it nor logoShown() leaves while held_ is
// set.
void StartupStep::hold() {
  held_ = true;
  cancelInvoke("serviceTimedOut");
}

void StartupStep::serviceTimedOut() {
  if (serviceDone_ || left_ || held_) return;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(timeoutSeconds));
  engine::log::warning("start-up: the online services (" + shell::startupService().name() +
                       ") did not finish within " + seconds + " s; going on without them");
  // Counts as the service's answer, so a late `done` is ignored; if the logo is still up,
  // logoShown() does the leaving.
  serviceDone_ = true;
  if (logoDone_) goOn();
}

void StartupStep::goOn() {
  if (left_) return;
  // Set before leaving() runs, so a goOn() called from inside it returns at the top.
  left_ = true;
  cancelInvoke();
  shell::startupService().leaving();
  // Without a working intro the player still reaches the menu.
  engine::World& w = world();
  shell::loadScene(w, "1", "StartupStep", [&w] { loading::open(w, "Menu", "StartupStep"); });
}
