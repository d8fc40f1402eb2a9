// The online start-up fixture: settings, services, fake ad networks and the harness in the order
// the game host makes them, and the reverse on the way out.
#include "tests/promo/OnlineGame.h"

#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "platform/ads/NetworkA.h"
#include "platform/ads/NetworkB.h"
#include "platform/ads/NetworkC.h"
#include "services/RemoteConfigManager.h"
#include "shell/GetDeviceId.h"
#include "shell/Links.h"

namespace promo_test {

using nlohmann::json;

// Builds and takes apart a complete online start-up for the promotion tests. launch makes the
// settings, harness, fake ad networks and services, then opens the startup scene; frame moves the
// ad fakes, the main queue and the game on by one step; shutDown ends the run. Methods that look
// at the scene or press on it go through the game pointer, so they need a launch first. The device
// id source, link opener and XDG variables last for the whole fixture, over however many launches
// a test makes.
json baseSettings() {
  return {
      {"ads",
       {{"netA", {{"appId", "app-a"}, {"interstitialId", "unit-i"}, {"rewardedVideoId", "unit-r"}}},
        {"netB", {{"appKey", "key-b"}}},
        {"netC", {{"gameId", "game-c"}}}}},
      {"store", {{"detailsUrl", "https://store.example/details?id={id}"}}},
      {"startup", {{"timeoutSeconds", 20}}},
      {"promotion", {{"downloadTimeoutSeconds", 5}}},
  };
}

OnlineGame::OnlineGame() {
  shell::setDeviceIdSource([] { return std::string("0a1b2c3d4e5f6071"); });
  // Records the address instead of opening a page. The lambda captures this, so the destructor has
  // to unset it before the fixture is gone.
  shell::setLinkLaunch([this](const std::string& url, std::string*) {
    opened.push_back(url);
    return pid_t{0};
  });
  // Only the test's own application folders count.
  setenv("XDG_DATA_HOME", (dir.path() / "home").c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir.path() / "system").c_str(), 1);
}

OnlineGame::~OnlineGame() {
  shutDown();
  shell::setLinkLaunch(nullptr);
  shell::setDeviceIdSource(nullptr);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");
}

void OnlineGame::launch(const json& overrides, const std::function<void()>& beforeOpen) {
  json merged = baseSettings();
  // Merges nested objects key by key: {"startup": {"timeoutSeconds": 2}} replaces the 20 and
  // leaves the ad ids alone. A null in the overrides would remove a key.
  merged.merge_patch(overrides);
  std::string error;
  auto parsed = platform::Settings::parse(merged.dump(), "test settings", error);
  // A failed ASSERT returns from launch only; the calling test carries on with its next line.
  ASSERT_TRUE(parsed) << error;
  settings = std::make_unique<platform::ScopedSettings>(std::move(*parsed));
  game = std::make_unique<testing_support::GameHarness>();
  // The fixture keeps its own share of each fake, so that frame can advance it and networksStarted
  // can read its calls.
  fakeA = std::make_shared<platform::ads::FakeAdSource>();
  fakeB = std::make_shared<platform::ads::FakeAdSource>();
  fakeC = std::make_shared<platform::ads::FakeAdSource>();
  auto n = std::make_unique<AdNetworks>();
  n->a = platform::ads::makeNetworkA(fakeA, queue);
  n->b = platform::ads::makeNetworkB(fakeB, queue);
  n->c = platform::ads::makeNetworkC(fakeC, queue);
  nets = std::make_unique<ScopedAdNetworks>(std::move(n));
  services::installOnlineServices(queue);
  // shutDown can run twice, from the test and from the destructor; this flag makes it remove the
  // services once per launch.
  servicesInstalled_ = true;
  if (beforeOpen) beforeOpen();
  ASSERT_TRUE(game->open("startup")) << game->log().dump();
}

void OnlineGame::shutDown() {
  game.reset();
  if (servicesInstalled_) services::removeOnlineServices();
  servicesInstalled_ = false;
  nets.reset();
  // The queue belongs to the fixture and not to the run, so what is still posted is run here
  // instead of waiting for the next launch.
  queue.pump();
  settings.reset();
}

void OnlineGame::frame(bool paced) {
  // The fakes move before the queue is pumped, and the queue before the game steps, so an ad
  // answer posted by advance reaches the game in the same frame.
  fakeA->advance();
  fakeB->advance();
  fakeC->advance();
  queue.pump();
  game->step();
  if (paced) std::this_thread::sleep_for(std::chrono::microseconds(16'667));
}

bool OnlineGame::until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // Checked after the condition, so a condition that comes true on the last frame still counts,
    // and one that is already true costs no frame.
    if (std::chrono::steady_clock::now() > deadline) return false;
    frame(true);
  }
  return true;
}

std::string OnlineGame::scene() {
  return game->world().sceneName();
}

bool OnlineGame::active(const std::string& path) {
  engine::SceneObject* o = game->find(path);
  return o && o->activeInHierarchy();
}

std::string OnlineGame::text(const std::string& path) {
  auto* t = game->component<engine::ui::Text>(path);
  return t ? t->text : std::string();
}

void OnlineGame::tap(const std::string& path) {
  engine::SceneObject* o = game->find(path);
  ASSERT_TRUE(o && o->activeInHierarchy()) << "nothing to tap at " << path;
  engine::World& w = game->world();
  const auto r = w.system<engine::ui::UiSystem>().screenRect(*o);
  const glm::vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
  // Scales the centre from screen pixels to the pointer's reference size: on a screen half as wide
  // as the reference, x = 100 becomes 200.
  game->press(centre *
              (engine::Pointer::kReferenceSize / w.system<engine::Pointer>().screenSize()));
  // One frame with the pointer down and one after the release, so the UI sees both halves of the
  // tap.
  frame();
  game->release();
  frame();
}

std::pair<std::string, std::string> OnlineGame::dialog() {
  if (!active("/Dialog")) return {};
  return {text("/Dialog/Board/Title"), text("/Dialog/Board/Message")};
}

void OnlineGame::install(const std::string& desktopId) {
  const auto apps = dir.path() / "system" / "applications";
  std::filesystem::create_directories(apps);
  std::ofstream(apps / (desktopId + ".desktop")) << "[Desktop Entry]\nType=Application\nName=x\n";
}

bool OnlineGame::networksStarted() const {
  return !fakeA->calls().empty() || !fakeB->calls().empty() || !fakeC->calls().empty();
}

}  // namespace promo_test
