// The start-up scene's step: show the logo, let the online services (when a higher folder has
// registered them) do their start-up work, then open build index 1. A missing, failed or slow
// service still leads on: the step gives up waiting after its timeout and says so in the log.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {
class World;
}

namespace shell {

// What the start-up scene asks of the online services.
class StartupService {
 public:
  virtual ~StartupService() = default;
  virtual std::string name() const = 0;
  // Starts the online start-up work. `done` must be called once, on the main thread, when the
  // app may go on (logged in or not); later calls are ignored.
  virtual void begin(engine::World& world, std::function<void()> done) = 0;
  // The start-up scene is being left (done, timed out, or the player chose): whatever the
  // services still owe the rest of the run must start now.
  virtual void leaving() {}
};

// The registered service; the default one logs that there are no online services and lets the
// app go on at once.
StartupService& startupService();
void setStartupService(std::unique_ptr<StartupService> service);

}  // namespace shell

class StartupStep : public engine::Component {
 public:
  float logoSeconds = 1.5f;  // the logo stays at least this long
  // The longest the step waits for the services; the setting startup.timeoutSeconds wins.
  float timeoutSeconds = 8.0f;

  // Opens build index 1, once.
  void goOn();
  void logoShown();
  void serviceTimedOut();
  // The scene now waits for the player (a pop-up of the services): no timeout and no going on
  // by itself; whatever the player chooses calls goOn().
  void hold();

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;

 private:
  bool logoDone_ = false;
  bool serviceDone_ = false;
  bool left_ = false;
  bool held_ = false;
};
