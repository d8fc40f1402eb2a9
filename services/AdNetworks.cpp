// The current ad networks, and the desktop ones made from the settings.
#include "services/AdNetworks.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/ads/DesktopNetwork.h"
#include "platform/events/MainQueue.h"
#include "platform/settings/Settings.h"

namespace {

// Builds a set of three desktop networks from the settings and keeps a plain pointer to the set in
// force. desktop() reads one config per network, turns it into a source and gives that to the
// network's adapter together with the main queue. The pointer owns nothing: ScopedAdNetworks holds
// the set and swaps the pointer, so nested scopes must end in the reverse order of their creation.
AdNetworks* g_current = nullptr;

platform::ads::DesktopNetworkConfig desktopConfig(const platform::Settings& s,
                                                  const std::string& net, const std::string& label,
                                                  const std::string& movie) {
  const std::string at = "ads." + net + ".desktop.";
  platform::ads::DesktopNetworkConfig c;
  c.label = s.text(at + "label", label);
  // The struct's own initial value is passed as the fallback here and for the other numbers.
  c.loadSeconds = s.number(at + "loadSeconds", c.loadSeconds);
  c.fillRate = s.number(at + "fillRate", c.fillRate);
  c.interstitialMovie = s.text(at + "interstitialMovie", movie);
  c.rewardedMovie = s.text(at + "rewardedMovie", movie);
  c.closeAfterSeconds = s.number(at + "closeAfterSeconds", c.closeAfterSeconds);
  c.rewardAfterSeconds = s.number(at + "rewardAfterSeconds", c.rewardAfterSeconds);
  c.skipAfterSeconds = s.number(at + "skipAfterSeconds", c.skipAfterSeconds);
  // Clamped before the cast, because converting a double outside the 32-bit range is undefined: -5
  // becomes 0.
  c.seed = static_cast<std::uint32_t>(std::clamp(s.number(at + "seed", 0), 0.0, 4294967295.0));
  return c;
}

}  // namespace

AdNetworks* AdNetworks::current() {
  return g_current;
}

std::unique_ptr<AdNetworks> AdNetworks::desktop(const platform::Settings& settings,
                                                engine::World& world, platform::MainQueue& queue) {
  using namespace platform::ads;
  // A headless run fills and fails the same loads every time (a window draws afresh).
  auto config = [&](const char* net, const char* label, const char* movie, std::uint32_t seed) {
    DesktopNetworkConfig c = desktopConfig(settings, net, label, movie);
    // Zero counts as no seed, so a seed from the settings wins even in a headless run.
    if (c.seed == 0 && queue.headless()) c.seed = seed;
    return c;
  };
  auto n = std::make_unique<AdNetworks>();
  n->a = makeNetworkA(
      makeDesktopSource(config("netA", "Network A", "movies/ad-a.webm", 1), world, &queue), queue);
  n->b = makeNetworkB(
      makeDesktopSource(config("netB", "Network B", "movies/ad-b.webm", 2), world, &queue), queue);
  n->c = makeNetworkC(
      makeDesktopSource(config("netC", "Network C", "movies/ad-c.webm", 3), world, &queue), queue);
  return n;
}

ScopedAdNetworks::ScopedAdNetworks(std::unique_ptr<AdNetworks> networks)
    : networks_(std::move(networks)), previous_(g_current) {
  // Read from the member, since the parameter is null after the move.
  g_current = networks_.get();
}

ScopedAdNetworks::~ScopedAdNetworks() {
  // Runs before networks_ is destroyed, so the pointer has left this set when the set is freed.
  g_current = previous_;
}
