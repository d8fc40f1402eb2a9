// The desktop stand-in for an ad network's SDK: loads answer after a delay, fill at a rate and
// fail with the SDK's kinds of errors; shows put a full-screen ad over the game (a sample ad
// movie, a countdown, a close button after it; rewarded videos pay only when watched to the
// end) with the game's sound held meanwhile; banners are a strip on the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdSource.h"

namespace engine {
class World;
}

namespace platform {
class MainQueue;
}

namespace platform::ads {

// Everything a desktop network needs, filled by the game side from its settings.
struct DesktopNetworkConfig {
  std::string label = "network";  // shown on its ads
  double loadSeconds = 1.5;       // delay of every load's answer (wall clock, or see below)
  double fillRate = 0.9;          // share of loads that get an ad, 0..1
  // What a load without an ad reports, picked at random among these (NoFill when empty).
  std::vector<AdErrorKind> failures = {AdErrorKind::NoFill};
  std::string interstitialMovie = "movies/ad-a.webm";
  std::string rewardedMovie = "movies/ad-a.webm";
  double closeAfterSeconds = 5;   // interstitial: countdown before the close button
  double rewardAfterSeconds = 5;  // rewarded: watched to the end at this time
  double skipAfterSeconds = 2;    // rewarded: the early close (no reward) shows after this
  Reward reward;
  std::uint32_t seed = 0;  // 0: a different run each time
};

// Overlays go into `world` (which must outlive the source) and survive scene changes. A network
// is its adapter over such a source, for instance:
//   auto netA = makeNetworkA(makeDesktopSource(configA, world), host.mainQueue());
// With a headless `clock` (the run's queue) loads answer on the frames' time instead of the
// wall clock, so a headless run finds the same ads on any machine.
std::shared_ptr<AdSource> makeDesktopSource(DesktopNetworkConfig config, engine::World& world,
                                            MainQueue* clock = nullptr);

}  // namespace platform::ads
