// A world with the ad manager on a surviving object, three networks over scriptable fakes, and
// a frame that runs the fakes, the main queue and the world, as the game does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ads/FakeAdSource.h"
#include "platform/events/MainQueue.h"
#include "services/AdNetworks.h"
#include "services/QlData.h"
#include "tests/harness/GameHarness.h"

namespace servicestest {

using platform::ads::AdFormat;
using platform::ads::FakeAdSource;

class AdsWorld : public ::testing::Test {
 protected:
  AdsWorld();
  ~AdsWorld() override;

  void frame(int n = 1);
  // Fresh networks and a fresh ad manager, as at the start of a run.
  void rebuild();
  // Frames for this many seconds of game time at 60 frames per second.
  void seconds(float s) { frame(static_cast<int>(s * 60.0f + 0.5f)); }

  // The gate wide open: sale and ads on, ads not bought.
  void adsOn();
  // Network counts of shows of a format.
  int shows(const std::shared_ptr<FakeAdSource>& f, AdFormat format) const {
    return f->count(FakeAdSource::Call::Show, format);
  }
  int loads(const std::shared_ptr<FakeAdSource>& f, AdFormat format) const {
    return f->count(FakeAdSource::Call::Load, format);
  }

  testing_support::GameHarness game;
  platform::MainQueue queue;
  std::shared_ptr<FakeAdSource> fakeA = std::make_shared<FakeAdSource>();
  std::shared_ptr<FakeAdSource> fakeB = std::make_shared<FakeAdSource>();
  std::shared_ptr<FakeAdSource> fakeC = std::make_shared<FakeAdSource>();
  std::unique_ptr<ScopedAdNetworks> nets;
  QlData* ql = nullptr;
};

}  // namespace servicestest
