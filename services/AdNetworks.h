// The three ad networks the ad manager talks to, owned for the run by whoever made them (the
// game host with the desktop networks, a test with fakes). None installed: every ad ends silently.
#pragma once

#include <memory>

#include "platform/ads/NetworkA.h"
#include "platform/ads/NetworkB.h"
#include "platform/ads/NetworkC.h"

namespace engine {
class World;
}
namespace platform {
class MainQueue;
class Settings;
}  // namespace platform

struct AdNetworks {
  std::unique_ptr<platform::ads::NetworkA> a;
  std::unique_ptr<platform::ads::NetworkB> b;
  std::unique_ptr<platform::ads::NetworkC> c;

  // The networks of the running game; null when none are installed.
  static AdNetworks* current();

  // The desktop networks, each from its "ads.<net>.desktop" settings.
  static std::unique_ptr<AdNetworks> desktop(const platform::Settings& settings,
                                             engine::World& world, platform::MainQueue& queue);
};

// Makes its networks the current ones while it lives, then puts back the previous ones.
class ScopedAdNetworks {
 public:
  explicit ScopedAdNetworks(std::unique_ptr<AdNetworks> networks);
  ~ScopedAdNetworks();
  ScopedAdNetworks(const ScopedAdNetworks&) = delete;
  ScopedAdNetworks& operator=(const ScopedAdNetworks&) = delete;
  AdNetworks& get() { return *networks_; }

 private:
  std::unique_ptr<AdNetworks> networks_;
  AdNetworks* previous_;
};
