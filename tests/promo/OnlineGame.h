// The real start-up scene with the online services the game installs from its settings, against
// servers on 127.0.0.1 started by the test: frames paced at real time, as the window runs them,
// so network answers and game-time timeouts meet as they do for a player.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/ads/FakeAdSource.h"
#include "platform/events/MainQueue.h"
#include "platform/settings/Settings.h"
#include "services/AdNetworks.h"
#include "tests/harness/GameHarness.h"
#include "tests/support/TempDir.h"

namespace promo_test {

class OnlineGame : public ::testing::Test {
 protected:
  OnlineGame();
  ~OnlineGame() override;

  // Installs the settings (the test's own over `base`), the services the game installs from
  // them, fake ad networks, and opens the start-up scene.
  // `beforeOpen` runs with the run's fresh store, before any component wakes.
  void launch(const nlohmann::json& settings, const std::function<void()>& beforeOpen = {});
  // Closes the run: world first, then the services it used.
  void shutDown();

  // One frame as the game loop runs it; paced frames also wait out a 60th of a second.
  void frame(bool paced = false);
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Paced frames until the condition holds; false after `limit` of real time.
  bool until(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(20));

  std::string scene();
  bool active(const std::string& path);
  std::string text(const std::string& path);
  void tap(const std::string& path);
  // The open yes/no dialog's title and message, or empty texts when none is open.
  std::pair<std::string, std::string> dialog();
  // A desktop file for the id, so the game counts as installed.
  void install(const std::string& desktopId);
  // Ad networks asked for anything: they were started.
  bool networksStarted() const;

  testing_support::TempDir dir;
  platform::MainQueue queue;
  std::unique_ptr<platform::ScopedSettings> settings;
  std::unique_ptr<testing_support::GameHarness> game;
  std::shared_ptr<platform::ads::FakeAdSource> fakeA, fakeB, fakeC;
  std::unique_ptr<ScopedAdNetworks> nets;
  std::vector<std::string> opened;  // web pages the link opener was asked for

 private:
  bool servicesInstalled_ = false;
};

// Settings every launch starts from: ad ids set (so started networks load), a store page
// pattern, and a start-up timeout long enough not to matter unless a test shortens it.
nlohmann::json baseSettings();

}  // namespace promo_test
